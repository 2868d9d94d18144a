#pragma once
// A placement store in memory that records every write, for the placement tests.

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "placement/PlacementStore.h"
#include "tirview/core/file/io_error.h"

namespace tirview::ui::testing {

/// What a MemoryStore holds; shared so it outlives the store (which dies with its window).
struct StoreLog {
  std::map<QString, QString> values;
  std::vector<std::pair<QString, QString>> writes;
  int reads = 0;
  int commits = 0;
  bool fail_commit = false;

  /// The writes as plain strings, for readable comparisons.
  std::vector<std::pair<std::string, std::string>> Writes() const {
    std::vector<std::pair<std::string, std::string>> plain;
    for (const auto& [name, value] : writes)
      plain.emplace_back(name.toStdString(), value.toStdString());
    return plain;
  }
  /// The stored value of `name` as a plain string ("" when missing).
  std::string Value(const char* name) const {
    const auto it = values.find(QString::fromUtf8(name));
    return it == values.end() ? std::string() : it->second.toStdString();
  }
};

/// A store over a StoreLog; Commit throws when `fail_commit` is set.
class MemoryStore final : public PlacementStore {
 public:
  explicit MemoryStore(std::shared_ptr<StoreLog> log) : log_(std::move(log)) {}

  std::optional<QString> ReadString(const QString& name) override {
    ++log_->reads;
    const auto it = log_->values.find(name);
    if (it == log_->values.end()) return std::nullopt;
    return it->second;
  }

  void WriteString(const QString& name, const QString& value) override {
    log_->values[name] = value;
    log_->writes.emplace_back(name, value);
  }

  void Commit() override {
    ++log_->commits;
    if (log_->fail_commit)
      throw IoError(io_code::kAccessDenied, "Не могу сохранить положение окна: память");
  }

  QString Location() const override { return QStringLiteral("память"); }

 private:
  std::shared_ptr<StoreLog> log_;
};

}  // namespace tirview::ui::testing

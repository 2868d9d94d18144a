#pragma once
// Named text values kept between runs; the window placement lives in one of these stores.

#include <QString>
#include <memory>
#include <optional>

namespace tirview::ui {

/// A set of named string values that outlives the program.
class PlacementStore {
 public:
  virtual ~PlacementStore() = default;
  /// The text stored under `name`, or nothing when no such value exists.
  virtual std::optional<QString> ReadString(const QString& name) = 0;
  /// Stores `value` under `name` (made durable by Commit).
  virtual void WriteString(const QString& name, const QString& value) = 0;
  /// Makes the written values durable; throws IoError when they cannot be kept.
  virtual void Commit() = 0;
  /// Where the values are kept, as the user is told it (a file's path, a registry key).
  virtual QString Location() const = 0;
};

/// The values of `group` in the INI file at `path` (created on the first commit).
std::unique_ptr<PlacementStore> MakeIniPlacementStore(const QString& path, const QString& group);

/// Where the user's own store lives: the registry key HKEY_CURRENT_USER\Software\<program> on
/// Windows, <user config folder>/<program>.ini elsewhere; <program> is the executable's name
/// without its extension.
QString UserPlacementLocation();

/// The user's own store, group `group` ("TForm1" for the main window).
std::unique_ptr<PlacementStore> MakeUserPlacementStore(const QString& group);

}  // namespace tirview::ui

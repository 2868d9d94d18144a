#include "placement/PlacementStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include "tirview/core/file/io_error.h"

namespace tirview::ui {
namespace {

// A value as text whatever the file made of it: an unquoted "1,2,3,4" in a hand-edited INI
// file comes back as a list, a foreign registry value as a number.
QString TextOf(const QVariant& value) {
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(u',');
  if (value.canConvert<QString>()) return value.toString();
  return QString();  // present but unreadable: the reader's fallbacks apply
}

class SettingsStore final : public PlacementStore {
 public:
  SettingsStore(std::unique_ptr<QSettings> settings, const QString& group, QString location)
      : settings_(std::move(settings)), prefix_(group + u'/'), location_(std::move(location)) {}

  std::optional<QString> ReadString(const QString& name) override {
    const QString key = prefix_ + name;
    if (!settings_->contains(key)) return std::nullopt;
    return TextOf(settings_->value(key));
  }

  void WriteString(const QString& name, const QString& value) override {
    settings_->setValue(prefix_ + name, value);
  }

  void Commit() override {
    settings_->sync();
    // A format error only means the old file was damaged; it has just been written anew.
    if (settings_->status() == QSettings::AccessError)
      throw IoError(
          io_code::kAccessDenied,
          QStringLiteral("Не могу сохранить положение окна: %1").arg(location_).toStdString());
  }

  QString Location() const override { return location_; }

 private:
  std::unique_ptr<QSettings> settings_;
  QString prefix_;
  QString location_;
};

QString ProgramName() {
  const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return base.isEmpty() ? QCoreApplication::applicationName() : base;
}

}  // namespace

std::unique_ptr<PlacementStore> MakeIniPlacementStore(const QString& path, const QString& group) {
  return std::make_unique<SettingsStore>(std::make_unique<QSettings>(path, QSettings::IniFormat),
                                         group, QDir::toNativeSeparators(path));
}

QString UserPlacementLocation() {
#ifdef Q_OS_WIN
  return QStringLiteral("HKEY_CURRENT_USER\\Software\\") + ProgramName();
#else
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.config");
  return folder + u'/' + ProgramName() + QStringLiteral(".ini");
#endif
}

std::unique_ptr<PlacementStore> MakeUserPlacementStore(const QString& group) {
#ifdef Q_OS_WIN
  const QString key = UserPlacementLocation();
  return std::make_unique<SettingsStore>(std::make_unique<QSettings>(key, QSettings::NativeFormat),
                                         group, key);
#else
  return MakeIniPlacementStore(UserPlacementLocation(), group);
#endif
}

}  // namespace tirview::ui

/*
 * Keeps the profile's strings in one INI file through a QSettings object that the profile owns for
 * its whole life. Each section and name pair becomes one QSettings key, and Flush is the point
 * where the caller learns whether the file could be written.
 */
#include "shell/application/SettingsProfile.h"

#include <QDir>
#include "platform/Paths.h"

namespace km {

namespace {
// Section "Window" and name "Left" give the key "Window/Left", which the INI format stores as Left
// under [Window].
QString Key(const std::u16string& section, const std::u16string& name) {
    return QString::fromStdU16String(section) + QLatin1Char('/') + QString::fromStdU16String(name);
}
}  // namespace

QString SettingsProfile::DefaultPath() {
    // Kestrelmonde.ini beside it is the legacy settings file of the options.
    return QString::fromStdString(UserConfigDirectory()) + QStringLiteral("/Profile.ini");
}

SettingsProfile::SettingsProfile() : SettingsProfile(DefaultPath()) {}

SettingsProfile::SettingsProfile(const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

std::u16string SettingsProfile::GetString(const std::u16string& section, const std::u16string& name,
                                          const std::u16string& fallback) const {
    const QVariant value = settings_->value(Key(section, name));
    // Only a key never written falls back; a key written with an empty string is valid and returns
    // the empty string, not the fallback.
    if (!value.isValid())
        return fallback;
    return value.toString().toStdU16String();
}

void SettingsProfile::WriteString(const std::u16string& section, const std::u16string& name,
                                  const std::u16string& value) {
    settings_->setValue(Key(section, name), QString::fromStdU16String(value));
}

void SettingsProfile::DeleteSection(const std::u16string& section) {
    // Removing the bare section name removes every key grouped under it.
    settings_->remove(QString::fromStdU16String(section));
}

bool SettingsProfile::Flush() {
    settings_->sync();
    // False when the sync met an access or format error.
    return settings_->status() == QSettings::NoError;
}

}  // namespace km

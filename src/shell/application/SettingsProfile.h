#pragma once
// The profile in an INI file under the user's config folder
// ($XDG_CONFIG_HOME/Kestrelmonde/Profile.ini by default).

#include <QSettings>
#include <QString>

#include <memory>

#include "platform/ProfileStore.h"

namespace km {

class SettingsProfile final : public ProfileStore {
public:
    // The default file of the application.
    SettingsProfile();
    explicit SettingsProfile(const QString& iniPath);

    std::u16string GetString(const std::u16string& section, const std::u16string& name,
                             const std::u16string& fallback) const override;
    void WriteString(const std::u16string& section, const std::u16string& name,
                     const std::u16string& value) override;
    void DeleteSection(const std::u16string& section) override;
    bool Flush() override;

    QSettings& Settings() { return *settings_; }
    static QString DefaultPath();

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace km

#pragma once
// The application's settings, held as the XML document of options.xml in
// the user's data folder. Getters read the document at each call; a change
// is a write into the document followed by Save.
//
// The background tasks read the options while the settings dialog may
// change or reload them, so every access takes one lock; a task that needs
// several values takes them at once with GetConnectionSettings.
//
// Passwords live in the installed SecretStore when one answers; only
// without it are they kept scrambled in the file.

#include <libxml/tree.h>

#include <cstddef>
#include <mutex>
#include <string>

namespace km {

class IniFile;

// The values one server or version-check call needs, taken together.
struct ConnectionSettings {
    std::string webServiceUrl;
    bool useProxyServer = false;
    std::string proxyType;
    std::string proxyAddress;
    std::string proxyPort;
    bool proxyRequiresAuth = false;
    std::string proxyLogin;
    std::string proxyPassword;
    std::string userLogin;
    std::string userPassword;
    // "WebServiceCAFile": PEM authorities for a private server's certificate.
    std::string webServiceCaFile;
};

class Options {
public:
    Options();
    ~Options();
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    // The one instance, set by the constructor and cleared by the destructor.
    static Options* Instance();

    // Why a Load's settings cannot be kept; the program starts all the same.
    struct NotKept {
        enum Reason {
            None,
            FolderNotWritable,  // the data folder cannot be made or written
            FileNotReadable,    // the file is there but cannot be read: left alone
            NotAFile,           // a pipe, device, socket or folder: left alone
        };
        Reason reason = None;
        unsigned type = 0;  // NotAFile: the S_IFMT bits of what the name holds
        int error = 0;      // FileNotReadable: the errno of the read
    };
    // Longest options file read; a real one is a few hundred bytes.
    static constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;

    // Loads the settings and never refuses: a missing, broken or oversized
    // file leads to the settings of the legacy initialization file, and so
    // does one that is not a regular file or cannot be read (those stay as
    // they are). False when this run's settings cannot be kept (NotKept).
    bool Load();
    // False when nothing was written: a failure, or a file Load left alone.
    bool Save();
    // Where the last Load put an options file that gave no settings (it
    // loaded the defaults instead); empty when the file was read or absent.
    const std::string& BrokenFileKept() const { return brokenFileKept_; }
    NotKept SettingsNotKept() const {
        std::lock_guard lock(mutex_);
        return notKept_;
    }

    // False when no secret service answered at the last Load: remembered
    // passwords then go into the options file, scrambled, not encrypted.
    bool UsesSecretStore() const {
        std::lock_guard lock(mutex_);
        return useSecretStore_;
    }

    static std::string FilePath();        // options.xml in the user's data folder
    static std::string LegacyFilePath();  // Kestrelmonde.ini in the user's config folder

    static std::string GetDefaultWebServiceURL();
    static std::string GetDefaultProxyAddress();
    static std::string GetDefaultProxyType();
    static std::string GetDefaultLanguage();

    std::string GetWebServiceURL() const;
    std::string GetProxyAddress() const;
    std::string GetProxyPort() const;
    std::string GetProxyPassword() const;
    std::string GetProxyLogin() const;
    std::string GetProxyType() const;
    std::string GetLanguage() const;
    bool IsNewVersionCheckEnabled() const;
    std::string GetUserLogin() const;
    std::string GetUserPassword() const;

    void SetUserLogin(const std::string& login, bool remember);
    void SetUserPassword(const std::string& password, bool remember);
    void SetProxyPassword(const std::string& password);
    void SetLanguage(const std::string& language);

    // Any other attribute of the options element ("UseProxyServer",
    // "ProxyRequiresAuth", "RememberPassword", "DisableNewVersionCheck" and
    // the connection texts), as the settings and About dialogs use them.
    // Passwords go through their own setters.
    std::string GetAttribute(const char* name) const;
    bool GetFlag(const char* name) const;
    void SetAttribute(const char* name, const std::string& value);
    void SetFlag(const char* name, bool value);

    ConnectionSettings GetConnectionSettings() const;

private:
    struct StoredSecret {
        const char* name;    // the attribute and the secret store's key
        std::string cached;  // what the secret store holds, read at Load
    };

    std::string Attr(const char* name) const;
    void SetAttr(const char* name, const std::string& value);
    std::string StoredPassword(const StoredSecret& secret) const;
    void StorePassword(StoredSecret& secret, const std::string& plain);
    bool AdoptStoredPasswords();
    void Migrate(const IniFile& ini);
    void SetUserLoginLocked(const std::string& login, bool remember);
    void SetUserPasswordLocked(const std::string& password, bool remember);

    mutable std::recursive_mutex mutex_;
    xmlDocPtr doc_ = nullptr;
    xmlNodePtr options_ = nullptr;
    std::string currentLogin_;
    std::string currentPassword_;
    bool useSecretStore_ = false;
    std::string brokenFileKept_;
    NotKept notKept_;
    // Save writes nothing over the file that Load left alone.
    bool leaveFileAlone_ = false;
    StoredSecret proxyPassword_{"ProxyPassword", {}};
    StoredSecret userPassword_{"UserPassword", {}};
};

}  // namespace km

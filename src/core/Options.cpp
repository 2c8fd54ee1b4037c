#include "core/Options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/GzipStream.h"
#include "core/PasswordScrambling.h"
#include "core/TextEncoding.h"
#include "core/XmlFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"
#include "platform/SecretStore.h"
#include "platform/SmallFile.h"

namespace km {
namespace {

std::atomic<Options*> g_instance{nullptr};

constexpr const char* kLegacySection = "Kestrelmonde";
// The profile functions read into a buffer of 4096 wide characters.
constexpr size_t kLegacyValueLimit = 4095;

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

std::string LegacyString(const IniFile& ini, const char* key, const std::string& fallback) {
    std::u16string value = Utf8ToWide(ini.GetString(kLegacySection, key, fallback));
    if (value.size() > kLegacyValueLimit)
        value.resize(kLegacyValueLimit);
    return WideToUtf8(value);
}

const char* FlagText(bool value) {
    return value ? "true" : "false";
}

// Moves path to path.broken, or a dated name beside it when that is taken;
// the new name, empty when the move failed.
std::string SetAside(const std::string& path) {
    std::string aside = path + ".broken";
    struct stat info {};
    if (::lstat(aside.c_str(), &info) == 0) {
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        const std::string dated = aside + "-" + stamp;
        aside = dated;
        for (int n = 2; ::lstat(aside.c_str(), &info) == 0; ++n)
            aside = dated + "-" + std::to_string(n);
    }
    return std::rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
}

bool IsGzipped(const std::string& bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
           static_cast<unsigned char>(bytes[1]) == 0x8B;
}

// Made if missing; true when this process may add files to it.
bool FolderWritable(const std::string& folder) {
    return EnsureDirectory(folder) && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

Options::Options() {
    doc_ = xmlNewDoc(X("1.0"));
    g_instance.store(this);
}

Options::~Options() {
    Options* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
    std::lock_guard lock(mutex_);
    FreeXmlDoc(doc_);
}

Options* Options::Instance() {
    return g_instance.load();
}

std::string Options::FilePath() {
    return UserDataDirectory() + "/options.xml";
}

std::string Options::LegacyFilePath() {
    return UserConfigDirectory() + "/Kestrelmonde.ini";
}

std::string Options::GetDefaultWebServiceURL() {
    return "https://projects.kestrelmonde.net/KWS/KWS.asmx";
}
std::string Options::GetDefaultProxyAddress() {
    return {};
}
std::string Options::GetDefaultProxyType() {
    return "HTTP";
}
std::string Options::GetDefaultLanguage() {
    return "English";
}

bool Options::Load() {
    std::lock_guard lock(mutex_);
    IniFile ini;
    ini.Load(LegacyFilePath());  // usually absent: every value has a default
    SetScramblingKey(Utf8ToWide(ini.GetString(kScramblingKeySection, kScramblingKeySetting, "")));

    FreeXmlDoc(doc_);
    options_ = nullptr;
    brokenFileKept_.clear();
    notKept_ = {};
    leaveFileAlone_ = false;
    bool broken = false;
    std::string bytes;
    const SmallFileRead read = ReadSmallFile(FilePath(), kMaxFileBytes, bytes);
    switch (read.status) {
        case SmallFileRead::Read:
            if (IsGzipped(bytes)) {
                std::string text;
                if (InflateGzip(bytes, text, kMaxFileBytes))
                    bytes.swap(text);
                else
                    bytes.clear();
            }
            doc_ = bytes.empty() ? nullptr : ParseXmlBytes(bytes, FilePath());
            if (doc_) {
                xmlNodePtr node = SelectSingleNode(doc_, "/kestrelmonde/options");
                if (node && node->type == XML_ELEMENT_NODE)
                    options_ = node;
            }
            broken = !options_;
            break;
        case SmallFileRead::Absent: break;
        case SmallFileRead::TooLarge: broken = true; break;
        case SmallFileRead::NotAFile:
            // Never set aside nor replaced: the name may be a link to a device
            // that renaming or writing would take from the system.
            notKept_ = {NotKept::NotAFile, static_cast<unsigned>(read.type), 0};
            leaveFileAlone_ = true;
            break;
        case SmallFileRead::Unreadable:
            // Nothing is known to be wrong with it: it stays for a run that can
            // read it.
            notKept_ = {NotKept::FileNotReadable, 0, read.error};
            leaveFileAlone_ = true;
            break;
    }
    if (notKept_.reason == NotKept::None && !FolderWritable(UserDataDirectory()))
        notKept_ = {NotKept::FolderNotWritable, 0, 0};
    // A file that is there but gives no settings (cut, damaged, not ours)
    // goes aside before the defaults are written over it: the user's server,
    // login and language stay readable there. Where it cannot go aside, it
    // stays as it is and the defaults hold for this run only.
    if (broken) {
        if (notKept_.reason == NotKept::None)
            brokenFileKept_ = SetAside(FilePath());
        if (brokenFileKept_.empty()) {
            notKept_ = {NotKept::FolderNotWritable, 0, 0};
            leaveFileAlone_ = true;
        }
        FreeXmlDoc(doc_);
        options_ = nullptr;
    }

    SecretStore* store = InstalledSecretStore();
    useSecretStore_ = store && store->IsAvailable();
    proxyPassword_.cached.clear();
    userPassword_.cached.clear();

    if (!options_) {
        Migrate(ini);
        // A password taken from the legacy file must not stay there in
        // its weak scrambling: once the options file holds the settings,
        // the legacy file loses its passwords.
        if ((ini.Has(kLegacySection, "ProxyPassword") || ini.Has(kLegacySection, "UserPassword")) && Save())
            IniFile::RemoveKeys(LegacyFilePath(), kLegacySection, {"ProxyPassword", "UserPassword"});
        else if (!brokenFileKept_.empty())
            Save();  // a readable file again in the broken one's place
        return notKept_.reason == NotKept::None;
    }
    // A password left in the file by an older run moves into the secret
    // store now, and the file is rewritten without it.
    if (AdoptStoredPasswords())
        Save();
    return notKept_.reason == NotKept::None;
}

void Options::Migrate(const IniFile& ini) {
    if (!doc_)
        doc_ = xmlNewDoc(X("1.0"));
    xmlNodePtr root = xmlNewDocNode(doc_, nullptr, X("kestrelmonde"), nullptr);
    if (xmlNodePtr old = xmlDocSetRootElement(doc_, root))
        xmlFreeNode(old);
    options_ = xmlNewChild(root, nullptr, X("options"), nullptr);

    auto text = [&](const char* name, const std::string& fallback) {
        SetAttr(name, LegacyString(ini, name, fallback));
    };
    auto flag = [&](const char* name, int fallback) {
        SetAttr(name, FlagText(ini.GetInt(kLegacySection, name, fallback) > 0));
    };
    text("WebServiceURL", GetDefaultWebServiceURL());
    text("ProxyAddress", GetDefaultProxyAddress());
    text("ProxyPort", GetDefaultProxyAddress());
    flag("UseProxyServer", 0);
    StorePassword(proxyPassword_, UnscramblePassword(LegacyString(ini, "ProxyPassword", "")));
    text("ProxyLogin", "");
    text("ProxyType", GetDefaultProxyType());
    text("Language", GetDefaultLanguage());
    flag("ProxyRequiresAuth", 0);
    flag("RememberPassword", 1);
    bool remember = GetXmlBoolAttribute(options_, "RememberPassword");
    SetUserLoginLocked(LegacyString(ini, "UserLogin", ""), remember);
    SetUserPasswordLocked(UnscramblePassword(LegacyString(ini, "UserPassword", "")), remember);
}

bool Options::AdoptStoredPasswords() {
    bool changed = false;
    SecretStore* store = useSecretStore_ ? InstalledSecretStore() : nullptr;
    const bool remember = GetXmlBoolAttribute(options_, "RememberPassword");
    for (StoredSecret* secret : {&proxyPassword_, &userPassword_}) {
        const std::string inFile = Attr(secret->name);
        if (secret == &userPassword_ && !remember) {
            // Not remembering means the password is kept nowhere.
            if (!inFile.empty())
                SetAttr(secret->name, ""), changed = true;
            if (store)
                store->Remove(secret->name);
            continue;
        }
        if (!store)
            continue;
        if (!inFile.empty()) {
            StorePassword(*secret, UnscramblePassword(inFile));
            changed = changed || Attr(secret->name).empty();
        } else {
            store->Read(secret->name, secret->cached);
        }
    }
    return changed;
}

bool Options::Save() {
    std::lock_guard lock(mutex_);
    if (leaveFileAlone_ || !EnsureDirectory(UserDataDirectory()) || !doc_)
        return false;
    // Only a regular file is replaced (a link is followed): a pipe or a
    // device put in its place since stays what it is.
    struct stat info {};
    if (::stat(FilePath().c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return false;
    std::string bytes;
    if (!DumpXml(doc_, false, bytes))
        return false;
    // The file holds passwords when no secret service does: private to the
    // user, whatever mode an older file had.
    return WriteFileSafely(FilePath(), bytes, {.privateToUser = true});
}

std::string Options::Attr(const char* name) const {
    return options_ ? GetXmlStringAttribute(options_, name) : std::string();
}

void Options::SetAttr(const char* name, const std::string& value) {
    if (options_)
        xmlSetProp(options_, X(name), X(value.c_str()));
}

std::string Options::StoredPassword(const StoredSecret& secret) const {
    return secret.cached.empty() ? UnscramblePassword(Attr(secret.name)) : secret.cached;
}

void Options::StorePassword(StoredSecret& secret, const std::string& plain) {
    secret.cached.clear();
    SecretStore* store = useSecretStore_ ? InstalledSecretStore() : nullptr;
    if (store && (plain.empty() ? store->Remove(secret.name) : store->Write(secret.name, plain))) {
        secret.cached = plain;
        SetAttr(secret.name, "");
        return;
    }
    SetAttr(secret.name, ScramblePassword(plain));
}

std::string Options::GetWebServiceURL() const {
    return GetAttribute("WebServiceURL");
}
std::string Options::GetProxyAddress() const {
    return GetAttribute("ProxyAddress");
}
std::string Options::GetProxyPort() const {
    return GetAttribute("ProxyPort");
}
std::string Options::GetProxyLogin() const {
    return GetAttribute("ProxyLogin");
}
std::string Options::GetProxyType() const {
    return GetAttribute("ProxyType");
}
std::string Options::GetLanguage() const {
    return GetAttribute("Language");
}

std::string Options::GetProxyPassword() const {
    std::lock_guard lock(mutex_);
    return StoredPassword(proxyPassword_);
}

bool Options::IsNewVersionCheckEnabled() const {
    return !GetFlag("DisableNewVersionCheck");
}

std::string Options::GetUserLogin() const {
    std::lock_guard lock(mutex_);
    return currentLogin_.empty() ? Attr("UserLogin") : currentLogin_;
}

std::string Options::GetUserPassword() const {
    std::lock_guard lock(mutex_);
    return currentPassword_.empty() ? StoredPassword(userPassword_) : currentPassword_;
}

void Options::SetUserLogin(const std::string& login, bool remember) {
    std::lock_guard lock(mutex_);
    SetUserLoginLocked(login, remember);
}

void Options::SetUserLoginLocked(const std::string& login, bool remember) {
    currentLogin_ = login;
    SetAttr("UserLogin", remember ? login : std::string());
}

void Options::SetUserPassword(const std::string& password, bool remember) {
    std::lock_guard lock(mutex_);
    SetUserPasswordLocked(password, remember);
}

void Options::SetUserPasswordLocked(const std::string& password, bool remember) {
    currentPassword_ = password;
    StorePassword(userPassword_, remember ? password : std::string());
}

void Options::SetProxyPassword(const std::string& password) {
    std::lock_guard lock(mutex_);
    StorePassword(proxyPassword_, password);
}

void Options::SetLanguage(const std::string& language) {
    SetAttribute("Language", language);
}

std::string Options::GetAttribute(const char* name) const {
    std::lock_guard lock(mutex_);
    return Attr(name);
}

bool Options::GetFlag(const char* name) const {
    std::lock_guard lock(mutex_);
    return options_ && GetXmlBoolAttribute(options_, name);
}

void Options::SetAttribute(const char* name, const std::string& value) {
    std::lock_guard lock(mutex_);
    SetAttr(name, value);
}

void Options::SetFlag(const char* name, bool value) {
    SetAttribute(name, FlagText(value));
}

ConnectionSettings Options::GetConnectionSettings() const {
    std::lock_guard lock(mutex_);
    ConnectionSettings s;
    s.webServiceUrl = Attr("WebServiceURL");
    s.useProxyServer = GetFlag("UseProxyServer");
    s.proxyType = Attr("ProxyType");
    s.proxyAddress = Attr("ProxyAddress");
    s.proxyPort = Attr("ProxyPort");
    s.proxyRequiresAuth = GetFlag("ProxyRequiresAuth");
    s.proxyLogin = Attr("ProxyLogin");
    s.proxyPassword = StoredPassword(proxyPassword_);
    s.userLogin = currentLogin_.empty() ? Attr("UserLogin") : currentLogin_;
    s.userPassword = currentPassword_.empty() ? StoredPassword(userPassword_) : currentPassword_;
    s.webServiceCaFile = Attr("WebServiceCAFile");
    return s;
}

}  // namespace km

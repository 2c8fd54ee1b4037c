/*
 * Tests Options through its life: a first load with defaults, save and reload of every attribute,
 * a one-time migration from the legacy initialization file, and recovery from damaged, oversized,
 * non-regular, unreadable or unwritable files. The fixture points XDG_DATA_HOME and
 * XDG_CONFIG_HOME at a temporary folder, so FilePath and LegacyFilePath land there, and restores
 * them afterwards. Passwords go into a MemorySecretStore that exists and answers, otherwise
 * scrambled into the file. Cases that may block or need another user run through InChild or
 * AsOtherUser and compare the line LoadReport returns.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "CoreTestTools.h"
#include "core/GzipStream.h"
#include "core/Options.h"
#include "core/PasswordScrambling.h"
#include "core/TextEncoding.h"
#include "core/XmlFile.h"
#include "platform/MemorySecretStore.h"
#include "support/FileFaults.h"
#include "support/OtherUser.h"

namespace km {
namespace {

// Points the user's data and config folders at a temporary folder.
class OptionsTest : public ::testing::Test {
protected:
    // The old values are remembered before they are overwritten, so TearDown can put them back.
    void SetUp() override {
        Remember("XDG_DATA_HOME");
        Remember("XDG_CONFIG_HOME");
        setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
        // Clears any scrambling key a test set, such as the one a legacy [Security] section
        // supplies, so each test starts with the same key.
        SetScramblingKey({});
    }
    void TearDown() override {
        // A variable that was unset before the test is unset again, not set to an empty value.
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        SetScramblingKey({});
    }
    void Remember(const char* name) {
        const char* v = std::getenv(name);
        saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    // Writes the legacy initialization file where Options looks for it, making its folder first.
    void WriteLegacy(const std::string& ini) {
        std::filesystem::create_directories(dir_.File("config/Kestrelmonde"));
        test::WriteBytes(Options::LegacyFilePath(), ini);
    }
    void WriteOptionsFile(const std::string& xml) {
        std::filesystem::create_directories(dir_.File("data/Kestrelmonde"));
        test::WriteBytes(Options::FilePath(), xml);
    }
    std::string FileText() const { return test::ReadBytes(Options::FilePath()); }
    // The attribute as the file on disk holds it.
    std::string FileAttribute(const char* name) const {
        // Reads the file itself rather than asking Options, so a test sees what is on disk, such
        // as an empty password attribute once the password went to the store; a file that fails to
        // load gives "<no file>".
        xmlDocPtr doc = nullptr;
        if (!LoadXmlFile(Options::FilePath(), nullptr, doc))
            return "<no file>";
        std::string value = GetXmlStringAttribute(SelectSingleNode(doc, "/kestrelmonde/options"), name);
        FreeXmlDoc(doc);
        return value;
    }

    test::TempDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(OptionsTest, WithoutFileOrLegacySettingsTheDefaultsApply) {
    Options options;
    // The newest Options is the one Instance returns, which the threaded test relies on.
    EXPECT_EQ(&options, Options::Instance());
    ASSERT_TRUE(options.Load());
    // Loading alone writes nothing; the file appears only with the Save below.
    EXPECT_FALSE(std::filesystem::exists(Options::FilePath()));
    EXPECT_EQ(Options::GetDefaultWebServiceURL(), options.GetWebServiceURL());
    EXPECT_NE(std::string::npos, options.GetWebServiceURL().find("/KWS/KWS.asmx"));
    EXPECT_EQ("", options.GetProxyAddress());
    EXPECT_EQ("", options.GetProxyPort());
    EXPECT_EQ("HTTP", options.GetProxyType());
    EXPECT_EQ("English", options.GetLanguage());
    EXPECT_EQ("true", options.GetAttribute("RememberPassword"));
    EXPECT_EQ("false", options.GetAttribute("UseProxyServer"));
    EXPECT_EQ("false", options.GetAttribute("ProxyRequiresAuth"));
    EXPECT_EQ("", options.GetUserLogin());
    EXPECT_EQ("", options.GetUserPassword());
    EXPECT_TRUE(options.IsNewVersionCheckEnabled());

    ASSERT_TRUE(options.Save());
    std::string text = FileText();
    // rfind from position 0 can match only at the start, so this is a prefix test of the
    // declaration, root and options element.
    EXPECT_EQ(0u, text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kestrelmonde>\n  <options ", 0))
        << text;
    // Attributes in the order in which the migration writes them.
    EXPECT_NE(std::string::npos,
              text.find("<options WebServiceURL=\"" + Options::GetDefaultWebServiceURL() +
                        "\" ProxyAddress=\"\" ProxyPort=\"\" UseProxyServer=\"false\" "
                        "ProxyPassword=\"\" ProxyLogin=\"\" ProxyType=\"HTTP\" Language=\"English\" "
                        "ProxyRequiresAuth=\"false\" RememberPassword=\"true\" UserLogin=\"\" "
                        "UserPassword=\"\"/>"))
        << text;
    struct stat st {};
    ASSERT_EQ(0, stat(Options::FilePath().c_str(), &st));
    // Only the owner may read or write the file, which holds logins and possibly scrambled
    // passwords.
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(OptionsTest, EveryAttributeSurvivesSaveAndLoad) {
    // The first pass has no secret store, so passwords are scrambled into the file; in the second
    // a MemorySecretStore exists for the whole pass and takes them instead.
    for (bool withStore : {false, true}) {
        std::optional<MemorySecretStore> store;
        if (withStore)
            store.emplace();
        // Each pass starts without a file, so its first Load sees the defaults and not the
        // previous pass's save.
        std::filesystem::remove(Options::FilePath());
        {
            Options options;
            ASSERT_TRUE(options.Load());
            // The ampersand and angle brackets must be escaped in the XML and read back intact.
            options.SetAttribute("WebServiceURL", "https://example.org/KWS/KWS.asmx?a=1&b=<2>");
            options.SetAttribute("ProxyAddress", "proxy.example.org");
            options.SetAttribute("ProxyPort", "3128");
            options.SetFlag("UseProxyServer", true);
            options.SetAttribute("ProxyType", "SOCKS5");
            options.SetAttribute("ProxyLogin", "pröxy \"user\"");
            options.SetProxyPassword("proxy pa55 ü");
            options.SetFlag("ProxyRequiresAuth", true);
            options.SetFlag("RememberPassword", true);
            options.SetUserLogin("anna", true);
            options.SetUserPassword("s3cret;ö", true);
            options.SetLanguage("Deutsch");
            options.SetFlag("DisableNewVersionCheck", true);
            ASSERT_TRUE(options.Save());
        }
        Options options;
        ASSERT_TRUE(options.Load());
        ConnectionSettings s = options.GetConnectionSettings();
        EXPECT_EQ("https://example.org/KWS/KWS.asmx?a=1&b=<2>", s.webServiceUrl);
        EXPECT_EQ("proxy.example.org", s.proxyAddress);
        EXPECT_EQ("3128", s.proxyPort);
        EXPECT_TRUE(s.useProxyServer);
        EXPECT_EQ("SOCKS5", s.proxyType);
        EXPECT_EQ("pröxy \"user\"", s.proxyLogin);
        EXPECT_EQ("proxy pa55 ü", s.proxyPassword);
        EXPECT_EQ("proxy pa55 ü", options.GetProxyPassword());
        EXPECT_TRUE(s.proxyRequiresAuth);
        EXPECT_EQ("anna", s.userLogin);
        EXPECT_EQ("s3cret;ö", s.userPassword);
        EXPECT_EQ("s3cret;ö", options.GetUserPassword());
        EXPECT_EQ("Deutsch", options.GetLanguage());
        EXPECT_FALSE(options.IsNewVersionCheckEnabled());
        EXPECT_TRUE(options.GetFlag("RememberPassword"));
        // Where the passwords went.
        std::string text = FileText();
        // The plain password is in the file in neither pass.
        EXPECT_EQ(std::string::npos, text.find("s3cret")) << withStore;
        if (withStore) {
            EXPECT_EQ("", FileAttribute("UserPassword"));
            EXPECT_EQ("", FileAttribute("ProxyPassword"));
            EXPECT_EQ("s3cret;ö", store->Contents()["UserPassword"]);
            EXPECT_EQ("proxy pa55 ü", store->Contents()["ProxyPassword"]);
        } else {
            EXPECT_EQ(ScramblePassword("s3cret;ö"), FileAttribute("UserPassword"));
            EXPECT_EQ(ScramblePassword("proxy pa55 ü"), FileAttribute("ProxyPassword"));
        }
    }
}

TEST_F(OptionsTest, LegacySettingsAreReadOnceWhenTheOptionsElementIsMissing) {
    std::string longValue(5000, 'x');
    // Only the program's section is read, so the [Other] value is ignored; the section name
    // matches in either case, as the later "[Kestrelmonde]" files show. Values lose surrounding
    // blanks and quotes, "2" counts as true, and the over-long login is cut to 4095 characters.
    WriteLegacy(
        "; written by an older version\n"
        "[Other]\nWebServiceURL=https://wrong.example.org/\n"
        "[kestrelmonde]\n"
        "WebServiceURL = https://legacy.example.org/KWS/KWS.asmx \n"
        "ProxyAddress=\"10.0.0.1\"\n"
        "ProxyPort=8080\n"
        "UseProxyServer=2\n"
        "ProxyPassword=" +
        ScramblePassword("proxy-pw") +
        "\n"
        "ProxyLogin=" +
        longValue +
        "\n"
        "ProxyType=SOCKS4\n"
        "ProxyRequiresAuth=0\n"
        "RememberPassword=1\n"
        "UserLogin=bob\n"
        "UserPassword=" +
        ScramblePassword("bob-pw") + "\n");
    {
        Options options;
        ASSERT_TRUE(options.Load());
        EXPECT_EQ("https://legacy.example.org/KWS/KWS.asmx", options.GetWebServiceURL());
        EXPECT_EQ("10.0.0.1", options.GetProxyAddress());
        EXPECT_EQ("8080", options.GetProxyPort());
        EXPECT_TRUE(options.GetFlag("UseProxyServer"));
        EXPECT_EQ("proxy-pw", options.GetProxyPassword());
        EXPECT_EQ(std::string(4095, 'x'), options.GetProxyLogin());  // the profile buffer's limit
        EXPECT_EQ("SOCKS4", options.GetProxyType());
        // The legacy file has no Language, so the default stays.
        EXPECT_EQ("English", options.GetLanguage());
        EXPECT_FALSE(options.GetFlag("ProxyRequiresAuth"));
        EXPECT_EQ("bob", options.GetUserLogin());
        EXPECT_EQ("bob-pw", options.GetUserPassword());
        EXPECT_FALSE(options.GetFlag("DisableNewVersionCheck"));
        // This attribute is not among those the migration writes, so its flag reads false and its
        // text empty.
        EXPECT_EQ("", options.GetAttribute("DisableNewVersionCheck"));
        ASSERT_TRUE(options.Save());
    }
    // The passwords left the legacy file with the migration; the rest stays.
    const std::string legacy = test::ReadBytes(Options::LegacyFilePath());
    EXPECT_EQ(legacy.find("ProxyPassword="), std::string::npos) << legacy;
    EXPECT_EQ(legacy.find("UserPassword="), std::string::npos) << legacy;
    EXPECT_NE(legacy.find("RememberPassword=1"), std::string::npos);
    EXPECT_NE(legacy.find("UserLogin=bob"), std::string::npos);
    // Sections other than the program's are kept as they were.
    EXPECT_NE(legacy.find("[Other]\nWebServiceURL=https://wrong.example.org/"), std::string::npos);
    // Once the file has its element the initialization file no longer counts.
    WriteLegacy("[Kestrelmonde]\nWebServiceURL=https://changed.example.org/\n");
    Options options;
    ASSERT_TRUE(options.Load());
    EXPECT_EQ("https://legacy.example.org/KWS/KWS.asmx", options.GetWebServiceURL());
    // The password, no longer in the legacy file, now comes from the options file.
    EXPECT_EQ("bob-pw", options.GetUserPassword());
}

// Empty, cut off inside a tag, the gzip header followed by garbage, two options elements, and the
// wrong root: none can be used, so each load migrates from the legacy file.
TEST_F(OptionsTest, DamagedOrAmbiguousFilesLeadToTheMigration) {
    for (const char* xml : {"", "<kestrelmonde><options", "\x1f\x8b garbage",
                            "<kestrelmonde><options Language='X'/><options/></kestrelmonde>",
                            "<other><options Language='X'/></other>"}) {
        // Each migration takes the passwords out of the legacy file.
        WriteLegacy(
            "[Kestrelmonde]\nLanguage=Deutsch\nProxyPassword=abc\nRememberPassword=0\n"
            "UserLogin=carl\nUserPassword=" +
            ScramblePassword("pw") + "\n");
        WriteOptionsFile(xml);
        Options options;
        ASSERT_TRUE(options.Load()) << xml;
        // Language comes from the legacy file, which shows the migration ran despite the existing
        // file.
        EXPECT_EQ("Deutsch", options.GetLanguage()) << xml;
        EXPECT_EQ("", options.GetProxyPassword()) << xml;  // odd length: damaged
        // Not remembered: the login and password hold for this run only.
        EXPECT_EQ("carl", options.GetUserLogin());
        EXPECT_EQ("pw", options.GetUserPassword());
        // GetAttribute shows what would be saved, here empty for both.
        EXPECT_EQ("", options.GetAttribute("UserLogin"));
        EXPECT_EQ("", options.GetAttribute("UserPassword"));
        ASSERT_TRUE(options.Save());
        std::string text = FileText();
        // The old root went, with all it held.
        EXPECT_EQ(text.find("<options"), text.rfind("<options")) << text;
        EXPECT_EQ(std::string::npos, text.find("\"X\"")) << text;
        EXPECT_EQ(std::string::npos, text.find("<other")) << text;
    }
}

TEST_F(OptionsTest, WithoutADataFolderTheDefaultsHoldForTheRun) {
    // A regular file stands where the data folder should be, so no folder can be made under it.
    test::WriteBytes(dir_.File("file"), "x");
    setenv("XDG_DATA_HOME", dir_.File("file").c_str(), 1);
    Options options;
    // Load reports false when settings cannot be kept, yet the defaults are in place for the run.
    EXPECT_FALSE(options.Load());
    EXPECT_EQ(Options::NotKept::FolderNotWritable, options.SettingsNotKept().reason);
    EXPECT_EQ("English", options.GetLanguage());
    EXPECT_FALSE(options.Save());
}

// What Load left as a line of text, for a run in another process.
std::string LoadReport(Options& options) {
    // The line gives Load's result, the NotKept reason, type and error, the language and the path
    // of a file set aside, in the fixed order the tests compare whole.
    const bool kept = options.Load();
    const Options::NotKept notKept = options.SettingsNotKept();
    std::string report = std::string("kept=") + (kept ? "yes" : "no") +
                         " reason=" + std::to_string(notKept.reason) +
                         " type=" + std::to_string(notKept.type) + " error=" + std::to_string(notKept.error) +
                         " language=" + options.GetLanguage() + " aside=" + options.BrokenFileKept();
    // A changed language gives Save something to write, so "saved=no" means it refused, not that
    // nothing changed.
    options.SetLanguage("Italiano");
    report += std::string(" saved=") + (options.Save() ? "yes" : "no");
    return report;
}

mode_t NodeType(const std::string& path) {
    struct stat info {};
    // lstat describes a link itself, not what it points to; a missing path gives 0.
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// A pipe, device, socket or folder by the options file's name (or a link to
// one) ends the load at once: it is neither read (a pipe's reader would wait
// for a writer for good) nor set aside nor replaced, and the defaults hold
// for the run.
TEST_F(OptionsTest, WhatIsNotARegularFileIsNeitherReadNorReplaced) {
    const std::string path = Options::FilePath();
    const std::string folder = dir_.File("data/Kestrelmonde");
    struct Case {
        const char* what;
        mode_t type;  // of what the name leads to
        std::function<bool()> make;
    };
    // The device node is made in the temporary folder, so the system's own are never touched; only
    // root may make one, and the device cases are added only if this succeeds.
    const std::string device = dir_.File("private-zero");  // never the system's own nodes
    const bool mayMakeDevices =
        test::RunningAsRoot() && ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    std::vector<Case> cases = {
        {"named pipe", S_IFIFO, [&] { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"socket", S_IFSOCK,
         [&] {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
             // Binding creates the socket node at the path; the node stays after the descriptor is
             // closed.
             const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         }},
        {"folder", S_IFDIR, [&] { return ::mkdir(path.c_str(), 0700) == 0; }},
        {"link to a named pipe", S_IFIFO,
         [&] {
             // The link at the options path points at a pipe elsewhere, so the type the load
             // reports is the pipe's, not the link's.
             return ::mkfifo(dir_.File("pipe").c_str(), 0600) == 0 &&
                    ::symlink(dir_.File("pipe").c_str(), path.c_str()) == 0;
         }},
    };
    if (mayMakeDevices) {
        cases.push_back({"character device", S_IFCHR,
                         [&] { return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0; }});
        cases.push_back({"link to a character device", S_IFCHR,
                         [&] { return ::symlink(device.c_str(), path.c_str()) == 0; }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a fresh empty folder, and a pipe left by an earlier case is
        // removed so mkfifo can make it again.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ::unlink(dir_.File("pipe").c_str());
        ASSERT_TRUE(c.make());
        // Recorded with lstat, so the check afterwards shows the node itself was neither replaced
        // nor removed.
        const mode_t before = NodeType(path);
        // In a child under a bound far above the load's time: a load that
        // waits for good ends the case instead of the whole program.
        EXPECT_EQ("kept=no reason=" + std::to_string(Options::NotKept::NotAFile) +
                      " type=" + std::to_string(c.type) + " error=0 language=English aside= saved=no",
                  test::InChild(
                      [] {
                          Options options;
                          return LoadReport(options);
                      },
                      false, 60));
        EXPECT_EQ(before, NodeType(path));
        // canonical follows any link, so this checks that what the name leads to still has the
        // expected type.
        EXPECT_EQ(c.type, NodeType(std::filesystem::canonical(path)));
        // Nothing was set aside or left as a temporary beside the file.
        EXPECT_EQ(std::vector<std::string>{"options.xml"}, test::NamesIn(folder));
    }
}

// A real options file is a few hundred bytes: one past the bound is never
// read (neither on disk nor inflated) and goes aside as a broken one does.
TEST_F(OptionsTest, AnOversizedFileIsSetAsideUnread) {
    const std::string settings = "<kestrelmonde><options Language=\"Deutsch\"/></kestrelmonde>";
    // One byte more than kMaxFileBytes: valid settings followed by spaces, which would parse if
    // the file were read.
    std::string padded = settings + std::string(Options::kMaxFileBytes + 1 - settings.size(), ' ');
    std::string inflatesTooFar;
    // The compressed copy is small on disk but inflates past the bound, so the bound must hold for
    // the inflated size too.
    ASSERT_TRUE(DeflateGzip(padded, inflatesTooFar));
    for (const std::string& bytes : {padded, inflatesTooFar}) {
        WriteOptionsFile(bytes);
        Options options;
        // Load still succeeds: the file goes aside as options.xml.broken, same size, and a new
        // file with the defaults takes its place.
        EXPECT_TRUE(options.Load());
        EXPECT_EQ("English", options.GetLanguage());
        EXPECT_EQ(Options::FilePath() + ".broken", options.BrokenFileKept());
        EXPECT_EQ(bytes.size(), std::filesystem::file_size(Options::FilePath() + ".broken"));
        EXPECT_EQ("English", FileAttribute("Language"));
        std::filesystem::remove(Options::FilePath() + ".broken");
    }
    // At the bound itself the file is read.
    padded.pop_back();
    WriteOptionsFile(padded);
    Options options;
    EXPECT_TRUE(options.Load());
    EXPECT_EQ("Deutsch", options.GetLanguage());
}

// As a user who may not write the data folder: the start goes on with the
// defaults (or the file's settings where it reads), nothing is written and
// a broken file stays where it is.
TEST_F(OptionsTest, AsAnotherUserAFolderThatCannotBeWrittenNeverStopsTheStart) {
    ::chmod(dir_.path().c_str(), 0755);  // the other user passes through the test's folder
    const std::string data = dir_.File("data");
    const std::string folder = data + "/Kestrelmonde";
    // Each report begins the same way, reason FolderNotWritable with no type or error; only the
    // language differs, English or the good file's Deutsch.
    const std::string notKept =
        "kept=no reason=" + std::to_string(Options::NotKept::FolderNotWritable) + " type=0 error=0 ";
    struct Case {
        const char* what;
        const char* file;  // nullptr: no data folder at all
        std::string expected;
    } cases[] = {
        {"no data folder, and none can be made", nullptr, notKept + "language=English aside= saved=no"},
        {"a broken file", "<kestrelmonde><options", notKept + "language=English aside= saved=no"},
        {"no file", "", notKept + "language=English aside= saved=no"},
        {"a good file", "<kestrelmonde><options Language=\"Deutsch\"/></kestrelmonde>",
         notKept + "language=Deutsch aside= saved=no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data);
        // The data folder is made anew for each case; the Kestrelmonde folder only when the case
        // has one, and both lose write permission for everyone.
        std::filesystem::create_directories(data);
        if (c.file) {
            std::filesystem::create_directories(folder);
            if (*c.file)
                test::WriteBytes(Options::FilePath(), c.file);
            ::chmod(folder.c_str(), 0555);
        }
        ::chmod(data.c_str(), 0555);
        EXPECT_EQ(c.expected, test::AsOtherUser([] {
                      Options options;
                      return LoadReport(options);
                  }));
        // The file's bytes and the folder's names are unchanged, so a broken file was not set
        // aside.
        if (c.file && *c.file) {
            EXPECT_EQ(c.file, FileText());
            EXPECT_EQ(std::vector<std::string>{"options.xml"}, test::NamesIn(folder));
        }
        ::chmod(data.c_str(), 0755);
        if (c.file)
            ::chmod(folder.c_str(), 0755);
    }
}

// An options file the user cannot read has nothing known to be wrong with
// it: it is neither set aside nor written over, and the defaults hold for
// the run.
TEST_F(OptionsTest, AsAnotherUserAnUnreadableFileIsLeftAlone) {
    ::chmod(dir_.path().c_str(), 0755);
    const std::string good = "<kestrelmonde><options Language=\"Deutsch\"/></kestrelmonde>";
    WriteOptionsFile(good);
    const std::string folder = dir_.File("data/Kestrelmonde");
    // The data folder, its Kestrelmonde folder and the file pass to the other user, and the file's
    // mode then becomes 0, so even its owner cannot read it.
    ASSERT_TRUE(test::GiveToOtherUser(dir_.File("data")));
    ASSERT_TRUE(test::GiveToOtherUser(folder));
    ASSERT_TRUE(test::GiveToOtherUser(Options::FilePath()));
    ::chmod(Options::FilePath().c_str(), 0);
    EXPECT_EQ("kept=no reason=" + std::to_string(Options::NotKept::FileNotReadable) +
                  " type=0 error=" + std::to_string(EACCES) + " language=English aside= saved=no",
              test::AsOtherUser([] {
                  Options options;
                  return LoadReport(options);
              }));
    ::chmod(Options::FilePath().c_str(), 0600);
    // With read permission back, the file is found as it was written.
    EXPECT_EQ(good, FileText());
    EXPECT_EQ(std::vector<std::string>{"options.xml"}, test::NamesIn(folder));
}

TEST_F(OptionsTest, ScrambledPasswordInTheFileMovesIntoTheSecretStore) {
    WriteOptionsFile(
        "<?xml version='1.0'?><kestrelmonde><options WebServiceURL='https://a/KWS/KWS.asmx' "
        "RememberPassword='true' UserLogin='dora' UserPassword='" +
        ScramblePassword("dora-pw") + "' ProxyPassword='" + ScramblePassword("px") + "'/></kestrelmonde>");
    MemorySecretStore store;
    {
        Options options;
        // With a store present, the passwords leave the file during Load itself, before any Save.
        ASSERT_TRUE(options.Load());
        EXPECT_EQ("dora-pw", options.GetUserPassword());
        EXPECT_EQ("px", options.GetProxyPassword());
    }
    EXPECT_EQ("dora-pw", store.Contents()["UserPassword"]);
    EXPECT_EQ("px", store.Contents()["ProxyPassword"]);
    EXPECT_EQ("", FileAttribute("UserPassword"));
    EXPECT_EQ("", FileAttribute("ProxyPassword"));
    // The login stays in the file; only passwords move.
    EXPECT_EQ("dora", FileAttribute("UserLogin"));
    Options options;
    ASSERT_TRUE(options.Load());
    // A later load finds the password in the store, since the file no longer has it.
    EXPECT_EQ("dora-pw", options.GetUserPassword());
}

TEST_F(OptionsTest, WithoutAnsweringSecretServiceThePasswordStaysScrambled) {
    MemorySecretStore store;
    // The store does not answer, so the password must stay in the file, scrambled.
    store.SetAvailable(false);
    // The legacy [Security] section supplies a scrambling key, though it holds no program
    // settings.
    WriteLegacy("[Security]\nPasswordScramblingKey=a site key of our own\n");
    {
        Options options;
        ASSERT_TRUE(options.Load());
        options.SetUserPassword("erin-pw", true);
        ASSERT_TRUE(options.Save());
    }
    EXPECT_TRUE(store.Contents().empty());
    std::string scrambled = FileAttribute("UserPassword");
    // Still readable, since the key the load set is still in force.
    EXPECT_EQ("erin-pw", UnscramblePassword(scrambled));
    SetScramblingKey({});
    EXPECT_NE(ScramblePassword("erin-pw"), scrambled);  // the setting's key was used
    struct stat st {};
    ASSERT_EQ(0, stat(Options::FilePath().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    // A store that answers but cannot write also leaves it in the file.
    store.SetAvailable(true);
    store.SetWritable(false);
    Options options;
    ASSERT_TRUE(options.Load());
    // The password still reads back from the file's scrambled text, which the reload left as it
    // was.
    EXPECT_EQ("erin-pw", options.GetUserPassword());
    EXPECT_EQ(scrambled, FileAttribute("UserPassword"));
}

TEST_F(OptionsTest, WithoutRememberThePasswordIsKeptNowhere) {
    MemorySecretStore store;
    Options options;
    ASSERT_TRUE(options.Load());
    // With remember set, the password reaches the store at once, without a Save.
    options.SetUserPassword("remembered", true);
    EXPECT_EQ("remembered", store.Contents()["UserPassword"]);
    options.SetFlag("RememberPassword", false);
    options.SetUserLogin("fay", false);
    // Once remember is off, a password given with false is held only in memory and the store's
    // entry goes.
    options.SetUserPassword("typed", false);
    EXPECT_EQ("typed", options.GetUserPassword());  // for the rest of the run
    EXPECT_EQ("fay", options.GetUserLogin());
    EXPECT_EQ(0u, store.Contents().count("UserPassword"));
    ASSERT_TRUE(options.Save());
    EXPECT_EQ("", FileAttribute("UserPassword"));
    EXPECT_EQ("", FileAttribute("UserLogin"));

    // A password found in a file that says not to remember is dropped.
    WriteOptionsFile("<kestrelmonde><options RememberPassword='false' UserPassword='" +
                     ScramblePassword("stale") + "'/></kestrelmonde>");
    // Both the file and the store hold a stale password before the load.
    ASSERT_TRUE(store.Write("UserPassword", "stale too"));
    Options fresh;
    ASSERT_TRUE(fresh.Load());
    // A file saying not to remember makes the load drop the password from the getter, the store
    // and the file alike.
    EXPECT_EQ("", fresh.GetUserPassword());
    EXPECT_EQ(0u, store.Contents().count("UserPassword"));
    EXPECT_EQ("", FileAttribute("UserPassword"));
}

TEST_F(OptionsTest, FlagsReadAnyCaseOfTrueOrOne) {
    // Case is ignored for "true", and "1" is true; any other text, "yes" included, reads false.
    for (auto [value, disabled] : std::vector<std::pair<std::string, bool>>{
             {"TRUE", true}, {"True", true}, {"1", true}, {"yes", false}, {"0", false}, {"", false}}) {
        WriteOptionsFile("<kestrelmonde><options DisableNewVersionCheck='" + value + "'/></kestrelmonde>");
        Options options;
        ASSERT_TRUE(options.Load());
        EXPECT_EQ(!disabled, options.IsNewVersionCheckEnabled()) << value;
    }
}

TEST(PasswordScrambling, RoundTripsAndRejectsDamagedText) {
    // The last string holds a NUL as its fourth byte of ten, which the length-taking constructor
    // keeps.
    for (const std::string& p :
         std::vector<std::string>{"", "a", "pässwörd", std::string(60, 'z'), std::string("nul\0inside", 10)})
        EXPECT_EQ(p, UnscramblePassword(ScramblePassword(p)));
    // Each byte becomes two hexadecimal digits, so the byte count doubles, umlauts counting two
    // bytes each.
    EXPECT_EQ(2 * std::string("pässwörd").size(), ScramblePassword("pässwörd").size());
    std::string s = ScramblePassword("secret");
    EXPECT_EQ(std::string::npos, s.find_first_not_of("0123456789abcdef"));
    std::string upper = s;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // Uppercase digits read back the same.
    EXPECT_EQ("secret", UnscramblePassword(upper));
    // An odd length, a non-hex digit or leading characters each make the text damaged, and damaged
    // text unscrambles to empty.
    EXPECT_EQ("", UnscramblePassword(s.substr(1)));
    EXPECT_EQ("", UnscramblePassword("g" + s.substr(1)));
    EXPECT_EQ("", UnscramblePassword(" 0" + s));
    EXPECT_EQ("", UnscramblePassword(""));
}

// Background tasks read while the user-interface thread reloads and
// changes the options; the sanitizer build catches any read of a freed
// document.
TEST_F(OptionsTest, ReadersOnOtherThreadsSurviveReloads) {
    MemorySecretStore store;
    Options options;
    ASSERT_TRUE(options.Load());
    options.SetAttribute("WebServiceURL", "https://a/KWS/KWS.asmx");
    ASSERT_TRUE(options.Save());
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        // The reader goes through Instance as background code does, and also through the object
        // directly.
        while (!stop) {
            ConnectionSettings s = Options::Instance()->GetConnectionSettings();
            EXPECT_FALSE(s.webServiceUrl.empty());
            EXPECT_FALSE(options.GetProxyType().empty());
            ++reads;
        }
    });
    // Each round reloads and changes a password and an attribute, so the document the reader may
    // be using is replaced many times.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(options.Load());
        options.SetProxyPassword("p" + std::to_string(i));
        options.SetAttribute("ProxyType", i % 2 ? "HTTP" : "SOCKS5");
    }
    // The reader must have run at least ten times before it is stopped.
    while (reads < 10)
        std::this_thread::yield();
    stop = true;
    reader.join();
}

TEST_F(OptionsTest, SaveFailingMidwayKeepsTheOldFileAndLeavesNoTemporary) {
    // A short and a very long new URL each make the new text longer than the limit set below.
    for (size_t urlSize : {size_t{20}, size_t{100000}}) {
        Options options;
        ASSERT_TRUE(options.Load());
        options.SetAttribute("WebServiceURL", "https://old.example.org/");
        ASSERT_TRUE(options.Save());
        const std::string old = FileText();
        options.SetAttribute("WebServiceURL", "https://new.example.org/" + std::string(urlSize, 'u'));
        {
            // While the limit lives, writes past half the old file's size fail, so the new text
            // cannot be written in full.
            test::FileSizeLimit limit(old.size() / 2);
            EXPECT_FALSE(options.Save()) << urlSize;
        }
        // The old text is intact, and the folder holds no temporary file beside it.
        EXPECT_EQ(old, FileText()) << urlSize;
        EXPECT_EQ(std::vector<std::string>{"options.xml"}, test::NamesIn(dir_.File("data/Kestrelmonde")));
    }
}

}  // namespace
}  // namespace km

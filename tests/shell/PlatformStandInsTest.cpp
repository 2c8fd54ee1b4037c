// The desktop's file types and the channel between instances.
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/application/FileTypeRegistration.h"
#include "shell/application/InstanceChannel.h"
#include "support/FileFaults.h"
#include "support/OtherUser.h"

namespace km::test {
namespace {

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString kDesktopEntry = QStringLiteral("applications/net.kestrelmonde.Kestrelmonde.desktop");
const QString kMimePackage = QStringLiteral("mime/packages/net.kestrelmonde.Kestrelmonde.xml");

TEST(FileTypeRegistrationTest, InstalledWhenMissingAndNeverOverwritten) {
    QTemporaryDir home;
    const auto first = RegisterFileTypes(home.path(), "/opt/km dir/kestrelmonde", false, {});
    EXPECT_TRUE(first.mimeWritten);
    EXPECT_TRUE(first.desktopWritten);
    // The files an install puts in place, with this executable.
    QFile installedMime(
        QStringLiteral(KM_SOURCE_DIR "/resources/desktop/net.kestrelmonde.Kestrelmonde.mime.xml"));
    ASSERT_TRUE(installedMime.open(QIODevice::ReadOnly));
    EXPECT_EQ(Read(home.filePath(kMimePackage)), installedMime.readAll());
    const QByteArray desktop = Read(home.filePath(kDesktopEntry));
    EXPECT_TRUE(desktop.contains("Exec=\"/opt/km dir/kestrelmonde\" %f\n"));
    EXPECT_TRUE(desktop.contains("MimeType=application/x-kestrelmonde-project;"));
    EXPECT_TRUE(desktop.contains("Icon=net.kestrelmonde.Kestrelmonde\n"));

    // The user's own edits stay, and the default-application choice is not touched.
    QFile edited(home.filePath(kDesktopEntry));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write("[Desktop Entry]\nName=Mine\n");
    edited.close();
    const auto second = RegisterFileTypes(home.path(), "/elsewhere/kestrelmonde", false, {});
    EXPECT_FALSE(second.mimeWritten);
    EXPECT_FALSE(second.desktopWritten);
    EXPECT_EQ(Read(home.filePath(kDesktopEntry)), "[Desktop Entry]\nName=Mine\n");
    EXPECT_FALSE(QFileInfo::exists(home.filePath("applications/mimeapps.list")));
}

// An installed entry, in the program's own prefix or the system's folders,
// is the one the desktop uses: nothing is written for the user beside it.
TEST(FileTypeRegistrationTest, NothingWrittenWhereAnInstalledEntryIsPresent) {
    QTemporaryDir home, prefixShare, systemShare;
    ASSERT_TRUE(QDir().mkpath(systemShare.filePath("applications")));
    QFile entry(systemShare.filePath(kDesktopEntry));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();
    const auto installed = RegisterFileTypes(home.path(), "/usr/bin/kestrelmonde", false,
                                             {prefixShare.path(), systemShare.path()});
    EXPECT_FALSE(installed.mimeWritten || installed.desktopWritten);
    EXPECT_FALSE(QFileInfo::exists(home.filePath("applications")));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("mime")));

    const auto fromBuild = RegisterFileTypes(home.path(), "/build/kestrelmonde", false, {prefixShare.path()});
    EXPECT_TRUE(fromBuild.mimeWritten && fromBuild.desktopWritten);
}

// A disk that fills up while the entries are written leaves no entry, whole
// or cut, and no temporary: the next start tries again.
TEST(FileTypeRegistrationTest, AFullDiskLeavesNoEntryBehind) {
    for (int length : {20, 200000}) {
        QTemporaryDir home;
        const QString executable = "/opt/" + QString(length, 'k');
        FileTypeRegistrationResult failed;
        {
            FileSizeLimit limit(100);
            failed = RegisterFileTypes(home.path(), executable, false, {});
        }
        EXPECT_FALSE(failed.mimeWritten) << length;
        EXPECT_FALSE(failed.desktopWritten) << length;
        EXPECT_TRUE(NamesIn(home.filePath("mime/packages").toStdString()).empty()) << length;
        EXPECT_TRUE(NamesIn(home.filePath("applications").toStdString()).empty()) << length;
        const auto again = RegisterFileTypes(home.path(), executable, false, {});
        EXPECT_TRUE(again.mimeWritten && again.desktopWritten) << length;
    }
}

TEST(InstanceChannelTest, AcknowledgesEveryRequestAndPassesItOn) {
    QTemporaryDir dir;
    InstanceChannel server(dir.filePath("s"));
    ASSERT_TRUE(server.Listen());
    EXPECT_FALSE(QFileInfo(dir.filePath("s")).permissions() &
                 (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup));
    QStringList received;
    QObject::connect(&server, &InstanceChannel::CommandReceived, [&](const QString& c) { received << c; });

    const QString longCommand = "[open(\"/" + QString(600, 'y') + "\")]";
    bool sent = false;
    std::thread client([&] { sent = InstanceChannel(dir.filePath("s")).Send(longCommand); });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!received.isEmpty())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    client.join();
    EXPECT_TRUE(sent);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], longCommand);  // the frame cuts it, not the channel
}

TEST(InstanceChannelTest, NobodyListeningMeansNoHandOver) {
    QTemporaryDir dir;
    EXPECT_FALSE(InstanceChannel(dir.filePath("none")).Send("[open(\"/x\")]", 200));
}

TEST(InstanceChannelTest, AStaleSocketIsTakenOver) {
    QTemporaryDir dir;
    const QString name = dir.filePath("stale");
    QFile stale(name);  // left behind by an instance that died
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    InstanceChannel server(name);
    EXPECT_TRUE(server.Listen());
    InstanceChannel other(name);
    EXPECT_FALSE(other.Listen());  // a live instance keeps its name
}

// A listener run by another local user: a forked child that has dropped to
// kOtherUid, makes its folder (open to all) and listens on a socket there
// (open to all too). It counts the connections it is offered and the bytes
// they bring, and reports them when stopped.
class StrangersListener {
public:
    StrangersListener(const std::string& folder, const std::string& socketPath) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ends[0]);
            Listen(folder, socketPath, ends[1]);
        }
        ::close(ends[1]);
        control_ = ends[0];
        char answer = 0;
        ready_ = child_ > 0 && ::read(control_, &answer, 1) == 1 && answer == 'R';
    }
    ~StrangersListener() { Stop(); }
    StrangersListener(const StrangersListener&) = delete;
    StrangersListener& operator=(const StrangersListener&) = delete;
    bool Ready() const { return ready_; }
    // "connections=N bytes=M".
    std::string Stop() {
        std::string report;
        if (child_ <= 0)
            return report;
        (void)::write(control_, "S", 1);
        char buffer[128];
        for (ssize_t n; (n = ::read(control_, buffer, sizeof buffer)) > 0;)
            report.append(buffer, static_cast<size_t>(n));
        ::close(control_);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
        return report;
    }

private:
    // In the child: only calls that are safe after a fork.
    [[noreturn]] static void Listen(const std::string& folder, const std::string& path, int control) {
        if (!BecomeOtherUser())
            ::_exit(1);
        ::mkdir(folder.c_str(), 0777);
        ::chmod(folder.c_str(), 0777);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(path.c_str(), 0777) != 0 || ::listen(listener, 8) != 0)
            ::_exit(1);
        (void)::write(control, "R", 1);
        int connections = 0;
        long bytes = 0;
        for (;;) {
            pollfd waits[2] = {{listener, POLLIN, 0}, {control, POLLIN, 0}};
            ::poll(waits, 2, -1);
            if (!(waits[0].revents & POLLIN))
                break;
            const int peer = ::accept(listener, nullptr, nullptr);
            ++connections;
            pollfd data{peer, POLLIN, 0};
            char buffer[4096];
            ssize_t n = 0;
            while (::poll(&data, 1, 200) > 0 && (n = ::read(peer, buffer, sizeof buffer)) > 0)
                bytes += n;
            ::close(peer);
        }
        char report[64];
        const int length =
            std::snprintf(report, sizeof report, "connections=%d bytes=%ld", connections, bytes);
        (void)::write(control, report, static_cast<size_t>(length));
        ::_exit(0);
    }

    pid_t child_ = -1;
    int control_ = -1;
    bool ready_ = false;
};

// Points TMPDIR at a shared folder of the test's and sets the runtime
// folder (or takes it away) for the object's life.
class ChannelPlace {
public:
    explicit ChannelPlace(const std::string& tmp, const std::string& runtime = {}) {
        for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        ::setenv("TMPDIR", tmp.c_str(), 1);
        if (runtime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    ~ChannelPlace() {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    ChannelPlace(const ChannelPlace&) = delete;
    ChannelPlace& operator=(const ChannelPlace&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Without a runtime folder the channel lives in a private folder the
// program makes in the temporary folder (mode 0700), and works there.
TEST(InstanceChannelTest, WithoutARuntimeFolderTheChannelIsInAPrivateFolder) {
    QTemporaryDir sharedDir;
    const std::string shared = sharedDir.path().toStdString();
    ::chmod(shared.c_str(), 01777);
    ChannelPlace place(shared);
    const std::string folder = shared + "/kestrelmonde-" + std::to_string(::geteuid());
    InstanceChannel server(InstanceChannel::DefaultName());
    EXPECT_EQ(folder + "/kestrelmonde.socket", server.Name().toStdString());
    ASSERT_TRUE(server.Listen());
    struct stat info {};
    ASSERT_EQ(0, ::lstat(folder.c_str(), &info));
    EXPECT_EQ(S_IFDIR | 0700u, info.st_mode);
    QStringList received;
    QObject::connect(&server, &InstanceChannel::CommandReceived, [&](const QString& c) { received << c; });
    bool sent = false;
    std::thread client(
        [&] { sent = InstanceChannel(InstanceChannel::DefaultName()).Send("[open(\"/a\")]"); });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!received.isEmpty())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    client.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(QStringList{"[open(\"/a\")]"}, received);
}

// Another local user made the channel's folder or socket first (or a link
// in its place): no start hands that user a file, nor listens where they
// could answer; the program runs as a lone instance. The stranger runs as
// another uid.
TEST(InstanceChannelTest, AStrangersFolderOrSocketIsNeverUsed) {
    if (!RunningAsRoot())
        GTEST_SKIP() << "another user's listener needs a uid to switch to";
    QTemporaryDir sharedDir;
    const std::string shared = sharedDir.path().toStdString();
    ::chmod(shared.c_str(), 01777);
    const std::string ours = shared + "/kestrelmonde-" + std::to_string(::geteuid());
    const std::string strangers = shared + "/strangers";
    QTemporaryDir runtimeDir;  // ours, mode 0700
    const std::string runtime = runtimeDir.path().toStdString();
    const QString request = QStringLiteral("[open(\"/home/me/secret plan.kstt\")]");
    struct Case {
        const char* what;
        std::string folder;                    // the stranger's
        std::function<std::string()> prepare;  // gives the runtime folder, or ""
    };
    const Case cases[] = {
        {"the private folder's name taken", ours, [] { return std::string(); }},
        {"a link by the private folder's name", strangers,
         [&] {
             // Made as the stranger: a link the stranger owns.
             InChild([&] { return std::to_string(::symlink(strangers.c_str(), ours.c_str())); }, true);
             return std::string();
         }},
        {"a socket of theirs in the runtime folder", strangers,
         [&] {
             ::rename((strangers + "/kestrelmonde.socket").c_str(),
                      (runtime + "/kestrelmonde.socket").c_str());
             return runtime;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StrangersListener stranger(c.folder, c.folder + "/kestrelmonde.socket");
        ASSERT_TRUE(stranger.Ready());
        ChannelPlace place(shared, c.prepare());
        InstanceChannel channel(InstanceChannel::DefaultName());
        EXPECT_FALSE(channel.Send(request, 1000));
        EXPECT_FALSE(channel.Listen());
        struct stat info {};
        EXPECT_EQ(0, ::lstat(channel.Name().toStdString().c_str(), &info));  // theirs stays where it is
        EXPECT_EQ(kOtherUid, info.st_uid);
        EXPECT_EQ("connections=0 bytes=0", stranger.Stop());
        std::filesystem::remove_all(strangers);
        std::filesystem::remove_all(ours);
        ::unlink((runtime + "/kestrelmonde.socket").c_str());
    }
    // A socket file of ours with another user listening behind it: the
    // listener's own user is asked before a byte is sent.
    StrangersListener stranger(strangers, strangers + "/kestrelmonde.socket");
    ASSERT_TRUE(stranger.Ready());
    const std::string name = runtime + "/kestrelmonde.socket";
    ASSERT_EQ(0, ::rename((strangers + "/kestrelmonde.socket").c_str(), name.c_str()));
    ASSERT_EQ(0, ::lchown(name.c_str(), ::geteuid(), ::getegid()));
    ChannelPlace place(shared, runtime);
    EXPECT_FALSE(InstanceChannel(InstanceChannel::DefaultName()).Send(request, 1000));
    EXPECT_EQ("connections=1 bytes=0", stranger.Stop());
}

}  // namespace
}  // namespace km::test

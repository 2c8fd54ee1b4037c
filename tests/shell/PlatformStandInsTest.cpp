// The desktop's file types and the channel between instances.
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <thread>

#include "shell/application/FileTypeRegistration.h"
#include "shell/application/InstanceChannel.h"
#include "support/FileFaults.h"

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

}  // namespace
}  // namespace km::test

// The recent-files list: eight entries newest first, reopening moves an
// entry to the top, server documents with their GUIDs, and the profile's
// INI file as it is written and read back.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "core/GuidText.h"
#include "platform/ProfileStore.h"
#include "shell/application/RecentFileList.h"
#include "shell/application/SettingsProfile.h"

namespace km::test {
namespace {

std::vector<std::u16string> Entries(const RecentFileList& list) {
    std::vector<std::u16string> out;
    for (int i = 0; i < list.GetSize(); ++i)
        out.push_back(list[i]);
    return out;
}

std::u16string File(int n) {
    return u"/projects/p" + std::u16string(1, u'0' + n) + u".kstz";
}

const Guid kGuid = StringToGuid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");

TEST(RecentFileListTest, NewestFirstAndEightAtMost) {
    RecentFileList list;
    for (int n = 1; n <= 9; ++n)
        ASSERT_TRUE(list.Add(File(n)));
    EXPECT_EQ(Entries(list), (std::vector<std::u16string>{File(9), File(8), File(7), File(6), File(5),
                                                          File(4), File(3), File(2)}));
    list.Add(File(5));  // reopened: to the top, no duplicate
    EXPECT_EQ(Entries(list), (std::vector<std::u16string>{File(5), File(9), File(8), File(7), File(6),
                                                          File(4), File(3), File(2)}));
}

TEST(RecentFileListTest, PathsAreMadeFullAndComparedExactly) {
    RecentFileList list;
    list.Add(u"/projects/a/../Plan.kstz");
    list.Add(u"/projects/plan.kstz");  // another file on Linux
    list.Add(u"/projects/Plan.kstz");
    EXPECT_EQ(list[0], u"/projects/Plan.kstz");
    EXPECT_EQ(list[1], u"/projects/plan.kstz");
    EXPECT_TRUE(list[2].empty());
    EXPECT_FALSE(list.Add(u""));

    const std::u16string deep = u"/" + std::u16string(600, u'd') + u"/x.kstz";  // no length limit
    EXPECT_TRUE(list.Add(deep));
    EXPECT_EQ(list[0], deep);
    EXPECT_EQ(list.GetDisplayName(0), u"/.../x.kstz");
}

TEST(RecentFileListTest, ServerDocumentsKeepTheirGuid) {
    RecentFileList list;
    list.Add(u"/projects/Alpha");
    const Guid other = StringToGuid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FA}");
    list.AddServerDocument(u"Alpha", kGuid);
    list.AddServerDocument(u"alpha", other);  // server names match exactly
    list.AddServerDocument(u"Alpha", kGuid);
    ASSERT_EQ(list[0], u"SERVER\\\\Alpha");
    EXPECT_EQ(list.GetGuidText(0), u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    EXPECT_EQ(list.GetEntryName(0), u"Alpha");
    EXPECT_EQ(list.GetEntryGuid(0), kGuid);
    EXPECT_EQ(list[1], u"SERVER\\\\alpha");
    EXPECT_EQ(list[2], u"/projects/Alpha");  // a file of the same name stays apart
    EXPECT_TRUE(list.GetGuidText(2).empty());
    EXPECT_EQ(list.GetEntryGuid(2), Guid{});

    list.AddServerDocument(u"", kGuid);  // an empty name reads as the whole entry
    EXPECT_EQ(list.GetEntryName(0), u"SERVER\\\\");
}

// A GUID names one server document: its entry follows a rename, and the
// list never holds it under its old name and its new one.
TEST(RecentFileListTest, ARenamedServerDocumentKeepsOneEntry) {
    RecentFileList list;
    list.AddServerDocument(u"Apollo", kGuid);
    list.Add(u"/projects/Alpha");
    EXPECT_TRUE(list.RenameServerDocument(kGuid, u"Zeus"));
    EXPECT_EQ(list[1], u"SERVER\\\\Zeus");
    EXPECT_EQ(list.GetEntryGuid(1), kGuid);
    EXPECT_FALSE(list.RenameServerDocument(StringToGuid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FA}"), u"X"));

    // Saved or opened under a name the list does not know: the old entry goes.
    list.AddServerDocument(u"Hermes", kGuid);
    EXPECT_EQ(list[0], u"SERVER\\\\Hermes");
    EXPECT_EQ(list[1], u"/projects/Alpha");
    EXPECT_TRUE(list[2].empty());
}

TEST(RecentFileListTest, RemoveMovesTheRestUp) {
    RecentFileList list;
    for (int n = 1; n <= 3; ++n)
        list.Add(File(n));
    list.AddServerDocument(u"S", kGuid);
    list.Remove(1);
    EXPECT_EQ(Entries(list)[0], u"SERVER\\\\S");
    EXPECT_EQ(Entries(list)[1], File(2));
    EXPECT_EQ(list.GetGuidText(0), GuidToWide(kGuid));
    EXPECT_TRUE(list.GetGuidText(1).empty());
    list.Remove(-1);
    list.Remove(8);
    EXPECT_EQ(Entries(list)[2], File(1));
    EXPECT_TRUE(list[3].empty());
}

TEST(RecentFileListTest, WrittenToAndReadFromTheIniFile) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Profile.ini");
    {
        SettingsProfile profile(ini);
        profile.WriteString(u"Recent File List", u"File7", u"/stale.kstz");  // gone after the write
        RecentFileList list;
        list.Add(u"/projects/one.kstt");
        list.AddServerDocument(u"Shared plan", kGuid);
        list.Add(u"/projects/three.qvl");
        list.WriteList(profile);
        ASSERT_TRUE(profile.Flush());
    }
    QSettings raw(ini, QSettings::IniFormat);
    raw.beginGroup("Recent File List");
    EXPECT_EQ(raw.childKeys().size(), 6);
    EXPECT_EQ(raw.value("File1").toString(), "/projects/three.qvl");
    EXPECT_EQ(raw.value("Guid1").toString(), "");
    EXPECT_EQ(raw.value("File2").toString(), "SERVER\\\\Shared plan");
    EXPECT_EQ(raw.value("Guid2").toString(), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    EXPECT_FALSE(raw.contains("File7"));
    raw.endGroup();

    SettingsProfile again(ini);
    RecentFileList read;
    read.ReadList(again);
    EXPECT_EQ(read[0], u"/projects/three.qvl");
    EXPECT_EQ(read.GetEntryGuid(1), kGuid);
    EXPECT_EQ(read.GetEntryName(1), u"Shared plan");
    EXPECT_EQ(read[2], u"/projects/one.kstt");
    EXPECT_TRUE(read[3].empty());
}

}  // namespace
}  // namespace km::test

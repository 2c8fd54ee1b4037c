// What the old binary form loses of a project is named exactly: reading
// back what it writes gives the project without the losses listed, and a
// project with none listed comes back whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/ShownDayRecords.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/binary/BinaryFormatLoss.h"
#include "model/xml/XMLSerializer.h"

namespace km {
namespace {

void Load(Project& project, const char* fixture) {
    const std::string path = std::string(KM_FIXTURES_DIR) + "/xml/" + fixture;
    ASSERT_TRUE(XMLSerializer::NewDocument(&project)->LoadFile(path, nullptr).ok) << fixture;
    // As an open takes it in, and as the read-back is.
    NormaliseDayRecords(project, false);
}

// Every field the XML form holds, apart from the state against the saved
// copy and the tree's selection, which are no content.
std::string Content(const Project& project) {
    Project copy;
    copy.CopyFrom(project);
    copy.MarkAllSynchronized();
    copy.selectedNode.clear();
    std::string text;
    EXPECT_TRUE(XMLSerializer::NewDocument(&copy)->Text(true, text));
    return text;
}

std::string ReadBack(Project& project) {
    Project back;
    EXPECT_TRUE(ReadBackBinaryForm(project, back));
    return Content(back);
}

class BinaryFormatLossTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BinaryFormatLossTest, NothingListedIsExactlyNothingLost) {
    Project project;
    ASSERT_NO_FATAL_FAILURE(Load(project, GetParam()));
    const bool listed = !FindBinaryFormatLoss(project).Empty();
    EXPECT_EQ(listed, ReadBack(project) != Content(project));
    // What was read back loses nothing more.
    Project back;
    ASSERT_TRUE(ReadBackBinaryForm(project, back));
    EXPECT_TRUE(FindBinaryFormatLoss(back).Empty());
    EXPECT_EQ(ReadBack(back), Content(back));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BinaryFormatLossTest,
                         ::testing::Values("iteration-with-budget-day.kstt", "timegrid-xp.kstt",
                                           "timegrid-scrum.kstt", "project-xp.kstt", "project-sheet.kstt",
                                           "precise-days-xp.kstt"));

TEST(BinaryFormatLoss, NamesTheWorkTypesTheirUsersTheCharactersAndTheAddresses) {
    Project project;
    ASSERT_NO_FATAL_FAILURE(Load(project, "iteration-with-budget-day.kstt"));
    const BinaryFormatLoss loss = FindBinaryFormatLoss(project);
    EXPECT_EQ(loss.workTypes.count, 2u);
    EXPECT_EQ(loss.workTypes.names, (std::vector<std::string>{"Dokumentation", "Überprüfung"}));
    EXPECT_EQ(loss.tasks.count, 1u);
    EXPECT_EQ(loss.tasks.names, std::vector<std::string>{"Dokumentation ergänzen"});
    EXPECT_EQ(loss.resources.names, std::vector<std::string>{"José Núñez"});
    EXPECT_EQ(loss.characters, 2u);
    EXPECT_EQ(loss.texts.names, std::vector<std::string>{"Łódź – Kraków, 5 € pro Stunde"});
    EXPECT_EQ(loss.emails.names, (std::vector<std::string>{"anna@example.org", "jose@example.org"}));

    // Taken out by hand, the same losses leave nothing to list, and the
    // project comes back as it was: the list is the whole of it.
    project.workTypes->Reset();
    project.email.clear();
    for (const auto& iteration : project.iterations) {
        for (const auto& story : iteration->stories) {
            if (story->description == loss.texts.names[0])
                story->description = "?ód? – Kraków, 5 € pro Stunde";
            for (const auto& task : story->tasks)
                if (task->workType != 2)
                    task->workType = 1;
        }
    }
    EXPECT_TRUE(FindBinaryFormatLoss(project).Empty());
    EXPECT_EQ(ReadBack(project), Content(project));
}

TEST(BinaryFormatLoss, CountsEachCharacterTheFormCannotKeep) {
    const struct {
        std::string text;
        size_t lost;
    } cases[] = {
        {"plain text", 0},
        {"Zürich – 5 €", 0},  // all in the code page
        {"Łódź", 2},
        {"\xF0\x9F\x98\x80 smile", 1},    // beyond the basic plane: one character
        {std::string("cut\0off", 7), 4},  // the zero character and what follows
        {std::string("a\0b\0cd", 6), 5},  // every zero after the first too
        {"bad \xFF byte", 1},             // no UTF-8: U+FFFD, which no code page holds
        // CJK, a pair, a Polish letter, no UTF-8 and a cut: each counted once
        {std::string("\xE4\xB8\xAD\xF0\x9F\x98\x80\xC5\x82\xC3\xA9\xFF\0xyz", 16), 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharactersBeyondBinaryForm(c.text), c.lost) << c.text;
}

}  // namespace
}  // namespace km

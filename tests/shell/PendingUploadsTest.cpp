// Which upload awaiting its reply a server revision was built on, by what
// the revision holds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Iteration.h"
#include "model/Project.h"
#include "shell/document/PendingUploads.h"

namespace km::test {
namespace {

bool HasIterationNamed(const Project& project, const std::string& name) {
    for (const auto& iteration : project.iterations)
        if (iteration->name == name)
            return true;
    return false;
}

std::unique_ptr<Project> CopyOf(const Project& project) {
    auto copy = std::make_unique<Project>();
    copy->CopyFrom(project);
    return copy;
}

struct Revision {
    const char* label;
    // The uploads kept, each made from the one before (the first from the
    // base) by the user's edits.
    std::vector<std::function<void(Project&)>> uploads;
    // The server's revision, made from the upload it names (-1: the base).
    int builtFrom;
    std::function<void(Project&)> colleague;
    // The upload found (-1: none).
    int found;
};

const auto addsA = [](Project& p) { p.AddIteration("A"); };
const auto renames = [](Project& p) { p.name = "Anna's"; };
const auto addsB = [](Project& p) { p.AddIteration("B"); };

TEST(PendingUploads, FindsTheUploadARevisionWasBuiltOnOnlyByWhatItHolds) {
    const Revision cases[] = {
        // An iteration the upload first sent is on the server.
        {"HoldsAnObjectTheUploadAdded", {addsA}, 0, addsB, 0},
        {"ItsColleagueChangedWhatTheUploadChanged",
         {[](Project& p) {
             addsA(p);
             renames(p);
         }},
         0,
         [](Project& p) { p.name = "Bert's"; },
         0},
        // Every change of a value-only upload is on the server.
        {"HoldsEveryChangeOfTheUpload", {renames}, 0, addsB, 0},
        // Nothing shows the upload: the server's revision may as well undo it.
        {"NeverStored", {addsA}, -1, addsB, -1},
        {"ValueOnlyUploadChangedAgainByTheColleague",
         {renames},
         0,
         [](Project& p) { p.name = "Bert's"; },
         -1},
        // Of two uploads, the one the revision holds the first-sent objects of.
        {"TheEarlierOfTwo", {addsA, [](Project& p) { p.AddIteration("A2"); }}, 0, addsB, 0},
        {"TheLaterOfTwo", {addsA, [](Project& p) { p.AddIteration("A2"); }}, 1, addsB, 1},
    };
    for (const Revision& c : cases) {
        Project base;
        base.id = NewGuid();
        base.name = "Apollo";
        base.AddIteration("Iteration 1");
        std::vector<std::unique_ptr<Project>> uploads;
        PendingUploads pending;
        for (const auto& edit : c.uploads) {
            uploads.push_back(CopyOf(uploads.empty() ? base : *uploads.back()));
            edit(*uploads.back());
            pending.Keep(PendingUploads::ImageOf(*uploads.back()));
        }
        std::unique_ptr<Project> server = CopyOf(c.builtFrom < 0 ? base : *uploads[c.builtFrom]);
        c.colleague(*server);

        const std::unique_ptr<Project> found = pending.BuiltOn(*server, base);
        ASSERT_EQ(found != nullptr, c.found >= 0) << c.label;
        if (!found)
            continue;
        const Project& expected = *uploads[c.found];
        EXPECT_EQ(found->name, expected.name) << c.label;
        ASSERT_EQ(found->iterations.size(), expected.iterations.size()) << c.label;
        for (size_t i = 0; i < expected.iterations.size(); ++i)
            EXPECT_EQ(found->iterations[i]->id, expected.iterations[i]->id) << c.label;
        EXPECT_FALSE(HasIterationNamed(*found, "B")) << c.label;
    }
}

}  // namespace
}  // namespace km::test

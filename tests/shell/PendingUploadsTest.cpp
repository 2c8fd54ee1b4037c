// What a document keeps of an upload that awaits its reply: the upload
// itself, read back as the server's copy of it would be; and which kept
// upload a server revision was built on, by what the revision holds.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/ProjectCompare.h"
#include "model/Story.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/xml/XMLSerializer.h"
#include "shell/document/PendingUploads.h"
#include "shell/document/ServerProjectLoad.h"
#include "support/FullProject.h"

namespace km::test {
namespace {

std::vector<uint8_t> CurrentForm(Project& project) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(XMLSerializer(&project).Compress(bytes));
    return bytes;
}

std::vector<uint8_t> OlderForm(Project& project) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteBinaryProject(project, bytes));
    return bytes;
}

// The project as a window holds it after opening the server's copy.
std::unique_ptr<Project> AsOpened(Project& source, bool currentForm) {
    auto project = std::make_unique<Project>();
    XMLSerializerPtr serializer;
    const std::vector<uint8_t> bytes = currentForm ? CurrentForm(source) : OlderForm(source);
    EXPECT_TRUE(ReadServerCopy(bytes, currentForm, *project, serializer).ok);
    return project;
}

std::vector<std::unique_ptr<Project>> Fixtures() {
    std::vector<std::unique_ptr<Project>> projects;
    for (const char* name : {"xml/iteration-with-budget-day.kstt", "xml/project-sheet.kstt",
                             "xml/project-xp.kstt", "xml/timegrid-scrum.kstt", "xml/precise-days-xp.kstt"}) {
        projects.push_back(std::make_unique<Project>());
        EXPECT_TRUE(XMLSerializer(projects.back().get())
                        .LoadFile(std::string(KM_FIXTURES_DIR) + "/" + name, nullptr)
                        .ok)
            << name;
    }
    projects.push_back(std::make_unique<Project>());
    EXPECT_TRUE(
        ReadBinaryProjectFile(*projects.back(), std::string(KM_FIXTURES_DIR) + "/binary/v1400.qvl").ok);
    projects.push_back(FullProject("Łódź", {"anna", "bert"}));
    return projects;
}

// Read back, a kept upload is what was sent, in everything the form it was
// sent in holds: the merge that takes it as its base sees every field. So
// it is while it is the only record, and once the next upload made it
// pieces.
TEST(PendingUploads, AKeptUploadReadBackIsTheUploadFieldByField) {
    for (const bool currentForm : {true, false}) {
        for (const std::unique_ptr<Project>& fixture : Fixtures()) {
            SCOPED_TRACE(fixture->name + (currentForm ? " (current form)" : " (older form)"));
            const std::unique_ptr<Project> sent = AsOpened(*fixture, currentForm);
            sent->serverTimestamp = 1001;
            // As the window has it: the budget's rates unlocked.
            if (fixture->HasPassword() && !fixture->password.empty()) {
                ASSERT_TRUE(sent->CheckPassword(kFullProjectBudgetPassword));
            }
            PendingUploads pending;
            for (const char* kept : {"alone", "as pieces"}) {
                SCOPED_TRACE(kept);
                pending.Keep(currentForm ? CurrentForm(*sent) : OlderForm(*sent), currentForm, *sent,
                             nullptr);
                const std::unique_ptr<Project> first = pending.ReadBack(0);
                ASSERT_NE(first, nullptr);
                ExpectSameProject(*sent, *first,
                                  KeptByFormat{.testingWorkTypeOnly = !currentForm, .xml = currentForm});
                EXPECT_TRUE(pending.Holds(*AsOpened(*sent, currentForm)));
            }
        }
    }
}

// The server's copy is one kept upload only when it holds all of it: a
// colleague's change of nothing but the e-mail addresses, the users or a
// rate makes it another revision.
TEST(PendingUploads, HoldsOnlyACopyEqualInEverything) {
    const std::unique_ptr<Project> sent = AsOpened(*FullProject("Apollo", {"anna", "bert"}), true);
    PendingUploads pending;
    pending.Keep(CurrentForm(*sent), true, *sent, nullptr);
    const std::pair<const char*, std::function<void(Project&)>> changes[] = {
        {"nothing", [](Project&) {}},
        {"the stored revision", [](Project& p) { p.serverTimestamp = 2002; }},
        {"an e-mail address", [](Project& p) { p.email.at(1) = "bert@example.org"; }},
        {"the users", [](Project& p) { p.user.push_back("carl"); }},
        {"a rate", [](Project& p) { p.iterations.at(0)->resources->resources.at(0)->encryptedRate += "A"; }},
        {"rich text", [](Project& p) { p.iterations.at(0)->stories.at(0)->rtf.push_back('}'); }},
    };
    for (const auto& [label, change] : changes) {
        std::unique_ptr<Project> server = AsOpened(*sent, true);
        change(*server);
        EXPECT_EQ(pending.Holds(*server),
                  std::string(label) == "nothing" || std::string(label) == "the stored revision")
            << label;
    }
}

// A save whose reply was lost, then a run of saves that each add an
// iteration and meet a proxy's error: the server's copy of the first, the
// one it stored, is still the document's own, as is that of the last.
TEST(PendingUploads, ARunOfFailedSavesKeepsEveryUpload) {
    for (const bool currentForm : {true, false}) {
        SCOPED_TRACE(currentForm ? "current form" : "older form");
        const std::unique_ptr<Project> base = AsOpened(*FullProject("Apollo", {"anna", "bert"}), currentForm);
        ASSERT_TRUE(base->CheckPassword(kFullProjectBudgetPassword));
        std::unique_ptr<Project> stored;
        PendingUploads pending;
        for (int k = 0; k <= 40; ++k) {
            base->AddIteration("A-" + std::to_string(k));
            pending.Keep(currentForm ? CurrentForm(*base) : OlderForm(*base), currentForm, *base, nullptr);
            if (k == 0)
                stored = AsOpened(*base, currentForm);
        }
        EXPECT_EQ(pending.Count(), 41u);
        EXPECT_TRUE(pending.Holds(*stored));
        EXPECT_TRUE(pending.Holds(*AsOpened(*base, currentForm)));
    }
}

std::unique_ptr<Project> CopyOf(const Project& project) {
    auto copy = std::make_unique<Project>();
    copy->CopyFrom(project);
    return copy;
}

// One upload of the document: the user's edit, and whether the reply told
// that it was not stored.
struct Sent {
    std::function<void(Project&)> edit;
    bool refused = false;
    // A reply told that it was stored: the records start again.
    bool stored = false;
};

struct Revision {
    const char* label;
    std::vector<Sent> uploads;
    // The server's revision, made from the upload it names (-1: the base).
    int builtFrom;
    std::function<void(Project&, std::vector<Guid>& deletedNamed)> colleague;
    // The upload found (-1: none).
    int found;
};

const auto adds = [](const char* name) { return [name](Project& p) { p.AddIteration(name); }; };
const auto addsB = [](Project& p, std::vector<Guid>&) { p.AddIteration("B"); };
const auto renames = [](Project& p) { p.iterations.at(0)->name = "Sprint 1"; };

// The first upload adds "A"; many follow.
std::vector<Sent> FirstOfMany() {
    std::vector<Sent> uploads = {{adds("A")}};
    for (size_t k = 0; k < 40; ++k)
        uploads.push_back({[k](Project& p) { p.name = "Apollo " + std::to_string(k); }});
    return uploads;
}

// The colleague deletes the iteration named, as a client does: the revision
// names it among its deleted ones.
auto Deletes(const char* name) {
    return [name](Project& p, std::vector<Guid>& deletedNamed) {
        deletedNamed.push_back(p.FindIteration(name)->id);
        p.RemoveIteration(name);
    };
}

TEST(PendingUploads, TellsTheEarliestUploadARevisionMayBeBuiltOnOnlyByWhatOnlyItSent) {
    // The window names an iteration it deletes before it ever sent it; an
    // undo brings it back, and a later upload is the first to send it.
    const Guid unsent = NewGuid();
    const auto deletesUnsent = [unsent](Project& p) { p.deletedIteration.push_back(unsent); };
    const auto bringsItBack = [unsent](Project& p) {
        std::erase(p.deletedIteration, unsent);
        p.AddIteration("A")->id = unsent;
    };
    const auto namesIt = [unsent](Project&, std::vector<Guid>& deletedNamed) {
        deletedNamed.push_back(unsent);
    };
    const Revision cases[] = {
        {"HoldsAnObjectTheUploadAdded", {{adds("A")}}, 0, addsB, 0},
        {"NamesAsDeletedAnObjectTheUploadAdded", {{adds("A")}}, 0, Deletes("A"), 0},
        {"NeverStored", {{adds("A")}}, -1, addsB, -1},
        // Equal values are no proof: the colleague may have made the same
        // change on his own.
        {"AValueOnlyUploadWhoseValueTheRevisionHolds", {{renames}}, 0, addsB, -1},
        {"TheEarlierOfTwo", {{adds("A")}, {adds("A2")}}, 0, addsB, 0},
        {"TheLaterOfTwo", {{adds("A")}, {adds("A2")}}, 1, addsB, 1},
        // A refused upload leaves no record: what it first sent is first
        // sent by the next one, which the server may hold.
        {"AfterARefusedOne", {{adds("A"), true}, {adds("A2")}}, 1, addsB, 1},
        {"ARefusedOneIsNeverFound", {{adds("A"), true}}, 0, addsB, -1},
        // However many follow, the upload that brought "A" is kept.
        {"TheFirstOfMany", FirstOfMany(), 0, addsB, 0},
        {"NamesAsDeletedWhatTheUploadNamedBeforeALaterOneSentIt",
         {{deletesUnsent}, {bringsItBack}},
         0,
         namesIt,
         0},
        // The older form's copy keeps the name of a stored upload's deletion
        // in the parents a later upload left unchanged.
        {"NamesAsDeletedWhatAStoredUploadNamed",
         {{deletesUnsent, false, true}, {bringsItBack}},
         -1,
         namesIt,
         -1},
    };
    for (const Revision& c : cases) {
        SCOPED_TRACE(c.label);
        Project base;
        base.id = NewGuid();
        base.name = "Apollo";
        base.AddIteration("Iteration 1");
        std::vector<std::unique_ptr<Project>> uploads;
        PendingUploads pending;
        for (const Sent& sent : c.uploads) {
            uploads.push_back(CopyOf(uploads.empty() ? base : *uploads.back()));
            sent.edit(*uploads.back());
            pending.Keep(CurrentForm(*uploads.back()), true, *uploads.back(), &base);
            if (sent.refused)
                pending.ForgetLatest();
            if (sent.stored)
                pending.Clear();
        }
        std::unique_ptr<Project> server = CopyOf(c.builtFrom < 0 ? base : *uploads[c.builtFrom]);
        std::vector<Guid> deletedNamed;
        c.colleague(*server, deletedNamed);

        const std::optional<size_t> found = pending.BuiltOnOrAfter(*server, deletedNamed);
        if (c.found < 0) {
            EXPECT_EQ(found, std::nullopt);
            continue;
        }
        // Refused uploads keep no record: the index counts the kept ones.
        const auto kept = std::count_if(c.uploads.begin(), c.uploads.begin() + c.found,
                                        [](const Sent& sent) { return !sent.refused; });
        EXPECT_EQ(found, static_cast<size_t>(kept));
    }
}

// An upload that lacked what existed before it, which the colleague's copy
// holds, is no base of that copy: nobody else has that GUID.
TEST(PendingUploads, RulesOutAnUploadThatLackedWhatTheRevisionHolds) {
    const auto removes = [](const char* name) { return [name](Project& p) { p.RemoveIteration(name); }; };
    const auto removesAll = [](Project& p) {
        p.RemoveIteration("Iteration 1");
        p.RemoveIteration("Iteration 2");
    };
    struct Case {
        const char* label;
        std::vector<Sent> uploads;
        int builtFrom;  // -1: the base
        bool base;
        std::vector<size_t> possible;
    };
    const Case cases[] = {
        {"DeletedWhatAnEarlierUploadSent", {{adds("A")}, {removes("A")}}, 0, false, {0}},
        {"DeletedWhatTheBaseHeld", {{removes("Iteration 1")}}, -1, true, {}},
        // An upload of a project without iterations holds none of them.
        {"DeletedEverythingTheBaseHeld", {{removesAll}}, -1, true, {}},
        // A copy without the object tells nothing.
        {"ACopyThatLacksItToo", {{adds("A")}, {removes("A")}}, 1, true, {0, 1}},
        {"NothingLacked", {{adds("A")}, {adds("A2")}}, 0, false, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Project base;
        base.id = NewGuid();
        base.name = "Apollo";
        base.AddIteration("Iteration 1");
        base.AddIteration("Iteration 2");
        std::vector<std::unique_ptr<Project>> uploads;
        PendingUploads pending;
        for (const Sent& sent : c.uploads) {
            uploads.push_back(CopyOf(uploads.empty() ? base : *uploads.back()));
            sent.edit(*uploads.back());
            pending.Keep(CurrentForm(*uploads.back()), true, *uploads.back(), &base);
        }
        std::unique_ptr<Project> server = CopyOf(c.builtFrom < 0 ? base : *uploads[c.builtFrom]);
        server->AddIteration("B");
        const PendingUploads::BuiltOn built = pending.PossiblyBuiltOn(*server, {});
        EXPECT_EQ(built.base, c.base);
        EXPECT_EQ(built.uploads, c.possible);
    }
}

// The server heard to hold the revision the uploads were made against
// settles as not stored each upload no store of which can come any more:
// no longer a base a colleague's copy may be built on, and still recognised
// where it is stored after all. Before that moment the revision heard
// settles nothing.
TEST(PendingUploads, HearingTheBaseSettlesOnlyUploadsNoStoreOfWhichCanStillCome) {
    using Clock = PendingUploads::Clock;
    Project base;
    base.id = NewGuid();
    base.name = "Apollo";
    base.AddIteration("Iteration 1");
    const Clock::time_point start = Clock::now();
    std::vector<std::unique_ptr<Project>> uploads;
    PendingUploads pending;
    for (const int seconds : {1, 3}) {
        uploads.push_back(CopyOf(uploads.empty() ? base : *uploads.back()));
        uploads.back()->name += "-" + std::to_string(seconds);
        pending.Keep(CurrentForm(*uploads.back()), true, *uploads.back(), &base);
        pending.NoStoreAfter(start, std::chrono::seconds(seconds));
    }
    std::unique_ptr<Project> colleagues = CopyOf(base);
    colleagues->AddIteration("B");
    const auto possible = [&] { return pending.PossiblyBuiltOn(*colleagues, {}).uploads; };

    pending.HeardBase(start);
    EXPECT_TRUE(pending.AnyUnsettled());
    EXPECT_EQ(possible(), (std::vector<size_t>{0, 1}));
    pending.HeardBase(start + std::chrono::seconds(2));
    EXPECT_FALSE(pending.LatestNotStored());
    EXPECT_EQ(possible(), (std::vector<size_t>{1}));
    pending.HeardBase(start + std::chrono::seconds(4));
    EXPECT_TRUE(pending.LatestNotStored());
    EXPECT_FALSE(pending.AnyUnsettled());
    EXPECT_EQ(possible(), (std::vector<size_t>{}));
    EXPECT_TRUE(pending.PossiblyBuiltOn(*colleagues, {}).base);
    // Stored after all: still the user's own.
    for (size_t k = 0; k < uploads.size(); ++k)
        EXPECT_EQ(pending.HeldIndex(*AsOpened(*uploads[k], true)), k);
    // A copy that holds what only a settled upload sent shows that it was
    // stored after all: it stays a base rather than none.
    pending.Clear();
    std::unique_ptr<Project> added = CopyOf(base);
    added->AddIteration("A");
    pending.Keep(CurrentForm(*added), true, *added, &base);
    pending.NoStoreAfter(start, {});
    pending.HeardBase(start + std::chrono::seconds(1));
    std::unique_ptr<Project> onIt = CopyOf(*added);
    onIt->AddIteration("B");
    const PendingUploads::BuiltOn built = pending.PossiblyBuiltOn(*onIt, {});
    EXPECT_FALSE(built.base);
    EXPECT_EQ(built.uploads, (std::vector<size_t>{0}));
}

// A revision, her upload of a rename made on it, and a colleague's copy
// that adds an iteration to it.
struct RenameBesideAColleague {
    Project base;
    std::unique_ptr<Project> upload;
    std::unique_ptr<Project> colleagues;
    RenameBesideAColleague() {
        base.id = NewGuid();
        base.AddIteration("Iteration 1");
        upload = CopyOf(base);
        upload->name = "Renamed";
        colleagues = CopyOf(base);
        colleagues->AddIteration("B");
    }
};

// A colleague's copy met within the quickest store by hand of the last
// hearing of the revision before the uploads was built on none of them,
// whatever their outcome: a store of one came after that hearing. Met later,
// or with no hearing at all, every upload stays a possible base; a copy
// holding what only an upload sent shows that upload all the same.
TEST(PendingUploads, ACopyMetSoonAfterTheBaseWasHeardWasBuiltOnNoUpload) {
    using Clock = PendingUploads::Clock;
    using std::chrono::seconds;
    RenameBesideAColleague h;
    const Clock::time_point start = Clock::now();
    struct Case {
        const char* label;
        std::optional<int> heardAt;  // seconds after the start
        int metAt;
        bool uploadLeft;
    };
    for (const Case& c : {Case{"never heard", std::nullopt, 1, true}, Case{"met soon after", 10, 24, false},
                          Case{"met later", 10, 25, true}}) {
        SCOPED_TRACE(c.label);
        PendingUploads pending;
        pending.Keep(CurrentForm(*h.upload), true, *h.upload, &h.base);
        pending.NoStoreAfter(start, std::chrono::hours(1));
        if (c.heardAt)
            pending.HeardBase(start + seconds(*c.heardAt));
        const PendingUploads::Heard heard{.at = start + seconds(c.metAt), .quickest = seconds(15)};
        const PendingUploads::BuiltOn built = pending.PossiblyBuiltOn(*h.colleagues, {}, heard);
        EXPECT_TRUE(built.base);
        EXPECT_EQ(built.uploads, c.uploadLeft ? std::vector<size_t>{0} : std::vector<size_t>{});
        EXPECT_TRUE(pending.AnyUnsettled());
    }
    // A revision the watcher read soon after stays so when a save reads it
    // again much later; a newer one counts from its own first reading.
    PendingUploads later;
    later.Keep(CurrentForm(*h.upload), true, *h.upload, &h.base);
    EXPECT_EQ(later.FirstHeard(7, start + seconds(12)), start + seconds(12));
    EXPECT_EQ(later.FirstHeard(7, start + seconds(90)), start + seconds(12));
    EXPECT_EQ(later.FirstHeard(8, start + seconds(90)), start + seconds(90));
    // Heard earlier by the watcher than by the window: the earlier counts.
    EXPECT_EQ(later.FirstHeard(8, start + seconds(30)), start + seconds(30));
    PendingUploads pending;
    std::unique_ptr<Project> added = CopyOf(h.base);
    added->AddIteration("A");
    pending.Keep(CurrentForm(*added), true, *added, &h.base);
    pending.HeardBase(start);
    std::unique_ptr<Project> onIt = CopyOf(*added);
    onIt->AddIteration("B");
    const PendingUploads::BuiltOn built =
        pending.PossiblyBuiltOn(*onIt, {}, PendingUploads::Heard{.at = start, .quickest = seconds(15)});
    EXPECT_FALSE(built.base);
    EXPECT_EQ(built.uploads, (std::vector<size_t>{0}));
}

// The two rules read a gap on the boot clock (which counts a suspend), the
// wall clock (set right after a paused machine resumes, slowly or late, and
// by hand at any time) and, where both moments are a server's answers, the
// server's clock (its replies' Date, whole seconds), each believing the
// reading that keeps her upload possible: the bound of a store by hand
// believes the longest gap any of them may have measured, the end of the
// time a store may come the boot clock alone, which never counts more than
// really passed.
TEST(PendingUploads, EachRuleBelievesTheClockThatKeepsHerUploadPossible) {
    using Clock = PendingUploads::Clock;
    using std::chrono::seconds;
    RenameBesideAColleague h;
    constexpr int kNoDate = -1000000;
    const seconds serverStart(1'800'000'000);
    const Clock::time_point start = Clock::now();
    const auto at = [&](int boot, int wall, int server) {
        Clock::time_point t{.boot = start.boot + seconds(boot), .wall = start.wall + seconds(wall)};
        if (server != kNoDate)
            t.server = serverStart + seconds(server);
        return t;
    };
    struct Case {
        const char* label;
        int boot;  // seconds from the hearing of the base, or from the call's end
        int wall;
        int server;  // kNoDate: the answers carried no Date
        bool tooSoonToBuildOnHers;
        bool settledNotStored;
    };
    for (const Case& c : {
             Case{"awake, soon", 5, 5, kNoDate, true, false},
             Case{"awake, soon, dated", 5, 5, 5, true, false},
             Case{"awake, late", 700, 700, kNoDate, false, true},
             Case{"a suspend", 70, 70, 70, false, false},
             Case{"a paused machine, its wall set right", 2, 700, kNoDate, false, false},
             Case{"a paused machine, its wall slewed", 2, 5, 70, false, false},
             Case{"a paused machine, the server undated", 2, 5, kNoDate, true, false},
             Case{"within the server's second", 1, 1, 14, false, false},
             Case{"the wall clock set back", 5, -3595, 5, true, false},
             Case{"the wall clock set forward", 5, 3605, 5, false, false},
             Case{"set back, much later", 700, -2900, 700, false, true},
             Case{"set back by 300 s, once 600 s have passed", 601, 301, kNoDate, false, true},
             Case{"the server's clock set back", 5, 5, -3595, true, false},
         }) {
        SCOPED_TRACE(c.label);
        PendingUploads pending;
        pending.Keep(CurrentForm(*h.upload), true, *h.upload, &h.base);
        pending.NoStoreAfter(start, seconds(600));
        pending.HeardBase(at(0, 0, c.server == kNoDate ? kNoDate : 0));
        const PendingUploads::Heard heard{.at = at(c.boot, c.wall, c.server), .quickest = seconds(15)};
        EXPECT_EQ(pending.PossiblyBuiltOn(*h.colleagues, {}, heard).uploads.empty(), c.tooSoonToBuildOnHers);
        pending.HeardBase(at(c.boot, c.wall, c.server));
        EXPECT_EQ(pending.LatestNotStored(), c.settledNotStored);
    }
}

}  // namespace
}  // namespace km::test

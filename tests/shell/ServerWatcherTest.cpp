// The server watcher's own loop against the project service on loopback:
// how often it asks after a document whose upload awaits its outcome.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/GuidText.h"
#include "core/Options.h"
#include "platform/Guid.h"
#include "server/peer/LoopbackHttpServer.h"
#include "server/peer/ProjectServiceFake.h"
#include "shell/application/ServerWatcher.h"
#include "shell/application/WatchedDocuments.h"
#include "support/PrivateUserFolders.h"

namespace km::test {
namespace {

// True once `done` holds, false when `limit` passed first.
template <typename Done>
bool HoldsWithin(Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(ServerWatcherTest, TheRecheckBacksOffWhileTheServerAnswersFailuresAndComesBackWithAnAnswer) {
    PrivateUserFolders folders;
    ProjectServiceFake service;
    // A proxy in front of a stopped service, until the service is back.
    std::atomic<bool> down{true};
    LoopbackHttpServer server{[&](const HttpRequest& request) {
        if (down)
            return HttpResponse{.status = 503, .reason = "Service Unavailable", .body = "unavailable"};
        return service.Handle(request);
    }};
    Options options;
    options.Load();
    options.SetAttribute("WebServiceURL", server.Url());
    const Guid id = NewGuid();
    const int64_t revision = service.StoreAs("anna", MakeServerForm(ProjectXml(GuidToString(id), "Zeus")));

    // A document whose upload made against that revision awaits its outcome.
    std::recursive_mutex mutex;
    WatchedDocuments table(mutex);
    // The table only keys by the document; the watcher never touches it.
    int key = 0;
    auto* const document = reinterpret_cast<KestrelmondeDoc*>(&key);
    table.Register(revision, document, "Zeus", id);
    table.AwaitOutcome(document, revision, revision, "anna");
    const auto asked = [&] { return server.Requests().size(); };
    {
        // No minute's pass in the test; the recheck every 10 ms.
        std::jthread watcher([&](std::stop_token stop) {
            WatchServerDocuments(stop, table, [] {},
                                 {.period = std::chrono::hours(1),
                                  .tick = std::chrono::milliseconds(2),
                                  .recheck = std::chrono::milliseconds(10)});
        });
        ASSERT_TRUE(HoldsWithin([&] { return asked() >= 4; }, std::chrono::milliseconds(10000)));
        // After four failures the waits are at least 120 ms, twelve
        // rechecks' time: at most eight more questions in the next 600 ms,
        // where a recheck every 10 ms would ask some sixty times.
        const size_t backedOff = asked();
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_LE(asked(), backedOff + 8);

        // The first answer brings the recheck back to its own interval; kept
        // at the 640 ms reached, a dozen more would take some eight seconds.
        down = false;
        const size_t back = asked();
        EXPECT_TRUE(HoldsWithin([&] { return asked() >= back + 12; }, std::chrono::milliseconds(4000)))
            << asked() - back;
    }
    server.Stop();
}

}  // namespace
}  // namespace km::test

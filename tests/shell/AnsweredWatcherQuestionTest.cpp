// The watcher's question about one server document, answered by the user,
// while another document's upload awaits its outcome and the watcher asks
// after that one every few moments: the question comes back only with a
// later revision of its own document, in either server form, also after
// the document was renamed on the server; and the watcher goes on asking
// after the other document while that question stands.
#include <thread>

#include "ServerWindowFixture.h"

namespace km::test {
namespace {

constexpr const char* kGatewayPageOf504 =
    "<html><body><h1>Gateway</h1>The upstream server did not answer.</body></html>";
constexpr const char* kApolloQuestion = "Document 'Apollo' was modified on server by user 'bert'.";
// After the rename on the server.
constexpr const char* kApollo2Question = "Document 'Apollo 2' was modified on server by user 'bert'.";
constexpr const char* kBertsMergeImpossible =
    "Automatic merge of local and server changes made by user 'bert'";

struct AnsweredRow {
    const char* label;
    bool oldForm = false;
    friend void PrintTo(const AnsweredRow& row, std::ostream* out) { *out << row.label; }
};

class AnsweredWatcherQuestionTest : public ServerWindowTest,
                                    public ::testing::WithParamInterface<AnsweredRow> {
protected:
    // The watcher's minute is 200 ms here, and it asks after an upload of
    // unknown outcome every 100 ms.
    ServerWatcherTiming WatcherTiming() const override {
        using std::chrono::milliseconds;
        return {.period = milliseconds(200), .tick = milliseconds(10), .recheck = milliseconds(100)};
    }

    // Bert's project, shared with anna, in the row's form.
    Guid Store(const std::string& name) { return StoreShared(name, GetParam().oldForm); }
    void BertRenames(const Guid& id, const std::string& name) {
        ServerWindowTest::BertRenames(id, name, GetParam().oldForm);
    }

    size_t Shown(const std::string& start) const {
        size_t n = 0;
        for (size_t i = 0; i < scripted->shown.size(); ++i)
            n += scripted->Text(i).rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }

    // Lets the watcher ask the server `passes` more times, the flag it
    // raises handled as the window goes idle.
    void WatcherAsks(int passes) {
        const int before = Requests("GetProjectRowVersion");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Requests("GetProjectRowVersion") >= before + passes; }, 20000));
        QTest::qWait(50);
    }
};

TEST_P(AnsweredWatcherQuestionTest, ComesBackOnlyWithALaterRevisionWhileAnotherUploadAwaitsItsOutcome) {
    const AnsweredRow& row = GetParam();
    scripted->AnswerAlways(u"This project is currently stored using", PromptAnswer::No);
    scripted->AnswerAlways(u"The project is stored on the server in the older binary form",
                           PromptAnswer::Yes);
    scripted->AnswerAlways(Utf8ToWide(kApolloQuestion), PromptAnswer::Yes);
    scripted->AnswerAlways(Utf8ToWide(kApollo2Question), PromptAnswer::Yes);
    scripted->AnswerAlways(Utf8ToWide(kBertsMergeImpossible), PromptAnswer::Cancel);
    const Guid apolloId = Store("Apollo");
    const Guid zeusId = Store("Zeus");
    ASSERT_TRUE(app->OpenServerDocument(apolloId, u"Apollo"));
    KestrelmondeDoc* apollo = Active();
    ASSERT_TRUE(app->OpenServerDocument(zeusId, u"Zeus"));
    KestrelmondeDoc* zeus = Active();
    ASSERT_NE(apollo, nullptr);
    ASSERT_NE(zeus, nullptr);
    ASSERT_NE(apollo, zeus);

    // anna and bert rename Apollo: her Yes meets a merge that cannot be
    // made, and she cancels it, keeping her name.
    apollo->GetProject().name = "Anna's name";
    apollo->SetModifiedFlag(true);
    BertRenames(apolloId, "Bert's name");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(kBertsMergeImpossible) == 1; }, 5000));
    EXPECT_EQ(Shown(kApolloQuestion), 1u);
    // Renamed on the server, as Open Document From Server does: the answer
    // stays given.
    app->ServerDocumentRenamed(apolloId, u"Apollo 2");

    // Zeus's upload meets a gateway's 504: its outcome stays unknown, and
    // the watcher asks after it at every recheck.
    zeus->GetProject().name = "Zeus-A";
    zeus->SetModifiedFlag(true);
    SetFault({.operation = row.oldForm ? "SaveProject" : "SaveProjectV2",
              .status = 504,
              .body = kGatewayPageOf504});
    EXPECT_FALSE(zeus->DoFileSave());
    ASSERT_TRUE(zeus->HasUnsettledUpload());
    const size_t afterZeus = scripted->shown.size();
    ASSERT_NO_FATAL_FAILURE(WatcherAsks(20));
    EXPECT_EQ(scripted->shown.size(), afterZeus) << scripted->Text(scripted->shown.size() - 1);
    EXPECT_TRUE(app->Watched().AnyAwaitingOutcome());

    // Bert stores Apollo again: the question comes back, once. While anna
    // reads it, the watcher goes on asking after Zeus.
    int askedWhileTheQuestionStood = -1;
    scripted->onShow = [&](size_t shown) {
        if (scripted->Text(shown).rfind(kApollo2Question, 0) != 0)
            return;
        const int before = Requests("GetProjectRowVersion");
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        askedWhileTheQuestionStood = Requests("GetProjectRowVersion") - before;
    };
    BertRenames(apolloId, "Bert's second name");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(kBertsMergeImpossible) == 2; }, 5000));
    scripted->onShow = nullptr;
    EXPECT_GT(askedWhileTheQuestionStood, 0);
    ASSERT_NO_FATAL_FAILURE(WatcherAsks(20));
    EXPECT_EQ(Shown(kApolloQuestion), 1u);
    EXPECT_EQ(Shown(kApollo2Question), 1u);
    EXPECT_EQ(scripted->shown.size(), afterZeus + 2) << scripted->Text(scripted->shown.size() - 1);
    EXPECT_EQ(apollo->GetProject().name, "Anna's name");
    EXPECT_TRUE(apollo->IsModified());
}

INSTANTIATE_TEST_SUITE_P(Forms, AnsweredWatcherQuestionTest,
                         ::testing::Values(AnsweredRow{"CurrentForm"}, AnsweredRow{"OlderForm", true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace km::test

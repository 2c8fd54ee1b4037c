// A reload the user asked for (OK at "Automatic merge ... is impossible")
// runs once documents may close: her save, the box and the handling that
// began it have all returned. The watcher's flag, raised while the box
// stood, is handled too, and asks nothing about the document she chose to
// reload, however her save began: through the Save command, outside a
// command, from the close box's question or from leaving the program. The
// reload is done, and another open document keeps its unsaved edits.
#include <QMessageBox>
#include <QPointer>

#include <thread>

#include "ServerWindowFixture.h"

namespace km::test {
namespace {

constexpr const char* kUnavailablePage = "<html><body><h1>503 Service Unavailable</h1></body></html>";
constexpr const char* kMergeImpossible = "Automatic merge of local and server changes made by user 'bert'";
constexpr const char* kWatcherQuestion = "Document 'Apollo' was modified on server by user 'bert'.";
constexpr const char* kConversionQuestion = "This project is currently stored using";
constexpr const char* kSaveApollo = "Save changes to SERVER\\\\Apollo?";
constexpr const char* kSaveZeus = "Save changes to SERVER\\\\Zeus?";

// How her save of Apollo begins.
enum class Began {
    // The Save command with the application's own boxes; the save alone,
    // outside a command, with the scripted ones.
    Saving,
    // Its window's close box, and Save at "Save changes to ...?".
    ClosingItsWindow,
    // Leaving the program: No for Zeus, Save for Apollo.
    LeavingTheProgram,
};

struct ReloadRow {
    const char* label;
    bool oldForm = false;
    // The application's own message boxes, not the scripted ones.
    bool ownBoxes = false;
    // An earlier upload met a proxy's 503: its outcome is unknown, and the
    // watcher's handling reads the server's copy before it asks.
    bool unknownUpload = false;
    Began began = Began::Saving;
    friend void PrintTo(const ReloadRow& row, std::ostream* out) { *out << row.label; }
};

class ReloadDuringHandlingWindowTest : public ServerWindowTest,
                                       public ::testing::WithParamInterface<ReloadRow> {
protected:
    ServerWatcherTiming WatcherTiming() const override {
        using std::chrono::milliseconds;
        return {.period = milliseconds(100), .tick = milliseconds(10), .recheck = milliseconds(100)};
    }

    Guid Store(const std::string& name) { return StoreShared(name, GetParam().oldForm); }
    void BertRenames(const Guid& id, const std::string& name) {
        ServerWindowTest::BertRenames(id, name, GetParam().oldForm);
    }

    // Whether the watcher has heard the revision of the document's entry,
    // read without running the window's events.
    bool WatcherHeard(KestrelmondeDoc* document, int64_t revision) {
        const WatchTable table = app->Watched().Copy();
        const auto entry = table.find(document);
        return entry != table.end() && entry->second.revision >= revision;
    }
    void AwaitWatcherWithoutEvents(KestrelmondeDoc* document, int64_t revision) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!WatcherHeard(document, revision) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(WatcherHeard(document, revision));
    }

    // Answers the application's own boxes as anna would: OK at the merge
    // that cannot be made once the watcher heard bert, No at the
    // conversion, the first button elsewhere. Every text is kept.
    void AnswerOwnBoxes(KestrelmondeDoc* apollo) {
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [this, apollo] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            const std::string text = box->text().toStdString();
            if (text.rfind(kMergeImpossible, 0) == 0 &&
                (!bertsRevision || !WatcherHeard(apollo, bertsRevision)))
                return;
            texts.push_back(text);
            QAbstractButton* answer = text.rfind(kConversionQuestion, 0) == 0 ? box->button(QMessageBox::No)
                                                                              : box->buttons().value(0);
            if (box->button(QMessageBox::Ok) && text.rfind(kMergeImpossible, 0) == 0)
                answer = box->button(QMessageBox::Ok);
            if (box->button(QMessageBox::Yes) && text.rfind(kWatcherQuestion, 0) == 0)
                answer = box->button(QMessageBox::Yes);
            if (text.rfind(kSaveApollo, 0) == 0)
                answer = box->button(QMessageBox::Yes);
            if (text.rfind(kSaveZeus, 0) == 0)
                answer = box->button(QMessageBox::No);
            answer->click();
        });
        closer.start();
    }

    // With the application's own boxes through the Save command, as she
    // saves; with the scripted ones as a save outside a command. Or as the
    // row's way begins it.
    void Save(KestrelmondeDoc* document, Began began = Began::Saving) {
        switch (began) {
            case Began::Saving: break;
            case Began::ClosingItsWindow:
                // The close waits for the moment documents may close.
                app->Documents().FrameOf(document)->close();
                ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(kMergeImpossible) == 1; }, 10000)) << Joined();
                return;
            case Began::LeavingTheProgram:
                // Nothing was stored: the program stays, Zeus with it.
                EXPECT_FALSE(app->GetMainFrame()->close());
                return;
        }
        if (!GetParam().ownBoxes) {
            document->DoFileSave();
            return;
        }
        ASSERT_TRUE(Command(cmd::FileSave)->isEnabled());
        Command(cmd::FileSave)->trigger();
    }

    std::vector<std::string> Texts() const {
        if (GetParam().ownBoxes)
            return texts;
        std::vector<std::string> out;
        for (size_t i = 0; i < scripted->shown.size(); ++i)
            out.push_back(scripted->Text(i));
        return out;
    }
    std::string Joined() const {
        std::string all;
        for (const std::string& text : Texts())
            all += "\n--- " + text;
        return all;
    }
    size_t Shown(const std::string& start) const {
        size_t n = 0;
        for (const std::string& text : Texts())
            n += text.rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }

    QTimer closer;
    std::vector<std::string> texts;
    int64_t bertsRevision = 0;
};

TEST_P(ReloadDuringHandlingWindowTest, TheReloadIsDoneAndNoOtherDocumentIsLost) {
    const ReloadRow& row = GetParam();
    if (row.ownBoxes) {
        scripted.reset();
    } else {
        scripted->AnswerAlways(Utf8ToWide(kConversionQuestion), PromptAnswer::No);
        scripted->AnswerAlways(Utf8ToWide(kMergeImpossible), PromptAnswer::Ok);
        scripted->AnswerAlways(Utf8ToWide(kWatcherQuestion), PromptAnswer::Yes);
        scripted->AnswerAlways(Utf8ToWide(kSaveApollo), PromptAnswer::Yes);
        scripted->AnswerAlways(Utf8ToWide(kSaveZeus), PromptAnswer::No);
    }
    const Guid apolloId = Store("Apollo");
    const Guid zeusId = Store("Zeus");
    ASSERT_TRUE(app->OpenServerDocument(zeusId, u"Zeus"));
    KestrelmondeDoc* zeus = Active();
    ASSERT_TRUE(app->OpenServerDocument(apolloId, u"Apollo"));
    KestrelmondeDoc* apollo = Active();
    ASSERT_NE(zeus, nullptr);
    ASSERT_NE(apollo, nullptr);
    ASSERT_NE(zeus, apollo);
    QPointer<KestrelmondeDoc> closed(apollo);
    // Unsaved work in the other document.
    zeus->GetProject().name = "Zeus, unsaved";
    zeus->SetModifiedFlag(true);

    apollo->GetProject().name = "Anna's name";
    apollo->SetModifiedFlag(true);
    const std::string key = GuidToString(apolloId);
    const char* upload = row.oldForm ? "SaveProject" : "SaveProjectV2";
    if (row.ownBoxes)
        AnswerOwnBoxes(apollo);
    if (row.unknownUpload) {
        SetFault({.operation = upload, .status = 503, .body = kUnavailablePage});
        Save(apollo);
        ASSERT_TRUE(apollo->HasUnconfirmedUpload());
    }
    // Bert's conflicting rename, and her save right after: the watcher
    // hears him while she reads that the merge cannot be made. Its flag is
    // handled as that box closes, before the reload her OK posts.
    BertRenames(apolloId, "Bert's name");
    bertsRevision = service.Documents().at(key).revision;
    if (!row.ownBoxes) {
        scripted->onShow = [&](size_t shown) {
            const std::string text = scripted->Text(shown);
            // The application's own box posts the watcher's flag as it
            // closes, where the watcher raised it while the box stood.
            if (text.rfind(kMergeImpossible, 0) == 0) {
                AwaitWatcherWithoutEvents(apollo, bertsRevision);
                app->SetServerChangesFlag();
            }
            // She reads the watcher's question a while: the window's
            // events run meanwhile, as under a box of its own.
            if (text.rfind(kWatcherQuestion, 0) == 0)
                QTest::qWait(300);
        };
    }
    ASSERT_NO_FATAL_FAILURE(Save(apollo, row.began));
    ASSERT_EQ(Shown(kMergeImpossible), 1u) << Joined();

    // The reload is done: Apollo is open once, as the server holds it.
    const auto reloaded = [&] {
        for (ShellDocument* open : app->Documents().Documents()) {
            auto* document = dynamic_cast<KestrelmondeDoc*>(open);
            if (document && document != zeus && document->GetProject().id == apolloId &&
                document->GetProject().name == "Bert's name")
                return true;
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(reloaded, 10000));
    // The watcher's passes go on with the reloaded document alone.
    const int before = Requests("GetProjectRowVersion");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Requests("GetProjectRowVersion") >= before + 5; }, 10000));
    QTest::qWait(100);
    if (scripted)
        scripted->onShow = nullptr;
    const std::vector<ShellDocument*> open = app->Documents().Documents();
    EXPECT_EQ(open.size(), 2u);
    EXPECT_NE(std::find(open.begin(), open.end(), zeus), open.end());
    EXPECT_EQ(zeus->GetProject().name, "Zeus, unsaved");
    EXPECT_TRUE(zeus->IsModified());
    // The reloaded document may have the closed one's address.
    EXPECT_FALSE(closed);
    // Nothing more was asked of the document she chose to reload.
    EXPECT_EQ(Shown(kMergeImpossible), 1u) << Joined();
    EXPECT_EQ(Shown(kWatcherQuestion), 0u) << Joined();
    EXPECT_TRUE(app->GetMainFrame()->isVisible());
    EXPECT_EQ(service.Documents().at(key).revision, bertsRevision);
    for (const auto& [watched, entry] : app->Watched().Copy())
        EXPECT_NE(std::find(open.begin(), open.end(), watched), open.end()) << entry.name;
}

INSTANTIATE_TEST_SUITE_P(
    Histories, ReloadDuringHandlingWindowTest,
    ::testing::Values(
        ReloadRow{"CurrentForm"}, ReloadRow{"CurrentFormUnknownUpload", false, false, true},
        ReloadRow{"CurrentFormOwnBoxes", false, true},
        ReloadRow{"CurrentFormOwnBoxesUnknownUpload", false, true, true}, ReloadRow{"OlderForm", true},
        ReloadRow{"OlderFormUnknownUpload", true, false, true}, ReloadRow{"OlderFormOwnBoxes", true, true},
        ReloadRow{"OlderFormOwnBoxesUnknownUpload", true, true, true},
        ReloadRow{"CurrentFormClosingItsWindow", false, false, false, Began::ClosingItsWindow},
        ReloadRow{"CurrentFormOwnBoxesClosingItsWindow", false, true, false, Began::ClosingItsWindow},
        ReloadRow{"OlderFormOwnBoxesClosingItsWindow", true, true, false, Began::ClosingItsWindow},
        ReloadRow{"CurrentFormLeavingTheProgram", false, false, false, Began::LeavingTheProgram},
        ReloadRow{"CurrentFormOwnBoxesLeavingTheProgram", false, true, false, Began::LeavingTheProgram}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace km::test

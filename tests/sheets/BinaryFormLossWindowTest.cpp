// Saving in the old binary form (.qvl) through the main window. A project
// that holds more than the form keeps is written only after one question
// that names what goes: No leaves the file (or its absence) and the
// document as they were; Yes leaves the document as the file holds it, so
// that the next save has nothing more to ask. A project the form holds
// whole is saved without a word and comes back byte for byte.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <optional>
#include <string>

#include "AppWindowFixture.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "grid/ResourceGrid.h"
#include "grid/WorkTypeGrid.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/ResourceList.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/UndoHistory.h"
#include "model/WorkTypeList.h"
#include "model/xml/XMLSerializer.h"
#include "platform/Guid.h"
#include "sheets/IterationPropSheet.h"
#include "sheets/IterationResourcesPage.h"
#include "sheets/ProjectGeneralPage.h"
#include "shell/common/CommandIds.h"
#include "shell/frame/CommandRouter.h"
#include "shell/ribbon/RibbonBar.h"
#include "support/FileFaults.h"
#include "support/ModalDriver.h"

namespace km::test {
namespace {

// Every field a file holds, the state against the saved copy included.
std::string Content(const Project& project) {
    Project copy;
    copy.CopyFrom(project);
    std::string text;
    EXPECT_TRUE(XMLSerializer::NewDocument(&copy)->Text(true, text));
    return text;
}

// The question for the shared fixture, saved to `path`.
std::string ExpectedQuestion(const QString& path) {
    return "The file '" + path.toStdString() +
           "' is in the old binary form (.qvl), which cannot hold all of this project. Saving it there "
           "loses:\n"
           "- work types: 2 (Dokumentation, Überprüfung)\n"
           "- the work type of tasks, which become Coding: 1 (Dokumentation ergänzen)\n"
           "- the work type of resources, which become Coding: 1 (José Núñez)\n"
           "- characters that the file's code page lacks, written as '?': 2, in texts: 1 (\"Łódź – "
           "Kraków, 5 € pro Stunde\")\n"
           "- e-mail addresses: 2 (anna@example.org, jose@example.org)\n\n"
           "Save all the same? The window then shows the project as it is saved.\n"
           "Compressed XML (*.kstz) and Uncompressed XML (*.kstt) keep everything.";
}

class BinaryFormLossWindowTest : public ::testing::Test, public AppWindowFixture {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folders.Path("out"))); }
    void TearDown() override { Stop(); }

    // An applied change through the project's General page: the document
    // holds it unsaved, with its undo step.
    void RenameProject(const QString& name) {
        Tree().SelectNode(Tree().NodeOf(&Document().GetProject()));
        Idle();
        ASSERT_NE(Sheet(), nullptr);
        ASSERT_TRUE(Sheet()->ChangePage(0));
        auto* page = dynamic_cast<ProjectGeneralPage*>(Sheet()->GetActivePage());
        ASSERT_NE(page, nullptr);
        page->NameEdit()->setText(name);
        Sheet()->UpdateNow();
        Sheet()->ApplyButton()->click();
        Idle();
        ASSERT_EQ(Document().GetProject().name, name.toStdString());
        ASSERT_TRUE(Document().IsModified());
    }
    bool SaveAs(const QString& target) {
        Document().chooseSavePath = [t = target.toStdU16String()] {
            return std::optional<std::u16string>(t);
        };
        const bool ran = app->Router().Execute(cmd::FileSaveAs);
        Idle();
        return ran;
    }
    QString Out(const char* name) const { return folders.Path(QStringLiteral("out/") + name); }
    QStringList OutFiles() const {
        return QDir(folders.Path("out")).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // The work type a resource's row shows on the Resources & Budget tab of
    // the iteration that holds it.
    std::u16string ResourceTypeShown(const std::string& name) {
        for (const auto& iteration : Document().GetProject().iterations)
            for (const auto& resource : iteration->resources->resources) {
                if (resource->name != name)
                    continue;
                Tree().SelectNode(Tree().NodeOf(iteration.get()));
                Idle();
                auto* sheet = dynamic_cast<IterationPropSheet*>(Sheet());
                if (!sheet || !sheet->ChangePage(IterationPropSheet::Resources))
                    return u"(no Resources tab)";
                const ResourceGrid& grid = *sheet->ResourcesPage()->Grid();
                for (int row = 0; row < grid.GetRowCount(); ++row)
                    if (grid.GetItemText(row, 0) == Utf8ToWide(name))
                        return grid.GetItemText(row, 1);
                return u"(no row)";
            }
        return u"(no resource)";
    }
    int WorkTypeFilterEntries() const {
        return Frame().GetRibbonBar()->FindComboBox(cmd::WorkTypeFilter)->count();
    }
};

TEST_F(BinaryFormLossWindowTest, NoWritesNothingAndLeavesTheDocumentAsItWas) {
    ASSERT_NO_FATAL_FAILURE(Start("iteration-with-budget-day.kstt"));
    ASSERT_NO_FATAL_FAILURE(RenameProject("Renamed"));
    const struct {
        const char* name;
        std::optional<QByteArray> before;  // the target's bytes, none when it does not exist
    } cases[] = {{"new.qvl", std::nullopt}, {"old.qvl", QByteArray("an older project file")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = Out(c.name);
        if (c.before) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.before);
        }
        const QStringList files = OutFiles();
        const std::string content = Content(Document().GetProject());
        const size_t steps = Document().GetProject().undoHistory->undoStack.size();
        prompt->shown.clear();
        prompt->Answer(PromptAnswer::No);
        ASSERT_TRUE(SaveAs(target));
        ASSERT_EQ(prompt->shown.size(), 1u);
        EXPECT_EQ(prompt->Text(0), ExpectedQuestion(target));
        EXPECT_EQ(prompt->shown[0].buttons, PromptButtons::YesNo);
        // Nothing written: no temporary either.
        EXPECT_EQ(OutFiles(), files);
        EXPECT_EQ(QFile::exists(target), c.before.has_value());
        if (c.before) {
            EXPECT_EQ(ReadAll(target), *c.before);
        }
        EXPECT_EQ(ReadAll(path), original);
        EXPECT_EQ(QString::fromStdU16String(Document().GetPathName()), path);
        EXPECT_EQ(Document().GetStorageKind(), StoragePlainXml);
        EXPECT_TRUE(Document().IsModified());
        EXPECT_EQ(Content(Document().GetProject()), content);
        EXPECT_EQ(Document().GetProject().undoHistory->undoStack.size(), steps);
    }
}

TEST_F(BinaryFormLossWindowTest, YesLeavesTheDocumentAsTheFileHoldsIt) {
    ASSERT_NO_FATAL_FAILURE(Start("iteration-with-budget-day.kstt"));
    ASSERT_NO_FATAL_FAILURE(RenameProject("Renamed"));
    const int filterEntries = WorkTypeFilterEntries();
    const QString target = Out("saved.qvl");
    prompt->shown.clear();
    prompt->Answer(PromptAnswer::Yes);
    ASSERT_TRUE(SaveAs(target));
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_EQ(prompt->Text(0), ExpectedQuestion(target));
    EXPECT_EQ(OutFiles(), QStringList{"saved.qvl"});
    EXPECT_EQ(QString::fromStdU16String(Document().GetPathName()), target);
    EXPECT_EQ(Document().GetStorageKind(), StorageBinary);
    EXPECT_FALSE(Document().IsModified());

    // The model is a fresh open of the file, and the window shows it: the
    // work-type filter lost "Dokumentation", the tree holds every task.
    Project& project = Document().GetProject();
    {
        KestrelmondeDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(target.toStdU16String()));
        EXPECT_EQ(Content(project), Content(reopened.GetProject()));
    }
    EXPECT_EQ(project.workTypes->GetCount(), 3);
    EXPECT_EQ(WorkTypeFilterEntries(), filterEntries - 1);
    EXPECT_TRUE(project.email.empty());
    for (const auto& iteration : project.iterations)
        for (const auto& story : iteration->stories) {
            EXPECT_EQ(story->description.find("Łódź"), std::string::npos);
            for (const auto& task : story->tasks) {
                EXPECT_NE(Tree().NodeOf(task.get()), nullptr) << task->name;
                EXPECT_TRUE(task->workType == 1 || task->workType == 2) << task->name;
            }
        }
    // A work type went: no step may bring it back.
    EXPECT_TRUE(project.undoHistory->undoStack.empty());
    // José's type went with it: he is Coding, in the model, on his tab and
    // in the file, so that no work type added later becomes his.
    {
        KestrelmondeDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(target.toStdU16String()));
        for (const Project* p : {&project, &reopened.GetProject()})
            for (const auto& iteration : p->iterations)
                for (const auto& resource : iteration->resources->resources) {
                    WorkType type;
                    EXPECT_TRUE(p->workTypes->GetById(resource->type, type)) << resource->name;
                }
    }
    EXPECT_EQ(ResourceTypeShown("José Núñez"), u"Coding");

    // The next save has nothing more to ask.
    ASSERT_NO_FATAL_FAILURE(RenameProject("Renamed again"));
    prompt->shown.clear();
    ASSERT_TRUE(app->Router().Execute(cmd::FileSave));
    Idle();
    EXPECT_TRUE(prompt->shown.empty()) << (prompt->shown.empty() ? "" : prompt->Text(0));
    EXPECT_FALSE(Document().IsModified());
    KestrelmondeDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(target.toStdU16String()));
    EXPECT_EQ(Content(project), Content(reopened.GetProject()));
    EXPECT_EQ(reopened.GetProject().name, "Renamed again");
}

// Only the predefined work types and plain Latin text: the form holds all
// of it, no question comes, and the file comes back byte for byte.
TEST_F(BinaryFormLossWindowTest, APlainProjectIsSavedWithoutAWordByteForByte) {
    ASSERT_NO_FATAL_FAILURE(Start("precise-days-xp.kstt"));
    ASSERT_NO_FATAL_FAILURE(RenameProject("Plain"));
    const size_t steps = Document().GetProject().undoHistory->undoStack.size();
    const QString first = Out("first.qvl");
    prompt->shown.clear();
    ASSERT_TRUE(SaveAs(first));
    EXPECT_TRUE(prompt->shown.empty()) << (prompt->shown.empty() ? "" : prompt->Text(0));
    EXPECT_FALSE(Document().IsModified());
    // Undo survives the save.
    EXPECT_EQ(Document().GetProject().undoHistory->undoStack.size(), steps);

    KestrelmondeDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(first.toStdU16String()));
    EXPECT_EQ(Content(reopened.GetProject()), Content(Document().GetProject()));
    const QString second = Out("second.qvl");
    ASSERT_TRUE(reopened.SaveProjectToFile(second.toStdU16String(), StorageBinary));
    EXPECT_TRUE(prompt->shown.empty());
    EXPECT_EQ(ReadAll(second), ReadAll(first));
}

// The question in the German window, as the user sees it. The box is
// saved as a picture where KM_RENDER_DIR names a folder.
TEST_F(BinaryFormLossWindowTest, TheQuestionSpeaksTheWindowsLanguage) {
    // The user chose German: the application loads it as it starts.
    struct LanguageFiles {
        LanguageFiles() { Translator::SetLanguageDirectory(KM_SOURCE_DIR "/resources/Language"); }
        ~LanguageFiles() {
            Translator::ResetForTests();
            Translator::SetLanguageDirectory({});
        }
    } languageFiles;
    ASSERT_TRUE(folders.WriteOptions("Language=\"German\""));
    ASSERT_NO_FATAL_FAILURE(StartActive("iteration-with-budget-day.kstt"));
    prompt.reset();  // the application's own boxes
    const QString target = Out("saved.qvl");
    QString shown;
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        shown = box->text();
        if (qEnvironmentVariableIsSet("KM_RENDER_DIR"))
            box->grab().save(qEnvironmentVariable("KM_RENDER_DIR") + "/qvl-loss-question-german.png");
        box->button(QMessageBox::No)->click();
    });
    ASSERT_TRUE(SaveAs(target));
    EXPECT_EQ(driver.Ran(), 1);
    EXPECT_TRUE(shown.startsWith("Die Datei '" + target + "' hat das alte Binärformat (.qvl)"))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("- Arbeitsarten: 2 (Dokumentation, Überprüfung)\n")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("die zu Programmierung werden: 1 (Dokumentation ergänzen)"))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("behalten alles.")) << shown.toStdString();
    EXPECT_FALSE(QFile::exists(target));
}

// Two windows on one .qvl file: the other saved a task's description,
// then this one saves its own edit. What the form drops of this edit is
// asked about, and only that; the other window's change is merged in as
// at any save, and the file and this window hold it.
enum class Edit { Rename, NameOutsideCodePage, OwnWorkType, EmailAddress };

struct EditCase {
    const char* name;
    Edit edit;
    bool asks;              // the loss question comes
    const char* savedName;  // the project's name as the file keeps it

    friend void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }
};

class StoredFormMergeWindowTest : public BinaryFormLossWindowTest,
                                  public ::testing::WithParamInterface<EditCase> {
protected:
    static Task* FindTask(Project& project, const Guid& id) {
        for (const auto& iteration : project.iterations)
            for (const auto& story : iteration->stories)
                for (const auto& task : story->tasks)
                    if (task->GetGuid() == id)
                        return task.get();
        return nullptr;
    }
    void MakeEdit(Edit edit) {
        switch (edit) {
            case Edit::Rename: RenameProject("Renamed"); break;
            case Edit::NameOutsideCodePage: RenameProject("Łódź Projekt"); break;
            case Edit::OwnWorkType: {
                Tree().SelectNode(Tree().NodeOf(&Document().GetProject()));
                Idle();
                ASSERT_TRUE(Sheet() && Sheet()->ChangePage(0));
                auto* page = dynamic_cast<ProjectGeneralPage*>(Sheet()->GetActivePage());
                ASSERT_NE(page, nullptr);
                page->OnAddWorkType();
                page->WorkTypes()->EndEditing();
                Idle();
                ASSERT_EQ(Document().GetProject().workTypes->GetCount(), 4);
                break;
            }
            case Edit::EmailAddress:
                // The window edits no address: one comes with a project file
                // in the current form.
                Document().GetProject().email = {"anna@example.org"};
                Document().SetModifiedFlag(true);
                break;
        }
        ASSERT_TRUE(Document().IsModified());
    }
};

TEST_P(StoredFormMergeWindowTest, TheOtherWindowsChangeIsMergedAndOnlyTheLossIsAsked) {
    const EditCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start("precise-days-xp.kstt"));
    const QString shared = Out("shared.qvl");
    prompt->shown.clear();
    ASSERT_TRUE(SaveAs(shared));
    ASSERT_TRUE(prompt->shown.empty());
    const Guid taskId = Document().GetProject().iterations.at(0)->stories.at(0)->tasks.at(0)->GetGuid();
    {
        KestrelmondeDoc other;
        ASSERT_TRUE(other.OnOpenDocument(shared.toStdU16String()));
        ASSERT_NE(FindTask(other.GetProject(), taskId), nullptr);
        FindTask(other.GetProject(), taskId)->description = "Theirs";
        ASSERT_TRUE(other.SaveProjectToFile(shared.toStdU16String(), StorageBinary));
    }

    ASSERT_NO_FATAL_FAILURE(MakeEdit(c.edit));
    prompt->shown.clear();
    prompt->Answer(PromptAnswer::Yes);
    ASSERT_TRUE(app->Router().Execute(cmd::FileSave));
    Idle();
    std::string shown;
    for (size_t i = 0; i < prompt->shown.size(); ++i)
        shown += prompt->Text(i) + "\n---\n";
    ASSERT_EQ(prompt->shown.size(), c.asks ? 1u : 0u) << shown;
    if (c.asks) {
        EXPECT_EQ(
            prompt->Text(0).rfind("The file '" + shared.toStdString() + "' is in the old binary form", 0), 0u)
            << shown;
    }
    EXPECT_FALSE(Document().IsModified());

    KestrelmondeDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(shared.toStdU16String()));
    for (Project* project : {&Document().GetProject(), &reopened.GetProject()}) {
        ASSERT_NE(FindTask(*project, taskId), nullptr);
        EXPECT_EQ(FindTask(*project, taskId)->description, "Theirs");
        EXPECT_EQ(project->name, c.savedName);
    }
    EXPECT_EQ(Content(Document().GetProject()), Content(reopened.GetProject()));
}

// The same, with the rewrite after the merge failing (the disk filling up
// under the other window's longer file): nothing was written, so this
// window keeps its edit in full, unsaved, with its undo; the file stays the
// other's. Once there is room, the next save asks again and holds both.
class StoredFormMergeFailureWindowTest : public StoredFormMergeWindowTest {};

TEST_P(StoredFormMergeFailureWindowTest, ARewriteThatFailsAfterTheMergeLeavesTheWindowAsItWas) {
    const EditCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start("precise-days-xp.kstt"));
    const QString shared = Out("shared.qvl");
    ASSERT_TRUE(SaveAs(shared));
    const std::string file = shared.toStdString();
    const size_t ownSize = FileBytes(file).size();
    const Guid taskId = Document().GetProject().iterations.at(0)->stories.at(0)->tasks.at(0)->GetGuid();
    const std::string theirDescription(20000, 'd');
    {
        KestrelmondeDoc other;
        ASSERT_TRUE(other.OnOpenDocument(shared.toStdU16String()));
        FindTask(other.GetProject(), taskId)->description = theirDescription;
        ASSERT_TRUE(other.SaveProjectToFile(shared.toStdU16String(), StorageBinary));
    }
    const std::string theirs = FileBytes(file);

    ASSERT_NO_FATAL_FAILURE(MakeEdit(c.edit));
    const std::string mine = Content(Document().GetProject());
    const size_t steps = Document().GetProject().undoHistory->undoStack.size();
    prompt->shown.clear();
    prompt->Answer(PromptAnswer::Yes);
    {
        // Room for this window's own content, not for the other's longer one.
        FileSizeLimit full(ownSize + 8192);
        ASSERT_TRUE(app->Router().Execute(cmd::FileSave));
        Idle();
    }
    ASSERT_EQ(prompt->shown.size(), 2u);
    EXPECT_EQ(prompt->Text(1).rfind("Cannot save data into file '" + file + "'", 0), 0u) << prompt->Text(1);
    EXPECT_EQ(FileBytes(file), theirs);
    EXPECT_TRUE(Document().IsModified());
    EXPECT_EQ(Content(Document().GetProject()), mine);
    EXPECT_EQ(Document().GetProject().undoHistory->undoStack.size(), steps);

    prompt->shown.clear();
    prompt->Answer(PromptAnswer::Yes);
    ASSERT_TRUE(app->Router().Execute(cmd::FileSave));
    Idle();
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_EQ(prompt->Text(0).rfind("The file '" + file + "' is in the old binary form", 0), 0u);
    EXPECT_FALSE(Document().IsModified());
    KestrelmondeDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(shared.toStdU16String()));
    ASSERT_NE(FindTask(reopened.GetProject(), taskId), nullptr);
    EXPECT_EQ(FindTask(reopened.GetProject(), taskId)->description, theirDescription);
    EXPECT_EQ(reopened.GetProject().name, c.savedName);
    EXPECT_EQ(Content(Document().GetProject()), Content(reopened.GetProject()));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, StoredFormMergeWindowTest,
    ::testing::Values(EditCase{"Rename", Edit::Rename, false, "Renamed"},
                      EditCase{"NameOutsideCodePage", Edit::NameOutsideCodePage, true, "?ód? Projekt"},
                      EditCase{"OwnWorkType", Edit::OwnWorkType, true, "Precise days"},
                      EditCase{"EmailAddress", Edit::EmailAddress, true, "Precise days"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    LossyEdits, StoredFormMergeFailureWindowTest,
    ::testing::Values(EditCase{"NameOutsideCodePage", Edit::NameOutsideCodePage, true, "?ód? Projekt"},
                      EditCase{"OwnWorkType", Edit::OwnWorkType, true, "Precise days"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace km::test

// Large and hostile project files in the real main window: a project whose
// task holds a picture-sized description opens in the window, is
// edited and saved with the description whole; a file built to exhaust the
// reader ends in the read error and the window goes on working.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>

#include <memory>
#include <string>

#include "ShellTestSupport.h"
#include "core/GzipStream.h"
#include "generator/ProjectGenerator.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/xml/XMLSerializer.h"
#include "platform/ProjectFileLock.h"
#include "platform/ScriptedPrompt.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/common/CommandIds.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/KestrelmondeDocTemplate.h"
#include "shell/view/KestrelmondeView.h"

namespace km::test {
namespace {

class LargeProjectWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProjectFileLock::retries = 3;
        ProjectFileLock::retryDelayMs = 1;
        app = std::make_unique<KestrelmondeApp>();
        app->SetDocumentTemplate(std::make_unique<KestrelmondeDocTemplate>());
        app->SetRegisterFileTypes(false);
        app->Hooks().checkForNewVersion = [] { return false; };
        ASSERT_TRUE(app->InitInstance({"kestrelmonde"}));
        // After the application, which installs its own.
        prompt = std::make_unique<ScriptedPrompt>();
    }
    void TearDown() override {
        KestrelmondeView::SetSheetFactory(nullptr);
        if (app)
            app->ExitInstance(0);
        prompt.reset();
        app.reset();
        ProjectFileLock::retries = 50;
        ProjectFileLock::retryDelayMs = 100;
    }

    QAction* Command(int id) {
        app->Router().UpdateAll();
        return app->Router().Action(id);
    }
    KestrelmondeDoc* Active() { return dynamic_cast<KestrelmondeDoc*>(app->Documents().ActiveDocument()); }

    // What File > Open does once its dialog has given the path. (Qt's file
    // dialog is left out: its directory watcher makes an accept racy under
    // a busy test run.)
    void Open(const QString& path) {
        app->Documents().OpenDocumentFile(path.toStdU16String());
        QApplication::processEvents();
    }

    static void WriteAll(const QString& path, const std::string& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    }

    static std::string FileBytes(Project& project, bool compress) {
        const XMLSerializerPtr serializer = XMLSerializer::NewDocument(&project);
        std::string bytes;
        EXPECT_TRUE(serializer->Dump(compress, bytes));
        return bytes;
    }

    static std::string ReadAll(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }

    PrivateUserFolders folders;
    std::unique_ptr<KestrelmondeApp> app;
    std::unique_ptr<ScriptedPrompt> prompt;
};

// A picture pasted into a description makes one value of several
// megabytes: longer than the XML library reads in one piece as it streams.
std::string PictureSizedText() {
    const std::string line =
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==\n";
    std::string text;
    while (text.size() < (size_t{12} << 20))
        text += line;
    return text;
}

TEST_F(LargeProjectWindowTest, APictureSizedDescriptionOpensAndIsSavedWhole) {
    bench::GeneratorOptions options;
    options.iterations = 6;
    options.storiesPerIteration = 10;
    options.tasksPerStory = 10;
    options.workDays = 30;
    const std::unique_ptr<Project> made = bench::GenerateProject(options);
    const std::string picture = PictureSizedText();
    made->iterations[2]->stories[3]->tasks[4]->description = picture;
    const std::string bytes = FileBytes(*made, true);
    const QString path = folders.Path(QStringLiteral("photo.kstz"));
    WriteAll(path, bytes);

    Open(path);
    KestrelmondeDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(prompt->shown.empty()) << prompt->Text(0);
    ASSERT_EQ(doc->GetProject().iterations.size(), 6u);
    EXPECT_TRUE(doc->GetProject().iterations[2]->stories[3]->tasks[4]->description == picture);

    doc->GetProject().iterations[0]->name = "Renamed in the window";
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(Command(cmd::FileSave)->isEnabled());
    Command(cmd::FileSave)->trigger();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(prompt->shown.empty()) << prompt->Text(0);

    Project saved;
    XMLSerializer reader(&saved);
    const ReadResult read = reader.LoadBytes(ReadAll(path));
    ASSERT_TRUE(read) << read.code << ": " << read.text;
    EXPECT_EQ(saved.iterations[0]->name, "Renamed in the window");
    EXPECT_TRUE(saved.iterations[2]->stories[3]->tasks[4]->description == picture);

    // Saved again unchanged: the file is its own base, nothing is asked.
    doc->SetModifiedFlag(true);
    Command(cmd::FileSave)->trigger();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(prompt->shown.empty()) << prompt->Text(0);
}

TEST_F(LargeProjectWindowTest, AFileBuiltToExhaustTheReaderEndsInTheReadError) {
    // Nesting far deeper than any project, in a compressed file of a few
    // hundred kilobytes.
    std::string deep = "<?xml version=\"1.0\"?><kestrelmonde><project name=\"deep\">";
    for (int i = 0; i < 300'000; ++i)
        deep += "<a>";
    std::string bytes;
    ASSERT_TRUE(DeflateGzip(deep, bytes));
    const QString hostile = folders.Path(QStringLiteral("deep.kstz"));
    WriteAll(hostile, bytes);

    Open(hostile);
    EXPECT_EQ(Active(), nullptr);
    ASSERT_FALSE(prompt->shown.empty());
    EXPECT_EQ(prompt->Text(0).rfind("Error reading XML data file\nFile '" + hostile.toStdString() + "': ", 0),
              0u)
        << prompt->Text(0);
    const size_t messages = prompt->shown.size();

    // The window goes on: a sound file opens after it.
    const std::unique_ptr<Project> sound = bench::GenerateProject(
        {.iterations = 2, .storiesPerIteration = 3, .tasksPerStory = 2, .workDays = 10});
    const QString path = folders.Path(QStringLiteral("sound.kstt"));
    WriteAll(path, FileBytes(*sound, false));
    Open(path);
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetProject().iterations.size(), 2u);
    EXPECT_EQ(prompt->shown.size(), messages);
}

}  // namespace
}  // namespace km::test

// What a user sees of the frame: the unsaved-changes mark, the platform's
// keys, one picture per command wherever it appears, the window icon.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>

#include <map>

#include "FrameFixture.h"
#include "shell/frame/CommandIcons.h"
#include "shell/frame/CommandIds.h"
#include "shell/ribbon/ApplicationMenu.h"
#include "shell/ribbon/RibbonBar.h"
#include "shell/ribbon/RibbonButton.h"
#include "shell/ribbon/RibbonCategory.h"
#include "shell/ribbon/RibbonPanel.h"

namespace km::test {
namespace {

using WindowLookTest = FrameFixture;

QImage Picture(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Setting the document's modified flag must mark both its MDI child window and the main frame as
// modified, and clearing the flag must clear both again, so the frame follows its documents.
TEST_F(WindowLookTest, TitlesMarkUnsavedChanges) {
    StubDocument* document = OpenStub(u"/tmp/plan.kstz");
    QMdiSubWindow* child = documents->FrameOf(document);
    EXPECT_FALSE(child->isWindowModified());
    document->SetModifiedFlag(true);
    EXPECT_TRUE(child->isWindowModified());
    EXPECT_TRUE(frame->isWindowModified());
    document->SetModifiedFlag(false);
    EXPECT_FALSE(child->isWindowModified());
    EXPECT_FALSE(frame->isWindowModified());
}

// Each of these commands must carry exactly the platform's key bindings for the matching standard
// key, and its action must be added to the frame so the keys work whatever has focus.
TEST_F(WindowLookTest, StandardKeysAreBoundAndNamedInTooltips) {
    const std::pair<int, QKeySequence::StandardKey> keys[] = {
        {cmd::FileNew, QKeySequence::New},     {cmd::FileOpen, QKeySequence::Open},
        {cmd::FileSave, QKeySequence::Save},   {cmd::FileSaveAs, QKeySequence::SaveAs},
        {cmd::FileClose, QKeySequence::Close}, {cmd::Undo, QKeySequence::Undo},
        {cmd::Redo, QKeySequence::Redo},       {cmd::AppExit, QKeySequence::Quit},
    };
    for (const auto& [id, key] : keys) {
        SCOPED_TRACE(id);
        QAction* action = router->Action(id);
        EXPECT_EQ(action->shortcuts(), QKeySequence::keyBindings(key));
        EXPECT_TRUE(frame->actions().contains(action));  // live while the frame is
    }
    QWidget* save = frame->GetRibbonBar()->FindElement(cmd::FileSave);
    ASSERT_NE(save, nullptr);
    // The Save button's tooltip must end with the platform's native text for the Save key in
    // brackets, for example "(Ctrl+S)" where that is the binding.
    const QString saveKey = QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText);
    EXPECT_TRUE(save->toolTip().endsWith(QStringLiteral("(%1)").arg(saveKey)))
        << save->toolTip().toStdString();
}

// Each ribbon button with a commandId property must show the same picture that CommandIcon gives
// for that command. A command that appears on several buttons must look the same on each of them.
TEST_F(WindowLookTest, EveryCommandShowsOnePictureWhereverItAppears) {
    std::map<int, QImage> seen;
    int buttons = 0;
    for (auto* button : frame->GetRibbonBar()->findChildren<QAbstractButton*>()) {
        const QVariant id = button->property("commandId");
        // A button without a commandId property is not a command button and is left out.
        if (!id.isValid())
            continue;
        const int command = id.toInt();
        if (command >= cmd::FileMruFirst && command <= cmd::FileMruLast)
            continue;  // file names
        if (command >= cmd::LanguageFirst && command <= cmd::LanguageLast)
            continue;
        if (command == cmd::LastDayOnly)
            continue;  // a check box
        SCOPED_TRACE(command);
        ++buttons;
        ASSERT_FALSE(button->icon().isNull());
        const QImage picture = Picture(button->icon());
        EXPECT_EQ(picture, Picture(CommandIcon(command)));
        // emplace reports false when an earlier button already had this command, and the picture
        // is then compared with that first one.
        const auto [at, fresh] = seen.emplace(command, picture);
        if (!fresh) {
            EXPECT_EQ(at->second, picture);
        }
    }
    // Requiring more than 20 checked buttons keeps the test from passing when no button is found.
    // seen.at below throws, and so fails the test, if About or Save had no button.
    EXPECT_GT(buttons, 20);
    // The commands Save appears under share nothing with About, the button
    // at the end of the tab row.
    EXPECT_NE(seen.at(cmd::AppAbout), seen.at(cmd::FileSave));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

// removeDuplicates returns how many captions it dropped, so 0 means no two panels of a tab
// collapse to the same caption.
TEST_F(WindowLookTest, CollapsedPanelsNeverShareANameAndRecentFilesReadFromTheLeft) {
    for (RibbonCategory* category : frame->GetRibbonBar()->Categories()) {
        QStringList captions;
        for (RibbonPanel* panel : category->Panels())
            captions << panel->CollapsedCaption();
        EXPECT_EQ(captions.removeDuplicates(), 0) << captions.join(QLatin1Char(',')).toStdString();
    }

    recent.Add(u"/tmp/a-rather-short-name.kstz");
    frame->RefreshRecentFiles();
    RibbonButton* entry = frame->GetRibbonBar()->GetApplicationMenu()->RecentButtons().at(0);
    // A fixed width of 300 makes left-aligned text and centred text start at clearly different
    // places.
    entry->resize(300, entry->sizeHint().height());
    const QImage image = entry->grab().toImage();
    int firstInk = image.width();
    // The columns are scanned from the left for the first pixel darker than grey 200, and the
    // outer loop stops once one is found. Ink at x = 8 passes the check.
    for (int x = 0; x < image.width() && firstInk == image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 200) {  // the entry may be greyed
                firstInk = x;
                break;
            }
    EXPECT_LT(firstInk, 20) << entry->text().toStdString();  // centred text would start near 100
}

}  // namespace
}  // namespace km::test

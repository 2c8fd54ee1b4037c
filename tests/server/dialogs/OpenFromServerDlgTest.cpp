// Choosing a server document, and the list's popup commands.
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "DialogFixture.h"
#include "server/dialogs/ListBoxEx.h"
#include "server/dialogs/OpenFromServerDlg.h"
#include "server/dialogs/RenameServerDocumentDlg.h"

namespace km::test {
namespace {

class OpenFromServerDlgTest : public DialogFixture {
protected:
    // Collects the row texts in display order, so the tests compare exactly the order and
    // filtering the dialog applied.
    static QStringList Names(const OpenFromServerDlg& dialog) {
        QStringList names;
        for (int i = 0; i < dialog.DocumentList()->count(); ++i)
            names << dialog.DocumentList()->item(i)->text();
        return names;
    }
};

// "hidden" is stored with a second argument and must not appear. The other names are expected
// sorted without regard to case, so "Beta" falls between "alpha" and "zeta".
TEST_F(OpenFromServerDlgTest, ListsSortedNamesAndReturnsTheChosenOne) {
    Store("zeta");
    const Guid beta = Store("Beta");
    Store("alpha");
    Store("hidden", "bert");
    OpenFromServerDlg dialog;
    ModalDriver driver;
    driver.Then([&](QWidget*) {
        EXPECT_EQ(Names(dialog), (QStringList{"alpha", "Beta", "zeta"}));
        // No row is current yet. This OK must show the one prompt checked after exec and must
        // leave the dialog open.
        dialog.OnOkClicked();
        // Row 1 of the sorted list is "Beta", whose Guid is expected back.
        dialog.DocumentList()->setCurrentRow(1);
        dialog.OnOkClicked();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Please select a document to open."});
    EXPECT_EQ(dialog.GetSelectedName(), "Beta");
    EXPECT_EQ(dialog.GetSelectedGuid(), beta);
}

TEST_F(OpenFromServerDlgTest, SettingsCancelClosesTheDialog) {
    // With the server stopped, the driver rejects the window that opens, and exec must end
    // Rejected.
    server.Stop();
    OpenFromServerDlg dialog;
    ModalDriver driver;
    driver.Then(ModalDriver::Reject());
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST_F(OpenFromServerDlgTest, PopupOpensOnlyOnTheSelectedItem) {
    Store("alpha");
    Store("beta");
    OpenFromServerDlg dialog;
    ASSERT_TRUE(dialog.FillDocumentList());
    dialog.resize(300, 400);
    dialog.show();
    ListBoxEx& list = *dialog.DocumentList();
    std::vector<QPoint> shownAt;
    // Replaces the list's menu runner. It records where each menu would appear, in viewport
    // coordinates, and returns null so no command runs.
    list.execMenu = [&](QMenu&, const QPoint& global) {
        shownAt.push_back(list.viewport()->mapFromGlobal(global));
        return nullptr;
    };
    auto keyboardMenu = [&] {
        // A keyboard request carries no usable position, so the list must place the menu itself.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(-1, -1), QPoint(-1, -1));
        QApplication::sendEvent(list.viewport(), &event);
    };
    keyboardMenu();
    EXPECT_TRUE(shownAt.empty());  // nothing selected

    const QRect second = list.visualItemRect(list.item(1));
    // As in a real right click, the press makes row 1 current before the context event arrives.
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, second.center());
    EXPECT_EQ(list.currentRow(), 1);
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, second.center(),
                            list.viewport()->mapToGlobal(second.center()));
    QApplication::sendEvent(list.viewport(), &mouse);
    ASSERT_EQ(shownAt.size(), 1u);
    EXPECT_EQ(shownAt[0], second.center());

    // A point below the last row, meant to hit empty space; no menu may open there.
    const QPoint below = second.bottomLeft() + QPoint(5, 40);
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, below);
    QContextMenuEvent empty(QContextMenuEvent::Mouse, below, list.viewport()->mapToGlobal(below));
    QApplication::sendEvent(list.viewport(), &empty);
    EXPECT_EQ(shownAt.size(), 1u);
    EXPECT_EQ(list.currentRow(), 1);  // the selection stays

    keyboardMenu();
    ASSERT_EQ(shownAt.size(), 2u);
    // A keyboard menu is expected at the current item's top-left corner, moved 5 pixels right and
    // 5 down.
    EXPECT_EQ(shownAt[1], second.topLeft() + QPoint(5, 5));
}

TEST_F(OpenFromServerDlgTest, PopupRenamesAndRemoves) {
    const Guid alpha = Store("alpha");
    Store("beta");
    OpenFromServerDlg dialog;
    ASSERT_TRUE(dialog.FillDocumentList());
    // Row 0 is "alpha". Once renamed "omega" it sorts after "beta".
    dialog.DocumentList()->setCurrentRow(0);
    ModalDriver driver;
    driver.Then([](QWidget* modal) {
        auto* rename = qobject_cast<RenameServerDocumentDlg*>(modal);
        ASSERT_NE(rename, nullptr);
        rename->NewNameEdit()->setText("omega");
        rename->RenameButton()->click();
    });
    // Emitting the signal stands for picking the entry in the popup; the rename window opens
    // modally, and the driver fills it in.
    emit dialog.DocumentList()->CommandChosen(dialog.RenameCommand());
    EXPECT_EQ(Names(dialog), (QStringList{"beta", "omega"}));
    EXPECT_EQ(service.Documents().at(GuidToString(alpha)).title, "omega");

    dialog.DocumentList()->setCurrentRow(1);
    // Answering No leaves both documents, but the question is still shown, which is why it appears
    // twice in the expected texts.
    prompt.Answer(PromptAnswer::No);
    dialog.OnRemoveFromServer();
    EXPECT_EQ(service.Documents().size(), 2u);
    prompt.Answer(PromptAnswer::Yes);
    emit dialog.DocumentList()->CommandChosen(dialog.RemoveCommand());
    EXPECT_EQ(service.Documents().size(), 1u);
    EXPECT_EQ(Names(dialog), QStringList{"beta"});
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Server document renamed successfully.",
                                        "Are you sure you want to delete document 'omega' on server?",
                                        "Are you sure you want to delete document 'omega' on server?",
                                        "Document 'omega' has been deleted."}));
}

}  // namespace
}  // namespace km::test

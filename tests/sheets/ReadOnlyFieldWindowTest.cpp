// The task page's current estimate in the real main window: a read-only
// field that looks read-only, and that Tab passes by, so that no key typed
// is lost in it.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QtTest/QTest>

#include "AppWindowFixture.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "sheets/TaskGeneralPage.h"
#include "sheets/TaskPropSheet.h"

namespace km::test {
namespace {

class ReadOnlyFieldWindowTest : public ::testing::Test, public AppWindowFixture {
protected:
    void SetUp() override { StartActive("timegrid-scrum.kstt"); }
    void TearDown() override { Stop(); }

    TaskGeneralPage* SelectFirstTask() {
        Task& task = *Document().GetProject().iterations[0]->stories[0]->tasks[0];
        Tree().SelectNode(Tree().NodeOf(&task));
        Idle();
        auto* sheet = dynamic_cast<TaskPropSheet*>(Sheet());
        return sheet ? sheet->GeneralPage() : nullptr;
    }

    // The field's own colour, inside its frame after its text.
    static QRgb FieldColour(QLineEdit& field) {
        const QImage image = field.grab().toImage();
        return image.pixel(image.width() - 6, image.height() / 2);
    }
};

TEST_F(ReadOnlyFieldWindowTest, TheCurrentEstimateLooksReadOnlyAndTabPassesItBy) {
    TaskGeneralPage* page = SelectFirstTask();
    ASSERT_NE(page, nullptr);
    QLineEdit& current = *page->CurrentEstimateEdit();
    QLineEdit& estimate = *page->EstimateEdit();
    ASSERT_TRUE(current.isVisible());
    EXPECT_TRUE(current.isReadOnly());
    EXPECT_FALSE(estimate.isReadOnly());
    const QString shown = current.text();

    // Tab from the initial estimate, which stands before it, goes past it;
    // the keys typed then change nothing it shows.
    estimate.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return estimate.hasFocus(); }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Idle();
    EXPECT_NE(QApplication::focusWidget(), &current);
    EXPECT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClicks(&current, QStringLiteral("99"));
    EXPECT_EQ(current.text(), shown);

    // Drawn on the window's face, not on an editable field's base.
    const QRgb readOnly = FieldColour(current);
    const QRgb editable = FieldColour(estimate);
    EXPECT_NE(readOnly, editable);
    EXPECT_EQ(QColor(readOnly), current.palette().color(QPalette::Window));
    EXPECT_EQ(QColor(editable), estimate.palette().color(QPalette::Base));
}

}  // namespace
}  // namespace km::test

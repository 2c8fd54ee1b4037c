// The application's message boxes: one whose window goes away while it
// waits goes with it and answers Cancel, with nothing freed twice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <QtTest/QTest>

#include "shell/application/QtUserPrompt.h"
#include "support/ModalDriver.h"

namespace km::test {
namespace {

TEST(QtUserPromptTest, ABoxWhoseWindowGoesAwayAnswersCancel) {
    QPointer<QWidget> window = new QWidget;
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QtUserPrompt prompt;
    QWidget* parent = nullptr;
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        parent = modal->parentWidget();
        delete window.data();
    });
    EXPECT_EQ(prompt.Show(u"Apply the change?", PromptButtons::YesNo, PromptIcon::Question, u""),
              PromptAnswer::Cancel);
    EXPECT_EQ(driver.Ran(), 1);
    EXPECT_TRUE(parent != nullptr);
    EXPECT_TRUE(window.isNull());
}

}  // namespace
}  // namespace km::test

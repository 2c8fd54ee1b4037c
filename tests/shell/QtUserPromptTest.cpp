// The application's message boxes: one whose window goes away while it
// waits goes with it and answers Cancel, with nothing freed twice; a text
// of any size shows only its start.
#include <gtest/gtest.h>

#include <QAbstractButton>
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

// A box lays its whole text out before it shows: a text of megabytes (a
// server's reply passed on) would hold the window for minutes.
TEST(QtUserPromptTest, AHugeTextShowsOnlyItsStart) {
    const std::u16string longLine(std::size_t{1} << 16, u'x');
    const std::u16string manyLines = [] {
        std::u16string lines;
        for (int i = 0; i < 1000; ++i)
            lines += u"line\n";
        return lines;
    }();
    for (const std::u16string* text : {&longLine, &manyLines}) {
        QtUserPrompt prompt;
        QString shown;
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(prompt.Show(*text, PromptButtons::Ok, PromptIcon::Warning, u""), PromptAnswer::Ok);
        EXPECT_EQ(driver.Ran(), 1);
        EXPECT_LE(static_cast<std::size_t>(shown.size()), QtUserPrompt::kMaxMessageUnits + 1);
        EXPECT_LE(static_cast<std::size_t>(shown.count(QChar(u'\n'))), QtUserPrompt::kMaxMessageLines);
        EXPECT_TRUE(shown.startsWith(QString::fromStdU16String(text->substr(0, 100))));
        EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    }
}

}  // namespace
}  // namespace km::test

// The ribbon as the frame builds it: categories, panels, commands and texts,
// with their translations; the commands that have no handler yet stay
// disabled.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>

#include "FrameFixture.h"
#include "core/Translator.h"
#include "model/WorkTypeList.h"
#include "shell/common/CommandIds.h"
#include "shell/ribbon/ApplicationMenu.h"
#include "shell/ribbon/RibbonBar.h"
#include "shell/ribbon/RibbonButton.h"
#include "shell/ribbon/RibbonCategory.h"
#include "shell/ribbon/RibbonPanel.h"

namespace km::test {
namespace {

// One widget of a panel as the tests compare it. Buttons, check boxes, combo boxes, menu buttons
// and inner labels all reduce to a command id and the text the user reads.
struct Element {
    int id;        // 0 for a label or separator
    QString text;  // as shown (mnemonics removed)
};

// The elements of a panel in layout order: buttons, labels, boxes.
std::vector<Element> ElementsOf(RibbonPanel* panel) {
    // The tests' expected id lists follow the order in which findChildren hands the widgets back,
    // so that order is what these tests check as layout order.
    std::vector<Element> out;
    for (QWidget* w : panel->findChildren<QWidget*>(QString(), Qt::FindChildrenRecursively)) {
        // Only the first matching branch records a widget. Check boxes, combo boxes and menu
        // buttons carry their command in a "commandId" property, and a combo box records no text.
        // A label placed directly on the panel is skipped, and a tool button counts only when it
        // has a menu.
        if (auto* b = qobject_cast<RibbonButton*>(w))
            out.push_back({b->CommandId(), ButtonCaption(b->Text())});
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            out.push_back({c->property("commandId").toInt(), c->text()});
        else if (auto* c = qobject_cast<QComboBox*>(w))
            out.push_back({c->property("commandId").toInt(), QString()});
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->parentWidget() != panel)
            out.push_back({0, l->text()});
        else if (auto* t = qobject_cast<QToolButton*>(w); t && t->menu())
            out.push_back({t->property("commandId").toInt(), t->text()});
    }
    return out;
}

// Drops the texts so that a panel can be compared by its command ids alone, with 0 marking each
// label.
std::vector<int> Ids(const std::vector<Element>& elements) {
    std::vector<int> ids;
    for (const Element& e : elements)
        ids.push_back(e.id);
    return ids;
}

using RibbonTest = FrameFixture;

// The main category's title comes from its own accessor, apart from Categories(), which holds just
// the two tabs. "General" is expected twice, as the first and the last home panel.
TEST_F(RibbonTest, CategoriesAndPanelsInOrder) {
    RibbonBar* ribbon = frame->GetRibbonBar();
    EXPECT_EQ(ribbon->MainCategoryTitle(), "File");
    ASSERT_EQ(ribbon->Categories().size(), 2u);
    EXPECT_EQ(ribbon->Categories()[0]->Title(), "Home");
    EXPECT_EQ(ribbon->Categories()[0]->KeyTip(), "h");
    EXPECT_EQ(ribbon->Categories()[1]->Title(), "Window");

    QStringList homePanels;
    for (RibbonPanel* p : ribbon->Categories()[0]->Panels())
        homePanels << p->Title();
    EXPECT_EQ(homePanels, (QStringList{"General", "Export", "Local File", "Remote Server", "Budget Info",
                                       "Spreadsheet Filters", "General"}));
    ASSERT_EQ(ribbon->Categories()[1]->Panels().size(), 1u);
    EXPECT_EQ(ribbon->Categories()[1]->Panels()[0]->Title(), "Placement");
}

TEST_F(RibbonTest, PanelsHoldTheirCommands) {
    RibbonCategory* home = frame->GetRibbonBar()->Categories()[0];
    // Each row lines up, by index, with the home panel of the same position. For example, row 5 is
    // the filter panel: its two labels come first as zeros, then the check box, then the two combo
    // boxes.
    const std::vector<std::vector<int>> expected = {
        {cmd::FileSave, cmd::GoToUpperNode, cmd::Undo, cmd::Redo, cmd::PrintAppWindow},
        {cmd::ExportExcel, cmd::ExportOds},
        {cmd::FileNew, cmd::FileOpen, cmd::FileSaveAs},
        {cmd::ServerSettings, cmd::OpenFromServer, cmd::SaveOnServerAs},
        {cmd::SetPassword, cmd::RemovePassword},
        {0, 0, cmd::LastDayOnly, cmd::WorkTypeFilter, cmd::WorkStatusFilter},
        {cmd::Language, cmd::ContactUs},
    };
    // The panel index is streamed with each failure so that a wrong row can be found.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Ids(ElementsOf(home->Panels()[i])), expected[i]) << "panel " << i;
    EXPECT_EQ(Ids(ElementsOf(frame->GetRibbonBar()->Categories()[1]->Panels()[0])),
              (std::vector<int>{cmd::WindowCascade, cmd::WindowTile, cmd::WindowSplit}));

    // Element 0 and 1 of the filter panel are the two labels, and element 2 is the check box's
    // caption. This matches the {0, 0, LastDayOnly, ...} row above.
    const auto filters = ElementsOf(home->Panels()[5]);
    EXPECT_EQ(filters[0].text, "Work Type:");
    EXPECT_EQ(filters[1].text, "Work Status:");
    EXPECT_EQ(filters[2].text, "Show Last Day only");
    // Untranslated, the server panel's second button reads plain "Open". The translation test
    // below expects it to take its own context's text instead.
    const auto server = ElementsOf(home->Panels()[3]);
    EXPECT_EQ(server[0].text, "Settings & Registration");
    EXPECT_EQ(server[1].text, "Open");
}

TEST_F(RibbonTest, ApplicationMenuHoldsTheMainCategory) {
    ApplicationMenu* menu = frame->GetRibbonBar()->GetApplicationMenu();
    // Texts are read raw here, so the '&' mnemonic markers stay in and are compared as written,
    // unlike ElementsOf, which passes captions through ButtonCaption.
    std::vector<std::pair<int, QString>> buttons;
    for (RibbonButton* b : menu->Buttons())
        buttons.emplace_back(b->CommandId(), b->Text());
    const std::vector<std::pair<int, QString>> expected = {
        {cmd::FileNew, "&New"},
        {cmd::FileOpen, "&Open..."},
        {cmd::OpenFromServer, "Open &From Server..."},
        {cmd::FileClose, "&Close"},
        {cmd::FileSave, "&Save"},
        {cmd::FileSaveAs, "Save &As..."},
        {cmd::SaveOnServerAs, "Save On S&erver As..."},
        {cmd::AppExit, "E&xit"},
    };
    EXPECT_EQ(buttons, expected);
    EXPECT_EQ(menu->RecentCaption(), "Recent Documents");
    // Eight recent-document buttons always exist, whatever the list holds.
    EXPECT_EQ(menu->RecentButtons().size(), 8u);
    EXPECT_EQ(frame->GetRibbonBar()->GetApplicationButton()->toolTip(), "File");
    EXPECT_EQ(frame->GetRibbonBar()->GetApplicationButton()->size(), QSize(45, 45));
    EXPECT_NE(frame->GetRibbonBar()->FindElement(cmd::AppAbout), nullptr);
}

// These commands end up disabled because no target on the route claims them. The three after them
// stay enabled with the same empty route.
TEST_F(RibbonTest, CommandsWithoutHandlersAreDisabled) {
    // Only the frame and (here) no document are on the route.
    for (int id : {cmd::FileSave, cmd::Undo, cmd::Redo, cmd::ExportExcel, cmd::ExportOds, cmd::SetPassword,
                   cmd::RemovePassword, cmd::WindowSplit, cmd::SaveOnServerAs, cmd::GoToUpperNode,
                   cmd::PrintAppWindow, cmd::WindowCascade, cmd::WorkTypeFilter, cmd::LastDayOnly})
        EXPECT_FALSE(router->Action(id)->isEnabled()) << id;
    for (int id : {cmd::ContactUs, cmd::Language, cmd::LanguageFirst})
        EXPECT_TRUE(router->Action(id)->isEnabled()) << id;
    // The filter combo box follows the enabled state of its command.
    EXPECT_FALSE(frame->GetRibbonBar()->FindComboBox(cmd::WorkTypeFilter)->isEnabled());
}

// Both targets claim Undo. The route order decides, so the second target is never reached while
// the first one answers.
TEST_F(RibbonTest, RouteGivesTheFirstTargetThatKnowsACommand) {
    struct Target : CommandTarget {
        // Returning true claims the command and fills in its state. Returning false lets the
        // router ask the next target.
        bool OnUpdateCommand(int id, CommandUpdate& ui) override {
            if (id != cmd::Undo)
                return false;
            ui.enabled = enabled;
            return true;
        }
        // The comma operator counts the run and then reports the command as handled.
        bool OnCommand(int) override { return ++runs, true; }
        bool enabled = true;
        int runs = 0;
    } first, second;
    router->SetRouteProvider([&] { return std::vector<CommandTarget*>{&first, &second}; });
    router->UpdateAll();
    EXPECT_TRUE(router->Action(cmd::Undo)->isEnabled());
    router->Action(cmd::Undo)->trigger();
    EXPECT_EQ(first.runs, 1);
    EXPECT_EQ(second.runs, 0);

    first.enabled = false;
    router->UpdateAll();
    EXPECT_FALSE(router->Action(cmd::Undo)->isEnabled());
    // Once the first target reports Undo disabled, Execute refuses it outright. The second target
    // is not tried either, so the total run count stays at 1.
    EXPECT_FALSE(router->Execute(cmd::Undo));
    EXPECT_EQ(first.runs + second.runs, 1);
}

class RibbonTranslationTest : public FrameFixture {
protected:
    // The language file is written and Translator initialised before FrameFixture::SetUp, so the
    // frame builds its ribbon with the translations already loaded. Resetting first keeps an
    // earlier test's language from leaking in.
    void SetUp() override {
        QFile file(dir.filePath("Pirate.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // "Open" appears under two contexts on purpose, so that the server panel's button can be
        // shown to pick the ToolbarServer entry rather than the Toolbar one.
        file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<kestrelmonde><messages>
  <message context="Toolbar"><original>Go to Upper Node</original><translated>Up the Mast</translated></message>
  <message context="Toolbar"><original>Open</original><translated>Toolbar Open</translated></message>
  <message context="ToolbarServer"><original>Open</original><translated>Haul In</translated></message>
  <message context="Toolbar"><original>Select upper node in left pane tree</original><translated>Climb</translated></message>
  <message context="Common"><original>----ALL----</original><translated>--EVERY--</translated></message>
  <message context="Toolbar"><original>Language</original><translated>Lingo</translated></message>
</messages></kestrelmonde>)");
        file.close();
        Translator::ResetForTests();
        Translator::SetLanguageDirectory(dir.path().toStdString());
        ASSERT_TRUE(Translator::Init("Pirate"));
        FrameFixture::SetUp();
    }
    void TearDown() override {
        // The frame is torn down before the translator is reset, so nothing built with the
        // translations outlives them.
        FrameFixture::TearDown();
        Translator::ResetForTests();
        Translator::SetLanguageDirectory({});
    }
    QTemporaryDir dir;
};

TEST_F(RibbonTranslationTest, TextsUseTheirContexts) {
    RibbonCategory* home = frame->GetRibbonBar()->Categories()[0];
    const auto general = ElementsOf(home->Panels()[0]);
    // Element 1 of the General panel is GoToUpperNode, the second id in its row, and its tooltip
    // comes from its own Toolbar message.
    EXPECT_EQ(general[1].text, "Up the Mast");
    auto* upper = qobject_cast<RibbonButton*>(frame->GetRibbonBar()->FindElement(cmd::GoToUpperNode));
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->toolTip(), "Climb");
    const auto server = ElementsOf(home->Panels()[3]);
    EXPECT_EQ(server[1].text, "Haul In");
    // Item 0 of the status filter is the all-entries choice, translated through the Common
    // context.
    EXPECT_EQ(frame->GetRibbonBar()->FindComboBox(cmd::WorkStatusFilter)->itemText(0), "--EVERY--");
    // "Language" and "File" stay as they are.
    EXPECT_EQ(ElementsOf(home->Panels()[6])[0].text, "Language");
    EXPECT_EQ(frame->GetRibbonBar()->MainCategoryTitle(), "File");
}

TEST_F(RibbonTest, FrameKeepsItsMinimumSize) {
    EXPECT_EQ(frame->minimumSize(), QSize(800, 600));
    // Qt clamps a resize to the minimum size, so asking for 300 by 200 still leaves 800 by 600.
    frame->resize(300, 200);
    EXPECT_GE(frame->width(), 800);
    EXPECT_GE(frame->height(), 600);
}

TEST_F(RibbonTest, NarrowRibbonCollapsesPanelsFromTheRight) {
    RibbonCategory* home = frame->GetRibbonBar()->Categories()[0];
    // A width far beyond any layout leaves every panel open. At 1000 pixels the first panel must
    // stay open and the last must close.
    home->ArrangePanels(100000);
    for (RibbonPanel* p : home->Panels())
        EXPECT_FALSE(p->IsCollapsed());
    home->ArrangePanels(1000);
    EXPECT_FALSE(home->Panels().front()->IsCollapsed());
    EXPECT_TRUE(home->Panels().back()->IsCollapsed());
    // Once one panel is collapsed, every panel to its right must be collapsed too, so collapsing
    // proceeds strictly from the right end.
    bool seenCollapsed = false;
    for (RibbonPanel* p : home->Panels()) {
        if (seenCollapsed) {
            EXPECT_TRUE(p->IsCollapsed()) << p->Title().toStdString();
        }
        seenCollapsed = seenCollapsed || p->IsCollapsed();
    }
}

// German runs longer than English: on a screen 1600 pixels wide every panel
// of the home category, the filters among them, stays open.
class GermanRibbonTest : public FrameFixture {
protected:
    void SetUp() override {
        Translator::ResetForTests();
        // This fixture loads the real German language files from the source tree, not a written
        // test file.
        Translator::SetLanguageDirectory(KM_SOURCE_DIR "/resources/Language");
        ASSERT_TRUE(Translator::Init("German"));
        FrameFixture::SetUp();
    }
    void TearDown() override {
        FrameFixture::TearDown();
        Translator::ResetForTests();
        Translator::SetLanguageDirectory({});
    }
};

TEST_F(GermanRibbonTest, HomePanelsStayOpenAt1600Pixels) {
    // Showing the frame and running events lets the layout settle before the collapse state is
    // read.
    frame->resize(1600, 1000);
    frame->show();
    QCoreApplication::processEvents();
    RibbonCategory* home = frame->GetRibbonBar()->Categories()[0];
    for (RibbonPanel* p : home->Panels())
        EXPECT_FALSE(p->IsCollapsed()) << p->Title().toStdString();
}

// A work type of the user's own may have a long name: the filter box keeps
// its width, so every panel stays open and every button keeps its whole
// caption, while the list and the tooltip still give the full name.
TEST_F(GermanRibbonTest, LongWorkTypeNameKeepsPanelsAndCaptions) {
    frame->resize(1600, 1000);
    frame->show();
    QCoreApplication::processEvents();
    const QString longName = QStringLiteral("Abstimmung der Schnittstellenbeschreibungen mit dem Kunden");
    WorkTypeList types;
    types.Add({longName.toStdString(), 1}, 5);
    // Refilling the combo box with the long name is what could widen the filter panel and push
    // other panels closed.
    frame->RefillRibbonWorkTypeCombo(types);
    // The grown box's layout request climbs one parent per turn of the loop.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();

    RibbonCategory* home = frame->GetRibbonBar()->Categories()[0];
    for (RibbonPanel* p : home->Panels()) {
        EXPECT_FALSE(p->IsCollapsed()) << p->Title().toStdString();
        // Besides staying open, each panel must get at least its full expanded width, not a
        // squeezed one.
        EXPECT_GE(p->width(), p->ExpandedWidth()) << p->Title().toStdString();
    }
    for (RibbonButton* b : home->findChildren<RibbonButton*>()) {
        // Hidden buttons are skipped because their width says nothing about the caption the user
        // sees.
        if (b->isVisible()) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->Text().toStdString();
        }
    }
    QComboBox* combo = frame->GetRibbonBar()->FindComboBox(cmd::WorkTypeFilter);
    const int index = combo->findText(longName);
    ASSERT_GE(index, 0);
    // The full name stays available through the item's tooltip role even where the box itself
    // shows it cut short.
    EXPECT_EQ(combo->itemData(index, Qt::ToolTipRole).toString(), longName);
    combo->setCurrentIndex(index);
    // A synthetic ToolTip help event at (5, 5) inside the box makes it show its tip.
    // QToolTip::text then reads what was shown, and startsWith allows text after the name.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), combo->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(combo, &help);
    EXPECT_TRUE(QToolTip::text().startsWith(longName)) << QToolTip::text().toStdString();
}

}  // namespace
}  // namespace km::test

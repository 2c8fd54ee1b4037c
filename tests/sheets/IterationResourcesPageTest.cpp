// The Resources && Budget tab: adding and deleting resources as undo steps,
// the add dialog's checks, the grid's messages on apply, and the buttons
// while the grid holds edits.
#include "IterationSheetFixture.h"
#include "PageContents.h"

#include <QPushButton>

#include "core/TextEncryption.h"
#include "grid/ResourceGrid.h"
#include "sheets/IterationResourcesPage.h"
#include "shell/common/CommandIds.h"
#include "shell/dialogs/BudgetPassword.h"

namespace km::test {
namespace {

// Opens the XP fixture, switches the first iteration's sheet to the Resources tab, and updates it
// so the buttons and grid match the document.
class ResourcesPageTest : public IterationSheetTest {
protected:
    IterationResourcesPage& OpenPage() {
        doc = Open("timegrid-xp.kstt");
        sheet = Select(*doc);
        EXPECT_TRUE(sheet->ChangePage(IterationPropSheet::Resources));
        sheet->UpdateNow();
        return *sheet->ResourcesPage();
    }
    // The first iteration's resource list, read from the document on every call.
    ResourceList& Resources() const { return *doc->GetProject().iterations[0]->resources; }
    KestrelmondeDoc* doc = nullptr;
    IterationPropSheet* sheet = nullptr;
};

// One OnAddResource takes the first four queued answers in order: each bad entry shows its message
// and reopens the dialog with the last values, so the name "Cy" carries over, and "12,5" is read
// as 12.5. The second add's "ANN" clashes with an existing name regardless of case.
TEST_F(ResourcesPageTest, AddChecksTheDialogAndTheNameThenRecordsAStepOnThisTab) {
    IterationResourcesPage& page = OpenPage();
    dialogs.Ok({{"edit1001", ""}, {"edit1029", "5"}});
    dialogs.Ok({{"edit1001", "Cy"}, {"edit1029", "-1"}});
    dialogs.Ok({{"edit1029", "100000.5"}});
    dialogs.Ok({{"edit1029", "12,5"}});
    page.OnAddResource();
    dialogs.Ok({{"edit1001", "ANN"}, {"edit1029", "100000"}});
    page.OnAddResource();

    std::vector<std::string> messages;
    for (size_t i = 0; i < prompt.shown.size(); ++i)
        messages.push_back(prompt.Text(i));
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Resource name cannot be empty", "Hourly Rate cannot be negative",
                                        "Hourly Rate cannot be greater than 100000",
                                        "New resource name 'ANN' is not unique"}));
    EXPECT_EQ(dialogs.titles.front(), "Add Resource");
    // Only Cy is added, giving three resources and a single undo step tagged with the Resources
    // page.
    ASSERT_EQ(Resources().resources.size(), 3u);
    const Resource& cy = *Resources().resources[2];
    EXPECT_EQ(cy.name, "Cy");
    EXPECT_EQ(cy.rate, 12.5f);
    EXPECT_EQ(cy.type, 1);  // Coding unless chosen
    // Row 6 of the grid shows the new resource after the two existing rows, 4 and 5.
    EXPECT_EQ(page.Grid()->GetItemText(6, 0), u"Cy");
    EXPECT_TRUE(doc->IsModified());
    const auto& undo = doc->GetProject().undoHistory->undoStack;
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_EQ(undo.back().pageIndex, IterationPropSheet::Resources);
}

// Delete is enabled only once a cell in a resource row has focus; No keeps both resources and Yes
// removes bob.
TEST_F(ResourcesPageTest, DeleteAsksAndUndoBringsTheResourceBackOnThisTab) {
    IterationResourcesPage& page = OpenPage();
    EXPECT_FALSE(page.DeleteButton()->isEnabled());  // no row focused
    page.Grid()->SetFocusCell(5, 3);
    sheet->UpdateNow();
    EXPECT_TRUE(page.DeleteButton()->isEnabled());

    prompt.Answer(PromptAnswer::No);
    page.OnDeleteResource();
    EXPECT_EQ(Resources().resources.size(), 2u);
    prompt.Answer(PromptAnswer::Yes);
    page.OnDeleteResource();
    EXPECT_EQ(prompt.Text(0), "Do you really want to delete resource 'bob' with all budget information?");
    ASSERT_EQ(Resources().resources.size(), 1u);
    EXPECT_EQ(page.Grid()->GetRowCount(), 5);

    // Undo runs while the General tab is shown, yet the sheet comes back on the Resources tab with
    // bob restored.
    ASSERT_TRUE(sheet->ChangePage(IterationPropSheet::General));
    ASSERT_TRUE(doc->OnCommand(cmd::Undo));
    auto* shown = dynamic_cast<IterationPropSheet*>(Frame(*doc).View()->GetSheet());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->ActivePageIndex(), IterationPropSheet::Resources);
    ASSERT_EQ(doc->GetProject().iterations[0]->resources->resources.size(), 2u);
    EXPECT_EQ(shown->ResourcesPage()->Grid()->GetItemText(5, 0), u"bob");
}

// A resource deleted on this tab: the tabs built before (the workload, the
// summary) show what the same tabs of a new sheet show, with no apply of
// theirs.
TEST_F(ResourcesPageTest, TheOtherTabsFollowADeletedResource) {
    doc = Open("timegrid-xp.kstt");
    sheet = Select(*doc);
    // Visiting every tab first builds each page, so the comparison afterwards covers pages that
    // existed before the delete.
    const int tabs = static_cast<int>(sheet->Pages().size());
    for (int tab = 0; tab < tabs; ++tab)
        ASSERT_TRUE(sheet->ChangePage(tab));
    ASSERT_TRUE(sheet->ChangePage(IterationPropSheet::Resources));
    IterationResourcesPage& page = *sheet->ResourcesPage();
    page.Grid()->SetFocusCell(5, 3);
    prompt.Answer(PromptAnswer::Yes);
    page.OnDeleteResource();
    ASSERT_EQ(Resources().resources.size(), 1u);
    // Events are processed so any pending updates have run before the tabs are compared.
    QApplication::processEvents();

    for (int tab = 0; tab < tabs; ++tab) {
        ASSERT_TRUE(sheet->ChangePage(tab));
        EXPECT_EQ(PageContents(*sheet->Pages()[tab]), FreshPageContents(*doc, tab))
            << "tab " << tab << " " << sheet->Pages()[tab]->Title().toStdString();
    }
}

// A bad cell disables Add and Delete and shows "Validation!"; Apply then prompts with the
// resource, the value and the day, and puts focus on the wrong cell.
TEST_F(ResourcesPageTest, GridEditsDisableTheButtonsAndAWrongCellStopsTheApplyFocused) {
    IterationResourcesPage& page = OpenPage();
    EXPECT_TRUE(page.AddButton()->isEnabled());
    page.Grid()->SetItemText(4, 3, u"abc");
    sheet->UpdateNow();
    EXPECT_FALSE(page.AddButton()->isEnabled());
    EXPECT_FALSE(page.DeleteButton()->isEnabled());
    EXPECT_EQ(sheet->ApplyButton()->text(), "Validation!");

    sheet->PressApply();
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0), "Resource: 'ann'\nError: Man Days value 'abc' for day 1 has a wrong format");
    EXPECT_EQ(page.Grid()->GetFocusCell().row, 4);
    EXPECT_EQ(page.Grid()->GetFocusCell().col, 3);

    // A decimal comma and a dollar sign are both accepted: "0,5" is stored as 0.5 and "$60" as 60.
    page.Grid()->SetItemText(4, 3, u"0,5");
    page.Grid()->SetItemText(4, 2, u"$60");
    sheet->PressApply();
    const Resource& ann = *Resources().resources[0];
    EXPECT_EQ(ann.workDayManDays[0], 0.5f);
    EXPECT_EQ(ann.rate, 60.0f);
    EXPECT_EQ(page.Grid()->GetItemText(2, 3), u"640.0");  // ann 60 * 8 * 0.5, bob 50 * 8
    sheet->UpdateNow();
    EXPECT_TRUE(page.AddButton()->isEnabled());
}

// With a budget password set, a new resource's rate is stored enciphered under it; the deciphered
// text starts with the rate to six decimals followed by a semicolon.
TEST_F(ResourcesPageTest, AResourceAddedUnderAPasswordIsEncipheredAtOnce) {
    IterationResourcesPage& page = OpenPage();
    ApplyBudgetPassword(doc->GetProject(), u"budget!");
    dialogs.Ok({{"edit1001", "Dee"}, {"edit1029", "33"}});
    page.OnAddResource();
    ASSERT_EQ(Resources().resources.size(), 3u);
    const Resource& dee = *Resources().resources[2];
    ASSERT_FALSE(dee.encryptedRate.empty());
    EXPECT_EQ(DecryptString(dee.encryptedRate, "budget!").substr(0, 10), "33.000000;");
}

}  // namespace
}  // namespace km::test

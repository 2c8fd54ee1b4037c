// The clipboard text of selections, paste and drop through ReplaceCellText,
// and sorting by header clicks with the compare functions.
#include "grid/control/GridWindowFixture.h"

#include "grid/control/CGridCell.h"
#include "grid/control/CGridDropTarget.h"

#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>

#include <memory>

namespace km {
namespace {

class ClipboardTest : public test::GridWindowTest {
protected:
    void SetUp() override {
        Build(6, 5, 1, 1);
        Show(300, 200);
        Record();
    }
    std::u16string CopiedText() {
        std::unique_ptr<QMimeData> data(grid.CopyTextFromGrid());
        return data ? data->text().toStdU16String() : u"<none>";
    }
    bool Paste(int row, int col, const QString& text, bool select = true) {
        QMimeData data;
        data.setText(text);
        return grid.PasteTextToGrid(row, col, &data, select);
    }
};

TEST_F(ClipboardTest, CopyGivesTabsAndCrLfInTheShapeOfTheSelection) {
    grid.SelectRange(1, 1, 2, 3);
    // Tabs split the fields and CRLF splits the lines, with no line break after the last line.
    EXPECT_EQ(CopiedText(), u"r1c1\tr1c2\tr1c3\r\nr2c1\tr2c2\tr2c3");

    // Hidden columns and rows give no field and no line.
    grid.SetColumnWidth(2, 0);
    grid.SetRowHeight(2, 0);
    grid.SelectRange(1, 1, 3, 3);
    // Column 2 and row 2 drop out, which leaves a 2 by 2 block.
    EXPECT_EQ(CopiedText(), u"r1c1\tr1c3\r\nr3c1\tr3c3");

    // Unselected cells inside the bounds stay empty fields.
    grid.SetColumnWidth(2, kWidth);
    grid.SetRowHeight(2, kHeight);
    grid.SelectRange(1, 1, 1, 1);
    // Marking (2,2) selected through its state gives two selected cells whose bounds span rows 1
    // to 2 and columns 1 to 2.
    grid.SetItemState(2, 2, grid.GetItemState(2, 2) | GVIS_SELECTED);
    EXPECT_EQ(CopiedText(), u"r1c1\t\r\n\tr2c2");

    // A range of -1 clears the selection, so there is nothing to copy.
    grid.SelectRange(-1, -1, -1, -1);
    EXPECT_EQ(CopiedText(), u"<none>");
    EXPECT_FALSE(grid.CanEditCopy());
}

TEST_F(ClipboardTest, PasteSplitsAtTabsAndLinesAndDropsTheLastEmptyLine) {
    // Fields are trimmed, so " b " lands as "b". The CRLF at the end starts no third line, which
    // leaves row 3 untouched.
    ASSERT_TRUE(Paste(1, 1, "a\t b \r\nc\td\r\n"));
    EXPECT_EQ(grid.GetItemText(1, 1), u"a");
    EXPECT_EQ(grid.GetItemText(1, 2), u"b");
    EXPECT_EQ(grid.GetItemText(2, 1), u"c");
    EXPECT_EQ(grid.GetItemText(2, 2), u"d");
    EXPECT_EQ(grid.GetItemText(3, 1), Text(3, 1));
    // The pasted block becomes the selection, and its cells are marked modified.
    EXPECT_EQ(grid.GetSelectionBounds(), CCellRange(1, 1, 2, 2));
    EXPECT_TRUE(grid.GetItemState(2, 2) & GVIS_MODIFIED);
}

TEST_F(ClipboardTest, PasteSkipsHiddenColumnsKeepsRefusedCellsAndDropsSurplus) {
    grid.SetColumnWidth(2, 0);
    grid.SetItemState(2, 3, GVIS_READONLY);
    ASSERT_TRUE(Paste(1, 1, "1,5\tx\ty\tsurplus\n7\t8"));
    EXPECT_EQ(grid.GetItemText(1, 1), u"1,5");      // the comma does not split
    EXPECT_EQ(grid.GetItemText(1, 2), Text(1, 2));  // hidden: skipped
    EXPECT_EQ(grid.GetItemText(1, 3), u"x");
    EXPECT_EQ(grid.GetItemText(1, 4), u"y");
    EXPECT_EQ(grid.GetItemText(2, 1), u"7");
    EXPECT_EQ(grid.GetItemText(2, 3), Text(2, 3));  // read-only

    // A veto of the end-of-edit notification leaves the cell unchanged, while the paste still
    // reports success.
    veto.insert(LVN_ENDLABELEDITW);
    ASSERT_TRUE(Paste(3, 1, "vetoed"));
    EXPECT_EQ(grid.GetItemText(3, 1), Text(3, 1));

    grid.SetItemState(4, 1, GVIS_READONLY);
    // A read-only start cell and data without text both make the paste fail.
    EXPECT_FALSE(Paste(4, 1, "z"));
    QMimeData image;
    image.setData("image/png", "x");
    EXPECT_FALSE(grid.PasteTextToGrid(1, 1, &image));
}

TEST_F(ClipboardTest, CutCopiesThenEmptiesAndPasteTakesTheClipboard) {
    grid.SetFocusCell(1, 1);
    grid.SelectRange(1, 1, 1, 2);
    // Cut puts the selection on the clipboard and empties its cells.
    grid.OnEditCut();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("r1c1\tr1c2"));
    EXPECT_EQ(grid.GetItemText(1, 1), u"");
    grid.SelectRange(3, 2, 3, 2);
    EXPECT_TRUE(grid.CanEditPaste() || !grid.IsValid(grid.GetFocusCell()));
    // Pasting at (3,2) spreads the two fields over columns 2 and 3.
    grid.OnEditPaste();
    EXPECT_EQ(grid.GetItemText(3, 2), u"r1c1");
    EXPECT_EQ(grid.GetItemText(3, 3), u"r1c2");
}

TEST_F(ClipboardTest, CopiedTextOutlivesTheGrid) {
    auto other = std::make_unique<CGridCtrl>(nullptr, test::MakeMeasurer());
    other->SetRowCount(2);
    other->SetColumnCount(2);
    other->SetItemTextPlain(1, 1, u"kept");
    other->SelectRange(1, 1, 1, 1);
    other->OnEditCopy();
    // The grid is destroyed right after the copy, and the clipboard still holds the text.
    other.reset();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(ClipboardTest, ADropPastesIntoTheHighlightedCell) {
    // AllowDragAndDrop registers the drop target and lets the viewport accept drops.
    grid.AllowDragAndDrop(true);
    ASSERT_TRUE(grid.GetDropTarget()->IsRegistered());
    ASSERT_TRUE(grid.viewport()->acceptDrops());
    QMimeData data;
    data.setText("x\ty");
    QPoint at = Centre(2, 2);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &enter);
    // Without a modifier the drop action is a move.
    EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
    EXPECT_TRUE(grid.GetItemState(2, 2) & GVIS_DROPHILITED);

    QPoint next = Centre(3, 3);
    // Control turns the action into a copy, and the highlight follows the pointer to (3,3).
    QDragMoveEvent move(next, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(grid.viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    EXPECT_FALSE(grid.GetItemState(2, 2) & GVIS_DROPHILITED);
    EXPECT_TRUE(grid.GetItemState(3, 3) & GVIS_DROPHILITED);

    QDropEvent drop(QPointF(next), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::ControlModifier);
    // The drop pastes x and y along row 3 from the highlighted cell and clears the highlight.
    QApplication::sendEvent(grid.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(grid.GetItemText(3, 3), u"x");
    EXPECT_EQ(grid.GetItemText(3, 4), u"y");
    EXPECT_FALSE(grid.GetItemState(3, 3) & GVIS_DROPHILITED);
    EXPECT_EQ(grid.GetSelectedCount(), 0u);  // a drop selects nothing
}

TEST_F(ClipboardTest, TheDragImageIsTheFocusCell) {
    QPoint hot;
    // Without a focus cell there is no drag image.
    EXPECT_TRUE(grid.MakeDragImage(hot).isNull());
    grid.SetFocusCell(2, 2);
    QPixmap image = grid.MakeDragImage(hot);
    // The image is one cell large, and the hot spot equals its width and height.
    EXPECT_EQ(image.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(hot, QPoint(kWidth, kHeight));
}

TEST_F(ClipboardTest, DropsAreRefusedOnReadOnlyCellsAndWithoutDragAndDrop) {
    QMimeData data;
    data.setText("x");
    QDropEvent off(QPointF(Centre(2, 2)), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enterOff(Centre(2, 2), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &enterOff);
    // Drag-and-drop is still off, so the drop leaves the cell as it was.
    QApplication::sendEvent(grid.viewport(), &off);
    EXPECT_EQ(grid.GetItemText(2, 2), Text(2, 2));

    grid.AllowDragAndDrop(true);
    grid.SetItemState(2, 2, GVIS_READONLY);
    QDragMoveEvent over(Centre(2, 2), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Over a read-only cell the move is refused, and nothing is highlighted.
    QApplication::sendEvent(grid.viewport(), &over);
    EXPECT_FALSE(over.isAccepted());
    EXPECT_FALSE(grid.GetItemState(2, 2) & GVIS_DROPHILITED);
    CGridDropTarget second;
    EXPECT_FALSE(second.Register(grid.viewport()));  // not a grid
}

// ---- Sorting

class SortTest : public test::GridWindowTest {
protected:
    void Fill(std::initializer_list<const char16_t*> values) {
        // One row per value, below a header row.
        Build(static_cast<int>(values.size()) + 1, 3, 1, 1);
        int row = 1;
        for (const char16_t* v : values) {
            grid.SetItemTextPlain(row, 1, v);
            // The "id" column shows whether whole rows move with the sorted cell.
            grid.SetItemTextPlain(row, 2, std::u16string(u"id") + v);
            ++row;
        }
    }
    std::vector<std::u16string> Column(int col = 1) {
        std::vector<std::u16string> out;
        for (int r = grid.GetFixedRowCount(); r < grid.GetRowCount(); ++r)
            out.push_back(grid.GetItemText(r, col));
        return out;
    }
    using V = std::vector<std::u16string>;
};

TEST_F(SortTest, HeaderClicksSortAndToggleTheDirection) {
    Fill({u"b", u"C", u"a", u"B"});
    grid.SetSortOnHeaderClick(true);
    Show(300, 200);
    grid.SetFocusCell(2, 1);
    // A header click sorts ascending by UTF-16 code units, so B and C come before a and b.
    Click(0, 1);
    EXPECT_EQ(Column(), (V{u"B", u"C", u"a", u"b"}));           // code units, case-sensitive
    EXPECT_EQ(Column(2), (V{u"idB", u"idC", u"ida", u"idb"}));  // whole rows move
    EXPECT_EQ(grid.GetSortColumn(), 1);
    EXPECT_TRUE(grid.GetSortAscending());
    EXPECT_EQ(grid.GetSelectionBounds(), CCellRange(1, 1, 4, 1));  // the column is selected

    // A second click on the same header reverses the order.
    Click(0, 1);
    EXPECT_EQ(Column(), (V{u"b", u"a", u"C", u"B"}));
    EXPECT_FALSE(grid.GetSortAscending());

    // A new column starts ascending again.
    Click(0, 2);
    EXPECT_EQ(grid.GetSortColumn(), 2);
    EXPECT_TRUE(grid.GetSortAscending());

    grid.SetItemTextPlain(1, 2, u"changed");
    // Marking a cell modified forgets the sort column, which becomes -1.
    grid.SetModified(1, 2);
    EXPECT_EQ(grid.GetSortColumn(), -1);
}

TEST_F(SortTest, CompareFunctionsForNumbersMoneyAndPercentages) {
    struct Case {
        const char* name;
        GridCompareFunc compare;
        std::initializer_list<const char16_t*> input;
        V sorted;
    };
    // Numbers and money sort by value, where text order would put 100 before 9.5. "$$100" sorts
    // last, as 100. Percentages put n/a first, then -, and read 12,5% as 12.5.
    const Case cases[] = {
        {"numbers",
         &CGridCtrl::CompareCellNumbers,
         {u"10", u"9.5", u"-1", u"100"},
         {u"-1", u"9.5", u"10", u"100"}},
        {"money",
         &CGridCtrl::CompareCurrencyText,
         {u"$30", u"$4.99", u"$$100", u"$0"},
         {u"$0", u"$4.99", u"$30", u"$$100"}},
        {"percentages",
         &CGridCtrl::ComparePercentText,
         {u"50%", u"n/a", u"12,5%", u"-", u"100%"},
         {u"n/a", u"-", u"12,5%", u"50%", u"100%"}},
    };
    for (const Case& c : cases) {
        Fill(c.input);
        grid.SetCompareFunction(c.compare);
        // Each case sorts ascending, then descending, which must give the exact reverse.
        grid.SortItemsByColumn(1, true);
        EXPECT_EQ(Column(), c.sorted) << c.name;
        grid.SortItemsByColumn(1, false);
        V reversed(c.sorted.rbegin(), c.sorted.rend());
        EXPECT_EQ(Column(), reversed) << c.name;
        // Sorting leaves no focus cell.
        EXPECT_EQ(grid.GetFocusCell(), CCellID()) << c.name;
    }
}

TEST(CompareTest, EdgeCasesOfTheCompareFunctions) {
    CGridCell a, b;
    auto cmp = [&](GridCompareFunc f, const char16_t* x, const char16_t* y) {
        a.SetText(x);
        b.SetText(y);
        return f(&a, &b, 0);
    };
    EXPECT_EQ(cmp(&CGridCtrl::CompareCurrencyText, u"$10.9", u"$10.1"), 0);
    // The comma is read as a decimal point.
    EXPECT_EQ(cmp(&CGridCtrl::ComparePercentText, u"12,5%", u"12.5%"), 0);
    // "-" counts as 0%, and n/a sorts below it.
    EXPECT_EQ(cmp(&CGridCtrl::ComparePercentText, u"-", u"0%"), 0);
    EXPECT_EQ(cmp(&CGridCtrl::ComparePercentText, u"n/a", u"0%"), -1);
    EXPECT_EQ(cmp(&CGridCtrl::ComparePercentText, u"abc", u"5%"), 1);  // falls back to text order
    // Text that is no number ties with 0.
    EXPECT_EQ(cmp(&CGridCtrl::CompareCellNumbers, u"abc", u"0"), 0);
    // A null second cell compares equal.
    EXPECT_EQ(CGridCtrl::CompareCellText(&a, nullptr, 0), 0);
    // IsNumericText accepts 0%, 7,5%, n/a and -, and rejects 5, a bare %, the empty text and 1e3%.
    for (auto [text, numeric] : std::initializer_list<std::pair<const char16_t*, bool>>{{u"0%", true},
                                                                                        {u"0.0%", false},
                                                                                        {u"%", false},
                                                                                        {u"5", false},
                                                                                        {u"", false},
                                                                                        {u"n/a", true},
                                                                                        {u"-", true},
                                                                                        {u"7,5%", true},
                                                                                        {u"1e3%", false}}) {
        EXPECT_EQ(CGridCtrl::IsNumericText(text), numeric) << QString::fromStdU16String(text).toStdString();
    }
}

}  // namespace
}  // namespace km

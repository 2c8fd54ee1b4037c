#pragma once
// What a page shows, as text, and the same for a page built afresh: a page
// that was built before the model changed must show what a new one shows.
// The walk reads every value a user reads on a page (fields, boxes, lists,
// labels and the cells of its grids), so it needs no knowledge of the
// page's kind.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "grid/control/CGridCtrl.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "sheets/BasePage.h"
#include "sheets/BaseSheet.h"
#include "sheets/IterationPropSheet.h"
#include "sheets/ProjectPropSheet.h"
#include "sheets/StoryPropSheet.h"
#include "sheets/TaskPropSheet.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

namespace km::test {

namespace page_contents {

// A cell editor or a field's own inner edit belongs to its owner, which is
// read as a whole; a popup (a date's calendar) is made when first opened.
inline bool ReadThroughOwner(const QWidget& widget, const QWidget& page) {
    if (widget.window() != page.window())
        return true;
    for (const QWidget* up = widget.parentWidget(); up && up != &page; up = up->parentWidget())
        if (qobject_cast<const CGridCtrl*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
            qobject_cast<const QComboBox*>(up))
            return true;
    return false;
}

inline std::string Text(const QString& text) {
    return text.toStdString();
}

}  // namespace page_contents

// A control by its place among the page's controls, and a cell of it.
struct PagePlace {
    int control = -1;
    int row = -1;
    int col = -1;
    bool operator==(const PagePlace&) const = default;
};

// The controls the walk reads, in the order the page made them.
inline std::vector<const QWidget*> ReadControls(const QWidget& page) {
    std::vector<const QWidget*> controls;
    for (const QWidget* w : page.findChildren<QWidget*>())
        if (!page_contents::ReadThroughOwner(*w, page))
            controls.push_back(w);
    return controls;
}

// Every value the page shows, one line per control and one per grid row;
// the `typed` places read "<typed>". Without `gridRows` a grid is named
// only: under a ribbon filter a grid keeps the rows it was built with.
inline std::string PageContents(const QWidget& page, const std::vector<PagePlace>& typed = {},
                                bool gridRows = true) {
    using namespace page_contents;
    std::string out;
    const std::vector<const QWidget*> controls = ReadControls(page);
    for (int k = 0; k < static_cast<int>(controls.size()); ++k) {
        const QWidget* w = controls[static_cast<size_t>(k)];
        const auto isTyped = [&](int row, int col) {
            return std::find(typed.begin(), typed.end(), PagePlace{k, row, col}) != typed.end();
        };
        const auto line = [&](const std::string& value) {
            out += w->metaObject()->className();
            if (!w->objectName().isEmpty())
                out += "#" + w->objectName().toStdString();
            out += ": " + (isTyped(-1, -1) ? std::string("<typed>") : value) + "\n";
        };
        if (const auto* grid = qobject_cast<const CGridCtrl*>(w); grid && !gridRows) {
            line("grid");
        } else if (grid) {
            line(std::to_string(grid->GetRowCount()) + "x" + std::to_string(grid->GetColumnCount()));
            for (int row = 0; row < grid->GetRowCount(); ++row) {
                std::string cells;
                for (int col = 0; col < grid->GetColumnCount(); ++col)
                    cells +=
                        (col ? " | " : "") +
                        (isTyped(row, col) ? std::string("<typed>")
                                           : Text(QString::fromStdU16String(grid->GetItemText(row, col))));
                out += "  row " + std::to_string(row) + ": " + cells + "\n";
            }
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            line(Text(edit->text()));
        } else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) {
            line(Text(spin->text()));  // spin boxes and date edits alike
        } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            std::string items;
            for (int i = 0; i < combo->count(); ++i)
                items += (i ? ", " : "") + Text(combo->itemText(i));
            line(Text(combo->currentText()) + " of [" + items + "]");
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            if (button->isCheckable())
                line(Text(button->text()) + (button->isChecked() ? " [x]" : " [ ]"));
        } else if (const auto* text = qobject_cast<const QTextEdit*>(w)) {
            line(Text(text->toPlainText()));
        } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) {
            line(Text(plain->toPlainText()));
        } else if (const auto* list = qobject_cast<const QListWidget*>(w)) {
            std::string items;
            for (int i = 0; i < list->count(); ++i)
                items += (i ? ", " : "") + Text(list->item(i)->text());
            line(items);
        } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
            line(Text(label->text()));
        }
    }
    return out;
}

// The places the user typed into, page by page. Until the page loads its
// controls again they show the typed text, which may say the model's value
// in other words ("0" where the page writes "-") and is then no edit.
class TypedPlaces {
public:
    void Add(BasePage* page, const QWidget& control, int row = -1, int col = -1) {
        if (!page)
            return;
        const std::vector<const QWidget*> controls = ReadControls(*page);
        const auto found = std::find(controls.begin(), controls.end(), &control);
        if (found != controls.end())
            places_.push_back({page, {static_cast<int>(found - controls.begin()), row, col}});
    }
    std::vector<PagePlace> On(const BasePage& page) const {
        std::vector<PagePlace> on;
        for (const auto& [where, place] : places_)
            if (where == &page)
                on.push_back(place);
        return on;
    }

private:
    std::vector<std::pair<QPointer<BasePage>, PagePlace>> places_;
};

// What the page `index` of a sheet made now for the object the tree has
// selected shows: the sheet is made as the view makes it, beside the shown
// one, and goes again. Empty when no sheet is shown.
inline std::string FreshPageContents(KestrelmondeDoc& document, int index,
                                     const std::vector<PagePlace>& typed = {}, bool gridRows = true) {
    TreeView* tree = TreeViewOf(document);
    KestrelmondeView* view = ViewOf(document);
    if (!tree || !view || !tree->currentItem())
        return {};
    ModelObject* object = TreeView::ObjectOf(tree->currentItem());
    QWidget host;
    host.resize(view->size());
    std::unique_ptr<BaseSheet> sheet;
    switch (view->GetShownSheet().kind) {
        case SheetKind::Project:
            sheet = std::make_unique<ProjectPropSheet>(document, *static_cast<Project*>(object), &host);
            break;
        case SheetKind::Iteration:
            sheet = std::make_unique<IterationPropSheet>(*static_cast<Iteration*>(object), document, &host);
            break;
        case SheetKind::Story:
            sheet = std::make_unique<StoryPropSheet>(document, *static_cast<Story*>(object), &host);
            break;
        case SheetKind::Task:
            sheet = std::make_unique<TaskPropSheet>(document, *static_cast<Task*>(object), &host);
            break;
        default: return {};
    }
    sheet->ShowPage(index);
    BasePage* page = sheet->GetPage(index);
    return page ? PageContents(*page, typed, gridRows) : std::string();
}

// The shown page, when it holds no edits, shows what the same page of a new
// sheet shows: a page built before a change follows it. While a work-type or
// work-status filter is set, a grid keeps the task rows it was built with
// (a task an apply moved out of the filter stays until a new sheet), so
// only the other controls are compared then.
inline void ExpectShownPageAsNew(KestrelmondeDoc& document, const TypedPlaces& typed = {}) {
    KestrelmondeView* view = ViewOf(document);
    auto* sheet = view ? dynamic_cast<BaseSheet*>(view->GetSheet()) : nullptr;
    BasePage* page = sheet ? sheet->GetActivePage() : nullptr;
    if (!page || !page->HasWindow() || page->IsModified() || sheet->AnyPageIsNew())
        return;
    const bool gridRows = document.workTypeFilter == -1 && document.workStatusFilter == 0;
    EXPECT_EQ(PageContents(*page, typed.On(*page), gridRows),
              FreshPageContents(document, sheet->ActivePageIndex(), typed.On(*page), gridRows))
        << "the shown page '" << page->Title().toStdString() << "' against the same page of a new sheet";
}

}  // namespace km::test

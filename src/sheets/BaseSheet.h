#pragma once
// The property sheet embedded in the view: a tab per page, an Apply button
// and an Undo button (no OK). Apply saves the active page through the
// sheet's General page, which records the undo step of the whole object;
// Undo reloads the active page or deletes a never-applied object. The
// buttons and the status pane follow the active page after each edit of its
// controls, tab change and change the document announces, for the active
// document's sheet only. Enter passed on by a field applies; Ctrl+Tab and
// Ctrl+Page Down/Up step through the tabs.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "shell/view/ViewSheet.h"

class QPushButton;

namespace km {

class BasePage;
class KestrelmondeDoc;
class ModelObject;
class SheetTabBar;

class BaseSheet : public QWidget, public ViewSheet {
    Q_OBJECT
public:
    explicit BaseSheet(KestrelmondeDoc* document, QWidget* parent = nullptr);
    ~BaseSheet() override;

    // Pages are added in tab order; the sheet owns them.
    void AddPage(BasePage* page);
    const std::vector<BasePage*>& Pages() const { return pages_; }
    BasePage* GetPage(int index) const;
    BasePage* GetActivePage() const;
    KestrelmondeDoc* Document() const { return document_; }

    // Shows the start tab; the derived sheet calls it once its pages exist.
    void Create(int startPage = 0);

    // The tab change as the user asks for it: the save question, the
    // check of the page being left, then the switch. False: refused.
    bool ChangePage(int index);

    // RefreshData, then LoadControls where a page has its window, for every
    // page but `except`. Asked during the sheet's apply, it runs once the
    // apply is done, when the model is whole.
    void RefreshOtherPages(BasePage* except);
    bool AnyPageIsNew() const override;
    // What the Apply button stands for: a never-applied object, or edits
    // on the active page. Without either an apply records nothing.
    bool HasChangesToApply() const;

    // Runs the update of buttons and status pane soon, once.
    void ScheduleUpdate();
    // One update pass now.
    void UpdateNow();

    void SetRedraw(bool on);

    QPushButton* ApplyButton() const { return apply_; }
    QPushButton* UndoButton() const { return undo_; }
    SheetTabBar* TabBar() const { return tabs_; }

    // ViewSheet
    QWidget* Widget() override { return this; }
    void Layout() override;
    bool IsActivePageValid() const override;
    bool IsActivePageModified() const override;
    void PressApply() override;
    void PressUndo() override;
    int ActivePageIndex() const override { return active_; }
    void ShowPage(int index) override;
    void Closing() override;
    bool ActivePageCanExport() const override;
    void ExportActivePage(int commandId) override;

protected:
    // The object the sheet shows: an announced change of it, of an object
    // above it or of one below it refreshes the pages but the active one,
    // whatever made the change (an apply on any tab, an undo, the budget
    // password), so that a page built before shows the model as it is.
    void FollowChangesOf(const ModelObject& object) { object_ = &object; }

    // The tab that became active; the derived sheets remember it.
    virtual void OnPageChanged(int index);
    // The sheet's own guard of a tab the user chose, after the page being
    // left gave up its edits: false keeps that page.
    virtual bool CanEnterPage(int) { return true; }

    void keyPressEvent(QKeyEvent* event) override;

private:
    void SwitchTo(int index, bool notify);
    void InstallPageKeys();
    // The next (1) or previous (-1) tab, around the ends.
    void StepPage(int step);
    // The page's window, and the sheet's watch over its controls' edits.
    void CreatePageWindow(BasePage& page);
    // The apply path shared by the button, the view and a tab left with Yes.
    bool ApplyActivePage();
    bool OwnsFocusOf(const QWidget* widget) const;
    void OnObjectChanged(const ModelObject* changed);
    bool Concerns(const ModelObject* changed) const;

    KestrelmondeDoc* document_;
    std::vector<BasePage*> pages_;
    SheetTabBar* tabs_;
    QPushButton* apply_;
    QPushButton* undo_;
    int active_ = -1;
    QTimer update_;
    const ModelObject* object_ = nullptr;
    QTimer refresh_;  // one refresh after the announcements of a change
    bool applying_ = false;
    bool refreshAfterApply_ = false;
    bool validationShown_ = false;
};

// Switches a sheet's painting off for its lifetime and on again on every
// path out.
class RedrawOff {
public:
    explicit RedrawOff(BaseSheet& sheet) : sheet_(&sheet) { sheet.SetRedraw(false); }
    ~RedrawOff() {
        if (sheet_)
            sheet_->SetRedraw(true);
    }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    QPointer<BaseSheet> sheet_;
};

}  // namespace km

/*
 * Every page holds the same Task by reference, so one page's save is what the others load. Each
 * page creates its controls in OnInitDialog before calling BasePage::OnInitDialog, and its edit is
 * null until then. The public counters let a test see how often the sheet loaded, refreshed or
 * applied a page. TestSheet adds its pages in a fixed order and opens on a page chosen from a
 * static index that OnPageChanged keeps up to date.
 */
#pragma once
// A sheet of small pages over a task, for the framework's tests: a General
// page that edits the name (and asks before a long name), a number page that
// edits the estimate, and a page that only counts its refreshes.

#include <QLineEdit>
#include <QVBoxLayout>

#include "model/Project.h"
#include "model/UndoHistory.h"
#include "platform/UserPrompt.h"
#include "sheets/BasePage.h"
#include "sheets/BaseSheet.h"
#include "sheets/DataExchange.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/tree/TreeView.h"

namespace km::test {

class NamePage : public BasePage {
public:
    NamePage(Task& task, KestrelmondeDoc* document)
        : BasePage(QStringLiteral("General"), document), task_(task) {}

    // Passes while the page has no window or the edit holds any text; only an empty name fails,
    // and the caller is pointed at the edit.
    bool Validate(std::u16string& message, QWidget*& control, bool& isEdit) const override {
        if (!HasWindow() || !edit->text().isEmpty())
            return true;
        message = u"The name is empty.";
        control = edit;
        isEdit = true;
        return false;
    }
    bool IsModified() const override {
        // A new task counts as modified even when the text matches the stored name.
        return HasWindow() && (task_.isNew || edit->text().toStdString() != task_.name);
    }
    void LoadControls() override {
        ++loads;
        edit->setText(QString::fromStdString(task_.name));
    }
    void SaveControls() override { task_.name = edit->text().toStdString(); }
    bool IsNewObject() const override { return task_.isNew; }
    void RefreshData() override { ++refreshes; }

    // The snapshot comes before BasePage::OnApply so it holds the task as it was, and the change
    // is recorded only after isNew is cleared and the tree node is refreshed; both paths return
    // false.
    bool OnApply() override {
        ++applies;
        // A name of 13 characters or more asks first, and any answer but Yes returns before the
        // snapshot, though applies has already been counted.
        if (edit->text().size() > 12 &&
            Prompt().Show(u"A long name. Keep it?", PromptButtons::YesNo, PromptIcon::Question,
                          u"Kestrelmonde") != PromptAnswer::Yes)
            return false;
        Project& project = *task_.GetProject();
        project.undoHistory->TakeTaskSnapshot(task_);
        BasePage::OnApply();
        task_.isNew = false;
        // GetTreeView may give null, and then the node refresh is skipped.
        if (TreeView* tree = Document()->GetTreeView())
            tree->RefreshTaskNode(task_);
        project.undoHistory->RecordTaskChange(task_, Sheet()->ActivePageIndex(), false, true, UndoChanged,
                                              Guid());
        return false;
    }

    QLineEdit* edit = nullptr;
    int applies = 0;
    int loads = 0;
    int refreshes = 0;

protected:
    void OnInitDialog() override {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        layout->addStretch();
        BasePage::OnInitDialog();
    }
    // The standard length check comes after the page's own check.
    void DoDataExchange(DataExchange& dx) override {
        BasePage::DoDataExchange(dx);
        QString name;
        ExchangeText(dx, edit, name);
        // A 21-character name fails here even though Validate accepts it, while names of 13 to 20
        // characters get through to the prompt in OnApply.
        ValidateMaxChars(dx, name, 20);
    }

private:
    Task& task_;
};

class NumberPage : public BasePage {
public:
    // Unlike NamePage, this page is given no document.
    explicit NumberPage(Task& task) : BasePage(QStringLiteral("Number"), nullptr), task_(task) {}

    bool Validate(std::u16string& message, QWidget*& control, bool& isEdit) const override {
        bool ok = false;
        // Text that is not an integer, such as "7.5" or an empty field, leaves ok false and fails
        // just as 101 does; negative numbers pass.
        const int value = edit->text().toInt(&ok);
        if (ok && value <= 100)
            return true;
        message = u"At most 100.";
        control = edit;
        isEdit = true;
        return false;
    }
    bool IsModified() const override {
        // The estimate is truncated for the comparison, so an estimate of 2.5 shown as "2" reads
        // as unmodified.
        return edit->text() != QString::number(static_cast<int>(task_.estimation));
    }
    void LoadControls() override {
        ++loads;
        edit->setText(QString::number(static_cast<int>(task_.estimation)));
    }
    // toInt gives 0 for text it cannot parse.
    void SaveControls() override { task_.estimation = static_cast<float>(edit->text().toInt()); }
    void RefreshData() override { ++refreshes; }

    QLineEdit* edit = nullptr;
    int loads = 0;
    int refreshes = 0;

protected:
    void OnInitDialog() override {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        layout->addStretch();
        BasePage::OnInitDialog();
    }

private:
    Task& task_;
};

// Also holds a grid that stretches with the sheet.
class CountingPage : public BasePage {
public:
    CountingPage() : BasePage(QStringLiteral("Counting"), nullptr) {}
    void LoadControls() override { ++loads; }
    void RefreshData() override { ++refreshes; }
    int loads = 0;
    int refreshes = 0;
    QWidget* grid = nullptr;

protected:
    void OnInitDialog() override {
        grid = new QWidget(this);
        grid->move(10, 10);
        SetGridControl(grid);
        BasePage::OnInitDialog();
    }
};

class TestSheet : public BaseSheet {
public:
    TestSheet(Task& task, KestrelmondeDoc& document)
        : BaseSheet(&document),
          name(new NamePage(task, &document)),
          number(new NumberPage(task)),
          counting(new CountingPage) {
        // The order fixes the indices that lastPage refers to: 0 for name, 1 for number, 2 for
        // counting.
        AddPage(name);
        AddPage(number);
        AddPage(counting);
        // A new task always opens on page 0, and any other opens on the page last shown by any
        // TestSheet.
        Create(task.isNew ? 0 : lastPage);
    }

    // It is static and never reset here, so it carries from one test to the next unless a test
    // sets it.
    static inline int lastPage = 0;
    NamePage* name;
    NumberPage* number;
    CountingPage* counting;

protected:
    void OnPageChanged(int index) override { lastPage = index; }
};

}  // namespace km::test

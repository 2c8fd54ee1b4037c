#include "sheets/BaseSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

#include "core/Translator.h"
#include "export/ExcelExporter.h"
#include "export/ODSExporter.h"
#include "grid/control/CGridCtrl.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "platform/UserPrompt.h"
#include "sheets/BasePage.h"
#include "sheets/ControlChanges.h"
#include "sheets/SheetEnvironment.h"
#include "sheets/SheetTabBar.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/common/CommandIds.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"

namespace km {

namespace {

QString Common(const char* text) {
    return QString::fromStdU16String(Translator::Translate("Common", text));
}

constexpr int kPageInset = 2;

// Enter that a control passes on applies, as the default command of a
// property sheet does; a button or a grid (and its cell editor) keeps it
// for itself.
bool EnterApplies(const QWidget* focus) {
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        if (qobject_cast<const CGridCtrl*>(w))
            return false;
    }
    const auto* button = qobject_cast<const QAbstractButton*>(focus);
    return !button || button->isCheckable();
}

const ModelObject* OwnerOf(const ModelObject* object) {
    if (const auto* task = dynamic_cast<const Task*>(object))
        return task->owner;
    if (const auto* story = dynamic_cast<const Story*>(object))
        return story->owner;
    if (const auto* iteration = dynamic_cast<const Iteration*>(object))
        return iteration->owner;
    return nullptr;
}

// `upper` is `lower` or holds it.
bool Holds(const ModelObject* upper, const ModelObject* lower) {
    for (const ModelObject* object = lower; object; object = OwnerOf(object))
        if (object == upper)
            return true;
    return false;
}

}  // namespace

BaseSheet::BaseSheet(KestrelmondeDoc* document, QWidget* parent)
    : QWidget(parent),
      document_(document),
      tabs_(new SheetTabBar([this](int index) { ChangePage(index); }, this)),
      apply_(new QPushButton(Common("Unchanged"), this)),
      undo_(new QPushButton(Common("Undo"), this)) {
    apply_->setEnabled(false);
    undo_->setEnabled(false);
    apply_->setAutoDefault(false);
    undo_->setAutoDefault(false);
    connect(apply_, &QPushButton::clicked, this, [this] { PressApply(); });
    connect(undo_, &QPushButton::clicked, this, [this] { PressUndo(); });
    update_.setSingleShot(true);
    update_.setInterval(0);
    connect(&update_, &QTimer::timeout, this, &BaseSheet::UpdateNow);
    refresh_.setSingleShot(true);
    refresh_.setInterval(0);
    connect(&refresh_, &QTimer::timeout, this, [this] { RefreshOtherPages(GetActivePage()); });
    InstallPageKeys();
    // The buttons follow the page's own edits (connected as each page gets
    // its window), the document's changes, the keyboard coming or going
    // and the active document. The pages follow the changes of the
    // sheet's object.
    if (document_) {
        connect(document_, &KestrelmondeDoc::ObjectChanged, this,
                [this](ModelObject* changed, int) { OnObjectChanged(changed); });
        connect(document_, &KestrelmondeDoc::ChildAdded, this, &BaseSheet::ScheduleUpdate);
        connect(document_, &KestrelmondeDoc::ChildRemoved, this, &BaseSheet::ScheduleUpdate);
        connect(document_, &KestrelmondeDoc::ProjectReplaced, this, &BaseSheet::ScheduleUpdate);
        connect(document_, &KestrelmondeDoc::WorkTypesChanged, this, &BaseSheet::ScheduleUpdate);
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (OwnsFocusOf(old) || OwnsFocusOf(now))
            ScheduleUpdate();
    });
    if (KestrelmondeApp* app = KestrelmondeApp::Instance())
        connect(&app->Documents(), &DocumentManager::ActiveDocumentChanged, this, &BaseSheet::ScheduleUpdate);
}

BaseSheet::~BaseSheet() {
    // Widgets going with the sheet move the keyboard after this body, when
    // the sheet is no longer whole.
    disconnect(qApp, nullptr, this, nullptr);
    for (BasePage* page : pages_)
        delete page;
}

void BaseSheet::InstallPageKeys() {
    // The property sheet's keys through the tabs, wherever the keyboard is
    // on the sheet.
    const auto bind = [this](const QKeySequence& keys, int step) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step] { StepPage(step); });
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    bind(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1);
    bind(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
}

void BaseSheet::StepPage(int step) {
    const int count = static_cast<int>(pages_.size());
    if (count == 0)
        return;
    ChangePage(((active_ + step) % count + count) % count);
    // The control that had the keyboard may be on the page just hidden; the
    // tabs take it then, so that the next step works too and the keys do
    // not reach the tree.
    if (!OwnsFocusOf(QApplication::focusWidget()))
        tabs_->setFocus(Qt::TabFocusReason);
}

void BaseSheet::CreatePageWindow(BasePage& page) {
    if (page.HasWindow())
        return;
    page.CreateWindow();
    WatchControlChanges(page, *this, [this] { ScheduleUpdate(); });
}

void BaseSheet::Closing() {
    refresh_.stop();
    // A message about a page that is gone would stay in the pane.
    if (validationShown_ && document_ && ActiveSheetDocument() == document_)
        SetSheetValidationText(u"");
    validationShown_ = false;
}

void BaseSheet::AddPage(BasePage* page) {
    page->SetSheet(this);
    page->setParent(this);
    page->hide();
    pages_.push_back(page);
    tabs_->addTab(page->Title());
}

BasePage* BaseSheet::GetPage(int index) const {
    return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[index] : nullptr;
}

BasePage* BaseSheet::GetActivePage() const {
    return GetPage(active_);
}

void BaseSheet::Create(int startPage) {
    if (pages_.empty())
        return;
    if (!GetPage(startPage))
        startPage = 0;
    // The General page receives every apply, so it exists from the start.
    CreatePageWindow(*pages_.front());
    SwitchTo(startPage, false);
    Layout();
    ScheduleUpdate();
}

void BaseSheet::Layout() {
    const QRect c = parentWidget() ? parentWidget()->rect() : rect();
    const int right = c.x() + c.width();
    const int bottom = c.y() + c.height();

    const QSize a = apply_->sizeHint();
    apply_->setGeometry(right - a.width() / 4 - a.width(), bottom - a.height() / 4 - a.height(), a.width(),
                        a.height());
    const int y = apply_->y() - a.height() / 3;
    const QSize u = undo_->sizeHint();
    undo_->setGeometry(right - (3 * u.width()) / 2 - u.width(), bottom - u.height() / 4 - u.height(),
                       u.width(), u.height());

    setGeometry(c);
    tabs_->setGeometry(0, 0, right, tabs_->sizeHint().height());
    if (BasePage* page = GetActivePage()) {
        const QPoint topLeft(kPageInset, tabs_->height() + kPageInset);
        page->setGeometry(topLeft.x(), topLeft.y(), std::max(0, right - 5 - topLeft.x()),
                          std::max(0, y - 5 - topLeft.y()));
    }
    for (BasePage* page : pages_)
        page->OnSheetLayout();
    update();
}

void BaseSheet::SwitchTo(int index, bool notify) {
    BasePage* page = GetPage(index);
    if (!page)
        return;
    RedrawOff redraw(*this);
    if (BasePage* old = GetActivePage(); old && old != page)
        old->hide();
    active_ = index;
    {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(index);
    }
    if (notify)
        OnPageChanged(index);
    CreatePageWindow(*page);
    Layout();
    page->show();
    if (notify && document_)
        document_->CheckUndoGuard("Showing the page '" + page->Title().toStdString() + "'");
}

void BaseSheet::ShowPage(int index) {
    if (!GetPage(index) || index == active_)
        return;
    SwitchTo(index, true);
    ScheduleUpdate();
}

bool BaseSheet::ChangePage(int index) {
    if (!GetPage(index))
        return false;
    if (index == active_)
        return true;
    if (BasePage* page = GetActivePage()) {
        if (page->IsModified() && page->IsDataValid()) {
            const std::u16string question = Translator::Translate(
                "MessageBox", "Data in the tab has been changed. Do you want to save changes?");
            switch (
                Prompt().Show(question, PromptButtons::YesNoCancel, PromptIcon::Question, u"Kestrelmonde")) {
                case PromptAnswer::Yes:
                    // Through the sheet's apply, so that the document is marked
                    // and the step recorded whichever tab is left; an apply that
                    // stopped keeps the user on the tab with the edits.
                    if (!ApplyActivePage())
                        return false;
                    break;
                case PromptAnswer::No:
                    if (AnyPageIsNew())
                        return false;
                    page->OnCancel();
                    break;
                default: return false;
            }
        }
        RedrawOff redraw(*this);
        if (!page->UpdateData(true))
            return false;
    }
    if (!CanEnterPage(index))
        return false;
    SwitchTo(index, true);
    ScheduleUpdate();
    return true;
}

bool BaseSheet::ApplyActivePage() {
    BasePage* active = GetActivePage();
    if (!active)
        return false;
    if (!active->UpdateData(true))
        return false;
    QPointer<BaseSheet> alive(this);
    applying_ = true;
    refreshAfterApply_ = false;
    for (BasePage* page : pages_) {
        if (!page->HasWindow())
            continue;
        page->OnApply();
        break;
    }
    if (!alive)
        return false;
    applying_ = false;
    if (refreshAfterApply_) {
        refreshAfterApply_ = false;
        RefreshOtherPages(GetActivePage());
    }
    ScheduleUpdate();
    return !active->IsModified() && !AnyPageIsNew();
}

void BaseSheet::PressApply() {
    ApplyActivePage();
}

void BaseSheet::PressUndo() {
    if (BasePage* page = GetActivePage())
        page->OnQueryCancel();
    ScheduleUpdate();
}

void BaseSheet::RefreshOtherPages(BasePage* except) {
    // Inside the sheet's apply the model is not whole yet (the document's
    // transaction settles the day records after the pages saved): the
    // pages are refreshed once the apply is done.
    if (applying_) {
        refreshAfterApply_ = true;
        return;
    }
    refresh_.stop();
    for (BasePage* page : pages_) {
        if (page == except)
            continue;
        page->RefreshData();
        if (page->HasWindow())
            page->LoadControls();
    }
}

bool BaseSheet::AnyPageIsNew() const {
    for (const BasePage* page : pages_) {
        if (page->IsNewObject())
            return true;
    }
    return false;
}

bool BaseSheet::HasChangesToApply() const {
    return AnyPageIsNew() || IsActivePageModified();
}

bool BaseSheet::IsActivePageValid() const {
    const BasePage* page = GetActivePage();
    return !page || page->IsDataValid();
}

bool BaseSheet::IsActivePageModified() const {
    const BasePage* page = GetActivePage();
    return page && page->IsModified();
}

bool BaseSheet::ActivePageCanExport() const {
    const BasePage* page = GetActivePage();
    return page && page->CanExport();
}

void BaseSheet::ExportActivePage(int commandId) {
    BasePage* page = GetActivePage();
    if (!page || !page->CanExport())
        return;
    // The writer lives for this one command; a new one starts with an empty
    // colour palette.
    if (commandId == cmd::ExportExcel) {
        ExcelExporter writer;
        page->Export(writer);
    } else if (commandId == cmd::ExportOds) {
        ODSExporter writer;
        page->Export(writer);
    }
}

void BaseSheet::OnPageChanged(int) {}

void BaseSheet::OnObjectChanged(const ModelObject* changed) {
    // Once for all the announcements of one change (an undo announces every
    // object it changed), and not at all when the change makes a new sheet
    // meanwhile (an undo, a tree command) or is the sheet's own apply,
    // which refreshes its pages itself.
    if (Concerns(changed))
        refresh_.start();
    ScheduleUpdate();
}

bool BaseSheet::Concerns(const ModelObject* changed) const {
    return object_ && changed && (Holds(changed, object_) || Holds(object_, changed));
}

void BaseSheet::SetRedraw(bool on) {
    setUpdatesEnabled(on);
}

void BaseSheet::ScheduleUpdate() {
    if (!update_.isActive())
        update_.start();
}

void BaseSheet::UpdateNow() {
    update_.stop();
    if (!document_ || ActiveSheetDocument() != document_)
        return;
    BasePage* page = GetActivePage();
    const bool modified = page && page->IsModified();
    // Checked unmodified too, so that stored values that fail a check are
    // named in the status pane while the page is left freely.
    std::u16string message;
    bool valid = true;
    if (page) {
        QWidget* control = nullptr;
        bool isEdit = false;
        valid = page->Validate(message, control, isEdit);
        if (valid)
            message.clear();
    }
    apply_->setEnabled(modified);
    apply_->setText(Common(!modified ? "Unchanged" : valid ? "Apply" : "Validation!"));
    SetSheetValidationText(message);
    validationShown_ = !message.empty();
    if (!page || !page->OnUpdateUndo(*undo_))
        undo_->setEnabled(modified);
    if (page)
        page->UpdatePageControls();
}

bool BaseSheet::OwnsFocusOf(const QWidget* widget) const {
    return widget && isAncestorOf(widget);
}

void BaseSheet::keyPressEvent(QKeyEvent* event) {
    // Here only when the control with the keyboard passed the key on.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
        !EnterApplies(QApplication::focusWidget())) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Escape is left alone: Undo may delete a new object.
    UpdateNow();
    if (apply_->isEnabled())
        PressApply();
}

}  // namespace km

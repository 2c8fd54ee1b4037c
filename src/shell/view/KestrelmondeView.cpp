/*
 * Shows in the view either a sheet made by the process-wide factory or, when no factory is
 * installed or it returns null, a plain label with the object's kind and name. Show first tears
 * down the previous sheet and resets kind_ and page_, then asks the factory; ShowSheet reparents
 * the sheet's widget into the view and lays it out. While only the label is shown, page_ stands in
 * for the sheet's active page, so SetActivePage and ActivePageIndex still round-trip. The page
 * queries, Apply, Undo and the export commands go to the sheet when there is one and otherwise
 * give the label's answers.
 */
#include "shell/view/KestrelmondeView.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/Translator.h"
#include "model/Project.h"
#include "shell/common/CommandIds.h"
#include "shell/common/DisplayLabel.h"
#include "shell/document/KestrelmondeDoc.h"

namespace km {

namespace {

// Kind names are looked up in the translator's MessageBox context and converted from its UTF-16
// result.
QString Word(const char* text) {
    return QString::fromStdU16String(Translator::Translate("MessageBox", text));
}

// A function-local static shared by every view; it stays an empty function until SetSheetFactory
// runs, and Show then falls back to the label.
SheetFactory& Factory() {
    static SheetFactory factory;
    return factory;
}

}  // namespace

void KestrelmondeView::SetSheetFactory(SheetFactory factory) {
    Factory() = std::move(factory);
}

KestrelmondeView::KestrelmondeView(KestrelmondeDoc& document, QWidget* parent)
    : QWidget(parent), document_(document), label_(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setTextFormat(Qt::PlainText);
    layout->addWidget(label_);
    setMinimumWidth(700);
    document_.SetViewWidget(this);
}

KestrelmondeView::~KestrelmondeView() {
    // The frame around the view is going: the sheet goes without a word.
    if (sheet_) {
        // sheet_ is cleared before the widget is deleted, so calls that the deletion makes back
        // into the view find no sheet.
        ViewSheet* sheet = sheet_;
        sheet_ = nullptr;
        delete sheet->Widget();
    }
}

void KestrelmondeView::Show(SheetKind kind, ModelObject* object, const QString& kindName,
                            const QString& name) {
    // Dropping the old sheet first gives it its Closing call and resets kind_ and page_ before the
    // new kind is stored.
    DestroySheets();
    kind_ = kind;
    page_ = 0;
    if (Factory()) {
        if (ViewSheet* sheet = Factory()(kind, object, document_, *this)) {
            ShowSheet(sheet);
            // For kindName "story" and name "Login" the guard gets "Showing the sheet of the story
            // 'Login'".
            document_.CheckUndoGuard("Showing the sheet of the " + kindName.toStdString() + " '" +
                                     name.toStdString() + "'");
            return;
        }
    }
    // Reached with no factory or a null sheet, e.g. "task: Write tests".
    label_->setText(kindName + QStringLiteral(": ") + name);
    label_->show();
}

void KestrelmondeView::ShowSheet(ViewSheet* sheet) {
    sheet_ = sheet;
    label_->hide();
    QWidget* widget = sheet->Widget();
    widget->setParent(this);
    // A view without area yet leaves the geometry to resizeEvent, which sets it once the view has
    // a size.
    if (width() > 0 && height() > 0)
        widget->setGeometry(rect());
    widget->show();
    sheet->Layout();
}

void KestrelmondeView::ShowProjectSheet() {
    Project& project = document_.GetProject();
    Show(SheetKind::Project, &project, Word("project"), DisplayLabel(project.name));
}

void KestrelmondeView::ShowIterationSheet(Iteration& iteration) {
    // The kind is named "iteration" in an XP project and "sprint" otherwise.
    Show(SheetKind::Iteration, &iteration, Word(document_.GetProject().IsXP() ? "iteration" : "sprint"),
         DisplayLabel(iteration.GetName()));
}

void KestrelmondeView::ShowStorySheet(Story& story) {
    Show(SheetKind::Story, &story, Word("story"), DisplayLabel(story.GetName()));
}

void KestrelmondeView::ShowTaskSheet(Task& task) {
    Show(SheetKind::Task, &task, Word("task"), DisplayLabel(task.name));
}

void KestrelmondeView::DestroySheets() {
    if (sheet_) {
        ViewSheet* sheet = sheet_;
        sheet_ = nullptr;
        sheet->Closing();
        delete sheet->Widget();
    }
    // Reset even when no sheet was shown, so a label-only kind is cleared as well.
    kind_ = SheetKind::None;
    page_ = 0;
    label_->clear();
}

// Only a shown task sheet is dropped; sheets of other kinds stay.
void KestrelmondeView::DestroyTaskSheet() {
    if (kind_ == SheetKind::Task)
        DestroySheets();
}

int KestrelmondeView::ActivePageIndex() const {
    if (kind_ == SheetKind::None)
        return 0;
    if (sheet_)
        return std::max(sheet_->ActivePageIndex(), 0);
    return page_;
}

void KestrelmondeView::SetActivePage(int page) {
    if (kind_ == SheetKind::None)
        return;
    if (sheet_)
        sheet_->ShowPage(page);
    else
        page_ = page;
}

QString KestrelmondeView::ShownText() const {
    return sheet_ ? QString() : label_->text();
}

bool KestrelmondeView::IsActivePageValid() const {
    if (sheet_)
        return sheet_->IsActivePageValid();
    // A label-only page counts as valid as long as some object is named.
    return kind_ != SheetKind::None;
}

bool KestrelmondeView::IsActivePageModified() const {
    return sheet_ && sheet_->IsActivePageModified();
}

bool KestrelmondeView::IsAnyPageNew() const {
    return sheet_ && sheet_->AnyPageIsNew();
}

void KestrelmondeView::PressApply() {
    if (sheet_)
        sheet_->PressApply();
}

void KestrelmondeView::PressUndo() {
    if (sheet_)
        sheet_->PressUndo();
}

void KestrelmondeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Zero-width or zero-height sizes are skipped so the sheet is never laid out into an empty
    // area.
    if (!sheet_ || event->size().width() == 0 || event->size().height() == 0)
        return;
    sheet_->Widget()->setGeometry(rect());
    sheet_->Layout();
}

bool KestrelmondeView::OnUpdateCommand(int id, CommandUpdate& ui) {
    // Only the two export commands are handled; false lets another target take any other id.
    if (id != cmd::ExportExcel && id != cmd::ExportOds)
        return false;
    ui.enabled = sheet_ && sheet_->ActivePageCanExport();
    return true;
}

bool KestrelmondeView::OnCommand(int id) {
    if (id != cmd::ExportExcel && id != cmd::ExportOds)
        return false;
    // The command counts as handled even without a sheet, where it does nothing.
    if (sheet_)
        sheet_->ExportActivePage(id);
    return true;
}

KestrelmondeView* ViewOf(const KestrelmondeDoc& document) {
    // Null when the document has no view widget or it is not a KestrelmondeView.
    return qobject_cast<KestrelmondeView*>(document.GetViewWidget());
}

}  // namespace km

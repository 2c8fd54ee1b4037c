/*
 * Stands in for the property sheets in the right pane. Each Show call puts the object's kind and
 * name on a label and remembers which kind of sheet is shown, with page 0 as the active page. The
 * page index counts only while some sheet is shown, and DestroySheets clears both. The two export
 * commands stop at this view: their update step disables them.
 */
#include "shell/KestrelmondeView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/Translator.h"
#include "model/Project.h"
#include "shell/CommandIds.h"
#include "shell/KestrelmondeDoc.h"

namespace km {

namespace {

// Translates a word in the "MessageBox" context and turns it into a QString.
QString Word(const char* text) { return QString::fromStdU16String(Translator::Translate("MessageBox", text)); }

}  // namespace

KestrelmondeView::KestrelmondeView(KestrelmondeDoc& document, QWidget* parent)
    : QWidget(parent), document_(document), label_(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label_);
    setMinimumWidth(700);
    // Tells the document that this view is its view.
    document_.SetView(this);
}

// Every new sheet starts on page 0, whatever page the previous sheet was on.
void KestrelmondeView::Show(SheetKind kind, const QString& kindName, const QString& name) {
    kind_ = kind;
    page_ = 0;
    label_->setText(kindName + QStringLiteral(": ") + name);
}

void KestrelmondeView::ShowProjectSheet() {
    Show(SheetKind::Project, Word("project"), QString::fromStdString(document_.GetProject().name));
}

void KestrelmondeView::ShowIterationSheet(Iteration& iteration) {
    // Projects for which IsXP is true call an iteration "iteration"; all others call it "sprint".
    Show(SheetKind::Iteration, Word(document_.GetProject().IsXP() ? "iteration" : "sprint"),
         QString::fromStdString(iteration.GetName()));
}

void KestrelmondeView::ShowStorySheet(Story& story) {
    Show(SheetKind::Story, Word("story"), QString::fromStdString(story.GetName()));
}

void KestrelmondeView::ShowTaskSheet(Task& task) {
    Show(SheetKind::Task, Word("task"), QString::fromStdString(task.name));
}

void KestrelmondeView::DestroySheets() {
    kind_ = SheetKind::None;
    page_ = 0;
    label_->clear();
}

// Clears the pane only when a task sheet is shown, so removing a task leaves any other sheet in
// place.
void KestrelmondeView::DestroyTaskSheet() {
    if (kind_ == SheetKind::Task) DestroySheets();
}

// Ignored while no sheet is shown, so the page stays 0 until a sheet appears.
void KestrelmondeView::SetActivePage(int page) {
    if (kind_ != SheetKind::None) page_ = page;
}

QString KestrelmondeView::ShownText() const { return label_->text(); }

bool KestrelmondeView::OnUpdateCommand(int id, CommandUpdate& ui) {
    // Other command ids return false so other targets can handle them.
    if (id != cmd::ExportExcel && id != cmd::ExportOds) return false;
    ui.enabled = false;  // no page of a sheet can export yet
    return true;
}

// True only for the two export ids, so they are consumed here without action.
bool KestrelmondeView::OnCommand(int id) { return id == cmd::ExportExcel || id == cmd::ExportOds; }

}  // namespace km

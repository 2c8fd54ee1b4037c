/*
 * Asks for the type of a new agile project from a two-item list that starts with nothing selected.
 * OK stores the list's index in chosen_ and closes the dialog only when an item is chosen. With no
 * item chosen, a message explains that a type is required and the dialog stays open. Cancel
 * rejects without touching chosen_.
 */
#include "shell/dialogs/ProjectTypeUnitsDlg.h"

#include "core/Translator.h"
#include "platform/UserPrompt.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace km {
namespace {

constexpr const char* kContext = "ProjectTypeDialog";

QString Text(const char* context, const char* text) {
    return QString::fromStdU16String(Translator::Translate(context, text));
}

QLabel* Centred(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // The text format is plain, so translated texts are never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

ProjectTypeUnitsDlg::ProjectTypeUnitsDlg(QWidget* parent) : QDialog(parent), types_(new QComboBox(this)) {
    setWindowTitle(Text(kContext, "Project Type"));
    types_->setObjectName(QStringLiteral("combo1041"));
    types_->addItem(QStringLiteral("XP ( Extreme Programming )"));
    types_->addItem(QStringLiteral("SCRUM"));
    // Index -1 leaves the box empty, so the user must make an explicit choice before OK can pass.
    types_->setCurrentIndex(-1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(Text("Common", "Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &ProjectTypeUnitsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ProjectTypeUnitsDlg::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(Centred(Text(kContext, "Please select Type for new agile project"), this), 0, 0, 1, 2);
    layout->addWidget(Centred(Text(kContext, "PROJECT TYPE CANNOT BE CHANGED AFTER PROJECT CREATION"), this),
                      1, 0, 1, 2);
    auto* label = new QLabel(Text(kContext, "Agile Project Type:"), this);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label, 2, 0);
    layout->addWidget(types_, 2, 1);
    layout->addWidget(buttons, 3, 0, 1, 2);
}

void ProjectTypeUnitsDlg::accept() {
    // chosen_ is written even when it is -1, so after a refused OK it holds -1. After acceptance
    // it is 0 for XP or 1 for SCRUM, in the order the items were added.
    chosen_ = types_->currentIndex();
    if (chosen_ < 0) {
        ShowMessage(Translator::Translate("MessageBox",
                                          "Valid agile project type should be selected for the newly "
                                          "created project (it cannot be changed later)."));
        return;
    }
    QDialog::accept();
}

}  // namespace km

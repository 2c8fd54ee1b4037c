#include "shell/application/QtUserPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include <utility>

#include "core/TextBounds.h"
#include "core/Translator.h"

namespace km {

namespace {
QMessageBox::StandardButtons ButtonsOf(PromptButtons buttons) {
    switch (buttons) {
        case PromptButtons::Ok: return QMessageBox::Ok;
        case PromptButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case PromptButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case PromptButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case PromptButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::None: return QMessageBox::NoIcon;
        case PromptIcon::Information: return QMessageBox::Information;
        case PromptIcon::Warning: return QMessageBox::Warning;
        case PromptIcon::Error: return QMessageBox::Critical;
        case PromptIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// The toolkit's own button texts are English; ours go through the translator.
void TranslateButtons(QMessageBox& box) {
    const std::pair<QMessageBox::StandardButton, const char*> texts[] = {
        {QMessageBox::Ok, "OK"},  {QMessageBox::Cancel, "Cancel"}, {QMessageBox::Yes, "&Yes"},
        {QMessageBox::No, "&No"}, {QMessageBox::Retry, "&Retry"},
    };
    for (const auto& [button, text] : texts) {
        if (QAbstractButton* shown = box.button(button))
            shown->setText(QString::fromStdU16String(Translator::Translate("MessageBox", text)));
    }
}

PromptAnswer AnswerOf(int button) {
    switch (button) {
        case QMessageBox::Ok: return PromptAnswer::Ok;
        case QMessageBox::Yes: return PromptAnswer::Yes;
        case QMessageBox::No: return PromptAnswer::No;
        case QMessageBox::Retry: return PromptAnswer::Retry;
        default: return PromptAnswer::Cancel;
    }
}
}  // namespace

PromptAnswer QtUserPrompt::Show(const std::u16string& text, PromptButtons buttons, PromptIcon icon,
                                const std::u16string& caption) {
    const QString title =
        caption.empty() ? QStringLiteral("Kestrelmonde") : QString::fromStdU16String(caption);
    // A text of any length (a server's error, a file's name) must not hold
    // the window while the box lays it out: it is cut to what a box shows.
    const std::u16string shown = BoundWindowText(text, kMaxMessageUnits, kMaxMessageLines);
    // A window that is closing (hidden already) is no parent: the box would
    // show empty beside it and go with it. The box lives on the heap, so that
    // a parent destroyed while it waits takes it along without a second
    // delete; such a box answers Cancel.
    QWidget* parent = QApplication::activeWindow();
    if (parent && !parent->isVisible())
        parent = nullptr;
    QPointer<QMessageBox> box =
        new QMessageBox(IconOf(icon), title, QString::fromStdU16String(shown), ButtonsOf(buttons), parent);
    TranslateButtons(*box);
    const int answer = box->exec();
    if (!box)
        return PromptAnswer::Cancel;
    delete box.data();
    return AnswerOf(answer);
}

void QtUserPrompt::BeginWait() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUserPrompt::EndWait() {
    QApplication::restoreOverrideCursor();
}

}  // namespace km

#pragma once
// Answers modal dialogs opened by the code under test: every time a modal
// dialog is shown, the next prepared answer fills its line edits (by object
// name) and presses OK or Cancel. A dialog that refuses OK stays open and
// takes the next answer.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <string>

namespace km::test {

class ModalDialogDriver {
public:
    struct Answer {
        std::map<QString, QString> edits;  // object name -> text
        bool ok = true;
        std::function<void(QDialog&)> prepare;  // other controls
    };

    ModalDialogDriver() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    void Ok(std::map<QString, QString> edits) { answers_.push_back({std::move(edits), true, {}}); }
    void Ok(std::function<void(QDialog&)> prepare) { answers_.push_back({{}, true, std::move(prepare)}); }
    void Cancel() { answers_.push_back({{}, false, {}}); }
    size_t Pending() const { return answers_.size(); }
    // Texts of the edits when each dialog was answered, for "kept the text" checks.
    std::vector<std::map<QString, QString>> seen;
    std::vector<QString> titles;

private:
    void Poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || answers_.empty())
            return;
        Answer answer = answers_.front();
        answers_.pop_front();
        std::map<QString, QString> before;
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            before[edit->objectName()] = edit->text();
        seen.push_back(before);
        titles.push_back(dialog->windowTitle());
        for (const auto& [name, text] : answer.edits) {
            if (auto* edit = dialog->findChild<QLineEdit*>(name))
                edit->setText(text);
        }
        if (answer.prepare)
            answer.prepare(*dialog);
        if (answer.ok)
            dialog->accept();
        else
            dialog->reject();
    }

    std::deque<Answer> answers_;
    QTimer timer_;
};

}  // namespace km::test

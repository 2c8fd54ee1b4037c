#pragma once
// Answers modal dialogs in widget tests: each time the active modal window
// changes (a dialog opens, or closes back to the one below it), the next
// step runs on it. A dialog's exec() blocks the test until a step closes it.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

namespace km::test {

class ModalDriver : public QObject {
public:
    using Step = std::function<void(QWidget* modal)>;

    ModalDriver() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    // Steps run in order.
    void Then(Step step) { steps_.push_back(std::move(step)); }
    bool Done() const { return steps_.empty(); }
    int Ran() const { return ran_; }

    // Common steps.
    static Step Accept() {
        return [](QWidget* w) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->accept();
        };
    }
    static Step Reject() {
        return [](QWidget* w) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        };
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == current_ && event->type() == QEvent::Hide) {
            current_->removeEventFilter(this);
            current_ = nullptr;
        }
        return false;
    }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !modal->isVisible())
            return;
        // A long call's progress comes and goes on its own; the steps are
        // for the dialogs the test drives.
        if (modal && modal->objectName() == "backgroundProgress")
            return;
        if (modal == current_)
            return;
        if (current_)
            current_->removeEventFilter(this);
        current_ = modal;
        if (!modal)
            return;
        // The same dialog may be shown again (a retry loop): its hiding
        // makes its next showing a change.
        modal->installEventFilter(this);
        if (steps_.empty())
            return;
        Step step = std::move(steps_.front());
        steps_.pop_front();
        ++ran_;
        step(modal);
    }

    QTimer timer_;
    std::deque<Step> steps_;
    QPointer<QWidget> current_;
    int ran_ = 0;
};

}  // namespace km::test

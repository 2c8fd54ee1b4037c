/*
 * Queues work that may close documents and runs it only while IsQuiet holds. Post and Kick
 * schedule one queued attempt, and RunWaiting drains the queue in order for as long as the moment
 * stays quiet. When it is not quiet, WaitForQuiet watches the standing modal box or popup for its
 * hide or close and arms a single-shot retry timer. Both paths lead back to RunWaiting.
 */
#include "shell/document/ClosingWork.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "core/DragUnderWay.h"
#include "shell/common/BackgroundWork.h"

namespace km {

namespace {

// The box or menu that stands, if any.
QWidget* StandingBoxOrMenu() {
    // A modal widget is preferred; failing that the active popup, else null.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activePopupWidget();
}

}  // namespace

ClosingWork::ClosingWork(std::function<bool()> handlingRuns, QObject* parent)
    : QObject(parent), handlingRuns_(std::move(handlingRuns)) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &ClosingWork::RunWaiting);
}

ClosingWork::~ClosingWork() {
    if (heldBackBy_)
        heldBackBy_->removeEventFilter(this);
}

bool ClosingWork::IsQuiet() const {
    return !IsBusyWithBackgroundWork() && !StandingBoxOrMenu() && !DragUnderWay::Any() &&
           !(handlingRuns_ && handlingRuns_());
}

void ClosingWork::Post(QObject* context, std::function<void()> work) {
    waiting_.push_back({QPointer<QObject>(context), std::move(work)});
    Kick();
}

void ClosingWork::Kick() {
    // exchange sets kicked_ and returns its old value, so several kicks before the queued call
    // runs make only one call.
    if (waiting_.empty() || std::exchange(kicked_, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            kicked_ = false;
            RunWaiting();
        },
        Qt::QueuedConnection);
}

void ClosingWork::RunWaiting() {
    // Work runs one at a time: the next waits until the one that ran
    // events (its boxes, its server calls) has returned.
    if (running_) {
        WaitForQuiet();
        return;
    }
    while (!waiting_.empty()) {
        if (!IsQuiet()) {
            WaitForQuiet();
            return;
        }
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        // Work whose context object was deleted is dropped without running.
        if (!next.context)
            continue;
        // Ran's destructor clears running_ even if work throws. A RunWaiting reached from events
        // inside work therefore only waits instead of starting a second item.
        running_ = true;
        const struct Ran {
            bool& running;
            ~Ran() { running = false; }
        } ran{running_};
        next.work();
    }
}

void ClosingWork::WaitForQuiet() {
    QWidget* standing = StandingBoxOrMenu();
    // Only one widget is watched at a time; a different standing widget moves the filter over to
    // it.
    if (standing && standing != heldBackBy_) {
        if (heldBackBy_)
            heldBackBy_->removeEventFilter(this);
        heldBackBy_ = standing;
        standing->installEventFilter(this);
    }
    // The timer covers conditions that no watched widget signals, such as background work or a
    // drag ending.
    if (!retry_.isActive())
        retry_.start(kRetryMs);
}

bool ClosingWork::eventFilter(QObject* watched, QEvent* event) {
    // The watched widget's Hide or Close drops the filter and kicks; the event itself is passed on
    // untouched.
    if (watched == heldBackBy_ && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) {
        watched->removeEventFilter(this);
        heldBackBy_ = nullptr;
        Kick();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace km

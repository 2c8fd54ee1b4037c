#include "shell/common/BackgroundWork.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <new>
#include <system_error>

#include "core/Translator.h"

namespace km {

namespace {
std::atomic<int> g_busy{0};
// A look at the work now and then, in case the worker's word that it ended
// went to some other loop; the word normally ends the wait at once.
constexpr auto kCheck = std::chrono::milliseconds(100);

// The window thread's events while a worker runs: they are handled as they
// come instead of between polls, and the worker's last act wakes the
// window thread, so neither waits for the other. The events are handled
// without a nested event loop, so the loop level stays that of the caller.
class WorkLoop {
public:
    WorkLoop() {
        check_.setInterval(kCheck);
        QObject::connect(&check_, &QTimer::timeout, &waker_, [] {});
        check_.start();
    }
    // Runs `work` on a worker; returns its future.
    template <typename Work>
    auto Start(Work work) {
        return std::async(std::launch::async, [this, work]() {
            struct Ended {
                WorkLoop* self;
                ~Ended() {
                    self->ended_.store(true);
                    // Posting the word allocates, and this may run while the
                    // work's bad_alloc unwinds: without the memory, the
                    // window thread's next look finds the work ended.
                    try {
                        QMetaObject::invokeMethod(
                            &self->waker_, [] {}, Qt::QueuedConnection);
                    } catch (...) {
                    }
                }
            } ended{this};
            return work();
        });
    }
    // Handles events with `flags` until the work has ended or `limit`
    // passed; true when it has ended.
    bool RunUntilEnded(QEventLoop::ProcessEventsFlags flags,
                       std::chrono::milliseconds limit = std::chrono::hours(24 * 365)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        QTimer limitTimer;
        limitTimer.setSingleShot(true);
        QObject::connect(&limitTimer, &QTimer::timeout, &waker_, [] {});
        limitTimer.start(std::min<std::chrono::milliseconds>(limit, std::chrono::hours(24)));
        while (!ended_.load()) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

private:
    QObject waker_;
    QTimer check_;
    std::atomic<bool> ended_{false};
};

// Starts work on a worker (true), or, when the system gives no thread (a
// limit of threads or of address space), runs it here and now (false): the
// window does not paint meanwhile, but the command is done and nothing is
// lost. Either way `done` holds the work's answer.
template <typename Result>
bool StartOrRunHere(WorkLoop& loop, const std::function<Result()>& work, std::future<Result>& done) {
    try {
        done = loop.Start(work);
        return true;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    done = std::async(std::launch::deferred, work);
    return false;
}

}  // namespace

bool RunKeepingWindowsPainted(const std::function<bool()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return work();
    ++g_busy;
    WorkLoop loop;
    std::future<bool> done;
    if (!StartOrRunHere(loop, work, done)) {
        --g_busy;
        return done.get();
    }
    while (!loop.RunUntilEnded(QEventLoop::ExcludeUserInputEvents)) {
    }
    --g_busy;
    return done.get();
}

namespace {

// The modal dialog of a long call; the cursor over it is the arrow, whatever
// wait cursor the command shows over the window.
class ProgressDialog {
public:
    ProgressDialog(const std::u16string& activity, const std::function<void()>& cancel)
        : dialog_(QString::fromStdU16String(activity),
                  QString::fromStdU16String(Translator::Translate("ServerProgress", "Cancel")), 0, 0,
                  QApplication::activeWindow()) {
        dialog_.setObjectName(kProgressDialogName);
        dialog_.setWindowTitle(QApplication::applicationDisplayName());
        dialog_.setWindowModality(Qt::ApplicationModal);
        dialog_.setMinimumDuration(0);
        dialog_.setAutoReset(false);
        dialog_.setAutoClose(false);
        QObject::connect(&dialog_, &QProgressDialog::canceled, [this, cancel] {
            dialog_.setLabelText(
                QString::fromStdU16String(Translator::Translate("ServerProgress", "Cancelling...")));
            dialog_.setCancelButton(nullptr);
            cancel();
        });
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        dialog_.show();
    }
    ~ProgressDialog() { QApplication::restoreOverrideCursor(); }
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

private:
    QProgressDialog dialog_;
};

}  // namespace

void RunWithProgress(const std::u16string& activity, const std::function<void()>& cancel,
                     const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app) || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    ++g_busy;
    WorkLoop loop;
    std::future<void> done;
    if (!StartOrRunHere(loop, work, done)) {
        --g_busy;
        done.get();
        return;
    }
    std::unique_ptr<ProgressDialog> progress;
    // Until the dialog shows, the window only paints; then the dialog,
    // modal, is the one window that takes input.
    if (!loop.RunUntilEnded(QEventLoop::ExcludeUserInputEvents, progressDelay)) {
        progress = std::make_unique<ProgressDialog>(activity, cancel);
        while (!loop.RunUntilEnded(QEventLoop::AllEvents)) {
        }
    }
    progress.reset();
    --g_busy;
    done.get();
}

bool IsBusyWithBackgroundWork() {
    return g_busy.load() > 0;
}

}  // namespace km

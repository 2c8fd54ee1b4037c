#include "shell/common/BackgroundWork.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressDialog>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "core/Translator.h"

namespace km {

namespace {
std::atomic<int> g_busy{0};
// Often enough for a smooth repaint, rarely enough to cost nothing.
constexpr auto kPoll = std::chrono::milliseconds(20);
}  // namespace

bool RunKeepingWindowsPainted(const std::function<bool()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return work();
    ++g_busy;
    std::future<bool> done = std::async(std::launch::async, work);
    while (done.wait_for(kPoll) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, static_cast<int>(kPoll.count()));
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
    std::future<void> done = std::async(std::launch::async, work);
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<ProgressDialog> progress;
    while (done.wait_for(kPoll) != std::future_status::ready) {
        if (!progress && std::chrono::steady_clock::now() - started >= progressDelay)
            progress = std::make_unique<ProgressDialog>(activity, cancel);
        // Until the dialog shows, the window only paints; then the dialog,
        // modal, is the one window that takes input.
        QCoreApplication::processEvents(progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents,
                                        static_cast<int>(kPoll.count()));
    }
    progress.reset();
    --g_busy;
    done.get();
}

bool IsBusyWithBackgroundWork() {
    return g_busy.load() > 0;
}

}  // namespace km

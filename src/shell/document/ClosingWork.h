#pragma once
// Work that closes or discards documents (a postponed close of the main
// window or of a document's window, a reload the user chose, the watcher's
// idle handling) runs at a quiet moment only. Closing a document destroys
// its window, tree, view and pages: under a box, a menu or a drag that one
// of them opened, or under a handling that still uses the document, the
// code up the stack would go on with what was freed. At a quiet moment
// nothing of the kind is on the stack.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

namespace km {

class ClosingWork : public QObject {
    Q_OBJECT
public:
    // `handlingRuns` tells whether a handling holds a document (every
    // command holds one) or the main window is disabled.
    explicit ClosingWork(std::function<bool()> handlingRuns, QObject* parent = nullptr);
    ~ClosingWork() override;

    // No modal box, menu or drag open, no file or server work on a worker,
    // no handling running.
    bool IsQuiet() const;
    // Runs `work` at the next quiet moment, never at once: the caller may
    // be the very code it would close under. Works run in the order given;
    // one whose context has gone is dropped.
    void Post(QObject* context, std::function<void()> work);
    // Something that held the moment back has ended: waiting work is tried
    // soon.
    void Kick();
    static constexpr int kRetryMs = 100;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Waiting {
        QPointer<QObject> context;
        std::function<void()> work;
    };
    void RunWaiting();
    // Tries again once the box or menu that holds the moment back closes,
    // and in any case a little later.
    void WaitForQuiet();

    std::function<bool()> handlingRuns_;
    std::deque<Waiting> waiting_;
    QTimer retry_;
    QPointer<QWidget> heldBackBy_;
    bool kicked_ = false;
    bool running_ = false;
};

}  // namespace km

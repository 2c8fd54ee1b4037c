#pragma once
// What the status bar's message pane says: the word of each long work
// still running and a note on what a finished command did. The newest is
// shown; when it goes, the newest one left comes back, so that the end of
// one work takes away neither another's word nor a note still in its time.

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class QStatusBar;

namespace km {

class StatusWords : public QObject {
public:
    explicit StatusWords(QStatusBar& bar);

    // Shows the word of work that begins, painted at once: the window
    // thread is busy with it.
    void BeginWork(const QString& word);
    // The work of `word` has ended (once for each BeginWork).
    void EndWork(const QString& word);
    // Shows a note for `ms`.
    void ShowNote(const QString& note, int ms);

private:
    struct Said {
        QString text;
        bool note = false;
    };
    void Forget(const QString& text, bool note);
    void ShowNewest();
    void Show(const QString& text);

    QStatusBar& bar_;
    // Oldest first; at most one note.
    std::vector<Said> said_;
    QTimer noteTime_;
};

}  // namespace km

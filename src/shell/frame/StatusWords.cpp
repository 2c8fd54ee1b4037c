/*
 * Keeps the texts said, oldest first, and shows the newest on the bar: BeginWork and ShowNote add
 * to the list, while EndWork and the note's timer take an entry away through Forget, which shows
 * the newest remaining text again only if the removed text is still on screen.
 */
#include "shell/frame/StatusWords.h"

#include <QStatusBar>

#include <algorithm>
#include <iterator>

namespace km {

// Parented to the bar, so the bar's destruction deletes this object.
StatusWords::StatusWords(QStatusBar& bar) : QObject(&bar), bar_(bar) {
    noteTime_.setSingleShot(true);
    connect(&noteTime_, &QTimer::timeout, this, [this] {
        const auto note =
            std::find_if(said_.begin(), said_.end(), [](const Said& said) { return said.note; });
        if (note != said_.end())
            Forget(note->text, true);
    });
}

void StatusWords::BeginWork(const QString& word) {
    said_.push_back({word, false});
    Show(word);
}

void StatusWords::EndWork(const QString& word) {
    Forget(word, false);
}

void StatusWords::ShowNote(const QString& note, int ms) {
    // Dropping the earlier note keeps at most one note in the list, so the timer restarted below
    // always belongs to the current note.
    std::erase_if(said_, [](const Said& said) { return said.note; });
    said_.push_back({note, true});
    noteTime_.start(ms);
    Show(note);
}

void StatusWords::Forget(const QString& text, bool note) {
    const auto last = std::find_if(said_.rbegin(), said_.rend(),
                                   [&](const Said& said) { return said.note == note && said.text == text; });
    if (last != said_.rend())
        said_.erase(std::next(last).base());
    // A word or a note shown since stays.
    if (bar_.currentMessage() == text)
        ShowNewest();
}

void StatusWords::ShowNewest() {
    Show(said_.empty() ? QString() : said_.back().text);
}

void StatusWords::Show(const QString& text) {
    // An empty text, as when the list is empty, clears the pane.
    if (text.isEmpty())
        bar_.clearMessage();
    else
        bar_.showMessage(text);
    // The work that follows holds the event loop: paint the word now.
    if (bar_.isVisible())
        bar_.repaint();
}

}  // namespace km

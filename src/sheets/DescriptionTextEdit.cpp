#include "sheets/DescriptionTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHash>
#include <QMimeData>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QVariant>

#include "core/Translator.h"
#include "platform/UserPrompt.h"
#include "sheets/RichTextConversion.h"
#include "shell/document/DocumentHost.h"

namespace km {
namespace {

// A text or paste longer than this is laid out in steps, the window busy
// meanwhile: the toolkit lays a pasted text out at once, and twice over
// (40 MiB of a log took 15 s); shorter ones take no noticeable time and
// are left to the toolkit as they come.
constexpr qsizetype kLongText = qsizetype{1} << 18;

qsizetype CharactersOf(const RtfDocument& document) {
    qsizetype characters = 0;
    for (const RtfParagraph& paragraph : document.paragraphs) {
        for (const RtfRun& run : paragraph.runs)
            characters += static_cast<qsizetype>(run.text.size());
    }
    return characters;
}
// How often the window looks whether the layout is done.
constexpr int kPollMs = 50;

// A paste as the toolkit reads it, each form fetched from the source at most
// once: another program's clipboard sends its whole content at every ask,
// tens of MiB for a pasted log, and both this box and the toolkit ask.
class FetchedOnce : public QMimeData {
public:
    explicit FetchedOnce(const QMimeData& source) : source_(source) {}

    bool hasFormat(const QString& format) const override { return source_.hasFormat(format); }
    QStringList formats() const override { return source_.formats(); }

    // The length of the form the toolkit inserts, fetched now as the
    // toolkit asks for it: the rich one where the box takes rich text and
    // the source has it.
    qsizetype InsertedLength(bool rich) const { return rich && hasHtml() ? html().size() : text().size(); }

protected:
    QVariant retrieveData(const QString& format, QMetaType) const override {
        auto found = fetched_.find(format);
        if (found == fetched_.end())
            found = fetched_.insert(format, Fetch(format));
        return *found;
    }

private:
    // Texts as the source's own accessors give them: a copy within this
    // program is then shared, not converted.
    QVariant Fetch(const QString& format) const {
        if (!hasFormat(format))
            return {};
        if (format == QLatin1String("text/plain"))
            return source_.text();
        if (format == QLatin1String("text/html"))
            return source_.html();
        return source_.data(format);
    }

    const QMimeData& source_;
    mutable QHash<QString, QVariant> fetched_;
};

}  // namespace

DescriptionTextEdit::DescriptionTextEdit(QWidget* parent) : QTextEdit(parent), poll_(new QTimer(this)) {
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, [this] {
        if (IsLayingOut() && (isVisible() || showCaret_)) {
            laidOutOnce_ = false;
            return;
        }
        // Done once the layout is found whole at two looks in a row: the
        // toolkit reports the whole text's size just after it, and may
        // start over from there.
        if (!laidOutOnce_) {
            laidOutOnce_ = true;
            return;
        }
        laidOutOnce_ = false;
        EndBusyWhenLaidOut();
    });
    // The toolkit may start the layout over by itself (a scroll bar that
    // appears once the whole text's height is known narrows the page):
    // busy again until that is done.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        if (!poll_->isActive() && isVisible() && document()->characterCount() >= kLongText && IsLayingOut()) {
            BeginBusy();
            poll_->start();
        }
    });
}

DescriptionTextEdit::~DescriptionTextEdit() {
    if (busy_) {
        Prompt().EndWait();
        if (DocumentHost* host = DocumentHost::Instance())
            host->EndBusyMessage(BusyWord());
    }
}

void DescriptionTextEdit::LoadRtf(const RtfDocument& document) {
    ChangeWithLayoutInSteps(CharactersOf(document), [&] {
        LoadRtfDocument(*this->document(), document);
        // The caret at the start, as setPlainText leaves it, placed while
        // the layout is held back: at the end, any question for its place
        // had the toolkit lay the whole text out at once.
        moveCursor(QTextCursor::Start);
    });
}

void DescriptionTextEdit::LoadPlainText(const QString& text) {
    ChangeWithLayoutInSteps(text.size(), [&] { setPlainText(text); });
}

bool DescriptionTextEdit::IsLayingOut() const {
    const QTextBlock last = document()->lastBlock();
    return last.isValid() && last.layout() && last.layout()->lineCount() == 0;
}

void DescriptionTextEdit::insertFromMimeData(const QMimeData* source) {
    const FetchedOnce paste(*source);
    if (paste.InsertedLength(acceptRichText()) < kLongText) {
        QTextEdit::insertFromMimeData(&paste);
        return;
    }
    // The pasted text ends at the caret. Its blinking, like any question
    // for its place, would have the toolkit lay out all the text before it
    // at once: the box gives up the focus before the paste, while the
    // caret's place is still laid out, and takes it back once the layout
    // has reached the caret, which it then shows. A click into the text
    // meanwhile places the caret where the text is laid out.
    BeginBusy();
    refocus_ = hasFocus();
    clearFocus();
    showCaret_ = true;
    ChangeWithLayoutInSteps(kLongText, [&] { QTextEdit::insertFromMimeData(&paste); });
}

void DescriptionTextEdit::showEvent(QShowEvent* event) {
    QTextEdit::showEvent(event);
    // A box that was hidden lays its text out once it shows.
    if (document()->characterCount() >= kLongText && IsLayingOut()) {
        BeginBusy();
        poll_->start();
    }
}

void DescriptionTextEdit::ChangeWithLayoutInSteps(qsizetype characters, const std::function<void()>& change) {
    if (characters < kLongText) {
        change();
        return;
    }
    // The scroll bar is there before the page is measured: laid out without
    // it, the text's height known at the end would show it, narrow the page
    // and start the layout over, and the caret shown then had the toolkit
    // lay the whole text out at once.
    BeginBusy();
    // The document lays out nothing while its page has no size; given its
    // size back, the toolkit lays the whole text out again in steps between
    // events, as it does for a text that replaces the whole document.
    QTextDocument& text = *document();
    const QSizeF page = text.pageSize();
    text.setPageSize(QSizeF(0, 0));
    change();
    text.setPageSize(page);
    if (IsLayingOut())
        poll_->start();
    else
        EndBusyWhenLaidOut();
}

void DescriptionTextEdit::BeginBusy() {
    if (busy_)
        return;
    busy_ = true;
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Prompt().BeginWait();
    ShowBusyWord();
}

std::u16string DescriptionTextEdit::BusyWord() {
    return Translator::Translate("MessageBox", "Laying out the description...");
}

void DescriptionTextEdit::ShowBusyWord() {
    if (DocumentHost* host = DocumentHost::Instance())
        host->ShowBusyMessage(BusyWord());
}

void DescriptionTextEdit::EndBusyWhenLaidOut() {
    // A hidden box lays nothing out: it is busy again once it shows.
    if (IsLayingOut() && (isVisible() || showCaret_))
        return;
    poll_->stop();
    if (showCaret_) {
        showCaret_ = false;
        if (refocus_ && !QApplication::focusWidget())
            setFocus();
        refocus_ = false;
        ensureCursorVisible();
    }
    if (!busy_)
        return;
    busy_ = false;
    // A text that is long enough to be laid out in steps keeps the bar, and
    // so its page's width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Prompt().EndWait();
    if (DocumentHost* host = DocumentHost::Instance())
        host->EndBusyMessage(BusyWord());
}

}  // namespace km

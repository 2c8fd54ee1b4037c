/*
 * Owns every open document in entries_, pairing each with an optional frame in the
 * multiple-document area. Create builds a document and frame through the template and runs an init
 * step, then Adopt wires the pair into the area, titles and signals. Destroy removes an entry at
 * once; if a DocumentHold is alive for it, the document and its hidden frame wait in discarded_
 * until Release drops the last hold. Close requests on a frame are refused in eventFilter and
 * replayed through ClosingWork once nothing uses the documents.
 */
#include "shell/document/DocumentManager.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

#include "core/FormattedMessage.h"
#include "core/Translator.h"
#include "shell/common/RecentFileList.h"
#include "shell/document/BusyMessage.h"
#include "shell/document/DocumentTemplate.h"
#include "shell/document/ShellDocument.h"

namespace km {

// handlings_ counts every live hold, HoldAny's included, so any hold at all keeps closing work
// waiting.
DocumentManager::DocumentManager(QObject* parent)
    : QObject(parent),
      closing_([this] { return handlings_ > 0 || (area_ && !area_->window()->isEnabled()); }) {}

DocumentManager::~DocumentManager() {
    // Frames are deleted first; the documents go afterwards, when the vectors are destroyed. Open
    // frames lose the filter first so this half-destroyed manager receives none of their events.
    for (Entry& entry : discarded_)
        delete entry.frame.data();
    for (Entry& entry : entries_) {
        if (entry.frame) {
            entry.frame->removeEventFilter(this);
            delete entry.frame.data();
        }
    }
}

// Example: title "Plan[*]" becomes "Plan[[*]][*]"; Qt shows "[[*]]" as a literal "[*]" and the
// final "[*]" as the modified mark.
QString DocumentManager::FrameTitle(const ShellDocument& document) {
    // "[*]" is where the window shows its unsaved-changes mark.
    return QString::fromStdU16String(document.GetTitle())
               .replace(QStringLiteral("[*]"), QStringLiteral("[[*]]")) +
           QStringLiteral("[*]");
}

void DocumentManager::SetArea(QMdiArea* area) {
    area_ = area;
    // Each activation, including to null when the last frame goes, reports the matching document
    // (null for a frame not in the list) and refreshes titles.
    connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* frame) {
        emit ActiveDocumentChanged(DocumentOf(frame));
        emit TitlesChanged();
    });
}

void DocumentManager::SetTemplate(std::unique_ptr<DocumentTemplate> docTemplate) {
    template_ = std::move(docTemplate);
}

ShellDocument* DocumentManager::FindByPath(const std::u16string& fullPath) const {
    // An empty path never matches, so documents without a path are never found here; otherwise the
    // comparison is exact.
    for (const Entry& entry : entries_) {
        if (!fullPath.empty() && entry.document->GetPathName() == fullPath)
            return entry.document.get();
    }
    return nullptr;
}

ShellDocument* DocumentManager::Adopt(std::unique_ptr<ShellDocument> document, QMdiSubWindow* frame) {
    ShellDocument* raw = document.get();
    entries_.push_back(Entry{std::move(document), frame});
    // The frame is looked up on each change rather than captured, since it may already be gone;
    // its mark follows the document's modified flag.
    connect(raw, &ShellDocument::ModifiedChanged, this, [this, raw] {
        if (QMdiSubWindow* own = FrameOf(raw))
            own->setWindowModified(raw->IsModified());
        emit TitlesChanged();
    });
    if (frame) {
        // Qt must not delete the frame on close: only this manager deletes frames, and close
        // requests go through eventFilter.
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        frame->installEventFilter(this);
        connect(frame, &QMdiSubWindow::windowStateChanged, this,
                [this, frame = QPointer<QMdiSubWindow>(frame)](Qt::WindowStates, Qt::WindowStates now) {
                    if (frame && (now & Qt::WindowMinimized))
                        ActivateAfterMinimized(frame);
                });
        frame->setWindowTitle(FrameTitle(*raw));
        frame->setWindowModified(raw->IsModified());
        // A frame made maximised keeps that state once it is in the area. The
        // state is set again there: set before, it never took the area's size.
        const bool maximised = frame->windowState() & Qt::WindowMaximized;
        frame->setWindowState(frame->windowState() & ~Qt::WindowMaximized);
        if (area_)
            area_->addSubWindow(frame);
        if (maximised)
            frame->showMaximized();
        else
            frame->show();
        if (area_)
            area_->setActiveSubWindow(frame);
    }
    emit TitlesChanged();
    return raw;
}

ShellDocument* DocumentManager::OpenDocumentFile(const std::u16string& path) {
    // An empty full path ends the open with null and no message here.
    const std::u16string full = RecentFileList::FullPath(path);
    if (full.empty())
        return nullptr;
    // A file already open is activated and returned; nothing is read again.
    if (ShellDocument* open = FindByPath(full)) {
        if (area_ && FrameOf(open))
            area_->setActiveSubWindow(FrameOf(open));
        return open;
    }
    // Named from the read until the window is built: a large project keeps
    // the window thread busy a while after the read.
    const BusyMessage busy(FormatTranslatedMessage("MessageBox", "Opening '%1%'...", full));
    QMdiSubWindow* frame = nullptr;
    std::unique_ptr<ShellDocument> document =
        Create([&full](ShellDocument& made) { return made.OnOpenDocument(full); }, frame);
    if (!document)
        return nullptr;
    ShellDocument* raw = document.get();
    // After a successful read the document is marked unchanged and gets its full path and
    // file-name title before Adopt, so the frame shows that title.
    raw->SetModifiedFlag(false);
    raw->SetPathNameOnly(full);
    raw->SetTitle(QFileInfo(QString::fromStdU16String(full)).fileName().toStdU16String());
    Adopt(std::move(document), frame);
    lastFile_ = full;
    // RecentFilesChanged is emitted only when Add reports a change.
    if (recent_ && recent_->Add(full))
        emit RecentFilesChanged();
    return raw;
}

std::unique_ptr<ShellDocument> DocumentManager::Create(const std::function<bool(ShellDocument&)>& init,
                                                       QMdiSubWindow*& frame) {
    // Without a template, or when it makes no document, no frame is made either.
    if (!template_)
        return nullptr;
    std::unique_ptr<ShellDocument> document = template_->CreateDocument();
    if (!document)
        return nullptr;
    frame = template_->CreateFrame(*document);
    // The frame is made before init; if init fails it is deleted and frame is reset, so the caller
    // never sees a frame without a document.
    if (!init(*document)) {
        delete frame;
        frame = nullptr;
        return nullptr;
    }
    return document;
}

ShellDocument* DocumentManager::NewDocument() {
    QMdiSubWindow* frame = nullptr;
    std::unique_ptr<ShellDocument> document =
        Create([](ShellDocument& made) { return made.OnNewDocument(); }, frame);
    if (!document)
        return nullptr;
    // The counter runs for the whole session and numbers are not reused after a close: in English,
    // Untitled1, Untitled2, and so on.
    document->SetTitle(Translator::Translate("Common", "Untitled") +
                       QString::number(++untitledCount_).toStdU16String());
    return Adopt(std::move(document), frame);
}

ShellDocument* DocumentManager::OpenWith(const std::function<bool(ShellDocument&)>& open,
                                         const std::u16string& title) {
    QMdiSubWindow* frame = nullptr;
    std::unique_ptr<ShellDocument> document = Create(open, frame);
    if (!document)
        return nullptr;
    // Unlike NewDocument, the given title is used unchanged and the document starts unmodified.
    document->SetModifiedFlag(false);
    document->SetTitle(title);
    return Adopt(std::move(document), frame);
}

void DocumentManager::ActivateAfterMinimized(QMdiSubWindow* frame) {
    // As in other multiple-document windows: the active document goes on
    // with the most recently active window that is not minimised, once the
    // area has handled the state change; with none, the minimised one
    // stays the active document.
    QPointer<QMdiSubWindow> minimized(frame);
    QMetaObject::invokeMethod(
        this,
        [this, minimized] {
            // The queued step gives up if the frame is gone, no longer minimised or no longer
            // current, because activation has already moved on.
            if (!area_ || !minimized || !minimized->isMinimized() || area_->currentSubWindow() != minimized)
                return;
            const QList<QMdiSubWindow*> recent = area_->subWindowList(QMdiArea::ActivationHistoryOrder);
            // The history is scanned from its end; the minimised frame, hidden or minimised
            // windows and frames that belong to no document are skipped.
            for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
                if (*it != minimized && (*it)->isVisible() && !(*it)->isMinimized() && DocumentOf(*it)) {
                    area_->setActiveSubWindow(*it);
                    return;
                }
            }
        },
        Qt::QueuedConnection);
}

void DocumentManager::ActivateDocument(ShellDocument* document) {
    if (area_ && FrameOf(document))
        area_->setActiveSubWindow(FrameOf(document));
}

ShellDocument* DocumentManager::ActiveDocument() const {
    return area_ ? DocumentOf(area_->currentSubWindow()) : nullptr;
}

QMdiSubWindow* DocumentManager::FrameOf(const ShellDocument* document) const {
    for (const Entry& entry : entries_) {
        if (entry.document.get() == document)
            return entry.frame;
    }
    return nullptr;
}

ShellDocument* DocumentManager::DocumentOf(const QMdiSubWindow* frame) const {
    if (!frame)
        return nullptr;
    for (const Entry& entry : entries_) {
        if (entry.frame == frame)
            return entry.document.get();
    }
    return nullptr;
}

// This is a snapshot, so callers may close documents while walking it, as SaveAllModified does.
std::vector<ShellDocument*> DocumentManager::Documents() const {
    std::vector<ShellDocument*> out;
    for (const Entry& entry : entries_)
        out.push_back(entry.document.get());
    return out;
}

void DocumentManager::Destroy(ShellDocument* document) {
    // A document not in the list, already destroyed or discarded, is ignored, so a second call
    // does nothing.
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [document](const Entry& e) { return e.document.get() == document; });
    if (found == entries_.end())
        return;
    // OnCloseDocument runs while the document is still listed.
    document->OnCloseDocument();
    // The entry is moved out before erase so its unique_ptr keeps the document alive for the steps
    // below.
    Entry closed = std::move(*found);
    entries_.erase(found);
    QMdiSubWindow* frame = closed.frame.data();
    // Whether a hold is alive decides both fates below: a held frame is only hidden and its
    // document parked.
    const bool held = holds_.count(document) != 0;
    if (frame) {
        // The windows share one state: the window that comes forward after a
        // maximised one closes is maximised too, as the area's own closing
        // does (removing the window passes that by).
        const bool maximised = frame->isMaximized();
        frame->removeEventFilter(this);
        if (area_)
            area_->removeSubWindow(frame);
        if (held)
            frame->hide();
        else
            delete frame;
        if (area_ && maximised)
            MaximiseNextWindow();
    }
    // A handling up the stack still uses the document, its tree, view or
    // pages: they go when it lets go (Release).
    if (held)
        discarded_.push_back(std::move(closed));
    else
        closed.document.reset();
    // Signals come last, once the list no longer has the document, so listeners see the state
    // after the close.
    emit TitlesChanged();
    emit ActiveDocumentChanged(ActiveDocument());
}

DocumentHold DocumentManager::Hold(ShellDocument* document) {
    return DocumentHold(this, document);
}

DocumentHold DocumentManager::HoldAny() {
    // With no document the hold only counts in handlings_.
    return DocumentHold(this, nullptr);
}

bool DocumentManager::IsOpen(const ShellDocument* document) const {
    return document && std::any_of(entries_.begin(), entries_.end(),
                                   [document](const Entry& e) { return e.document.get() == document; });
}

bool DocumentManager::IsDiscarded(const ShellDocument* document) const {
    return document && std::any_of(discarded_.begin(), discarded_.end(),
                                   [document](const Entry& e) { return e.document.get() == document; });
}

bool DocumentManager::MayCloseDocuments() const {
    return closing_.IsQuiet();
}

void DocumentManager::WhenMayCloseDocuments(QObject* context, std::function<void()> work) {
    closing_.Post(context, std::move(work));
}

void DocumentManager::Release(const ShellDocument* document) {
    // Every hold's end decrements handlings_; at zero the closing queue is kicked so postponed
    // work tries again.
    if (--handlings_ == 0)
        closing_.Kick();
    auto count = holds_.find(document);
    // A hold without a document (HoldAny's), or a count still above zero, stops here.
    if (count == holds_.end() || --count->second > 0)
        return;
    holds_.erase(count);
    auto found = std::find_if(discarded_.begin(), discarded_.end(),
                              [document](const Entry& e) { return e.document.get() == document; });
    // A document whose last hold ends while it is still open stays open; only a discarded one is
    // freed.
    if (found == discarded_.end())
        return;
    Entry gone = std::move(*found);
    discarded_.erase(found);
    // The frame goes before the document, as in the destructor.
    delete gone.frame.data();
    gone.document.reset();
}

DocumentHold::DocumentHold(DocumentManager* manager, ShellDocument* document)
    : manager_(manager), document_(manager ? document : nullptr) {
    if (!manager_)
        return;
    ++manager_->handlings_;
    if (document_)
        ++manager_->holds_[document_];
}

// Both pointers are cleared, so a later Reset or the destructor releases nothing twice. If the
// manager is gone, the QPointer is null and nothing is released.
void DocumentHold::Reset() {
    if (manager_)
        manager_->Release(document_);
    manager_ = nullptr;
    document_ = nullptr;
}

void DocumentManager::MaximiseNextWindow() {
    // Called only with area_ set. The current window is preferred; with none, the last entry of
    // the activation history is used.
    QMdiSubWindow* next = area_->currentSubWindow();
    if (!next) {
        const QList<QMdiSubWindow*> recent = area_->subWindowList(QMdiArea::ActivationHistoryOrder);
        if (recent.isEmpty())
            return;
        next = recent.last();
    }
    next->showMaximized();
    area_->setActiveSubWindow(next);
}

bool DocumentManager::CloseDocument(ShellDocument* document) {
    if (!document)
        return false;
    // With this hold alive, even a close made here parks the document in discarded_; it is freed
    // when hold ends at return.
    const DocumentHold hold = Hold(document);
    if (!document->SaveModified())
        return false;
    // Destroys nothing where the question's events already did.
    Destroy(document);
    return true;
}

bool DocumentManager::SaveAllModified() {
    // The first refusal stops the loop with false, leaving later documents unasked.
    for (ShellDocument* document : Documents()) {
        // An earlier document's question ran events, which may have closed
        // this one.
        if (!IsOpen(document))
            continue;
        const DocumentHold hold = Hold(document);
        if (!document->SaveModified())
            return false;
    }
    return true;
}

void DocumentManager::CloseAllDocuments() {
    // No questions are asked; documents with a live hold move to discarded_ rather than being
    // freed.
    while (!entries_.empty())
        Destroy(entries_.back().document.get());
}

void DocumentManager::SetPathName(ShellDocument* document, const std::u16string& path, bool addToRecent) {
    const std::u16string full = RecentFileList::FullPath(path);
    document->SetPathNameOnly(full);
    // The title is the file name only: "/work/plan.kstz" gives "plan.kstz".
    SetTitle(document, QFileInfo(QString::fromStdU16String(full)).fileName().toStdU16String());
    lastFile_ = full;
    if (addToRecent && recent_ && recent_->Add(full))
        emit RecentFilesChanged();
}

std::u16string DocumentManager::LastFilePath() const {
    // A file opened or saved in this run wins over the recent list.
    if (!lastFile_.empty() || !recent_)
        return lastFile_;
    // Server documents have no folder.
    for (int i = 0; i < recent_->GetSize(); ++i) {
        // Entries with a non-empty GUID text are skipped.
        if (!(*recent_)[i].empty() && recent_->GetGuidText(i).empty())
            return (*recent_)[i];
    }
    return {};
}

void DocumentManager::SetTitle(ShellDocument* document, const std::u16string& title) {
    document->SetTitle(title);
    if (QMdiSubWindow* frame = FrameOf(document))
        frame->setWindowTitle(FrameTitle(*document));
    emit TitlesChanged();
}

bool DocumentManager::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        // qobject_cast gives null for anything that is not a frame, and DocumentOf(null) is null,
        // so such events fall through.
        auto* frame = qobject_cast<QMdiSubWindow*>(watched);
        if (ShellDocument* document = DocumentOf(frame)) {
            // The frame cannot be deleted inside its own close event: the
            // close is refused here and done once the event has returned,
            // at a moment when nothing else uses the document.
            event->ignore();
            WhenMayCloseDocuments(this, [this, document] {
                // The raw pointer is only compared until this check proves the document is still
                // open with a live frame; a document closed meanwhile is skipped.
                if (DocumentOf(FrameOf(document)) == document)
                    CloseDocument(document);
            });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace km

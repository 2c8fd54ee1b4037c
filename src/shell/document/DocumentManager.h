#pragma once
// Keeps the open documents and their child frames in the multiple-document
// area: creates them through the template for New and Open, finds a
// document that is already open, asks before a frame closes, names
// documents and feeds the recent-files list.

#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/document/ClosingWork.h"

class QMdiArea;

namespace km {

class DocumentHold;
class DocumentTemplate;
class RecentFileList;
class ShellDocument;

class DocumentManager : public QObject {
    Q_OBJECT
public:
    explicit DocumentManager(QObject* parent = nullptr);
    ~DocumentManager() override;

    void SetArea(QMdiArea* area);
    QMdiArea* Area() const { return area_; }
    void SetTemplate(std::unique_ptr<DocumentTemplate> docTemplate);
    bool HasTemplate() const { return template_ != nullptr; }
    void SetRecentFileList(RecentFileList* list) { recent_ = list; }

    // Null when the document could not be made or opened (the document has
    // shown its own message). A file already open is activated instead.
    ShellDocument* OpenDocumentFile(const std::u16string& path);
    ShellDocument* NewDocument();
    // A document filled by open (a server document) under the given title;
    // null when open fails, which has shown its own message.
    ShellDocument* OpenWith(const std::function<bool(ShellDocument&)>& open, const std::u16string& title);
    void ActivateDocument(ShellDocument* document);

    ShellDocument* ActiveDocument() const;
    QMdiSubWindow* FrameOf(const ShellDocument* document) const;
    ShellDocument* DocumentOf(const QMdiSubWindow* frame) const;
    std::vector<ShellDocument*> Documents() const;
    ShellDocument* FindByPath(const std::u16string& fullPath) const;

    // A handling that runs events while it uses a document (a server call
    // with its progress, a box, a dialog) holds it: posted work run by those
    // events may close or discard the document. It then leaves the list at
    // once, but it and its window live on, hidden, until the last hold is
    // let go. After each such call the handling asks IsOpen and does nothing
    // more to a document that is no longer open.
    DocumentHold Hold(ShellDocument* document);
    // A handling that runs events and holds no document of its own yet
    // (the watcher's handling between documents, a command with no active
    // document) holds this: work that closes documents waits for it too.
    DocumentHold HoldAny();
    // Whether the document is in the list of open documents.
    bool IsOpen(const ShellDocument* document) const;

    // The one rule for work that closes or discards documents outside the
    // handling that uses them (a postponed close of the main window or of
    // a document's window, a reload she chose, the watcher's idle
    // handling): it runs only while no modal box, menu or drag is open, no
    // file or server work runs on a worker, no handling holds a document
    // and the main window is enabled (ClosingWork).
    bool MayCloseDocuments() const;
    // Runs `work` at the next such moment, never at once; in the order
    // given, dropped once `context` has gone.
    void WhenMayCloseDocuments(QObject* context, std::function<void()> work);
    // Closed or discarded, and kept only for a handling that holds it.
    bool IsDiscarded(const ShellDocument* document) const;

    // Asks the document first; false when it stays open.
    bool CloseDocument(ShellDocument* document);
    // Closes without the save question: its changes are given up.
    void DiscardDocument(ShellDocument* document) { Destroy(document); }
    void NotifyRecentFilesChanged() { emit RecentFilesChanged(); }
    bool SaveAllModified();
    void CloseAllDocuments();

    // The document's file: path, title (the file name) and recent entry.
    void SetPathName(ShellDocument* document, const std::u16string& path, bool addToRecent = true);
    void SetTitle(ShellDocument* document, const std::u16string& title);
    // A document window's title: the document's, with the place of the
    // unsaved-changes mark.
    static QString FrameTitle(const ShellDocument& document);
    // The last file opened or saved, in this run or (from the recent files)
    // in an earlier one; empty when there is none.
    std::u16string LastFilePath() const;

signals:
    void ActiveDocumentChanged(km::ShellDocument* document);
    void TitlesChanged();
    void RecentFilesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DocumentHold;
    struct Entry {
        std::unique_ptr<ShellDocument> document;
        // The frame may go first, with the main window.
        QPointer<QMdiSubWindow> frame;
    };
    ShellDocument* Adopt(std::unique_ptr<ShellDocument> document, QMdiSubWindow* frame);
    // A new document and its frame, with `init` run on the document; when
    // init fails, neither.
    std::unique_ptr<ShellDocument> Create(const std::function<bool(ShellDocument&)>& init,
                                          QMdiSubWindow*& frame);
    void ActivateAfterMinimized(QMdiSubWindow* frame);
    void Destroy(ShellDocument* document);
    void Release(const ShellDocument* document);
    // After a maximised window closed: the window that comes forward, maximised.
    void MaximiseNextWindow();

    QMdiArea* area_ = nullptr;
    std::unique_ptr<DocumentTemplate> template_;
    RecentFileList* recent_ = nullptr;
    std::u16string lastFile_;
    std::vector<Entry> entries_;
    // Documents that left the list while a handling held them, with their
    // hidden windows.
    std::vector<Entry> discarded_;
    std::map<const ShellDocument*, int> holds_;
    // Every hold alive, with or without a document.
    int handlings_ = 0;
    ClosingWork closing_;
    int untitledCount_ = 0;
};

// Keeps a document (and its window) alive while it lives; copies hold too.
// Letting go of the last hold of a discarded document destroys it.
class DocumentHold {
public:
    DocumentHold() = default;
    DocumentHold(const DocumentHold& other) : DocumentHold(other.manager_, other.document_) {}
    DocumentHold& operator=(const DocumentHold& other) {
        if (this != &other) {
            DocumentHold copy(other);
            Swap(copy);
        }
        return *this;
    }
    ~DocumentHold() { Reset(); }
    void Reset();
    ShellDocument* Document() const { return document_; }

private:
    friend class DocumentManager;
    DocumentHold(DocumentManager* manager, ShellDocument* document);
    void Swap(DocumentHold& other) {
        std::swap(manager_, other.manager_);
        std::swap(document_, other.document_);
    }
    QPointer<DocumentManager> manager_;
    ShellDocument* document_ = nullptr;
};

}  // namespace km

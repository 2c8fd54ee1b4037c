#pragma once
// Keeps the open documents and their child frames in the multiple-document
// area: creates them through the template for New and Open, finds a
// document that is already open, asks before a frame closes, names
// documents and feeds the recent-files list.

#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMdiArea;

namespace km {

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
    // After a maximised window closed: the window that comes forward, maximised.
    void MaximiseNextWindow();

    QMdiArea* area_ = nullptr;
    std::unique_ptr<DocumentTemplate> template_;
    RecentFileList* recent_ = nullptr;
    std::u16string lastFile_;
    std::vector<Entry> entries_;
    int untitledCount_ = 0;
};

}  // namespace km

#pragma once
// The application's main window: the ribbon, the multiple-document area
// and the status bar with the validation pane. It shows the active
// document's filters in the ribbon and applies a changed filter to the
// document, keeps the language menu, answers open requests from the shell
// and from dropped files, and handles a few commands of its own.

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "shell/common/CommandTarget.h"

class QMdiArea;
class QMimeData;

namespace km {

class ColorStatusBar;
class StatusWords;
class CommandRouter;
class DocumentManager;
class KestrelmondeDoc;
class RecentFileList;
class RibbonBar;
class RibbonPanel;
class ShellDocument;
class WorkTypeList;

// What the frame needs from the rest of the application.
struct MainFrameServices {
    std::function<std::string()> getLanguage;
    // Stores the language option and saves the options file.
    std::function<void(const std::string&)> setLanguage;
    std::function<std::vector<std::string>()> listLanguages;
    // Prints a window's screen image on the default printer; unset until
    // the chart output is there, which leaves Print App Window disabled.
    std::function<void(QWidget* window, int marginPercent)> printWindowImage;
};

class MainFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 800;
    static constexpr int kMinHeight = 600;
    static constexpr int kMaxExecuteLength = 519;
    static constexpr int kRecentEntries = 8;
    // How soon a close or open request that met a file's work is retried.
    static constexpr int kBusyRetryMs = 100;

    MainFrame(CommandRouter& router, DocumentManager& documents, RecentFileList* recent,
              MainFrameServices services, QWidget* parent = nullptr);
    ~MainFrame() override;

    // Builds the status bar and the ribbon; false when either fails.
    bool Create();

    RibbonBar* GetRibbonBar() const { return ribbon_; }
    ColorStatusBar* GetStatusBar() const { return statusBar_; }
    QMdiArea* MdiArea() const { return area_; }

    void RefillRibbonWorkTypeCombo(const WorkTypeList& workTypes);
    void SelectWorkTypeFilter(int workTypeId);
    void SelectWorkStatusFilter(int index);
    int LastAppliedWorkType() const { return lastWorkType_; }
    int LastAppliedWorkStatus() const { return lastWorkStatus_; }

    const std::u16string& GetValidationText() const { return validationText_; }
    void SetValidationText(const std::u16string& text);

    // The product title, and " - " with the active document's title.
    void SetProductTitle(const QString& title);
    void UpdateFrameTitle();

    // A request of the shell to open a file, as a second start sends it:
    // acknowledged at once (the caller does that), cut to 519 characters,
    // ignored while a modal dialog is open.
    void OnExecute(const QString& command);
    static QString MakeOpenCommand(const QString& path);
    static bool ParseOpenCommand(const QString& command, QString& path);

    // The prompt shown for a filter entry in the message pane.
    static QString WorkTypePrompt(int workTypeId, const QString& name);
    static QString WorkStatusPrompt(int index);

    // Opens the local files among dropped items.
    void OpenDroppedFiles(const QMimeData& data);

    // The word of long work in the status bar, painted at once.
    void ShowBusyMessage(const std::u16string& text);
    // The work of `text` has ended: the status bar shows the newest word or
    // note still standing (StatusWords).
    void EndBusyMessage(const std::u16string& text);
    // A note on what a finished command did, shown for `ms`.
    void ShowStatusNote(const std::u16string& text, int ms);

    // Re-reads the recent-files list into the application menu.
    void RefreshRecentFiles();

    bool OnUpdateCommand(int id, CommandUpdate& ui) override;
    bool OnCommand(int id) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString Tr(const char* text) const;
    void BuildApplicationMenu();
    void InstallShortcuts();
    void BuildHomeCategory();
    void BuildWindowCategory();
    void CreateWorkTypeCombo(RibbonPanel* panel);
    void CreateWorkStatusCombo(RibbonPanel* panel);
    void CreateLanguageButton(RibbonPanel* panel);
    bool FiltersEnabled(bool forLastDay) const;
    void OnWorkTypeFilter();
    void OnWorkStatusFilter();
    void OnLastDayOnly();
    void TileDocumentWindows();
    void OnLanguage(int id);
    void OnActiveDocumentChanged(ShellDocument* document);
    void FollowDocument(KestrelmondeDoc* document);
    void FollowCommandStates(KestrelmondeDoc& document);

    CommandRouter& router_;
    DocumentManager& documents_;
    RecentFileList* recent_;
    MainFrameServices services_;
    ColorStatusBar* statusBar_ = nullptr;
    StatusWords* statusWords_ = nullptr;
    // A close waits for the moment documents may close.
    bool closeWaiting_ = false;
    int lastWorkType_ = -1;
    int lastWorkStatus_ = 0;
    RibbonBar* ribbon_ = nullptr;
    QMdiArea* area_ = nullptr;
    std::u16string validationText_;
    // To the active project document's announcements (and its tree's and
    // window's), which the ribbon follows.
    std::vector<QMetaObject::Connection> following_;
    QString productTitle_;
};

}  // namespace km

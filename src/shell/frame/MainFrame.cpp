/*
 * The main window: a multi-document area holding the document windows, the ribbon with its
 * application menu and categories, and the status bar with its validation pane. Every ribbon
 * control is an action taken from the CommandRouter by command id. Clicks therefore run through
 * the router's route, and this frame answers its own ids in OnUpdateCommand and OnCommand. The
 * constructor only wires the area to the DocumentManager; Create must then run once to build the
 * bar, the ribbon and the shortcuts. When the active document changes, the frame cuts its
 * connections to the previous document, refills the filter boxes and forwards the new document's
 * change signals to ScheduleUpdate.
 */
#include "shell/frame/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/ProductVersion.h"
#include "core/Translator.h"
#include "model/WorkTypeList.h"
#include "platform/UserPrompt.h"
#include "shell/common/BackgroundWork.h"
#include "shell/common/CommandIcons.h"
#include "shell/common/CommandIds.h"
#include "shell/common/RecentFileList.h"
#include "shell/dialogs/ApplicationIcon.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/document/ShellDocument.h"
#include "shell/frame/ChildFrame.h"
#include "shell/frame/ColorStatusBar.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/StatusWords.h"
#include "shell/frame/VisualManager.h"
#include "shell/ribbon/ApplicationMenu.h"
#include "shell/ribbon/RibbonBar.h"
#include "shell/ribbon/RibbonButton.h"
#include "shell/ribbon/RibbonCategory.h"
#include "shell/ribbon/RibbonPanel.h"
#include "shell/tree/TreeView.h"

namespace km {

namespace {

// Looks up text in the translator under a context and converts the UTF-16 result to a QString.
QString Translated(const char* context, const char* text) {
    return QString::fromStdU16String(Translator::Translate(context, text));
}

// The "all" entry of both filter boxes. OnWorkTypeFilter compares the box text with it, so the
// same translated string must be used wherever it is added or compared.
QString AllEntry() {
    return Translated("Common", "----ALL----");
}

// Status-bar prompt shared by the all-types choice and the all-statuses choice.
constexpr const char* kAllTasksPrompt = "Show ALL tasks in editable tabs 'Stories' and 'Tasks'";

}  // namespace

MainFrame::MainFrame(CommandRouter& router, DocumentManager& documents, RecentFileList* recent,
                     MainFrameServices services, QWidget* parent)
    : QMainWindow(parent),
      router_(router),
      documents_(documents),
      recent_(recent),
      services_(std::move(services)) {
    setMinimumSize(kMinWidth, kMinHeight);
    // Dropped local files are opened by dropEvent.
    setAcceptDrops(true);
    area_ = new QMdiArea(this);
    area_->setViewMode(QMdiArea::SubWindowView);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(area_);
    documents_.SetArea(area_);
    // Connected before Create runs. RefreshRecentFiles returns early until the ribbon exists, so a
    // signal arriving before then does no harm.
    connect(&documents_, &DocumentManager::ActiveDocumentChanged, this, &MainFrame::OnActiveDocumentChanged);
    connect(&documents_, &DocumentManager::TitlesChanged, this, &MainFrame::UpdateFrameTitle);
    connect(&documents_, &DocumentManager::RecentFilesChanged, this, &MainFrame::RefreshRecentFiles);
}

MainFrame::~MainFrame() {
    // The area's windows go with the frame and would report to a half
    // destroyed frame.
    disconnect(&documents_, nullptr, this, nullptr);
    // Also cuts the area's own signals to the manager, so none reach it while the area is torn
    // down.
    disconnect(area_, nullptr, &documents_, nullptr);
}

// Every ribbon text translates under the Toolbar context.
QString MainFrame::Tr(const char* text) const {
    return Translated("Toolbar", text);
}

// Order matters here. The status bar and its validation pane must exist before any update pass can
// reach the ValidationPane branch. Every button must be added before InstallKeyTips and
// InstallShortcuts walk the ribbon's children.
bool MainFrame::Create() {
    // The style is set on the application, so it applies to every window, not only this frame.
    qApp->setStyle(new VisualManager);
    InstallIconTheme();
    // Every document window inherits it instead of the toolkit's logo.
    qApp->setWindowIcon(ApplicationIcon());

    statusBar_ = new ColorStatusBar(this);
    setStatusBar(statusBar_);
    statusWords_ = new StatusWords(*statusBar_);
    // The string table's text of the pane until the first update.
    statusBar_->AddValidationPane(Translated("Common", "Validation OK"), width() * 2 / 3);
    // Creating this action makes every UpdateAll pass ask for cmd::ValidationPane. OnUpdateCommand
    // uses that call to push validationText_ into the pane.
    router_.Action(cmd::ValidationPane);

    ribbon_ = new RibbonBar(this);
    setMenuWidget(ribbon_);
    ribbon_->SetApplicationButton(ApplicationIcon(), QStringLiteral("f"), QStringLiteral("File"),
                                  QSize(45, 45));
    ribbon_->SetMainCategoryTitle(QStringLiteral("File"));
    BuildApplicationMenu();
    BuildHomeCategory();
    BuildWindowCategory();
    // About sits in the tab row, beside the category tabs, with key tip a.
    ribbon_->AddToTabRow(router_.Action(cmd::AppAbout), CommandIcon(cmd::AppAbout), Tr("About"),
                         QStringLiteral("a"));
    ribbon_->InstallKeyTips(this);
    InstallShortcuts();
    RefreshRecentFiles();
    return true;
}

// Each action is also added to the frame itself, so its key works whichever widget of this window
// has the keyboard.
void MainFrame::InstallShortcuts() {
    // The platform's own keys for the commands that have one.
    const std::pair<int, QKeySequence::StandardKey> keys[] = {
        {cmd::FileNew, QKeySequence::New},     {cmd::FileOpen, QKeySequence::Open},
        {cmd::FileSave, QKeySequence::Save},   {cmd::FileSaveAs, QKeySequence::SaveAs},
        {cmd::FileClose, QKeySequence::Close}, {cmd::Undo, QKeySequence::Undo},
        {cmd::Redo, QKeySequence::Redo},       {cmd::AppExit, QKeySequence::Quit},
    };
    for (const auto& [id, key] : keys) {
        QAction* action = router_.Action(id);
        action->setShortcuts(key);
        addAction(action);
    }
    // Each ribbon element names its command's key in its tooltip and shows
    // the command's picture in every menu.
    for (QWidget* element : ribbon_->findChildren<QWidget*>()) {
        const QVariant id = element->property("commandId");
        // Only elements whose commandId names an action that already exists are touched. HasAction
        // is checked first because Action would create a missing action as a side effect.
        if (!id.isValid() || !router_.HasAction(id.toInt()))
            continue;
        QAction* action = router_.Action(id.toInt());
        // An icon already set on the action is kept.
        if (action->icon().isNull())
            action->setIcon(CommandIcon(id.toInt()));
        const QString key = action->shortcut().toString(QKeySequence::NativeText);
        // The key is appended once and only to a non-empty tooltip. For example, "Save the active
        // document" becomes "Save the active document (Ctrl+S)" where that is the native Save key;
        // a tooltip that already contains the key is left alone.
        if (!key.isEmpty() && !element->toolTip().isEmpty() && !element->toolTip().contains(key))
            element->setToolTip(QStringLiteral("%1 (%2)").arg(element->toolTip(), key));
    }
}

void MainFrame::BuildApplicationMenu() {
    ApplicationMenu* menu = ribbon_->GetApplicationMenu();
    // The image argument is ignored; every picture comes from CommandIcon.
    auto add = [&](int id, const char* text, int /*image*/, const char* description) {
        menu->AddButton(router_.Action(id), Tr(text), CommandIcon(id), Tr(description));
    };
    add(cmd::FileNew, "&New", 0, "Create a new agile project");
    menu->AddSeparator();
    add(cmd::FileOpen, "&Open...", 1, "Open an existing document");
    menu->AddButton(router_.Action(cmd::OpenFromServer), Tr("Open &From Server..."),
                    CommandIcon(cmd::OpenFromServer), Tr("Open document from Server"));
    menu->AddSeparator();
    add(cmd::FileClose, "&Close", 3, "Close the active document");
    menu->AddSeparator();
    add(cmd::FileSave, "&Save", 4, "Save the active document");
    add(cmd::FileSaveAs, "Save &As...", 5, "Save the active document into a local file with a new name");
    add(cmd::SaveOnServerAs, "Save On S&erver As...", 6,
        "Save project on Kestrelmonde Server with a new name");

    // One action per recent slot, with ids FileMruFirst up to FileMruFirst + kRecentEntries - 1.
    // RefreshRecentFiles hides the slots that hold no file.
    std::vector<QAction*> entries;
    for (int i = 0; i < kRecentEntries; ++i)
        entries.push_back(router_.Action(cmd::FileMruFirst + i));
    menu->SetRecentList(Tr("Recent Documents"), 300, entries);
    menu->AddBottomButton(router_.Action(cmd::AppExit), Tr("E&xit"), CommandIcon(cmd::AppExit),
                          Tr("Quit the application; prompts to save documents"));
    // The recent entries are refreshed each time the menu opens, not only when the manager
    // announces a change.
    menu->aboutToShow = [this] { RefreshRecentFiles(); };
}

void MainFrame::BuildHomeCategory() {
    // The category caption drops the translated text's mnemonic ampersand; the key tip h takes its
    // place.
    RibbonCategory* home = ribbon_->AddCategory(Tr("&Home").remove(QLatin1Char('&')), QStringLiteral("h"));
    // The context argument picks the translation context of the caption only; descriptions always
    // translate under Toolbar.
    auto large = [&](RibbonPanel* panel, int id, const char* text, int /*image*/, const char* description,
                     const char* context = "Toolbar") {
        panel->AddLargeButton(router_.Action(id), Translated(context, text), CommandIcon(id),
                              Tr(description));
    };
    // A large button shows only its large image.
    auto largeWith = [&](RibbonPanel* panel, int id, const char* text, int /*small*/, int /*big*/,
                         const char* description) {
        panel->AddLargeButton(router_.Action(id), Tr(text), CommandIcon(id), Tr(description));
    };

    RibbonPanel* general = home->AddPanel(Tr("General"), ThemeIcon("document-properties"));
    large(general, cmd::FileSave, "&Save", 0, "Save the active document");
    general->AddSeparator();
    large(general, cmd::GoToUpperNode, "Go to Upper Node", 1, "Select upper node in left pane tree");
    general->AddSeparator();
    large(general, cmd::Undo, "Undo", 10, "Undo the latest edition");
    large(general, cmd::Redo, "Redo", 11, "Redo the latest edition");
    general->AddSeparator();
    large(general, cmd::PrintAppWindow, "Print App Window", 9, "Print current content of application window");

    RibbonPanel* exportPanel = home->AddPanel(Tr("Export"), ThemeIcon("x-office-spreadsheet"));
    large(exportPanel, cmd::ExportExcel, "Excel Workbook", 2,
          "Export to Microsoft Excel grid or chart in the right pane");
    largeWith(exportPanel, cmd::ExportOds, "ODF Spreadsheet", 14, 19,
              "Export grid or chart to OpenDocument Spreadsheet");

    RibbonPanel* local = home->AddPanel(Tr("Local File"), ThemeIcon("folder"));
    auto small = [&](int id, const char* text, int /*image*/, const char* description) {
        local->AddSmallButton(router_.Action(id), Tr(text), CommandIcon(id), Tr(description));
    };
    small(cmd::FileNew, "&New", 0, "Create a new agile project");
    small(cmd::FileOpen, "&Open", 1, "Open an existing document");
    small(cmd::FileSaveAs, "Save &As", 2, "Save the active document into a local file with a new name");

    RibbonPanel* server = home->AddPanel(Tr("Remote Server"), ThemeIcon("network-server"));
    // The doubled ampersand shows as a single one in the caption.
    large(server, cmd::ServerSettings, "Settings && Registration", 3,
          "Kestrelmonde Server settings and registration of new users");
    server->AddSeparator();
    // The server panel's captions translate under their own context, since their short texts
    // (Open, Save As) differ from the local ones.
    large(server, cmd::OpenFromServer, "Open", 5, "Open document from Server", "ToolbarServer");
    large(server, cmd::SaveOnServerAs, "Save As", 6, "Save project on Kestrelmonde Server with a new name",
          "ToolbarServer");

    RibbonPanel* budget = home->AddPanel(Tr("Budget Info"), ThemeIcon("dialog-password"));
    large(budget, cmd::SetPassword, "Set Password", 7, "Set password for 'Resources & Budget' tab");
    large(budget, cmd::RemovePassword, "Remove Password", 8, "Remove password for 'Resources & Budget' tab");

    RibbonPanel* filters = home->AddPanel(Tr("Spreadsheet Filters"), ThemeIcon("edit-find"));
    filters->AddLabel(Tr("Work Type:"));
    filters->AddLabel(Tr("Work Status:"));
    // Made checkable so the update pass can mirror document->lastDayOnly into it.
    QAction* lastDay = router_.Action(cmd::LastDayOnly);
    lastDay->setCheckable(true);
    filters->AddCheckBox(lastDay, Tr("Show Last Day only"),
                         Tr("In all spreadsheets show column for the last reported day only"));
    CreateWorkTypeCombo(filters);
    CreateWorkStatusCombo(filters);

    RibbonPanel* general2 = home->AddPanel(Tr("General"), ThemeIcon("preferences-desktop-locale"));
    CreateLanguageButton(general2);
    large(general2, cmd::ContactUs, "Contact us", 12,
          "Send email to Kestrelmonde support team with question or note");
    // Collapsed, two panels named "General" would look alike: this one
    // goes by its first button.
    general2->SetCollapsedCaption(QStringLiteral("Language"));
}

void MainFrame::BuildWindowCategory() {
    RibbonCategory* window = ribbon_->AddCategory(Tr("Window"), QStringLiteral("w"));
    RibbonPanel* placement = window->AddPanel(Tr("Placement"), ThemeIcon("preferences-system-windows"));
    auto large = [&](int id, const char* text, int /*image*/, const char* description) {
        placement->AddLargeButton(router_.Action(id), Tr(text), CommandIcon(id), Tr(description));
    };
    large(cmd::WindowCascade, "Cascade", 0, "Arrange windows so they overlap");
    large(cmd::WindowTile, "Tile", 1, "Arrange windows as non-overlapping tiles");
    large(cmd::WindowSplit, "Split", 2, "Switch on split mode to adjust windows positions");
}

void MainFrame::CreateWorkTypeCombo(RibbonPanel* panel) {
    // Created empty. Its entries arrive from RefillRibbonWorkTypeCombo once a document becomes
    // active.
    panel->AddComboBox(router_.Action(cmd::WorkTypeFilter), 80,
                       Tr("In 'Tasks' and 'Stories' tabs filter data by the selected work type"));
}

void MainFrame::CreateWorkStatusCombo(RibbonPanel* panel) {
    QComboBox* combo =
        panel->AddComboBox(router_.Action(cmd::WorkStatusFilter), 80,
                           Tr("In 'Tasks' and 'Stories' tabs filter data by the selected work status"));
    // The index order matters: 0 is all, 1 is to do and 2 is done. WorkStatusPrompt and the
    // document's workStatusFilter read these indexes.
    combo->addItem(AllEntry());
    combo->addItem(Translated("Common", "To Do"));
    combo->addItem(Translated("Common", "Done"));
    combo->setCurrentIndex(0);
    lastWorkStatus_ = 0;
}

// Entry ids start at LanguageFirst for English and go up by one for each listed language.
// OnUpdateCommand and OnCommand answer ids from LanguageFirst through LanguageLast, which covers
// English and nine more names.
void MainFrame::CreateLanguageButton(RibbonPanel* panel) {
    std::vector<std::string> languages;
    if (services_.listLanguages)
        languages = services_.listLanguages();
    auto* menu = new QMenu(this);
    auto addEntry = [&](int id, const QString& name) {
        QAction* action = router_.Action(id);
        // The shown text doubles each ampersand so that no letter of the name becomes a mnemonic.
        // The unchanged name is stored in languageName, which is what gets compared with the
        // current language.
        action->setText(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setProperty("languageName", name);
        action->setCheckable(true);
        menu->addAction(action);
    };
    addEntry(cmd::LanguageFirst, QStringLiteral("English"));
    for (size_t i = 0; i < languages.size(); ++i)
        addEntry(cmd::LanguageFirst + 1 + static_cast<int>(i), QString::fromStdString(languages[i]));
    panel->AddMenuButton(
        router_.Action(cmd::Language), QStringLiteral("Language"), CommandIcon(cmd::Language),
        Tr("Languages are defined in '*.XML' files. Clone XML file and translate GUI to a new language!"),
        menu);
}

// Lists only trackable types, in the map's key order, and puts the all entry last. The all entry
// is then selected, and lastWorkType_ is reset to match, so a cancelled change later returns to
// all.
void MainFrame::RefillRibbonWorkTypeCombo(const WorkTypeList& workTypes) {
    QComboBox* combo = ribbon_->FindComboBox(cmd::WorkTypeFilter);
    if (!combo)
        return;
    combo->clear();
    for (const auto& [id, type] : workTypes.types) {
        if (!type.trackable)
            continue;
        // A long name is cut in the box; its entry's tooltip gives it whole.
        const QString name = QString::fromStdString(type.name);
        combo->addItem(name);
        combo->setItemData(combo->count() - 1, name, Qt::ToolTipRole);
    }
    combo->addItem(AllEntry());
    combo->setCurrentIndex(combo->count() - 1);
    lastWorkType_ = WorkTypeList::kAllId;
}

// Selects by exact, case-sensitive name. With no active document, an id the document does not
// know, or a name missing from the box, the selection is left as it was.
void MainFrame::SelectWorkTypeFilter(int workTypeId) {
    QComboBox* combo = ribbon_->FindComboBox(cmd::WorkTypeFilter);
    ShellDocument* document = documents_.ActiveDocument();
    if (!combo || !document)
        return;
    QString name;
    if (workTypeId == WorkTypeList::kAllId) {
        name = AllEntry();
    } else {
        const WorkTypeList* types = document->GetWorkTypes();
        if (!types)
            return;
        auto found = types->types.find(workTypeId);
        if (found == types->types.end())
            return;
        name = QString::fromStdString(found->second.name);
    }
    const int index = combo->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

void MainFrame::SelectWorkStatusFilter(int index) {
    if (QComboBox* combo = ribbon_->FindComboBox(cmd::WorkStatusFilter))
        combo->setCurrentIndex(index);
}

// The text is only stored here. The pane shows it at the next update pass, through the
// ValidationPane branch of OnUpdateCommand.
void MainFrame::SetValidationText(const std::u16string& text) {
    validationText_ = text;
    router_.ScheduleUpdate();
}

void MainFrame::SetProductTitle(const QString& title) {
    productTitle_ = title;
    UpdateFrameTitle();
}

void MainFrame::UpdateFrameTitle() {
    // The product title's [*] is rewritten before the document part is appended.
    QString title = QString(productTitle_).replace(QStringLiteral("[*]"), QStringLiteral("[[*]]"));
    ShellDocument* document = documents_.ActiveDocument();
    if (document)
        title += QStringLiteral(" - ") + DocumentManager::FrameTitle(*document);
    setWindowTitle(title);
    // The modified mark follows the active document and is cleared when there is none.
    setWindowModified(document && document->IsModified());
}

void MainFrame::ShowBusyMessage(const std::u16string& text) {
    // This and the two status calls below do nothing until Create has made StatusWords.
    if (statusWords_)
        statusWords_->BeginWork(QString::fromStdU16String(text));
}

void MainFrame::EndBusyMessage(const std::u16string& text) {
    if (statusWords_)
        statusWords_->EndWork(QString::fromStdU16String(text));
}

void MainFrame::ShowStatusNote(const std::u16string& text, int ms) {
    if (statusWords_)
        statusWords_->ShowNote(QString::fromStdU16String(text), ms);
}

// Each slot's button is shown only where the list has a non-empty entry. Its caption is "&N name",
// so slot 0 gets key 1, and ampersands in the name are doubled. The full path becomes the tooltip.
void MainFrame::RefreshRecentFiles() {
    if (!ribbon_)
        return;
    const auto& buttons = ribbon_->GetApplicationMenu()->RecentButtons();
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
        const bool present = recent_ && i < recent_->GetSize() && !(*recent_)[i].empty();
        buttons[i]->setVisible(present);
        if (!present)
            continue;
        QString shown = QString::fromStdU16String(recent_->GetDisplayName(i));
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        buttons[i]->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        buttons[i]->setToolTip(QString::fromStdU16String((*recent_)[i]));
    }
}

QString MainFrame::WorkTypePrompt(int workTypeId, const QString& name) {
    switch (workTypeId) {
        case WorkTypeList::kAllId: return QString::fromLatin1(kAllTasksPrompt);
        case WorkTypeList::kCodingId:
            return QStringLiteral("Show coding tasks only in editable tabs 'Stories' and 'Tasks'");
        case WorkTypeList::kTestingId:
            return QStringLiteral("Show testing tasks only in editable tabs 'Stories' and 'Tasks'");
        default:
            // Any other type is named in the prompt by the text chosen in the box.
            return QStringLiteral("Show '%1' tasks only in editable tabs 'Stories' and 'Tasks'").arg(name);
    }
}

QString MainFrame::WorkStatusPrompt(int index) {
    switch (index) {
        case 1: return QStringLiteral("Show todo tasks only in editable tabs 'Stories' and 'Tasks'");
        case 2: return QStringLiteral("Show done tasks only in editable tabs 'Stories' and 'Tasks'");
        // Index 0, and any index other than 1 or 2, falls back to the all-tasks prompt.
        default: return QString::fromLatin1(kAllTasksPrompt);
    }
}

// The type and status filters apply only on page 1 of an iteration or story sheet. The last-day
// check also applies on any task sheet: on a task sheet, forLastDay true gives enabled and false
// gives disabled.
bool MainFrame::FiltersEnabled(bool forLastDay) const {
    ShellDocument* document = documents_.ActiveDocument();
    if (!document)
        return false;
    const ShownSheet sheet = document->GetShownSheet();
    if ((sheet.kind == SheetKind::Iteration || sheet.kind == SheetKind::Story) && sheet.activePage == 1)
        return true;
    return forLastDay && sheet.kind == SheetKind::Task;
}

// Every id handled here returns true even when the command is disabled, so the route stops at this
// frame. Returning false passes the id on to the next target.
bool MainFrame::OnUpdateCommand(int id, CommandUpdate& ui) {
    ShellDocument* document = documents_.ActiveDocument();
    switch (id) {
        case cmd::GoToUpperNode: ui.enabled = document && document->CanGoToUpperNode(); return true;
        case cmd::PrintAppWindow:
            ui.enabled = document && document->HasView() && services_.printWindowImage;
            return true;
        case cmd::ContactUs:
        // ui starts out enabled, so both commands stay enabled.
        case cmd::Language: return true;
        case cmd::WorkTypeFilter:
        case cmd::WorkStatusFilter: ui.enabled = FiltersEnabled(false); return true;
        case cmd::LastDayOnly:
            ui.enabled = FiltersEnabled(true);
            ui.checked = document && document->lastDayOnly;
            return true;
        case cmd::WindowCascade:
        // Cascade and Tile need a current document window.
        case cmd::WindowTile: ui.enabled = area_->currentSubWindow() != nullptr; return true;
        // Serves as a hook run by every update pass. It copies the stored text into the pane and
        // leaves the action enabled; SetText does nothing when the text has not changed.
        case cmd::ValidationPane:
            if (statusBar_ && statusBar_->GetValidationPane())
                statusBar_->GetValidationPane()->SetText(QString::fromStdU16String(validationText_));
            return true;
        default: break;
    }
    // A language entry is checked when its stored name equals the current language. An empty
    // current language counts as English.
    if (id >= cmd::LanguageFirst && id <= cmd::LanguageLast) {
        std::string language = services_.getLanguage ? services_.getLanguage() : std::string();
        if (language.empty())
            language = "English";
        ui.checked = router_.Action(id)->property("languageName").toString().toStdString() == language;
        return true;
    }
    return false;
}

bool MainFrame::OnCommand(int id) {
    switch (id) {
        case cmd::GoToUpperNode:
            if (ShellDocument* document = documents_.ActiveDocument())
                document->GoToUpperNode();
            return true;
        case cmd::PrintAppWindow:
            // The window is brought to the front before the print service is called.
            raise();
            activateWindow();
            if (services_.printWindowImage)
                services_.printWindowImage(this, 5);
            return true;
        case cmd::ContactUs:
            QDesktopServices::openUrl(QUrl(QString::fromStdU16String(MakeSupportMailAddress())));
            return true;
        case cmd::WorkTypeFilter: OnWorkTypeFilter(); return true;
        case cmd::WorkStatusFilter: OnWorkStatusFilter(); return true;
        case cmd::LastDayOnly: OnLastDayOnly(); return true;
        case cmd::WindowCascade: area_->cascadeSubWindows(); return true;
        case cmd::WindowTile: TileDocumentWindows(); return true;
        // The Language button only opens its menu, so it has nothing to run.
        case cmd::Language: return true;
        default: break;
    }
    if (id >= cmd::LanguageFirst && id <= cmd::LanguageLast) {
        OnLanguage(id);
        return true;
    }
    return false;
}

void MainFrame::TileDocumentWindows() {
    // Every open document gets a tile inside the area, a minimised one too.
    // The toolkit's own tiling keeps each window at its minimum size and
    // lets the tiles run off the area (7 documents: 2 could be seen).
    std::vector<QMdiSubWindow*> frames;
    for (QMdiSubWindow* frame : area_->subWindowList()) {
        // Hidden windows that are not minimised are skipped. Minimised and maximised ones are
        // restored to normal first so that setGeometry takes effect.
        if (frame->isHidden() && !frame->isMinimized())
            continue;
        if (frame->isMinimized() || frame->isMaximized())
            frame->showNormal();
        frames.push_back(frame);
    }
    const int n = static_cast<int>(frames.size());
    if (n == 0)
        return;
    const QRect domain = area_->viewport()->rect();
    // Columns and rows as the toolkit tiles; the first windows of the top
    // row take two rows' height where the last row has fewer windows.
    const int columns = std::max(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))), 1);
    const int rows = (n + columns - 1) / columns;
    const int tall = rows > 1 ? columns * rows - n : 0;
    const int width = domain.width() / columns;
    const int height = domain.height() / rows;
    int next = 0;
    for (int row = 0; row < rows && next < n; ++row) {
        for (int column = 0; column < columns && next < n; ++column) {
            if (row == 1 && column < tall)
                continue;  // below a window of double height
            const int left = domain.left() + column * width;
            const int top = domain.top() + row * height;
            // The last column and the last row stretch to the area's edge, taking up the remainder
            // of the integer division.
            const int right = column == columns - 1 ? domain.right() : left + width - 1;
            int bottom = row == rows - 1 ? domain.bottom() : top + height - 1;
            if (row == 0 && column < tall)
                bottom = rows == 2 ? domain.bottom() : top + 2 * height - 1;
            frames[static_cast<size_t>(next++)]->setGeometry(QRect(QPoint(left, top), QPoint(right, bottom)));
        }
    }
    // Fitted after every geometry is set, so each child fits to its final tile.
    for (QMdiSubWindow* frame : frames) {
        if (auto* child = qobject_cast<ChildFrame*>(frame))
            child->FitToTile();
    }
}

void MainFrame::OnWorkTypeFilter() {
    QComboBox* combo = ribbon_->FindComboBox(cmd::WorkTypeFilter);
    // Runs when an entry of the box is chosen. A box with no selection, for example one just
    // cleared, does nothing.
    if (!combo || combo->currentIndex() < 0)
        return;
    ShellDocument* document = documents_.ActiveDocument();
    if (!document)
        return;
    const QString text = combo->currentText();
    int32_t id = WorkTypeList::kAllId;
    if (text != AllEntry()) {
        // A name the active project does not know (the entries belong to the
        // project last refilled) counts as all work types.
        const WorkTypeList* types = document->GetWorkTypes();
        if (types) {
            for (const auto& [typeId, type] : types->types) {
                if (QString::fromStdString(type.name) == text) {
                    id = typeId;
                    break;
                }
            }
        }
    }
    // The prompt is shown before the save question, even if the change is then cancelled.
    statusBar_->showMessage(WorkTypePrompt(id, text));
    // The page's question runs events, which may close the document.
    const DocumentHold hold = documents_.Hold(document);
    // When SavePromptStops says the answer stops the change, the box returns to the type last
    // applied.
    if (SavePromptStops(document->PromptSaveChanges())) {
        SelectWorkTypeFilter(lastWorkType_);
        return;
    }
    // The document may have closed during the question, or it may have no node selected. In either
    // case nothing is stored and the box keeps its new entry.
    if (!documents_.IsOpen(document) || !document->HasSelectedNode())
        return;
    // Stored before the sheet is made again: its rows read the filter.
    document->workTypeFilter = id;
    lastWorkType_ = id;
    // Reselecting the node makes the sheet again with the new filter.
    document->ReselectNode();
}

void MainFrame::OnWorkStatusFilter() {
    QComboBox* combo = ribbon_->FindComboBox(cmd::WorkStatusFilter);
    if (!combo || combo->currentIndex() < 0)
        return;
    const int index = combo->currentIndex();
    // Unlike the type filter, the prompt is shown before a document is even looked up.
    statusBar_->showMessage(WorkStatusPrompt(index));
    ShellDocument* document = documents_.ActiveDocument();
    if (!document)
        return;
    // The page's question runs events, which may close the document.
    const DocumentHold hold = documents_.Hold(document);
    if (SavePromptStops(document->PromptSaveChanges())) {
        // A stopped change puts the box back on the status last applied.
        SelectWorkStatusFilter(lastWorkStatus_);
        return;
    }
    if (!documents_.IsOpen(document) || !document->HasSelectedNode())
        return;
    document->workStatusFilter = index;
    lastWorkStatus_ = index;
    document->ReselectNode();
}

void MainFrame::OnLastDayOnly() {
    ShellDocument* document = documents_.ActiveDocument();
    if (!document)
        return;
    // The page's question runs events, which may close the document.
    const DocumentHold hold = documents_.Hold(document);
    if (SavePromptStops(document->PromptSaveChanges()))
        return;
    if (!documents_.IsOpen(document) || !document->HasSelectedNode())
        return;
    // Execute's closing UpdateAll then sets the check box from the new value.
    document->lastDayOnly = !document->lastDayOnly;
    document->ReselectNode();
}

// Does nothing when the chosen language is already current. Otherwise it tells the user a restart
// is needed and then stores the choice through setLanguage, if that service is set.
void MainFrame::OnLanguage(int id) {
    QAction* action = router_.Action(id);
    const std::string chosen = action->property("languageName").toString().toStdString();
    const std::string current = services_.getLanguage ? services_.getLanguage() : std::string();
    if (chosen == current)
        return;
    ShowMessage(
        Translator::Translate("MessageBox",
                              "To be applied language change requires restart of Kestrelmonde application!"),
        PromptButtons::Ok);
    if (services_.setLanguage)
        services_.setLanguage(chosen);
}

void MainFrame::OnActiveDocumentChanged(ShellDocument* document) {
    // The pane's message was about a page of the document that was active;
    // the sheets of the one now active tell theirs at their next update.
    SetValidationText({});
    // A document that is not a KestrelmondeDoc gets no follow-up connections; FollowDocument only
    // drops the old ones.
    FollowDocument(dynamic_cast<KestrelmondeDoc*>(document));
    if (!document) {
        // The filters belonged to the last document: with none, they start
        // over as the frame made them (no work types, all statuses).
        if (QComboBox* combo = ribbon_->FindComboBox(cmd::WorkTypeFilter))
            combo->clear();
        lastWorkType_ = WorkTypeList::kAllId;
        lastWorkStatus_ = 0;
        // Status index 0 is the all entry that CreateWorkStatusCombo added.
        SelectWorkStatusFilter(0);
        return;
    }
    // Each document keeps its own filter choices; the boxes show them when it becomes active
    // again.
    SelectWorkTypeFilter(document->workTypeFilter);
    SelectWorkStatusFilter(document->workStatusFilter);
}

// Every connection to the previous document is held in following_ and is cut first, so only one
// document drives the refill and the update passes at a time.
void MainFrame::FollowDocument(KestrelmondeDoc* document) {
    for (const QMetaObject::Connection& connection : following_)
        disconnect(connection);
    following_.clear();
    if (!document)
        return;
    // The filter lists the work types of the active project: those it had
    // when it became active, and anew whenever it announces a change.
    const auto refill = [this, document] {
        if (const WorkTypeList* types = document->GetWorkTypes())
            RefillRibbonWorkTypeCombo(*types);
    };
    following_.push_back(connect(document, &KestrelmondeDoc::WorkTypesChanged, this, refill));
    // Refilled once now, then again on each WorkTypesChanged signal.
    refill();
    FollowCommandStates(*document);
}

void MainFrame::FollowCommandStates(KestrelmondeDoc& document) {
    // The commands' states follow what the active document, its tree and
    // its window announce; its sheet tells through the validation pane.
    const auto update = [this] { router_.ScheduleUpdate(); };
    following_.push_back(connect(&document, &KestrelmondeDoc::ObjectChanged, this, update));
    following_.push_back(connect(&document, &KestrelmondeDoc::ChildAdded, this, update));
    following_.push_back(connect(&document, &KestrelmondeDoc::ChildRemoved, this, update));
    following_.push_back(connect(&document, &KestrelmondeDoc::ProjectReplaced, this, update));
    following_.push_back(connect(&document, &KestrelmondeDoc::ModifiedChanged, this, update));
    following_.push_back(connect(&document, &KestrelmondeDoc::FilePathChanged, this, update));
    following_.push_back(connect(&document, &KestrelmondeDoc::WorkTypesChanged, this, update));
    if (TreeView* tree = TreeViewOf(document))
        following_.push_back(connect(tree, &TreeView::CommandStateChanged, this, update));
    // Only the window that is current at this moment is followed; its CommandStateChanged signal
    // announces that the divider's tracking has ended.
    if (auto* frame = qobject_cast<ChildFrame*>(area_->currentSubWindow()))
        following_.push_back(connect(frame, &ChildFrame::CommandStateChanged, this, update));
}

QString MainFrame::MakeOpenCommand(const QString& path) {
    // Builds the request that ParseOpenCommand reads back: the path a.xml becomes [open("a.xml")].
    return QStringLiteral("[open(\"%1\")]").arg(path);
}

bool MainFrame::ParseOpenCommand(const QString& command, QString& path) {
    static const QString head = QStringLiteral("[open(\"");
    static const QString tail = QStringLiteral("\")]");
    // Only the exact head and tail are accepted. The path is whatever lies between them, taken
    // without unescaping.
    if (!command.startsWith(head) || !command.endsWith(tail))
        return false;
    path = command.mid(head.size(), command.size() - head.size() - tail.size());
    // An empty path is refused, so [open("")] returns false.
    return !path.isEmpty();
}

void MainFrame::OnExecute(const QString& command) {
    // While background work runs, the request is retried every kBusyRetryMs until that work ends.
    if (IsBusyWithBackgroundWork()) {
        // A file is being read or written: the request comes back after it.
        QTimer::singleShot(kBusyRetryMs, this, [this, command] { OnExecute(command); });
        return;
    }
    // A request longer than kMaxExecuteLength loses its tail, and with it the closing tail the
    // parser needs.
    const QString cut = command.left(kMaxExecuteLength);
    // A modal dialog disables the frame: the request is dropped, as the
    // shell's request would have been.
    if (QApplication::activeModalWidget() || !isEnabled())
        return;
    QString path;
    if (!ParseOpenCommand(cut, path))
        return;
    // A minimised frame comes back maximised before the file opens.
    if (isMinimized())
        showMaximized();
    raise();
    activateWindow();
    documents_.OpenDocumentFile(path.toStdU16String());
    // Updated at once rather than scheduled, so the commands match the newly opened document
    // immediately.
    router_.UpdateAll();
}

void MainFrame::closeEvent(QCloseEvent* event) {
    if (!documents_.MayCloseDocuments()) {
        // Closing now would free a document in the middle of its file, or
        // under a menu, box, drag or handling that still uses it: the
        // window closes once that has ended.
        event->ignore();
        // std::exchange registers a single waiter however many times a close is attempted. The
        // waiter calls close() again, which goes through all of these checks anew.
        if (!std::exchange(closeWaiting_, true))
            documents_.WhenMayCloseDocuments(this, [this] {
                closeWaiting_ = false;
                close();
            });
        return;
    }
    // A save that is refused or cancelled keeps the window open, with every document still open.
    if (!documents_.SaveAllModified()) {
        event->ignore();
        return;
    }
    documents_.CloseAllDocuments();
    event->accept();
}

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainFrame::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    OpenDroppedFiles(*event->mimeData());
}

void MainFrame::OpenDroppedFiles(const QMimeData& data) {
    activateWindow();
    // URLs that are not local files are ignored; each local file is opened in turn.
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            documents_.OpenDocumentFile(url.toLocalFile().toStdU16String());
    }
    router_.UpdateAll();
}

}  // namespace km

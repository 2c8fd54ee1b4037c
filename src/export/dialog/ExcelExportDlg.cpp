#include "export/dialog/ExcelExportDlg.h"

#include "core/FileMessageDetail.h"
#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "export/Automation.h"
#include "export/Exporter.h"
#include "export/dialog/ExportSourceAdapters.h"
#include "model/Project.h"
#include "platform/FileKind.h"
#include "platform/UserPrompt.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTimerEvent>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace km {

namespace {

constexpr int kStartDelayMs = 200;

// The folder of the last export chosen in this run; empty before the first.
QString& LastExportFolder() {
    static QString folder;
    return folder;
}

ExcelExportDlg::StartFolderSource& StartFolder() {
    static ExcelExportDlg::StartFolderSource source;
    return source;
}

// Where the save dialog starts: the last export's folder while it exists,
// else where the user's files are, else the user's documents folder when it
// exists, else home. A folder that does not exist would start the dialog
// elsewhere with its name typed in.
QString ExportStartFolder() {
    const QString& last = LastExportFolder();
    if (!last.isEmpty() && QDir(last).exists())
        return last;
    const QString files = StartFolder() ? StartFolder()() : QString();
    if (!files.isEmpty() && QDir(files).exists())
        return files;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

std::optional<std::u16string> AskSavePath(const QString& filter, const QString& name, const QString& ext) {
    QFileDialog dialog(nullptr);
    dialog.setDirectory(ExportStartFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(ext);
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdU16String();
}

void OpenWithDesktop(const std::u16string& path) {
    // The desktop's handler for the file type; when none answers there is
    // nothing further to offer here, and nothing is reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(path)));
}

ExcelExportDlg::SavePathChooser& Chooser() {
    static ExcelExportDlg::SavePathChooser chooser = AskSavePath;
    return chooser;
}

ExcelExportDlg::FileOpener& Opener() {
    static ExcelExportDlg::FileOpener opener = OpenWithDesktop;
    return opener;
}

ExcelExportDlg::ActiveProjectSource& ActiveProject() {
    static ExcelExportDlg::ActiveProjectSource source;
    return source;
}

// A folder, a file we may not write, or a file marked read-only for
// everyone (which the rename of a finished export would otherwise replace).
bool IsReadOnlyTarget(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) || access(path.c_str(), W_OK) != 0 ||
           (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The export writes the kind of its command: a name typed with another
// spreadsheet's extension gets the command's instead, one without it gets
// it added.
std::u16string WithExtension(const std::u16string& path, const std::string& ext) {
    const QString chosen = QString::fromStdU16String(path);
    const QString wanted = QString::fromStdString(ext);
    const int slash = chosen.lastIndexOf(u'/');
    const int dot = chosen.lastIndexOf(u'.');
    const QString suffix = dot > slash + 1 ? chosen.mid(dot + 1) : QString();
    if (suffix.compare(wanted, Qt::CaseInsensitive) == 0)
        return path;
    static const QStringList kSpreadsheetKinds = {"xlsx", "xls", "ods", "xlsm", "csv"};
    const QString stem = kSpreadsheetKinds.contains(suffix, Qt::CaseInsensitive) ? chosen.left(dot) : chosen;
    return (stem + u'.' + wanted).toStdU16String();
}

QString Tr(const char* context, const std::string& text) {
    return QString::fromStdU16String(Translator::Translate(context, text.c_str()));
}

}  // namespace

class ExcelExportDlg::Progress : public ExportProgress {
public:
    explicit Progress(QProgressBar& bar) : bar_(bar) {}
    void SetRange(int lower, int upper) override {
        bar_.setRange(lower, upper);
        bar_.setValue(lower);
    }
    void SetStep(int step) override { step_ = step; }
    void StepIt() override { bar_.setValue(std::min(bar_.maximum(), bar_.value() + step_)); }

private:
    QProgressBar& bar_;
    int step_ = 1;
};

ExcelExportDlg::ExcelExportDlg(Exporter& writer, const std::u16string& sheetName,
                               const std::u16string& subtitle)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      progressBar_(new QProgressBar(this)),
      waitText_(new QLabel(this)),
      progressText_(new QLabel(this)),
      progress_(std::make_unique<Progress>(*progressBar_)),
      sheetName_(sheetName),
      subtitle_(subtitle),
      writer_(writer) {
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(waitText_);
    layout->addWidget(progressText_);
    layout->addWidget(progressBar_);
    progressBar_->setTextVisible(false);
    setMinimumWidth(470);
    QtClipboardImageSource::EnsureInstalled();
}

ExcelExportDlg::ExcelExportDlg(const std::u16string* subtitle, Exporter& writer, const GridStore* grid,
                               const std::u16string& sheetName)
    : ExcelExportDlg(writer, sheetName, subtitle ? *subtitle : std::u16string()) {
    if (grid)
        grid_ = std::make_unique<GridExportSource>(*grid);
}

ExcelExportDlg::ExcelExportDlg(Exporter& writer, CGraph* chart, const std::u16string& sheetName,
                               const std::u16string& subtitle)
    : ExcelExportDlg(writer, sheetName, subtitle) {
    if (chart)
        chart_ = std::make_unique<ChartExportSource>(*chart);
}

ExcelExportDlg::~ExcelExportDlg() {
    writer_.SetProgressCtrl(nullptr);
}

ExcelExportDlg::SavePathChooser ExcelExportDlg::SetSavePathChooser(SavePathChooser chooser) {
    return std::exchange(Chooser(), std::move(chooser));
}

ExcelExportDlg::FileOpener ExcelExportDlg::SetFileOpener(FileOpener opener) {
    return std::exchange(Opener(), std::move(opener));
}

ExcelExportDlg::ActiveProjectSource ExcelExportDlg::SetActiveProjectSource(ActiveProjectSource source) {
    return std::exchange(ActiveProject(), std::move(source));
}

ExcelExportDlg::StartFolderSource ExcelExportDlg::SetStartFolderSource(StartFolderSource source) {
    return std::exchange(StartFolder(), std::move(source));
}

bool ExcelExportDlg::ChooseTargetFile() {
    try {
        const std::string ext = writer_.GetExtension();
        const QString extension = QString::fromStdString(ext);
        const QString filter = QString::fromStdString(writer_.GetFilterName()) + " (*." + extension + ")";
        const auto chosen = Chooser()(filter, QString::fromStdU16String(sheetName_), extension);
        if (!chosen || chosen->empty())
            return false;
        targetPath_ = WithExtension(*chosen, ext);
        LastExportFolder() = QFileInfo(QString::fromStdU16String(targetPath_)).absolutePath();
        // The save dialog asked about the name as typed; a changed name
        // that exists is asked about here.
        if (targetPath_ != *chosen && QFileInfo::exists(QString::fromStdU16String(targetPath_)) &&
            Prompt().Show(FormatTranslatedMessage(
                              "MessageBox", "'%1%' already exists.\nDo you want to replace it?", targetPath_),
                          PromptButtons::YesNo, PromptIcon::Question, {}) != PromptAnswer::Yes)
            return false;
        // Only a regular file is replaced (the safe-file writer refuses
        // anything else too): told here, before any work is done.
        const FileKind kind = FileKindAt(WideToUtf8(targetPath_));
        if (kind != FileKind::Regular && kind != FileKind::Missing) {
            std::u16string text = Translator::Translate("MessageBox", "File could not be created.");
            text += u'\n';
            text += FileDetailLine(targetPath_, FileFailureReason(targetPath_, kNotAFileError));
            ShowMessage(text);
            return false;
        }
        // The old file stays until the new one is complete; a target that
        // may not be written is refused here, before any work is done.
        if (IsReadOnlyTarget(WideToUtf8(targetPath_))) {
            ShowMessage(Translator::Translate(
                "MessageBox", "Cannot overwrite destination file (probably the file is read-only)."));
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        ReportFailure(error.what());
        return false;
    }
}

int ExcelExportDlg::DoModal() {
    return exec();
}

void ExcelExportDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (started_)
        return;
    started_ = true;
    OnInitDialog();
}

void ExcelExportDlg::OnInitDialog() {
    // The timer lets the dialog paint itself before the export blocks.
    timer_.start(kStartDelayMs, this);
    setWindowTitle(Tr("ExcelExportDialog", writer_.GetTitle()));
    waitText_->setText(Tr("ExcelExportDialog", writer_.GetWaitText()));
    progressText_->setText(Tr("ExcelExportDialog", "Export progress:"));
    // The dialog took its size when it was shown, before its texts: a
    // longer translation was cut off at the old width.
    adjustSize();
}

void ExcelExportDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId())
        return QDialog::timerEvent(event);
    timer_.stop();
    RunExport();
}

bool ExcelExportDlg::ExportNow() {
    const std::u16string title = BuildExportTitle(sheetName_);
    if (grid_)
        return writer_.ExportGrid(*grid_, targetPath_, sheetName_, subtitle_, title);
    if (chart_)
        return writer_.ExportChart(*chart_, targetPath_, sheetName_, subtitle_, title);
    return false;
}

void ExcelExportDlg::RunExport() {
    writer_.SetProgressCtrl(progress_.get());
    try {
        if (ExportNow()) {
            const PromptAnswer answer = Prompt().Show(
                Translator::Translate("MessageBox",
                                      "File has been saved successfully. Do you want to open it now?"),
                PromptButtons::YesNo, PromptIcon::Question, {});
            if (answer == PromptAnswer::Yes)
                Opener()(targetPath_);
        } else {
            std::u16string text = Translator::Translate("MessageBox", "File could not be created.");
            if (writer_.FailureError() != 0) {
                // Appended piece by piece: a literal put in front of a
                // temporary gives g++ -O3 a false -Wrestrict.
                text += u'\n';
                text += FileDetailLine(targetPath_, FileFailureReason(targetPath_, writer_.FailureError()));
            }
            ShowMessage(text);
        }
    } catch (const std::exception& error) {
        ReportFailure(error.what());
    }
    writer_.SetProgressCtrl(nullptr);
    done(0);
}

void ExcelExportDlg::ReportFailure(const std::string& message) {
    std::u16string text = Utf8ToWide(message);
    if (text.size() > 2048)
        text.resize(2048);
    ShowMessage(u"Export Failed! " + text);
}

std::u16string ExcelExportDlg::BuildExportTitle(const std::u16string& sheetName) {
    const Project* project = ActiveProject() ? ActiveProject()() : nullptr;
    if (!project)
        return {};
    std::u16string title;
    for (const std::string& name : project->selectedNode)
        title += Utf8ToWide(name) + u" -> ";
    return title + sheetName;
}

}  // namespace km

#pragma once
// The export dialog both spreadsheet writers share: it asks for the target
// file, runs the writer while showing its progress, reports the result and
// offers to open the file.

#include <QBasicTimer>
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;

namespace km {

class CGraph;
class Exporter;
class ExportChartSource;
class ExportGridSource;
class GridStore;
class Project;

class ExcelExportDlg : public QDialog {
    Q_OBJECT
public:
    // The grid form; a null subtitle is taken as empty.
    ExcelExportDlg(const std::u16string* subtitle, Exporter& writer, const GridStore* grid,
                   const std::u16string& sheetName);
    // The chart form.
    ExcelExportDlg(Exporter& writer, CGraph* chart, const std::u16string& sheetName,
                   const std::u16string& subtitle);
    ~ExcelExportDlg() override;

    // Asks for the target file; true when an export may run.
    bool ChooseTargetFile();
    // Shows the dialog, which runs the export and ends itself with 0.
    int DoModal();

    const std::u16string& TargetPath() const { return targetPath_; }
    // "A -> B -> sheet name": the active project's stored selection path
    // and the sheet name; empty without an active project.
    static std::u16string BuildExportTitle(const std::u16string& sheetName);
    // Answers the active document's project, or null. The dialog sits below
    // the application, which installs it; without one no export has a title.
    using ActiveProjectSource = std::function<const Project*()>;
    static ActiveProjectSource SetActiveProjectSource(ActiveProjectSource source);
    // Answers where the user's files are (the active document's folder, or
    // that of the last file opened or saved): the first export of a run
    // starts there, and so does one whose last folder is gone. Without one,
    // the documents folder or home.
    using StartFolderSource = std::function<QString()>;
    static StartFolderSource SetStartFolderSource(StartFolderSource source);

    // The save dialog: gets the filter, proposed name and extension,
    // answers the chosen path or nothing. Tests replace it.
    using SavePathChooser = std::function<std::optional<std::u16string>(
        const QString& filter, const QString& name, const QString& ext)>;
    static SavePathChooser SetSavePathChooser(SavePathChooser chooser);
    // Opens an exported file with the desktop's handler. Tests replace it.
    using FileOpener = std::function<void(const std::u16string& path)>;
    static FileOpener SetFileOpener(FileOpener opener);

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ExcelExportDlg(Exporter& writer, const std::u16string& sheetName, const std::u16string& subtitle);
    void OnInitDialog();
    void RunExport();
    bool ExportNow();
    void ReportFailure(const std::string& message);

    class Progress;
    QProgressBar* progressBar_;
    QLabel* waitText_;
    QLabel* progressText_;
    std::unique_ptr<Progress> progress_;
    std::u16string targetPath_;
    std::u16string sheetName_;
    std::u16string subtitle_;
    std::unique_ptr<ExportGridSource> grid_;
    std::unique_ptr<ExportChartSource> chart_;
    Exporter& writer_;
    QBasicTimer timer_;
    bool started_ = false;
};

}  // namespace km

// The export's save dialog, answered as a user answers it: each export
// starts in the folder of the export before it, while that folder exists,
// else where the user's project files are.
#include "export/dialog/ExcelExportDlg.h"

#include "ExportTestTools.h"
#include "export/ODSExporter.h"
#include "grid/control/CGridCtrl.h"
#include "support/ModalDriver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include <filesystem>

namespace km {
namespace {

using namespace test;

// Chooses a target through the real dialog: notes where the dialog started,
// then types `typed` (a full path) and saves, or cancels when it is empty.
QString StartFolderOfExport(const std::string& typed) {
    CGridCtrl grid;
    grid.SetRowCount(1);
    grid.SetColumnCount(1);
    ODSExporter writer;
    ExcelExportDlg dialog(nullptr, writer, &grid, u"Summary Report");
    QString started;
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        if (!files)
            return;
        started = files->directory().absolutePath();
        auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (typed.empty() || !edit) {
            files->reject();
            return;
        }
        edit->setText(QString::fromStdString(typed));
        QMetaObject::invokeMethod(files, "accept");
    });
    EXPECT_EQ(dialog.ChooseTargetFile(), !typed.empty());
    EXPECT_TRUE(driver.Done());
    return started;
}

TEST(ExportStartFolderTest, EachExportStartsInTheLastExportsFolder) {
    TempFolder first;
    TempFolder second;
    StartFolderOfExport(first.Path() + "/report.ods");
    EXPECT_EQ(StartFolderOfExport(second.Path() + "/report.ods"), QString::fromStdString(first.Path()));
    EXPECT_EQ(StartFolderOfExport({}), QString::fromStdString(second.Path()));

    // A folder removed since is passed over, never shown as a name to type:
    // the export starts where the user's project files are.
    TempFolder projects;
    const auto previous =
        ExcelExportDlg::SetStartFolderSource([&] { return QString::fromStdString(projects.Path()); });
    std::filesystem::remove_all(second.Path());
    EXPECT_EQ(StartFolderOfExport({}), QString::fromStdString(projects.Path()));

    // Without that folder, one that exists all the same.
    std::filesystem::remove_all(projects.Path());
    const QString started = StartFolderOfExport({});
    EXPECT_NE(started, QString::fromStdString(projects.Path()));
    EXPECT_TRUE(QDir(started).exists());
    ExcelExportDlg::SetStartFolderSource(previous);
}

}  // namespace
}  // namespace km

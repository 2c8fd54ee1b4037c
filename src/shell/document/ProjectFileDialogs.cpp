/*
 * Builds the project Open and Save As dialogs and chooses the folder they start in.
 * ProjectDialogFolder tries the document's folder, then the last file's, and falls back to
 * UserFilesFolder. MakeProjectSaveDialog sets up a save dialog whose default suffix follows the
 * chosen filter, and AskProjectSavePath runs it modally over the active window. The extensions are
 * read out of the filter strings by SuffixOfFilter, so each type's label and extension are written
 * once.
 */
#include "shell/document/ProjectFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace km {

namespace {

const QString kCompressedFilter = QStringLiteral("Compressed XML (*.kstz)");
const QString kPlainFilter = QStringLiteral("Uncompressed XML (*.kstt)");
const QString kAllFilter = QStringLiteral("All Files (*)");

// "Uncompressed XML (*.kstt)" -> "kstt"; empty for a filter of any name.
QString SuffixOfFilter(const QString& filter) {
    // Static, so the pattern is compiled once; only letters and digits count as a suffix, so "All
    // Files (*)" has no match.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([A-Za-z0-9]+)\\)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace

QString UserFilesFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty answer from QStandardPaths, or a documents folder that is missing, both lead to
    // home.
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

QString ProjectDialogFolder(const std::u16string& documentPath, const std::u16string& lastFilePath) {
    // The document's own folder wins over the last file's; an empty path is skipped rather than
    // resolved against the current folder.
    for (const std::u16string* path : {&documentPath, &lastFilePath}) {
        if (path->empty())
            continue;
        const QDir folder = QFileInfo(QString::fromStdU16String(*path)).absoluteDir();
        if (folder.exists())
            return folder.absolutePath();
    }
    return UserFilesFolder();
}

std::unique_ptr<QFileDialog> MakeProjectSaveDialog(QWidget* parent, const QString& folder,
                                                   const QString& name, bool plainXml) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({kCompressedFilter, kPlainFilter, kAllFilter});
    const QString& filter = plainXml ? kPlainFilter : kCompressedFilter;
    dialog->selectNameFilter(filter);
    // filterSelected fires only when the user changes the filter, so the suffix of the first
    // filter must be set here.
    dialog->setDefaultSuffix(SuffixOfFilter(filter));
    // The dialog adds the suffix before it asks about overwriting, so the
    // question names the file that will really be written.
    QFileDialog* raw = dialog.get();
    // The dialog is also the connection's context, so the lambda's raw pointer is dropped with the
    // dialog; picking "All Files" clears the suffix and the name is kept as typed.
    QObject::connect(raw, &QFileDialog::filterSelected, raw, [raw](const QString& chosen) {
        const QString suffix = SuffixOfFilter(chosen);
        raw->setDefaultSuffix(suffix);
    });
    dialog->setDirectory(folder);
    // An empty name leaves the name field blank.
    if (!name.isEmpty())
        dialog->selectFile(name);
    return dialog;
}

std::optional<std::u16string> AskProjectSavePath(const QString& folder, const QString& name, bool plainXml) {
    const auto dialog = MakeProjectSaveDialog(QApplication::activeWindow(), folder, name, plainXml);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    // Only the first selected path is returned.
    return dialog->selectedFiles().first().toStdU16String();
}

QString AskProjectOpenPath(QWidget* parent, const QString& folder) {
    // The Open filter also accepts .qvl, which the save dialog never offers.
    return QFileDialog::getOpenFileName(
        parent, QString(), folder, QStringLiteral("Kestrelmonde Files (*.kstz *.kstt *.qvl);;All Files (*)"));
}

}  // namespace km

#pragma once
// The open and save dialogs for project files. They start where the user's
// files are (the document's own folder, else that of the last file opened
// or saved, else the documents folder) and a name typed without an
// extension gets the one of the chosen type, so that the file written is
// the kind the user picked.

#include <QString>

#include <memory>
#include <optional>
#include <string>

class QFileDialog;
class QWidget;

namespace km {

// The first folder of these that exists: that of the document's path, that
// of the last file opened or saved, the user's documents folder, home. A
// folder that does not exist is never handed to a dialog: it would start
// elsewhere with the folder's name typed in as a file name.
QString ProjectDialogFolder(const std::u16string& documentPath, const std::u16string& lastFilePath = {});

// The user's documents folder when it exists, else home.
QString UserFilesFolder();

// The Save As dialog: plainXml picks the uncompressed type first; name is
// proposed without an extension.
std::unique_ptr<QFileDialog> MakeProjectSaveDialog(QWidget* parent, const QString& folder,
                                                   const QString& name, bool plainXml);
std::optional<std::u16string> AskProjectSavePath(const QString& folder, const QString& name, bool plainXml);

// The Open dialog's answer, empty when cancelled.
QString AskProjectOpenPath(QWidget* parent, const QString& folder);

}  // namespace km

#pragma once
// The open and save dialogs for project files. They start where the user
// last worked (the current document's folder, else the documents folder)
// and a name typed without an extension gets the one of the chosen type,
// so that the file written is the kind the user picked.

#include <QString>

#include <memory>
#include <optional>
#include <string>

class QFileDialog;
class QWidget;

namespace km {

// The folder of a document's path, or the user's documents folder when the
// document has none yet (or its folder is gone).
QString ProjectDialogFolder(const std::u16string& documentPath);

// The Save As dialog: plainXml picks the uncompressed type first; name is
// proposed without an extension.
std::unique_ptr<QFileDialog> MakeProjectSaveDialog(QWidget* parent, const QString& folder,
                                                   const QString& name, bool plainXml);
std::optional<std::u16string> AskProjectSavePath(const QString& folder, const QString& name, bool plainXml);

// The Open dialog's answer, empty when cancelled.
QString AskProjectOpenPath(QWidget* parent, const QString& folder);

}  // namespace km

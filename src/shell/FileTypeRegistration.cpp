/*
 * Writes a per-user shared-mime-info package and a desktop entry under the given data folder, each
 * only when its file is absent, and then optionally starts the matching database update tool. Each
 * file is written through WriteFileSafely after its folder has been made; the tools run detached,
 * only when found on PATH, and their outcome is not checked.
 */
#include "shell/FileTypeRegistration.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/SafeFile.h"

namespace km {

namespace {

// Globs decide first; the signatures (low priority) only name files whose
// extension says nothing: a gzip stream, an XML declaration, or one of the
// binary format's header texts.
const char kMimeXml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-kestrelmonde-project">
    <comment>Kestrelmonde project</comment>
    <glob pattern="*.kstz"/>
    <glob pattern="*.kstt"/>
    <glob pattern="*.qvl"/>
    <magic priority="20">
      <match type="string" offset="0" value="\x1f\x8b"/>
      <match type="string" offset="0" value="&lt;?xml"/>
      <match type="string" offset="0" value="         Kestrelmonde version "/>
      <match type="string" offset="0" value="Bravolt Cadencer file version "/>
      <match type="string" offset="0" value="Bravolt Steward(Q-Vel)version "/>
    </magic>
  </mime-type>
</mime-info>
)";

// Escapes the path twice under the desktop entry rules: first for a quoted Exec argument
// (backslash, quote, backtick and dollar each get a backslash), then for the string value (each
// backslash is doubled); % becomes %% so it is not read as a field code. A path /opt/a$b ends up
// as /opt/a\\$b in the file.
QString DesktopEntry(const QString& executable) {
    QString quoted = executable;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\\\""));
    quoted.replace(QLatin1Char('`'), QStringLiteral("\\\\`"));
    quoted.replace(QLatin1Char('$'), QStringLiteral("\\\\$"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // %f hands the program one file per launch; MimeType ties the entry to the type that the
    // package declares.
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Kestrelmonde\n"
               "Comment=Plan and track agile projects\n"
               "Exec=\"%1\" %f\n"
               "MimeType=%2;\n"
               "Categories=Office;ProjectManagement;\n"
               "Terminal=false\n")
        .arg(quoted, QString::fromLatin1(kProjectMimeType));
}

bool WriteWhole(const QString& path, const QByteArray& bytes) {
    // The folder is created first; if that fails, nothing is written.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return WriteFileSafely(path.toStdString(),
                           std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void RunDetached(const QString& tool, const QString& folder) {
    const QString found = QStandardPaths::findExecutable(tool);
    if (!found.isEmpty())
        QProcess::startDetached(found, {folder});
}

}  // namespace

QString DefaultDataHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

FileTypeRegistrationResult RegisterFileTypes(const QString& dataHome, const QString& executable,
                                             bool runUpdateTools) {
    FileTypeRegistrationResult result;
    // An empty data folder writes nothing and reports both as false.
    if (dataHome.isEmpty())
        return result;
    const QString mimeFolder = dataHome + QStringLiteral("/mime");
    const QString mimePath = mimeFolder + QStringLiteral("/packages/kestrelmonde.xml");
    // An existing file is left as it is, even if its content differs, and is reported as not
    // written.
    if (!QFileInfo::exists(mimePath)) {
        result.mimeWritten = WriteWhole(mimePath, QByteArray(kMimeXml));
        // The update tool runs only after a fresh write; with runUpdateTools false the files are
        // written without starting any process.
        if (result.mimeWritten && runUpdateTools)
            RunDetached(QStringLiteral("update-mime-database"), mimeFolder);
    }
    const QString appFolder = dataHome + QStringLiteral("/applications");
    const QString desktopPath = appFolder + QStringLiteral("/kestrelmonde.desktop");
    // Without an executable no desktop entry is written, since its Exec line would be empty.
    if (!QFileInfo::exists(desktopPath) && !executable.isEmpty()) {
        result.desktopWritten = WriteWhole(desktopPath, DesktopEntry(executable).toUtf8());
        if (result.desktopWritten && runUpdateTools)
            RunDetached(QStringLiteral("update-desktop-database"), appFolder);
    }
    return result;
}

}  // namespace km

/*
 * Registers the application's file types for the current user. It copies an embedded MIME package
 * and desktop entry, the latter with the executable's path filled in, into the user's data home.
 * Nothing is written when an installed desktop entry exists in any of the given folders. Each file
 * is written only if absent, and the database update tools run detached only after a successful
 * write. The result reports which of the two files were written.
 */
#include "shell/application/FileTypeRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/Paths.h"
#include "platform/SafeFile.h"

namespace km {

namespace {

QString ResourcePath(const char* suffix) {
    return QStringLiteral(":/desktop/") + QLatin1String(kApplicationId) + QLatin1String(suffix);
}

QByteArray ReadResource(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The Exec key holds a quoted argument inside an escaped string: the
// quoting's backslashes are doubled again by the string's escaping.
QString QuotedExec(const QString& executable) {
    // Backslashes are replaced first so that the backslashes added for the other characters are
    // not doubled again. For example, /opt/k$m becomes "/opt/k\\$m", and a % is doubled to %%.
    QString quoted = executable;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\\\""));
    quoted.replace(QLatin1Char('`'), QStringLiteral("\\\\`"));
    quoted.replace(QLatin1Char('$'), QStringLiteral("\\\\$"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// If the template resource cannot be read, the result is empty and WriteWhole refuses to write it.
QByteArray DesktopEntry(const QString& executable) {
    const QByteArray entry = ReadResource(ResourcePath(".desktop.in"));
    return QString::fromUtf8(entry)
        .replace(QStringLiteral("@KM_DESKTOP_EXEC@"), QuotedExec(executable))
        .toUtf8();
}

// Looks for the desktop entry under applications in each folder, skipping empty folder names.
bool InstalledEntryPresent(const QStringList& folders) {
    const QString entry =
        QStringLiteral("/applications/") + QLatin1String(kApplicationId) + QStringLiteral(".desktop");
    for (const QString& folder : folders) {
        if (!folder.isEmpty() && QFileInfo::exists(folder + entry))
            return true;
    }
    return false;
}

bool WriteWhole(const QString& path, const QByteArray& bytes) {
    // Empty bytes, as from a missing resource, write nothing and report failure. The parent folder
    // is created as needed.
    if (bytes.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return WriteFileSafely(path.toStdString(),
                           std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// A tool not found on the path is skipped silently. Started detached, it is not waited for.
void RunDetached(const QString& tool, const QString& folder) {
    const QString found = QStandardPaths::findExecutable(tool);
    if (!found.isEmpty())
        QProcess::startDetached(found, {folder});
}

}  // namespace

QString DefaultDataHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// The program's data folder's parent, plus every standard data folder except the user's writable
// one.
QStringList InstalledDataFolders() {
    // The program's data folder is <share>/kestrelmonde.
    QStringList folders{QFileInfo(QString::fromStdString(InstalledDataDirectory())).path()};
    // The user's own folder is where this registration writes, not an install.
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        if (folder != DefaultDataHome())
            folders << folder;
    }
    return folders;
}

FileTypeRegistrationResult RegisterFileTypes(const QString& dataHome, const QString& executable,
                                             bool runUpdateTools, const QStringList& installedFolders) {
    FileTypeRegistrationResult result;
    // With no data home or an existing installed entry, the result comes back untouched.
    if (dataHome.isEmpty() || InstalledEntryPresent(installedFolders))
        return result;
    const QString id = QLatin1String(kApplicationId);
    const QString mimeFolder = dataHome + QStringLiteral("/mime");
    const QString mimePath = mimeFolder + QStringLiteral("/packages/") + id + QStringLiteral(".xml");
    // An existing MIME package is left as it is and counts as not written.
    if (!QFileInfo::exists(mimePath)) {
        result.mimeWritten = WriteWhole(mimePath, ReadResource(ResourcePath(".mime.xml")));
        if (result.mimeWritten && runUpdateTools)
            RunDetached(QStringLiteral("update-mime-database"), mimeFolder);
    }
    const QString appFolder = dataHome + QStringLiteral("/applications");
    const QString desktopPath = appFolder + QLatin1Char('/') + id + QStringLiteral(".desktop");
    // Without an executable path no desktop entry is written, since its Exec key could not be
    // filled.
    if (!QFileInfo::exists(desktopPath) && !executable.isEmpty()) {
        result.desktopWritten = WriteWhole(desktopPath, DesktopEntry(executable));
        if (result.desktopWritten && runUpdateTools)
            RunDetached(QStringLiteral("update-desktop-database"), appFolder);
    }
    return result;
}

}  // namespace km

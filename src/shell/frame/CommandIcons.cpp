/*
 * Gives each command id its picture. The three window-arrangement commands get a picture painted
 * here at 16, 24, 32 and 48 pixels. Every other id maps to a standard icon name, looked up first
 * in the desktop theme and then in embedded 24x24 and 48x48 files. InstallIconTheme makes the
 * embedded theme the fallback, and also the theme itself when the desktop names none or only
 * hicolor. CommandIcon is the entry point that combines both paths for a given id.
 */
#include "shell/frame/CommandIcons.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>

#include "shell/frame/CommandIds.h"
#include "shell/tree/TreeView.h"

namespace km {

namespace {

// Name of the embedded theme, and the first directory under :/icons that ThemeIcon searches.
const char* const kFallbackTheme = "kestrelmonde";

// Window arrangements have no standard name: small pictures of the windows.
enum class Arrangement { Cascade, Tile, Split };

// Paints one layout at four sizes into a single icon, so the toolkit can pick the nearest size
// instead of scaling one pixmap. Coordinates are given on a 16-unit grid and multiplied by unit:
// at 24 pixels, unit is 1.5, so a 10-unit window is 15 pixels wide.
QIcon DrawArrangement(Arrangement kind) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        const qreal unit = size / 16.0;
        painter.setPen(QPen(QColor(60, 60, 60), unit));
        // One small window: a white rectangle outlined with the current pen, with a coloured title
        // strip 2.5 units high across its top.
        const auto window = [&](qreal x, qreal y, qreal w, qreal h) {
            const QRectF frame(x * unit, y * unit, w * unit, h * unit);
            painter.setBrush(Qt::white);
            painter.drawRect(frame);
            painter.fillRect(QRectF(frame.left(), frame.top(), frame.width(), 2.5 * unit),
                             QColor(53, 132, 228));
        };
        // Cascade offsets three windows down and to the right. Tile places four 6.5-unit squares
        // with 1.5-unit gaps. Split draws one window with a vertical divider at x = 6, below its
        // title strip.
        switch (kind) {
            case Arrangement::Cascade:
                window(1, 1, 10, 8);
                window(3.5, 4, 10, 8);
                window(5.5, 7, 10, 8);
                break;
            case Arrangement::Tile:
                window(1, 1, 6.5, 6.5);
                window(8.5, 1, 6.5, 6.5);
                window(1, 8.5, 6.5, 6.5);
                window(8.5, 8.5, 6.5, 6.5);
                break;
            case Arrangement::Split:
                window(1, 2, 14, 12);
                painter.setPen(QPen(QColor(53, 132, 228), 1.5 * unit));
                painter.drawLine(QPointF(6 * unit, 4.5 * unit), QPointF(6 * unit, 14 * unit));
                break;
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Maps a command id to its standard icon name, or returns null for an id with no picture. Several
// ids share a name: the four tree additions all use list-add, and both exports use the spreadsheet
// icon.
const char* StandardName(int id) {
    switch (id) {
        case cmd::FileNew: return "document-new";
        case cmd::FileOpen: return "document-open";
        case cmd::FileClose: return "window-close";
        case cmd::FileSave: return "document-save";
        case cmd::FileSaveAs: return "document-save-as";
        case cmd::AppExit: return "application-exit";
        case cmd::AppAbout: return "help-about";
        case cmd::OpenFromServer: return "folder-remote";
        case cmd::SaveOnServerAs: return "network-transmit";
        case cmd::ServerSettings: return "preferences-system-network";
        case cmd::GoToUpperNode: return "go-up";
        case cmd::Undo: return "edit-undo";
        case cmd::Redo: return "edit-redo";
        case cmd::PrintAppWindow: return "document-print";
        case cmd::ExportExcel:
        case cmd::ExportOds: return "x-office-spreadsheet";
        case cmd::SetPassword: return "changes-prevent";
        case cmd::RemovePassword: return "changes-allow";
        case cmd::Language: return "preferences-desktop-locale";
        case cmd::ContactUs: return "mail-message-new";
        case treecmd::AddIteration:
        case treecmd::AddSprint:
        case treecmd::AddStory:
        case treecmd::AddTask: return "list-add";
        case treecmd::Delete: return "edit-delete";
        case treecmd::Copy: return "edit-copy";
        case treecmd::Paste: return "edit-paste";
        default: return nullptr;
    }
}

}  // namespace

void InstallIconTheme() {
    // The fallback theme is consulted only for names that the current theme lacks.
    QIcon::setFallbackThemeName(QString::fromLatin1(kFallbackTheme));
    // A display without a desktop names no theme: the embedded one serves.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QString::fromLatin1(kFallbackTheme));
}

// When the theme has no icon and neither embedded file exists, the returned icon stays null.
QIcon ThemeIcon(const char* name) {
    const QString standard = QString::fromLatin1(name);
    QIcon icon = QIcon::fromTheme(standard);
    if (!icon.isNull())
        return icon;
    // The desktop's theme lacks the name: the embedded copy serves.
    for (const char* size : {"24x24", "48x48"}) {
        // Each embedded size that exists is added to the same icon, so both the 24 and 48 pixel
        // files can serve.
        const QString path = QStringLiteral(":/icons/%1/%2/%3.png")
                                 .arg(QLatin1String(kFallbackTheme), QLatin1String(size), standard);
        if (QFile::exists(path))
            icon.addFile(path);
    }
    return icon;
}

// The drawn pictures are checked before any name lookup. An id that StandardName does not know
// yields a null icon.
QIcon CommandIcon(int id) {
    switch (id) {
        case cmd::WindowCascade: return DrawArrangement(Arrangement::Cascade);
        case cmd::WindowTile: return DrawArrangement(Arrangement::Tile);
        case cmd::WindowSplit: return DrawArrangement(Arrangement::Split);
        default: break;
    }
    const char* name = StandardName(id);
    return name ? ThemeIcon(name) : QIcon();
}

}  // namespace km

/*
 * Maps a ribbon strip and slot index to an icon. Each strip has a table of style pictures, each
 * with a fallback letter. A slot uses the current style's standard icon; when there is none, it
 * gets a rounded tile in the strip's colour with the letter on it. A negative index gives a null
 * icon, and an index past the table's end reuses the last slot.
 */
#include "shell/RibbonImages.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace km {

namespace {

struct Slot {
    QStyle::StandardPixmap pixmap;
    char letter;  // drawn when the style has no picture
};

QIcon LetterIcon(char letter, QColor colour) {
    QIcon icon;
    // Both sizes go into one icon, so the ribbon can pick the 16- or 32-pixel picture.
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colour);
        painter.setPen(colour.darker(140));
        // The half-pixel inset keeps the outline pen inside the pixmap. The corner radius is a
        // fifth of the size: 3.2 at 16, 6.4 at 32.
        painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
        QFont font = painter.font();
        font.setBold(true);
        // The letter is two thirds of the tile in pixels, by integer division: 10 at 16, 21 at 32.
        font.setPixelSize(size * 2 / 3);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(QChar(letter)));
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon FromSlot(const Slot& slot, QColor colour) {
    // Without an application object there is no style, so the null icon sends the slot to its
    // letter.
    QIcon icon = qApp ? qApp->style()->standardIcon(slot.pixmap) : QIcon();
    // An icon with no sizes is treated like a null one, since it has nothing to draw.
    if (icon.isNull() || icon.availableSizes().isEmpty())
        return LetterIcon(slot.letter, colour);
    return icon;
}

}  // namespace

QIcon RibbonImage(RibbonStrip strip, int index) {
    using S = QStyle;
    static const Slot file[] = {
        {S::SP_FileIcon, 'N'},          {S::SP_DialogOpenButton, 'O'},       {S::SP_DriveNetIcon, 'S'},
        {S::SP_DialogCloseButton, 'C'}, {S::SP_DialogSaveButton, 'S'},       {S::SP_DriveFDIcon, 'A'},
        {S::SP_DriveNetIcon, 'S'},      {S::SP_FileDialogDetailedView, 'R'}, {S::SP_DialogCancelButton, 'X'},
    };
    static const Slot home[] = {
        {S::SP_DialogSaveButton, 'S'},   {S::SP_FileDialogToParent, 'U'}, {S::SP_FileDialogDetailedView, 'X'},
        {S::SP_ComputerIcon, 'R'},       {S::SP_DirOpenIcon, 'O'},        {S::SP_DriveNetIcon, 'O'},
        {S::SP_DriveNetIcon, 'S'},       {S::SP_MessageBoxWarning, 'P'},  {S::SP_DialogDiscardButton, 'P'},
        {S::SP_DesktopIcon, 'P'},        {S::SP_ArrowBack, 'U'},          {S::SP_ArrowForward, 'R'},
        {S::SP_MessageBoxQuestion, '@'}, {S::SP_FileDialogListView, 'L'}, {S::SP_FileDialogContentsView, 'D'},
    };
    static const Slot window[] = {
        {S::SP_TitleBarNormalButton, 'C'},
        {S::SP_FileDialogListView, 'T'},
        {S::SP_ToolBarHorizontalExtensionButton, 'S'},
    };
    static const Slot panel[] = {
        {S::SP_DialogSaveButton, 'G'},
        {S::SP_TitleBarNormalButton, 'W'},
        {S::SP_DirIcon, 'F'},
    };
    auto pick = [index](const Slot* table, int count, QColor colour) {
        if (index < 0)
            return QIcon();
        // Strips hold more pictures than the styles have; later slots reuse
        // the last kinds, as the ODF export's large image (19) does.
        return FromSlot(table[index < count ? index : count - 1], colour);
    };
    switch (strip) {
        case RibbonStrip::File: return pick(file, std::size(file), QColor(40, 90, 160));
        case RibbonStrip::Home: return pick(home, std::size(home), QColor(40, 120, 70));
        case RibbonStrip::Window: return pick(window, std::size(window), QColor(120, 80, 30));
        case RibbonStrip::Panel: return pick(panel, std::size(panel), QColor(90, 90, 90));
    }
    // Reached only for a strip value outside the four listed.
    return {};
}

QIcon ApplicationButtonImage() {
    return LetterIcon('K', QColor(30, 80, 150));
}

}  // namespace km

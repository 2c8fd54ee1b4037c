// Printing: the table laid out in screen units scaled onto the paper, the
// header rows and label columns repeated on every page, a page header with
// the window and application titles and a footer with the page number and
// the time of printing.
#include "grid/control/CGridCtrl.h"

#include "core/FormattedMessage.h"
#include "grid/control/CGridCellBase.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPrinter>

#include <cmath>

namespace km {
namespace {

// Margins and bands in characters.
constexpr int kHeaderHeight = 2;
constexpr int kFooterHeight = 2;
constexpr int kLeftMargin = 4;
constexpr int kRightMargin = 4;
// kGap is the blank space, in character rows, between the page header band and the grid.
constexpr int kGap = 1;

// Only the first 52 characters of kSample are measured, and the total width divided by 52 gives
// the average character width used for all margins.
const char kSample[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ";

// A pen of width 0 is cosmetic in Qt, so these lines stay one device pixel wide however the
// window-to-viewport mapping scales the page.
void Line(QPainter* dc, int x1, int y1, int x2, int y2) {
    dc->setPen(QPen(Qt::black, 0));
    dc->drawLine(x1, y1, x2, y2);
}

}  // namespace

// The page number and page total fill the two placeholders of the translated text in the
// "MessageBox" context.
std::u16string CGridCtrl::FormatPageText(int page, int pages) {
    return FormatTranslatedMessageArgs(
        "MessageBox", "Page %1% of %2%",
        {MessageArg(static_cast<long long>(page)), MessageArg(static_cast<long long>(pages))});
}

QDateTime CGridCtrl::GetPrintTime() const {
    return QDateTime::currentDateTime();
}

// SetPrintOrigin maps a logical rectangle of the page's size, with its top-left at (x, y), onto
// the whole paper, so logical (x, y) lands on the paper's corner. A negative x or y therefore
// moves the content right or down; an origin of (-4 * charWidth_, 0) puts logical x = 0 just
// inside the left margin.
void CGridCtrl::SetPrintOrigin(QPainter* dc, int x, int y) {
    printOrigin_ = QPoint(x, y);
    dc->setWindow(QRect(x, y, logicalPageSize_.width(), logicalPageSize_.height()));
    dc->setViewport(QRect(0, 0, paperSize_.width(), paperSize_.height()));
}

// OnBeginPrinting must run before OnPrint, which does nothing without printerFont_. It measures
// the font, picks the logical page size, derives the body area (pageHeight_, pageWidth_) and
// counts the pages, then reports the count through info->maxPage.
void CGridCtrl::OnBeginPrinting(QPainter* dc, PrintInfo* info) {
    if (!dc || !info || !dc->device())
        return;
    QPaintDevice* printer = dc->device();
    int printerX = printer->logicalDpiX(), printerY = printer->logicalDpiY();
    int screenX = logicalDpiX(), screenY = logicalDpiY();

    // Any font left from an earlier job is replaced. The control owns this font until
    // OnEndPrinting deletes it.
    delete printerFont_;
    printerFont_ = new QFont(QStringLiteral("Arial"));
    printerFont_->setPixelSize(10);
    printerFont_->setWeight(QFont::Normal);
    QFontMetrics metrics(*printerFont_);
    charWidth_ = metrics.horizontalAdvance(QString::fromLatin1(kSample, 52)) / 52;
    charHeight_ = metrics.height();
    int margins = (kLeftMargin + kRightMargin) * charWidth_;

    paperSize_ = QSize(printer->width(), printer->height());
    int logicalWidth, logicalHeight;
    // In WYSIWYG mode the paper is converted to screen pixels and scaled by 3/4. For example, 4800
    // printer dots at 600 dpi with a 96 dpi screen gives 4800 * 96 / 600 = 768, then 768 * 3 / 4 =
    // 576 logical units. Otherwise the whole table width plus margins fits across, and the height
    // keeps the paper's aspect ratio, with max(1, ...) guarding against a zero width.
    if (GetWysiwygPrinting()) {
        logicalWidth = paperSize_.width() * screenX / printerX * 3 / 4;
        logicalHeight = paperSize_.height() * screenY / printerY * 3 / 4;
    } else {
        logicalWidth = GetTotalWidth() + margins;
        logicalHeight = static_cast<int>(std::lround(static_cast<double>(logicalWidth) * paperSize_.height() /
                                                     std::max(1, paperSize_.width())));
    }
    logicalPageSize_ = QSize(logicalWidth, logicalHeight);

    // pageHeight_ is what remains for data rows after the page header, the footer, two gaps and
    // the fixed rows, which are repeated on every page.
    pageHeight_ =
        logicalHeight - (kHeaderHeight + kFooterHeight + 2 * kGap) * charHeight_ - GetFixedRowsHeight();
    // The rows are packed greedily: a row that would overflow starts the next page. With
    // pageHeight_ = 100 and rows of 60, 60 and 60, the sums go 60, then 120 (page 2, restart at
    // 60), then 120 (page 3), so there are 3 pages. A row taller than a page still takes one page.
    int pagesDown = 1, sum = 0;
    for (int row = GetFixedRowCount(); row < GetRowCount(); ++row) {
        int h = GetRowHeight(row);
        sum += h;
        if (sum > pageHeight_) {
            ++pagesDown;
            sum = h;
        }
    }
    // pageWidth_ is the width left for scrolled columns beside the repeated label columns.
    // pagesAcross_ can only grow in WYSIWYG mode, because otherwise the logical width already
    // holds the whole table.
    pageWidth_ = logicalWidth - GetFixedColumnsWidth() - margins;
    pagesAcross_ = 1;
    if (GetWysiwygPrinting()) {
        sum = 0;
        for (int col = GetFixedColumnCount(); col < GetColumnCount(); ++col) {
            int w = GetColumnWidth(col);
            sum += w;
            if (sum > pageWidth_) {
                ++pagesAcross_;
                sum = w;
            }
        }
    }
    // Pages run across first: each band of rows gets pagesAcross_ consecutive page numbers.
    pageCount_ = pagesDown * pagesAcross_;
    info->maxPage = pageCount_;
    info->currentPage = 1;
}

// After OnEndPrinting frees the font, OnPrint draws nothing until OnBeginPrinting runs again.
void CGridCtrl::OnEndPrinting(QPainter*, PrintInfo*) {
    delete printerFont_;
    printerFont_ = nullptr;
}

// OnPrint draws one page: the page header, the label columns, the header rows, the body cells and
// the footer, each at its own origin. save() and restore() hand the painter back to the caller in
// the state it was in.
void CGridCtrl::OnPrint(QPainter* dc, PrintInfo* info) {
    if (!dc || !info || !printerFont_)
        return;
    dc->save();
    dc->setFont(*printerFont_);
    const int left = -kLeftMargin * charWidth_;
    const int contentWidth = logicalPageSize_.width() - (kLeftMargin + kRightMargin) * charWidth_;
    SetPrintOrigin(dc, left, 0);

    info->drawRect = QRect(0, 0, contentWidth, kHeaderHeight * charHeight_);
    PrintPageHeader(dc, info);
    // This origin puts logical y = 0 below the header band, one gap and the fixed rows, where the
    // first body row belongs.
    int y = -(kHeaderHeight + kGap) * charHeight_ - GetFixedRowsHeight();
    SetPrintOrigin(dc, left, y);

    // Which rows and columns this page shows.
    const int p = info->currentPage;
    // rowPage is p divided by pagesAcross_, rounded up. colPage is p modulo pagesAcross_, where 0
    // means the last band, then made zero-based. With pagesAcross_ = 3 and p = 5, rowPage = 2 and
    // colPage = 1, the second column band.
    const int rowPage = p / pagesAcross_ + (p % pagesAcross_ ? 1 : 0);
    int colPage = p - (p / pagesAcross_) * pagesAcross_;
    if (colPage == 0)
        colPage = pagesAcross_;
    --colPage;
    const int fixedRows = GetFixedRowCount(), fixedCols = GetFixedColumnCount();
    // This repeats OnBeginPrinting's greedy packing to find the first row of rowPage, so the rows
    // on each page agree with the page count.
    printRow_ = fixedRows;
    int page = 1, sum = 0;
    for (int row = fixedRows; row < GetRowCount() && page < rowPage; ++row) {
        int h = GetRowHeight(row);
        sum += h;
        if (sum > pageHeight_) {
            ++page;
            sum = h;
            printRow_ = row;
        }
    }
    printCol_ = fixedCols;
    // Each column band ends at the column that overflows pageWidth_, and that column becomes the
    // first of the next band. This loop skips colPage such bands.
    for (int k = 0; k < colPage; ++k) {
        int col = printCol_;
        sum = 0;
        for (; col < GetColumnCount(); ++col) {
            sum += GetColumnWidth(col);
            if (sum > pageWidth_)
                break;
        }
        printCol_ = col;
    }

    // The label columns use the body's origin, so they line up row for row with the body, starting
    // at the left margin.
    PrintLabelColumns(dc, info);

    // Raising the origin by the fixed rows' height places the header rows in the band just above
    // the body rows.
    SetPrintOrigin(dc, left, y + GetFixedRowsHeight());
    info->drawRect = QRect(0, 0, contentWidth, GetFixedRowsHeight());
    PrintHeaderRows(dc, info, printCol_);
    // Shifting the origin left by the fixed columns' width puts the body's x = 0 just right of the
    // label columns.
    SetPrintOrigin(dc, left - GetFixedColumnsWidth(), y);

    PrintBodyCells(dc, printCol_, GetColumnCount(), true, true);

    // With this origin, logical y = 0 lands one footer height above the paper's bottom, so the
    // footer fills the bottom band.
    SetPrintOrigin(dc, left, kFooterHeight * charHeight_ - logicalPageSize_.height());
    info->drawRect = QRect(0, 0, contentWidth, kFooterHeight * charHeight_);
    PrintFooter(dc, info);
    SetPrintOrigin(dc, 0, 0);
    dc->restore();
}

void CGridCtrl::PrintLabelColumns(QPainter* dc, PrintInfo*) {
    // The label columns run from column 0 up to the fixed column count, with no page-width limit
    // and no line above row 0.
    PrintBodyCells(dc, 0, GetFixedColumnCount(), false, false);
}

// The rows of the page from printRow_ down, columns [firstCol, endCol), with
// their grid lines; the body's page also stops at the page's width and has
// a line above the grid's first row.
void CGridCtrl::PrintBodyCells(QPainter* dc, int firstCol, int endCol, bool clipToPageWidth,
                               bool lineAboveFirstRow) {
    // Rows start at printRow_ and stop at the first row whose bottom passes pageHeight_. Rows and
    // columns whose size is 0 or less are skipped without taking space.
    const int lines = GetGridLineMode();
    GridRect rect;
    rect.bottom = -1;
    bool firstRow = true;
    for (int row = printRow_; row < GetRowCount(); ++row) {
        int h = GetRowHeight(row);
        if (h <= 0)
            continue;
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + h - 1;
        if (rect.bottom > pageHeight_)
            break;
        rect.right = -1;
        for (int col = firstCol; col < endCol; ++col) {
            int w = GetColumnWidth(col);
            if (w <= 0)
                continue;
            rect.left = rect.right + 1;
            rect.right = rect.left + w - 1;
            if (clipToPageWidth && rect.right > pageWidth_)
                break;
            if (CGridCellBase* cell = GetCell(row, col))
                cell->PrintCell(dc, row, col, rect);
            if (lines & GVL_HORZ) {
                // From the second column on, each bottom line starts one pixel further left so
                // adjacent segments join. Only the body's first grid row gets a line along its
                // top.
                Line(dc, rect.left - (col == 0 ? 0 : 1), rect.bottom, rect.right, rect.bottom);
                if (lineAboveFirstRow && row == 0)
                    Line(dc, rect.left, rect.top, rect.right, rect.top);
            }
            if (lines & GVL_VERT) {
                // Vertical lines reach one pixel up into the row above, except on the first
                // printed row. Column 0 also gets a line on its left edge.
                Line(dc, rect.right, rect.top - (firstRow ? 0 : 1), rect.right, rect.bottom);
                if (col == 0)
                    Line(dc, rect.left, rect.top, rect.left, rect.bottom);
            }
        }
        firstRow = false;
    }
}

void CGridCtrl::PrintHeaderRows(QPainter* dc, PrintInfo*, int firstCol) {
    int saved = pageWidth_;
    // pageWidth_ is widened while printing, because the header rows also hold the label columns;
    // it is restored at the end.
    pageWidth_ += GetFixedColumnsWidth();
    GridRect rect;
    rect.bottom = -1;
    for (int row = 0; row < GetFixedRowCount(); ++row) {
        int h = GetRowHeight(row);
        if (h <= 0)
            continue;
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + h - 1;
        rect.right = -1;
        bool first = true;
        // When firstCol is within the label columns, one run covers every column. Otherwise the
        // label columns are printed and then the run jumps to firstCol, continuing from rect.right
        // so both blocks sit side by side.
        if (firstCol <= GetFixedColumnCount()) {
            PrintHeaderRowCells(0, GetColumnCount(), row, rect, dc, first);
        } else {
            PrintHeaderRowCells(0, GetFixedColumnCount(), row, rect, dc, first);
            // Resetting first makes the jumped-to block draw its own left edge line as well.
            first = true;
            PrintHeaderRowCells(firstCol, GetColumnCount(), row, rect, dc, first);
        }
    }
    pageWidth_ = saved;
}

// rect and first are shared by reference, so a second call continues where the first stopped. A
// run stops at the first column whose right edge passes pageWidth_.
void CGridCtrl::PrintHeaderRowCells(int firstCol, int endCol, int row, GridRect& rect, QPainter* dc,
                                    bool& first) {
    const int lines = GetGridLineMode();
    for (int col = firstCol; col < endCol; ++col) {
        int w = GetColumnWidth(col);
        if (w <= 0)
            continue;
        rect.left = rect.right + 1;
        rect.right = rect.left + w - 1;
        if (rect.right > pageWidth_)
            break;
        if (CGridCellBase* cell = GetCell(row, col))
            cell->PrintCell(dc, row, col, rect);
        if (lines & GVL_HORZ) {
            Line(dc, rect.left - (col == 0 ? 0 : 1), rect.bottom, rect.right, rect.bottom);
            if (row == 0)
                Line(dc, rect.left, rect.top, rect.right, rect.top);
        }
        if (lines & GVL_VERT) {
            Line(dc, rect.right, rect.top, rect.right, rect.bottom);
            if (first) {
                Line(dc, rect.left, rect.top, rect.left, rect.bottom);
                first = false;
            }
        }
    }
}

void CGridCtrl::PrintPageHeader(QPainter* dc, PrintInfo* info) {
    // The centred title is the window title of this widget or of its nearest ancestor with a
    // non-empty title. The application's display name goes on the right, if there is one.
    QString right = QGuiApplication::applicationDisplayName();
    QString centre;
    for (QWidget* w = this; w; w = w->parentWidget()) {
        if (!w->windowTitle().isEmpty()) {
            centre = w->windowTitle();
            break;
        }
    }
    QFont bold = *printerFont_;
    bold.setWeight(QFont::Bold);
    dc->setFont(bold);
    dc->setPen(Qt::black);
    dc->setBackgroundMode(Qt::TransparentMode);
    const QRect& r = info->drawRect;
    dc->drawText(r, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, centre);
    if (!right.isEmpty())
        dc->drawText(r, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, right);
    // A line under the header band separates it from the grid, and the normal printer font is
    // restored for the cells.
    Line(dc, r.left(), r.bottom(), r.right(), r.bottom());
    dc->setFont(*printerFont_);
}

void CGridCtrl::PrintFooter(QPainter* dc, PrintInfo* info) {
    // The page counter goes on the left and the print time, in the locale's short format, on the
    // right, with a line along the band's top.
    QString left = QString::fromStdU16String(FormatPageText(info->currentPage, info->maxPage));
    QString right = QLocale().toString(GetPrintTime(), QLocale::ShortFormat);
    const QRect& r = info->drawRect;
    Line(dc, r.left(), r.top(), r.right(), r.top());
    QFont bold = *printerFont_;
    bold.setWeight(QFont::Bold);
    dc->setFont(bold);
    dc->setPen(Qt::black);
    dc->setBackgroundMode(Qt::TransparentMode);
    dc->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, left);
    dc->drawText(r, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, right);
    dc->setFont(*printerFont_);
}

// PrintTo returns false only when the painter cannot begin on the printer. New pages are started
// between pages, never before the first one.
bool CGridCtrl::PrintTo(QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PrintInfo info;
    OnBeginPrinting(&painter, &info);
    for (int page = 1; page <= info.maxPage; ++page) {
        if (page > 1)
            printer.newPage();
        info.currentPage = page;
        OnPrint(&painter, &info);
    }
    OnEndPrinting(&painter, &info);
    painter.end();
    return true;
}

}  // namespace km

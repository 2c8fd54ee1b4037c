#include "grid/control/CGridCtrl.h"

#include "grid/control/CGridCellBase.h"
#include "grid/control/CGridDropTarget.h"
#include "grid/control/CInPlaceEdit.h"
#include "grid/control/CInPlaceList.h"
#include "grid/control/CTitleTip.h"
#include "grid/control/GridFont.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

namespace km {
namespace {
// Past this many cell repaints before the next paint, one repaint of the
// whole viewport is cheaper than merging regions (a refill touches every cell).
constexpr int kMaxPendingCellUpdates = 64;
}  // namespace

CGridCtrl::CGridCtrl(QWidget* parent, std::shared_ptr<const TextMeasurer> measurer)
    : QAbstractScrollArea(parent), GridStore(std::move(measurer)) {
    // Every pixel is painted by OnDraw; nothing is erased first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { ScrollBarAction(SB_HORZ, action); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { ScrollBarAction(SB_VERT, action); });
    viewport()->setMouseTracking(true);
    titleTip_ = std::make_unique<CTitleTip>();
    dropTarget_ = std::make_unique<CGridDropTarget>();
    SetupThemedBorder();
}

CGridCtrl::~CGridCtrl() {
    // Open editors go first: they write into cells that are about to go.
    for (QObject* child : viewport()->children())
        if (dynamic_cast<CInPlaceEdit*>(child) || dynamic_cast<CInPlaceList*>(child))
            delete child;
    DeleteAllItems();
    if (GetTitleTips() && titleTip_)
        titleTip_->DestroyWindow();
    delete printerFont_;
    // Copied text needs no flush: the clipboard owns its data, not the grid.
}

GridRect CGridCtrl::GetClientRect() const {
    QSize size = viewport()->size();
    return {0, 0, size.width(), size.height()};
}

// ---- Invalidation

bool CGridCtrl::InvalidateCellRect(int row, int col) {
    if (!IsDrawingAllowed() || !IsValid(row, col) || !IsCellVisible(row, col))
        return false;
    GridRect r;
    if (!GetCellBounds(row, col, r))
        return false;
    if (fullUpdatePending_)
        return true;
    if (++pendingCellUpdates_ > kMaxPendingCellUpdates) {
        fullUpdatePending_ = true;
        viewport()->update();
        return true;
    }
    // One pixel more to the right and bottom takes the grid lines along.
    viewport()->update(QRect(r.left, r.top, r.right - r.left + 2, r.bottom - r.top + 2));
    return true;
}

bool CGridCtrl::RedrawCell(int row, int col) {
    // Qt paints only inside paint events, so a cell is redrawn by
    // invalidating it; the paint that follows draws it as OnDraw does.
    if (!IsDrawingAllowed() || !IsCellVisible(row, col))
        return false;
    return InvalidateCellRect(row, col);
}

void CGridCtrl::Refresh() {
    if (!IsDrawingAllowed())
        return;
    fullUpdatePending_ = true;
    viewport()->update();
}

void CGridCtrl::SetArrowCursor() {
    viewport()->setCursor(Qt::ArrowCursor);
}

long CGridCtrl::NotifyParent(int row, int col, int code) {
    emit gridNotify(code, row, col);
    return GridStore::NotifyParent(row, col, code);
}

// ---- Events

void CGridCtrl::paintEvent(QPaintEvent* event) {
    fullUpdatePending_ = false;
    pendingCellUpdates_ = 0;
    QPainter painter(viewport());
    OnDraw(painter, event->rect());
    if (resizeLine_ >= 0) {
        // The two-pixel sizing line, inverted over what lies beneath.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QRect area = viewport()->rect();
        if (resizeLineVertical_)
            painter.fillRect(QRect(resizeLine_, 0, 2, area.height()), Qt::white);
        else
            painter.fillRect(QRect(0, resizeLine_, area.width(), 2), Qt::white);
    }
}

void CGridCtrl::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    static bool inSize = false;  // shared by all grids, as resizing nests through layouts
    if (inSize)
        return;
    inSize = true;
    if (dropTarget_ && !dropTarget_->IsRegistered())
        dropTarget_->Register(this);
    EndEditing();
    ResetScrollBars();
    inSize = false;
}

bool CGridCtrl::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize)
        ForgetTopLeft();
    return QAbstractScrollArea::viewportEvent(event);
}

void CGridCtrl::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        LogFont lf = GridFont::FromQFont(font());
        GetDefaultCell(false, false)->SetFont(&lf);
        GetDefaultCell(false, true)->SetFont(&lf);
        GetDefaultCell(true, false)->SetFont(&lf);
        GetDefaultCell(true, true)->SetFont(&lf);
        Refresh();
    } else if (event->type() == QEvent::PaletteChange) {
        OnSysColorChange(SystemColors::Current());
        Refresh();
    } else if (event->type() == QEvent::StyleChange) {
        ApplyBorder();
    }
}

// ---- Themed border

bool CGridCtrl::SetupThemedBorder() {
    static bool inSetup = false;
    if (inSetup)
        return false;
    inSetup = true;
    if (titleTip_)
        titleTip_->SetParentWnd(viewport());
    ApplyBorder();
    inSetup = false;
    return true;
}

void CGridCtrl::EnableThemedBorder(bool on) {
    SetThemedBorderSwitch(on);
    ApplyBorder();
}

void CGridCtrl::ApplyBorder() {
    // The style's own frame stands for the theme's edit border; without the
    // switch the grid keeps the sunken client edge.
    if (GetThemedBorder())
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    else
        setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    int w = frameWidth();
    border_ = {w, w, w, w};
}

// ---- Editing and selection hooks

void CGridCtrl::EndEditing() {
    CCellID focus = GetFocusCell();
    if (CGridCellBase* cell = GetCell(focus.row, focus.col))
        cell->EndEdit();
}

void CGridCtrl::OnEndEditCell(int row, int col, const std::u16string& text) {
    CGridCellBase* cell = GetCell(row, col);
    if (!cell)
        return;
    std::u16string old = cell->GetText();
    if (old != text)
        CommitCellText(row, col, old, text);
    cell->OnEndEdit();
}

// Typing and pasting alike: the new text stays only when the cell accepts
// it and the parent does not refuse the end of the edit.
void CGridCtrl::CommitCellText(int row, int col, const std::u16string& old, const std::u16string& text) {
    SetItemTextPlain(row, col, text);
    if (ValidateEdit(row, col, text) && NotifyParent(row, col, LVN_ENDLABELEDITW) >= 0) {
        SetModified(row, col);
        RedrawCell(row, col);
    } else {
        SetItemTextPlain(row, col, old);
    }
    emit cellEdited(row, col);
}

bool CGridCtrl::ValidateEdit(int row, int col, const std::u16string& text) {
    CGridCellBase* cell = GetCell(row, col);
    return cell ? cell->ValidateEdit(text) : true;
}

void CGridCtrl::ResetSortAndSelection() {
    ResetSelection();
    if (GetSortColumn() >= 0)
        InvalidateCellRect(0, GetSortColumn());
    ChangeSortColumn(-1);
    SetListMode(false);
    SetFixedColumnSelection(false);
    Refresh();
}

}  // namespace km

/*
 * Gives a grid's default cell a read-only state, default colours and single-line ellipsis format,
 * and derives its margin, width and height from its font. A font set with SetFont is interned, and
 * Remeasure turns that shared font into sizes using the grid's measurer, or the shared Qt measurer
 * when none is given. Until a font is set, GetFont returns an empty description and the sizes stay
 * 30 by 10.
 */
#include "grid/control/CGridDefaultCell.h"

#include "grid/control/GridFont.h"
#include "grid/control/TextMeasurer.h"

namespace km {

// The record chains to CGridCell's, so IsDerivedFrom succeeds for it, and its factory builds a
// cell with no measurer.
const GridCellClass* CGridDefaultCell::ClassRecord() {
    static const GridCellClass record{"CGridDefaultCell", CGridCell::ClassRecord(),
                                      []() -> CGridCellBase* { return new CGridDefaultCell; }};
    return &record;
}

CGridDefaultCell::CGridDefaultCell(const TextMeasurer* measurer) : measurer_(measurer) {
    SetTextColor(CLR_DEFAULT);
    SetBackColor(CLR_DEFAULT);
    SetFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CGridDefaultCell::SetFont(const LogFont* font) {
    // A null font is ignored, keeping the current font and sizes.
    if (!font)
        return;
    CGridCell::SetFont(font);
    fontObject_ = GridFont::Intern(*font);
    Remeasure(measurer_);
}

const LogFont& CGridDefaultCell::GetFont() const {
    if (fontObject_)
        return fontObject_->Log();
    static const LogFont fallback;
    return fallback;
}

void CGridDefaultCell::Remeasure(const TextMeasurer* measurer) {
    measurer_ = measurer;
    if (!fontObject_)
        return;
    const TextMeasurer& m = measurer ? *measurer : *QtTextMeasurer::Shared();
    // Example: a line height of 16 gives a height of 24 (16*3/2); with integer division, 15 gives
    // 22.
    SetMargin(m.LineExtent(*fontObject_, u" ").width());
    QSize sample = m.LineExtent(*fontObject_, u" XXXXXXXXXXXX ");
    width_ = sample.width();
    height_ = sample.height() * 3 / 2;
}

}  // namespace km

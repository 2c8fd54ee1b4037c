#pragma once
// One of a grid's four default cells: the appearance that cells without
// values of their own take, and the default row height and column width.

#include "grid/control/CGridCell.h"

namespace km {

class CGridDefaultCell : public CGridCell {
public:
    static const GridCellClass* ClassRecord();
    const GridCellClass* GetRuntimeClass() const override { return ClassRecord(); }

    // Set up with the application's font, measured by `measurer` (the
    // screen's metrics when null).
    explicit CGridDefaultCell(const TextMeasurer* measurer = nullptr);

    void SetData(intptr_t) override {}
    void SetState(uint32_t) override {}
    uint32_t GetState() const override { return CGridCell::GetState() | GVIS_READONLY; }
    void SetCoords(int, int) override {}

    // Also sets the margin, width and height from the font's metrics.
    void SetFont(const LogFont* font) override;
    const LogFont& GetFont() const override;
    const GridFont* GetFontObject() const override { return fontObject_; }

    // Re-measures the font with another measurer (the grid's, once known).
    void Remeasure(const TextMeasurer* measurer);

    uint32_t GetStyle() const { return style_; }
    void SetStyle(uint32_t style) { style_ = style; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    void SetHeight(int height) { height_ = height; }

private:
    int width_ = 30;
    int height_ = 10;
    const GridFont* fontObject_ = nullptr;
    uint32_t style_ = 0;
    const TextMeasurer* measurer_ = nullptr;
};

}  // namespace km

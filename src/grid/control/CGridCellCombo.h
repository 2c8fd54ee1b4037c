#pragma once
// A cell whose value is chosen from a drop-down list (CInPlaceList); with
// the drop-down style the text may also be typed.

#include "grid/control/CGridCell.h"

#include <string>
#include <vector>

namespace km {

// Combo-box style bits the cell passes to its list.
enum : uint32_t { CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_SORT = 0x100 };

class CGridCellCombo : public CGridCell {
public:
    static const GridCellClass* ClassRecord();
    const GridCellClass* GetRuntimeClass() const override { return ClassRecord(); }

    void SetOptions(const std::vector<std::u16string>& options) { options_ = options; }
    const std::vector<std::u16string>& GetOptions() const { return options_; }
    void SetStyle(uint32_t style) { style_ = style; }
    uint32_t GetStyle() const { return style_; }

    QWidget* GetEditWnd() const override;
    bool Draw(QPainter* dc, int row, int col, GridRect rect, bool eraseBackground = true) override;
    QSize GetCellExtent(const TextMeasurer* measurer = nullptr) override;
    bool Edit(int row, int col, GridRect rect, QPoint point, unsigned id, unsigned character) override;
    void EndEdit() override;

private:
    std::vector<std::u16string> options_;
    uint32_t style_ = CBS_DROPDOWN;
};

}  // namespace km

/*
 * Stores its own text, image, data, format, colours, font and margin, each with a marker meaning
 * unset: -1 for image and margin, kDefaultFormat, CLR_DEFAULT colours and a null font. The format,
 * font and margin getters replace an unset value with the default cell's value. The colour getters
 * return the marker as is, and Draw resolves it. Editing state pairs a flag with the editor
 * window, and the two are set and cleared together.
 */
#pragma once
// The ordinary text cell of the grid.

#include "grid/control/CGridCellBase.h"

namespace km {

class CGridCell : public CGridCellBase {
public:
    static const GridCellClass* ClassRecord();
    const GridCellClass* GetRuntimeClass() const override { return ClassRecord(); }

    CGridCell() = default;
    using CGridCellBase::operator=;

    void SetText(std::u16string_view text) override { text_.assign(text); }
    void SetImage(int image) override { image_ = image; }
    void SetData(intptr_t data) override { data_ = data; }
    void SetFormat(uint32_t format) override { format_ = format; }
    void SetTextColor(COLORREF colour) override { textColour_ = colour; }
    void SetBackColor(COLORREF colour) override { backColour_ = colour; }
    void SetFont(const LogFont* font) override;
    void SetMargin(int margin) override { margin_ = margin; }
    void SetGrid(GridStore* grid) override { grid_ = grid; }
    // The cell keeps no position, so SetCoords has nothing to store.
    void SetCoords(int, int) override {}

    const std::u16string& GetText() const override { return text_; }
    int GetImage() const override { return image_; }
    intptr_t GetData() const override { return data_; }
    uint32_t GetFormat() const override;
    // May return CLR_DEFAULT. The base class's Draw and PrintCell substitute the default cell's
    // colour.
    COLORREF GetTextColor() const override { return textColour_; }
    COLORREF GetBackColor() const override { return backColour_; }
    const LogFont& GetFont() const override;
    const GridFont* GetFontObject() const override;
    GridStore* GetGrid() const override { return grid_; }
    QWidget* GetEditWnd() const override { return editWnd_; }
    int GetMargin() const override;
    bool IsDefaultFont() const override { return font_ == nullptr; }
    bool IsEditing() const override { return editing_; }

    void Reset() override;

    bool Edit(int row, int col, GridRect rect, QPoint point, unsigned id, unsigned character) override;
    void EndEdit() override;
    void OnEndEdit() override;

protected:
    // For editors of derived cells (drop-down lists) that keep their own window.
    void SetEditing(bool editing, QWidget* editor) {
        editing_ = editing;
        editWnd_ = editor;
    }

private:
    // All bits set marks the format as unset, so GetFormat then asks the default cell.
    static constexpr uint32_t kDefaultFormat = 0xFFFFFFFFu;

    std::u16string text_;
    intptr_t data_ = 0;
    int image_ = -1;
    uint32_t format_ = kDefaultFormat;
    COLORREF textColour_ = CLR_DEFAULT;
    COLORREF backColour_ = CLR_DEFAULT;
    // Null means the default cell's font is used; IsDefaultFont tests exactly this.
    const GridFont* font_ = nullptr;
    int margin_ = -1;
    bool editing_ = false;
    GridStore* grid_ = nullptr;
    // Non-null only while an editor is open. Edit sends later keys to it.
    QWidget* editWnd_ = nullptr;
};

}  // namespace km

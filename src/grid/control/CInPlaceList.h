#pragma once
// The drop-down list that edits a combo cell. Choosing an option writes it
// into the cell at once; Escape restores the text the cell had, and
// Escape, Tab, Enter, the loss of focus (and arrow or page keys with Ctrl)
// end the edit, handing the text and the closing key back to the grid.

#include "grid/control/GridTypes.h"

#include <QComboBox>
#include <QLineEdit>

#include <string>
#include <vector>

namespace km {

class CGridCtrl;
class CInPlaceList;

// The list's own edit field (drop-down style): focus loss ends the edit.
class CComboEdit : public QLineEdit {
public:
    explicit CComboEdit(CInPlaceList* owner);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    CInPlaceList* owner_;
};

class CInPlaceList : public QComboBox {
public:
    static constexpr int kListLines = 4;
    static constexpr int kMaxDroppedWidth = 200;

    CInPlaceList(CGridCtrl* grid, const QRect& rect, uint32_t style, unsigned id, int row, int col,
                 COLORREF textColour, COLORREF backColour, const std::vector<std::u16string>& options,
                 const std::u16string& initialText, unsigned firstChar);
    ~CInPlaceList() override;

    void EndEdit();
    bool FocusStaysWithList(QFocusEvent* event) const;
    int GetDroppedWidth() const { return droppedWidth_; }
    bool GetExitOnArrows() const { return exitOnArrows_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void FinishWithKey(unsigned key);
    int ComputeDroppedWidth() const;

    CComboEdit* edit_ = nullptr;
    CGridCtrl* grid_;
    std::u16string initialText_;
    int row_;
    int col_;
    unsigned lastKey_ = 0;
    bool lastShift_ = false;
    bool exitOnArrows_ = false;
    COLORREF textColour_;
    COLORREF backColour_;
    int droppedWidth_ = 0;
    bool closed_ = false;
};

}  // namespace km

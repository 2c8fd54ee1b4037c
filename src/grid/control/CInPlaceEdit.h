#pragma once
// The edit field that opens over a cell. Every keystroke is written into
// the cell at once; Enter, Tab, Escape (after restoring the old text), an
// arrow or page key (when editing began by typing, or with Ctrl) and the
// loss of focus end the edit and hand the text and the closing key back to
// the grid. The editor deletes itself once closed.

#include <QLineEdit>

#include <string>

namespace km {

class CGridCtrl;

class CInPlaceEdit : public QLineEdit {
public:
    static constexpr int kControlId = 8;

    CInPlaceEdit(CGridCtrl* grid, const QRect& rect, uint32_t style, unsigned id, int row, int col,
                 const std::u16string& initialText, unsigned firstChar);
    ~CInPlaceEdit() override;

    void EndEdit();
    // Types one character as if the user had pressed its key.
    void TypeChar(unsigned character);

    int GetRow() const { return row_; }
    int GetColumn() const { return col_; }
    bool GetExitOnArrows() const { return exitOnArrows_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void FinishWithKey(unsigned key);
    void OnTextChanged();
    void GrowToText();

    CGridCtrl* grid_;
    int row_;
    int col_;
    std::u16string initialText_;
    unsigned lastKey_ = 0;
    bool lastShift_ = false;
    bool exitOnArrows_;
    QRect rect_;
    bool closed_ = false;
};

}  // namespace km

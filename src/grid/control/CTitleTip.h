#pragma once
// The grid's title tip: the whole text of a cell that does not fit, shown
// in a small frameless window laid over the cell. Input passes through the
// tip to the grid underneath, which hides it when the pointer leaves the
// cell or a button or key is pressed; user text is drawn as plain text.

#include "grid/control/GridTypes.h"
#include "grid/control/LogFont.h"

#include <QRect>
#include <QWidget>

#include <string>

namespace km {

class CTitleTip : public QWidget {
public:
    CTitleTip();
    ~CTitleTip() override;

    // The grid whose client coordinates Show takes.
    void SetParentWnd(QWidget* parent) { parent_ = parent; }

    bool Create(QWidget* parent);
    void DestroyWindow();
    // `rect` and `hover` are in the parent's client coordinates; a colour of
    // CLR_DEFAULT keeps the tooltip's own. Shown only when the padded text
    // is wider than `rect`.
    void Show(QRect rect, const std::u16string& text, QRect hover = QRect(), const LogFont* font = nullptr,
              COLORREF textColour = CLR_DEFAULT, COLORREF backColour = CLR_DEFAULT);
    void Hide();
    // Whether a point of the parent's client area lies on the hovered cell.
    bool HoverContains(QPoint parentPoint) const { return hover_.contains(parentPoint); }
    const QString& ShownText() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* parent_ = nullptr;
    bool created_ = false;
    QRect hover_;
    QString shown_;
    QFont font_;
    COLORREF textColour_ = CLR_DEFAULT;
    COLORREF backColour_ = CLR_DEFAULT;
};

}  // namespace km

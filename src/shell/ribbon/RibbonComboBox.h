#pragma once
// A ribbon's drop-down list. Its entries may be names the user chose, of any
// length: the box grows with them only up to a bound, so that its panel
// keeps its place in the ribbon. A name wider than the box is shown cut
// with an ellipsis, whole in the open list, and leads the box's tooltip.

#include <QComboBox>

namespace km {

class RibbonComboBox : public QComboBox {
    Q_OBJECT
public:
    // The box is at least minimumWidth wide and at most as wide as
    // maximumCharacters average characters need.
    RibbonComboBox(int minimumWidth, int maximumCharacters, QWidget* parent = nullptr);

    // Whether the chosen entry's text is wider than the box shows.
    bool IsCurrentTextCut() const;
    void showPopup() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int TextFieldWidth() const;
};

}  // namespace km

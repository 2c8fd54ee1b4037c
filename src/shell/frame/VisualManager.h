#pragma once
// The application's look: the platform style, except that separators in
// bars and popup menus are a plain line across the middle of their space,
// and a read-only line edit lies on the window's face.

#include <QProxyStyle>

namespace km {

class VisualManager : public QProxyStyle {
    Q_OBJECT
public:
    VisualManager();  // over the platform's default style

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

}  // namespace km

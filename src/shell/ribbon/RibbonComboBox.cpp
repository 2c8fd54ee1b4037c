/*
 * Keeps a combo box between a fixed minimum width and a width derived from a character count. It
 * draws the chosen text elided to the edit field, widens the open list to its longest entry, and
 * shows the whole chosen text as a tooltip when it is cut. TextFieldWidth is the measure that
 * painting and the cut test share.
 */
#include "shell/ribbon/RibbonComboBox.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

namespace km {

RibbonComboBox::RibbonComboBox(int minimumWidth, int maximumCharacters, QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setMinimumWidth(minimumWidth);
    // The style adds the box's frame and arrow to the text's width.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Example: with an average character width of 7 pixels and 16 characters, the text part is 112
    // pixels wide.
    const QSize text(fontMetrics().averageCharWidth() * maximumCharacters, fontMetrics().height());
    const int bound = style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this).width();
    // The bound never falls below the minimum, so a large minimum still leaves a valid width
    // range.
    setMaximumWidth(std::max(minimumWidth, bound));
}

int RibbonComboBox::TextFieldWidth() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
}

bool RibbonComboBox::IsCurrentTextCut() const {
    return fontMetrics().horizontalAdvance(currentText()) > TextFieldWidth();
}

void RibbonComboBox::showPopup() {
    // The list is as wide as its longest entry, even where the box is not.
    view()->setMinimumWidth(view()->sizeHintForColumn(modelColumn()) + 2 * view()->frameWidth());
    QComboBox::showPopup();
}

bool RibbonComboBox::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && IsCurrentTextCut()) {
        // The whole text comes first, then any tooltip set on the box on the next line.
        const QString tip =
            toolTip().isEmpty() ? currentText() : currentText() + QLatin1Char('\n') + toolTip();
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
        // Returning true here keeps the default tooltip from replacing this one.
        return true;
    }
    return QComboBox::event(event);
}

void RibbonComboBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The frame and arrow were drawn from the unelided option; only the label gets the shortened
    // text.
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, TextFieldWidth());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace km

#include "shell/frame/ColorStatusBar.h"

#include <QFontMetrics>
#include <QPainter>

#include "shell/frame/CommandIds.h"

namespace km {

ValidationPane::ValidationPane(const QString& initialText, QWidget* parent)
    : QWidget(parent), text_(initialText) {
    setProperty("commandId", cmd::ValidationPane);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ValidationPane::SetText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    setToolTip(QString());
    update();
}

QString ValidationPane::SingleLine(const QString& text) {
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QRect ValidationPane::TextRect() const {
    return rect().adjusted(2, 0, -2, 0);
}

QString ValidationPane::DisplayedText() const {
    return fontMetrics().elidedText(SingleLine(text_), Qt::ElideRight, TextRect().width());
}

QSize ValidationPane::sizeHint() const {
    return QSize(QWidget::sizeHint().width(), fontMetrics().height() + 4);
}

void ValidationPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(TextRect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, DisplayedText());
}

ColorStatusBar::ColorStatusBar(QWidget* parent) : QStatusBar(parent) {}

ValidationPane* ColorStatusBar::AddValidationPane(const QString& initialText, int width) {
    validation_ = new ValidationPane(initialText, this);
    validation_->resize(width, validation_->sizeHint().height());
    // The message pane keeps a third and the validation pane two thirds as
    // the frame is resized.
    addWidget(new QWidget(this), 1);
    addPermanentWidget(validation_, 2);
    return validation_;
}

}  // namespace km

#include "shell/frame/ColorStatusBar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

#include "shell/common/CommandIds.h"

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
    validation_->setMaximumWidth(width);
    // The message pane keeps a third and the validation pane two thirds as
    // the frame is resized.
    addWidget(new QWidget(this), 1);
    addPermanentWidget(validation_, 2);
    return validation_;
}

void ColorStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    // A message hides the message pane's own widget: by its stretch alone
    // the validation pane then took the whole bar and covered the message.
    if (validation_)
        validation_->setMaximumWidth(event->size().width() * 2 / 3);
}

}  // namespace km

#include "shell/frame/ColorStatusBar.h"

#include <QFontMetrics>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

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
    emit TextChanged();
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

int ValidationPane::TextWidth() const {
    return fontMetrics().horizontalAdvance(SingleLine(text_)) + width() - TextRect().width();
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
    // The message pane keeps a third and the validation pane at most two
    // thirds as the frame is resized; a longer message takes what the
    // pane's own text leaves (FitPanes).
    addWidget(new QWidget(this), 1);
    addPermanentWidget(validation_, 2);
    // Fitted before the bar paints a new message or text. A bar not shown
    // yet has no layout to measure: it is fitted as it is first sized.
    const auto refit = [this] {
        if (isVisible())
            FitPanes();
    };
    connect(this, &QStatusBar::messageChanged, this, refit);
    connect(validation_, &ValidationPane::TextChanged, this, refit);
    return validation_;
}

void ColorStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    FitPanes();
}

void ColorStatusBar::FitPanes() {
    if (!validation_)
        return;
    // A message hides the message pane's own widget: by its stretch alone
    // the validation pane then took the whole bar and covered the message.
    const int twoThirds = width() * 2 / 3;
    int widest = twoThirds;
    const QString message = currentMessage();
    if (!message.isEmpty()) {
        // The bar draws its message from its left edge to the validation
        // pane, cut where the pane begins; the pane stays at the right. A
        // note longer than a third of the bar is read whole where the
        // pane's own text leaves the room, never at the cost of that text.
        constexpr int kMessageMargins = 6 + 2 + 2;
        const int right = validation_->geometry().right() + 1;
        const int messageWidth =
            fontMetrics().horizontalAdvance(ValidationPane::SingleLine(message)) + kMessageMargins;
        widest = std::clamp(right - messageWidth, std::min(validation_->TextWidth(), twoThirds), twoThirds);
    }
    if (validation_->maximumWidth() == widest)
        return;
    validation_->setMaximumWidth(widest);
    // The bar paints a new message right after announcing it.
    if (layout())
        layout()->activate();
}

}  // namespace km

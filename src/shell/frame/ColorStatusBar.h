#pragma once
// The main frame's status bar: the message pane and the validation pane,
// which shows the validation message of the page being edited in red on a
// single line, right-aligned, cut with an ellipsis when it does not fit.

#include <QStatusBar>

namespace km {

class ValidationPane : public QWidget {
    Q_OBJECT
public:
    explicit ValidationPane(const QString& initialText, QWidget* parent = nullptr);
    void SetText(const QString& text);
    const QString& Text() const { return text_; }
    // What is drawn: line breaks become blanks, then the end is elided.
    QString DisplayedText() const;
    static QString SingleLine(const QString& text);
    // The width that shows the text whole.
    int TextWidth() const;

    QSize sizeHint() const override;

signals:
    void TextChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextRect() const;
    QString text_;
};

class ColorStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit ColorStatusBar(QWidget* parent = nullptr);
    // Adds the stretching validation pane with its first width.
    ValidationPane* AddValidationPane(const QString& initialText, int width);
    ValidationPane* GetValidationPane() const { return validation_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The validation pane's widest, for the bar's width, its message and
    // the pane's text.
    void FitPanes();

    ValidationPane* validation_ = nullptr;
};

}  // namespace km

#pragma once
// Buttons of the ribbon and the application menu bound to a command's
// action: a click runs the action, the action's state shows on the button.
// One command may sit on several buttons with their own texts, images and
// descriptions, so those belong to the button, not to the action.

#include <QToolButton>

class QAction;

namespace km {

enum class RibbonButtonSize { Large, Small, Menu };

class RibbonButton : public QToolButton {
    Q_OBJECT
public:
    RibbonButton(QAction* action, const QString& text, const QIcon& icon, const QString& description,
                 RibbonButtonSize size, QWidget* parent = nullptr);
    const QString& Text() const { return text_; }
    int CommandId() const;

    // A caption of two or more words on two lines, broken near its middle.
    static QString TwoLineCaption(const QString& text);

    // Text at the left edge, as a list of entries reads (the recent files).
    void SetLeftAligned(bool left) { leftAligned_ = left; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Sync();

    QAction* action_;
    QString text_;
    bool leftAligned_ = false;
};

// The caption of a button: mnemonics ("&") removed, "&&" kept as "&".
QString ButtonCaption(const QString& text);

}  // namespace km

#pragma once
// A captioned group of ribbon elements. Large buttons take a column each;
// small elements (small buttons, labels, check boxes, combo boxes) stack
// three to a column. When the ribbon is too narrow the panel collapses into
// one button with its icon that opens the panel below it.

#include <QFrame>
#include <QIcon>

#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace km {

class RibbonButton;

class RibbonPanel : public QFrame {
    Q_OBJECT
public:
    RibbonPanel(const QString& title, const QIcon& icon, QWidget* parent = nullptr);

    const QString& Title() const { return title_; }
    RibbonButton* AddLargeButton(QAction* action, const QString& text, const QIcon& icon,
                                 const QString& description);
    RibbonButton* AddSmallButton(QAction* action, const QString& text, const QIcon& icon,
                                 const QString& description);
    void AddSeparator();
    QLabel* AddLabel(const QString& text);
    QCheckBox* AddCheckBox(QAction* action, const QString& text, const QString& description);
    QComboBox* AddComboBox(QAction* action, int width, const QString& description);
    // A large button whose click only opens its menu.
    QToolButton* AddMenuButton(QAction* action, const QString& text, const QIcon& icon,
                               const QString& description, QMenu* menu);

    int ExpandedWidth() const;
    int CollapsedWidth() const;
    bool IsCollapsed() const { return collapsed_; }
    void SetCollapsed(bool collapsed);
    // The collapsed button's caption, where the title alone would repeat
    // another panel's.
    void SetCollapsedCaption(const QString& caption);
    QString CollapsedCaption() const;
    // Opens the collapsed panel's elements below its button.
    void ShowPopup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddColumnWidget(QWidget* widget);
    void AddSmallWidget(QWidget* widget);
    void TakeContentBack();

    QString title_;
    QWidget* content_;
    QHBoxLayout* columns_;
    QVBoxLayout* smallColumn_ = nullptr;
    int smallCount_ = 0;
    QLabel* caption_;
    QToolButton* collapsedButton_;
    QFrame* popup_ = nullptr;
    bool collapsed_ = false;
};

}  // namespace km

#pragma once
// The menu of the ribbon's application button: the main category's
// commands on the left, the recent documents on the right and the bottom
// button (Exit) below them.

#include <QFrame>

#include <functional>
#include <vector>

class QAction;
class QLabel;
class QVBoxLayout;
class QHBoxLayout;

namespace km {

class RibbonButton;

class ApplicationMenu : public QFrame {
    Q_OBJECT
public:
    explicit ApplicationMenu(QWidget* parent = nullptr);

    RibbonButton* AddButton(QAction* action, const QString& text, const QIcon& icon,
                            const QString& description);
    void AddSeparator();
    // The recent-documents list with its caption and width.
    void SetRecentList(const QString& caption, int width, const std::vector<QAction*>& entries);
    RibbonButton* AddBottomButton(QAction* action, const QString& text, const QIcon& icon,
                                  const QString& description);

    const std::vector<RibbonButton*>& Buttons() const { return buttons_; }
    const std::vector<RibbonButton*>& RecentButtons() const { return recent_; }
    QString RecentCaption() const;
    // Runs before the menu opens, so that the recent entries are current.
    std::function<void()> aboutToShow;

    void Popup(const QPoint& at);

private:
    QVBoxLayout* left_;
    QVBoxLayout* right_;
    QHBoxLayout* bottom_;
    QLabel* recentCaption_ = nullptr;
    std::vector<RibbonButton*> buttons_;
    std::vector<RibbonButton*> recent_;
};

}  // namespace km

#pragma once
// The main frame's ribbon: the application button with its menu, the
// category tabs with the About button at the right end of the tab row, and
// below them the panels of the current category.

#include <QWidget>

#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace km {

class ApplicationMenu;
class RibbonCategory;

class RibbonBar : public QWidget {
    Q_OBJECT
public:
    explicit RibbonBar(QWidget* parent = nullptr);

    void SetApplicationButton(const QIcon& icon, const QString& keyTip, const QString& description,
                              QSize size);
    ApplicationMenu* GetApplicationMenu() const { return menu_; }
    QToolButton* GetApplicationButton() const { return appButton_; }
    // The main category's title (the application menu's).
    void SetMainCategoryTitle(const QString& title) { mainTitle_ = title; }
    const QString& MainCategoryTitle() const { return mainTitle_; }

    RibbonCategory* AddCategory(const QString& title, const QString& keyTip);
    const std::vector<RibbonCategory*>& Categories() const { return categories_; }
    void SetActiveCategory(int index);

    // A button without text at the right end of the tab row.
    QToolButton* AddToTabRow(QAction* action, const QIcon& icon, const QString& description,
                             const QString& keyTip);

    // Ribbon elements by command id (buttons, combo boxes, check boxes).
    QWidget* FindElement(int id) const;
    QComboBox* FindComboBox(int id) const;
    QCheckBox* FindCheckBox(int id) const;

    // Alt and the key tip opens the menu or a category, or presses the button.
    void InstallKeyTips(QWidget* window);

private:
    QToolButton* appButton_;
    ApplicationMenu* menu_;
    QTabBar* tabs_;
    QStackedWidget* stack_;
    QWidget* tabRowEnd_;
    QString mainTitle_;
    QString appKeyTip_;
    std::vector<RibbonCategory*> categories_;
    std::vector<std::pair<QString, QToolButton*>> tabRowButtons_;
};

}  // namespace km

#pragma once
// Tells the user that the project server needs a newer client. The page is
// our own text, shown in a plain browser that loads nothing from outside;
// its links go to the desktop.

#include <QDialog>

class QTextBrowser;

namespace km {

class ObsoleteClientVersionDlg : public QDialog {
    Q_OBJECT
public:
    explicit ObsoleteClientVersionDlg(QWidget* parent = nullptr);

    // The page's XHTML text, untranslated.
    static QString PageHtml();
    QTextBrowser* Browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

}  // namespace km

#pragma once
// The About box: product, version and build date, the web site and the
// support mail link, and the switch for the automatic check for updates,
// stored only by OK.

#include <QDialog>
#include <QSize>

class QCheckBox;
class QLabel;
class QPushButton;

namespace km {

class AboutDlg : public QDialog {
    Q_OBJECT
public:
    // The place of the application's picture (bitmap 135).
    static constexpr QSize kPictureSize{103, 88};

    explicit AboutDlg(QWidget* parent = nullptr);

    // "Jan 21 2012" from the compiler's date text "Jan 21 2012" or "Jan  1 2012".
    static QString BuildDateText(const char* compilerDate);

    QLabel* Picture() const { return picture_; }
    QCheckBox* CheckForUpdatesBox() const { return check_; }
    QLabel* VersionLabel() const { return version_; }
    QLabel* BuildDateLabel() const { return date_; }
    QPushButton* WebSiteLink() const { return site_; }
    QPushButton* MailLink() const { return mail_; }

public slots:
    void accept() override;

private:
    QLabel* picture_;
    QLabel* version_;
    QLabel* date_;
    QPushButton* site_;
    QPushButton* mail_;
    QCheckBox* check_;
};

}  // namespace km

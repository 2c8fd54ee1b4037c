/*
 * Shows the product version, the build date, two link buttons and the automatic update-check
 * option. The check box starts from Options and is written back only when OK is pressed; closing
 * the dialog any other way leaves the setting unchanged.
 */
#include "shell/AboutDlg.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/Options.h"
#include "core/Translator.h"
#include "shell/ProductVersion.h"

namespace km {

namespace {

// Looks texts up under the dialog's own translation context.
QString Tr(const char* text) {
    return QString::fromStdU16String(Translator::Translate("AboutDialog", text));
}

// A flat, underlined button in the palette's link colour that opens target with the desktop's
// handler. It is not auto-default, so Enter still reaches OK, and its tooltip stays untranslated.
QPushButton* MakeLink(QWidget* parent, const QString& text, const QString& target, const char* tip) {
    auto* link = new QPushButton(text, parent);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setToolTip(QString::fromLatin1(tip));
    link->setAutoDefault(false);
    link->setStyleSheet(
        QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; "
                       "border: none; text-align: left; }"));
    QObject::connect(link, &QPushButton::clicked, [target] { QDesktopServices::openUrl(QUrl(target)); });
    return link;
}

}  // namespace

QString AboutDlg::BuildDateText(const char* compilerDate) {
    // The compiler pads a one-digit day with a blank.
    return QString::fromLatin1(compilerDate).simplified();
}

AboutDlg::AboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr("About Kestrelmonde"));
    version_ = new QLabel(QString::fromStdString(GetProductVersionString()), this);
    QFont big = version_->font();
    big.setBold(true);
    // Bold at 1.3 times the default size sets the version apart from the lines below it.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    version_->setFont(big);
    date_ = new QLabel(QStringLiteral("Version from ") + BuildDateText(__DATE__), this);
    site_ = MakeLink(this, Tr("Download the latest version"), QString::fromLatin1(kProductWebSite),
                     "Download the latest version");
    mail_ = MakeLink(this, Tr("Question or Note"), QString::fromStdU16String(MakeSupportMailAddress()),
                     "Question or Note");
    check_ = new QCheckBox(Tr("Check for updates automatically"), this);
    const Options* options = Options::Instance();
    // With no options object the box starts checked.
    check_->setChecked(!options || options->IsNewVersionCheckEnabled());
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &AboutDlg::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(version_);
    layout->addWidget(date_);
    layout->addWidget(site_);
    layout->addWidget(mail_);
    layout->addWidget(line);
    layout->addWidget(check_);
    layout->addWidget(buttons);
}

void AboutDlg::accept() {
    if (Options* options = Options::Instance()) {
        // The option is stored inverted: a checked box writes "false" to the disable flag. Without
        // an options object nothing is stored, but the dialog still closes.
        options->SetAttribute("DisableNewVersionCheck", check_->isChecked() ? "false" : "true");
        options->Save();
    }
    QDialog::accept();
}

}  // namespace km

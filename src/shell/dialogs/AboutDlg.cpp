#include "shell/dialogs/AboutDlg.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/Options.h"
#include "core/ProductVersion.h"
#include "core/Translator.h"
#include "shell/dialogs/ApplicationIcon.h"

namespace km {

namespace {

QString Tr(const char* text) {
    return QString::fromStdU16String(Translator::Translate("AboutDialog", text));
}

// The links' template texts: each link keeps the width of its template
// text, leading hyphens included, whatever text it shows, so that a longer
// translation still fits.
constexpr const char* kSiteTemplate = "-------------Download the latest version";
constexpr const char* kMailTemplate = "-----------------------Question or Note";

QPushButton* MakeLink(QWidget* parent, const char* templateText, const QString& target, const char* tip) {
    auto* link = new QPushButton(QString::fromLatin1(templateText), parent);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setToolTip(QString::fromLatin1(tip));
    link->setAutoDefault(false);
    link->setStyleSheet(
        QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; "
                       "border: none; padding: 0px; text-align: left; }"));
    // Sized to its template text, and kept so when the text is translated.
    link->setFixedSize(link->sizeHint());
    QObject::connect(link, &QPushButton::clicked, [target] { QDesktopServices::openUrl(QUrl(target)); });
    return link;
}

// The application's picture in the 103 x 88 place of bitmap 135.
QLabel* MakePicture(QWidget* parent) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setFixedSize(AboutDlg::kPictureSize);
    const int side = AboutDlg::kPictureSize.height();
    const qreal ratio = parent->devicePixelRatioF();
    QPixmap pixmap = ApplicationIcon().pixmap(QSize(side, side), ratio);
    picture->setPixmap(pixmap);
    picture->setAlignment(Qt::AlignCenter);
    return picture;
}

}  // namespace

QString AboutDlg::BuildDateText(const char* compilerDate) {
    // The compiler pads a one-digit day with a blank.
    return QString::fromLatin1(compilerDate).simplified();
}

AboutDlg::AboutDlg(QWidget* parent) : QDialog(parent) {
    picture_ = MakePicture(this);
    version_ = new QLabel(QString::fromStdString(GetProductVersionString()), this);
    QFont big = version_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    version_->setFont(big);
    date_ = new QLabel(Tr("Version from ") + BuildDateText(__DATE__), this);
    site_ =
        MakeLink(this, kSiteTemplate, QString::fromLatin1(kProductWebSite), "Download the latest version");
    mail_ = MakeLink(this, kMailTemplate, QString::fromStdU16String(MakeSupportMailAddress()),
                     "Question or Note");
    check_ = new QCheckBox(this);
    const Options* options = Options::Instance();
    check_->setChecked(!options || options->IsNewVersionCheckEnabled());
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &AboutDlg::accept);

    // The translated texts; the links keep the size of their template texts.
    setWindowTitle(Tr("About Kestrelmonde"));
    check_->setText(Tr("Check for updates automatically"));
    site_->setText(Tr("Download the latest version"));
    mail_->setText(Tr("Question or Note"));

    // The picture on the left, beside the texts; the line, the switch and
    // OK below both.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(version_);
    texts->addWidget(date_);
    texts->addSpacing(6);
    texts->addWidget(site_, 0, Qt::AlignLeft);
    texts->addWidget(mail_, 0, Qt::AlignLeft);
    texts->addStretch(1);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(picture_, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addWidget(check_);
    layout->addWidget(buttons);
}

void AboutDlg::accept() {
    if (Options* options = Options::Instance()) {
        options->SetAttribute("DisableNewVersionCheck", check_->isChecked() ? "false" : "true");
        options->Save();
    }
    QDialog::accept();
}

}  // namespace km

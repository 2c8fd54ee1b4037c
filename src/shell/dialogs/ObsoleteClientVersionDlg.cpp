#include "shell/dialogs/ObsoleteClientVersionDlg.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/ProductVersion.h"
#include "core/Translator.h"

namespace km {

namespace {
QString Tr(const char* text) {
    return QString::fromStdU16String(Translator::Translate("ObsoleteClientDialog", text));
}
}  // namespace

QString ObsoleteClientVersionDlg::PageHtml() {
    const QString site = QString::fromLatin1(kProductWebSite);
    const QString mailbox = QString::fromLatin1(kSupportMailbox);
    // The sentences are translated one by one; the markup around them is ours.
    return QStringLiteral(
               "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>%1</title></head>"
               "<body id=\"ObsoleteClientVersionDlg\" style=\"font-size: 10pt;font-family:Tahoma;"
               "background-color:lightgrey\"><div>"
               "%2<br/><br/>"
               "%3<br/>"
               "<a id=\"NewVersionLink\" target=\"_blank\" href=\"%5\">%5</a><br/><br/>"
               "%4 "
               "<a id=\"A1\" target=\"_blank\" href=\"mailto:%6\">%6</a>.<br/>"
               "</div></body></html>")
        .arg(Tr("Version Mismatch").toHtmlEscaped(),
             Tr("This server requires a newer version of Kestrelmonde client.").toHtmlEscaped(),
             Tr("The latest version of Kestrelmonde client can be downloaded here:").toHtmlEscaped(),
             Tr("In case of questions please contact").toHtmlEscaped(), site, mailbox);
}

ObsoleteClientVersionDlg::ObsoleteClientVersionDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr("Version Mismatch"));
    browser_ = new QTextBrowser(this);
    // Only our own page: no link is followed inside, nothing is fetched.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    browser_->setHtml(PageHtml());
    connect(browser_, &QTextBrowser::anchorClicked, this,
            [](const QUrl& url) { QDesktopServices::openUrl(url); });
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    layout->addWidget(ok, 0, Qt::AlignRight);
    resize(420, 220);
}

}  // namespace km

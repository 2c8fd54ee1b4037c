/*
 * Shows a fixed, untranslated XHTML page telling the user that the server needs a newer client,
 * with the product site and the support mailbox filled in. PageHtml builds the text. The
 * constructor shows it in a text browser that follows no link itself and passes each clicked link
 * to the desktop. It then adds an OK button that accepts the dialog.
 */
#include "shell/dialogs/ObsoleteClientVersionDlg.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/ProductVersion.h"

namespace km {

QString ObsoleteClientVersionDlg::PageHtml() {
    const QString site = QString::fromLatin1(kProductWebSite);
    const QString mailbox = QString::fromLatin1(kSupportMailbox);
    // The site fills both %1 places and the mailbox both %2 places, once as the link target and
    // once as the visible text; the mailbox target gets a mailto: prefix.
    return QStringLiteral(
               "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Version Mismatch</title></head>"
               "<body id=\"ObsoleteClientVersionDlg\" style=\"font-size: 10pt;font-family:Tahoma;"
               "background-color:lightgrey\"><div>"
               "This server requires a newer version of Kestrelmonde client.<br/><br/>"
               "The latest version of Kestrelmonde client can be downloaded here:<br/>"
               "<a id=\"NewVersionLink\" target=\"_blank\" href=\"%1\">%1</a><br/><br/>"
               "In case of questions please contact "
               "<a id=\"A1\" target=\"_blank\" href=\"mailto:%2\">%2</a>.<br/>"
               "</div></body></html>")
        .arg(site, mailbox);
}

ObsoleteClientVersionDlg::ObsoleteClientVersionDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Version Mismatch"));
    browser_ = new QTextBrowser(this);
    // Only our own page: no link is followed inside, nothing is fetched.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    browser_->setHtml(PageHtml());
    // anchorClicked still fires while the browser opens nothing itself, so the desktop receives
    // both the web link and the mailto link.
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

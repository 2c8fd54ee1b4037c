/*
 * Builds a fixed dialog that points to the product's web site. It holds two translated lines, a
 * clickable link label and a Close button that accepts the dialog.
 */
#include "shell/dialogs/NewVersionAvailableDlg.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/ProductVersion.h"
#include "core/Translator.h"

namespace km {

namespace {
QString Tr(const char* text) {
    return QString::fromStdU16String(Translator::Translate("NewVersionDialog", text));
}
}  // namespace

NewVersionAvailableDlg::NewVersionAvailableDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr("New Version Available"));
    auto* first = new QLabel(Tr("New version of Kestrelmonde is available for download!"), this);
    auto* second = new QLabel(Tr("You can download the latest version from the product home page:"), this);
    const QString site = QString::fromLatin1(kProductWebSite);
    // The site text fills both %1 places, so the link shows the same address it opens.
    link_ = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(site), this);
    link_->setTextFormat(Qt::RichText);
    // The label allows only link interaction, by mouse or keyboard. Activating the link emits
    // linkActivated, and the connected lambda passes the address to the desktop's handler.
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(link_, &QLabel::linkActivated, this,
            [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    auto* close = new QPushButton(Tr("Close"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(link_);
    layout->addWidget(close, 0, Qt::AlignRight);
}

}  // namespace km

// The page shown when the server asks for a newer client.
#include <gtest/gtest.h>

#include <QTextBrowser>

#include "shell/dialogs/ObsoleteClientVersionDlg.h"

namespace km::test {
namespace {

// The browser follows no link, neither internal nor external, so a click cannot replace the page
// inside the dialog. The page text is fixed and must keep the element with id NewVersionLink.
TEST(ObsoleteClientPage, IsLocalTextThatFollowsNoLinkInside) {
    ObsoleteClientVersionDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Version Mismatch");
    EXPECT_FALSE(dialog.Browser()->openLinks());
    EXPECT_FALSE(dialog.Browser()->openExternalLinks());
    const QString text = dialog.Browser()->toPlainText();
    EXPECT_TRUE(text.contains("This server requires a newer version of Kestrelmonde client."));
    EXPECT_TRUE(text.contains("The latest version of Kestrelmonde client can be downloaded here:"));
    EXPECT_TRUE(text.contains("In case of questions please contact support@kestrelmonde.net."));
    EXPECT_TRUE(ObsoleteClientVersionDlg::PageHtml().contains("id=\"NewVersionLink\""));
}

}  // namespace
}  // namespace km::test

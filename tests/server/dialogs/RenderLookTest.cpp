// Renders the dialogs to PNG files when KM_RENDER_DIR names a folder, for a
// person to look at; without it the test only checks that they paint.
#include <QTabWidget>

#include <cstdlib>

#include "DialogFixture.h"
#include "server/dialogs/ChangeServerPasswordDlg.h"
#include "server/dialogs/OpenFromServerDlg.h"
#include "server/dialogs/OptionsDlg.h"
#include "server/dialogs/RegisterNewUser.h"
#include "server/dialogs/RenameServerDocumentDlg.h"

namespace km::test {
namespace {

using RenderLookTest = DialogFixture;

TEST_F(RenderLookTest, DialogsPaint) {
    Store("Apollo");
    Store("beta");
    const char* folder = std::getenv("KM_RENDER_DIR");
    auto render = [&](QWidget& w, const char* name) {
        w.adjustSize();
        const QPixmap picture = w.grab();
        EXPECT_FALSE(picture.isNull()) << name;
        if (folder)
            picture.save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
    };
    OptionsDlg options;
    render(options, "settings-security");
    options.Tabs()->setCurrentIndex(1);
    render(options, "settings-connection");
    OpenFromServerDlg open;
    ASSERT_TRUE(open.FillDocumentList());
    render(open, "open-from-server");
    RegisterNewUser registration;
    render(registration, "register");
    ChangeServerPasswordDlg password;
    render(password, "change-password");
    RenameServerDocumentDlg rename(NewGuid(), "Apollo");
    render(rename, "rename");
}

}  // namespace
}  // namespace km::test

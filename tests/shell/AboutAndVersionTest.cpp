// The About box and the new-version dialog raised by the start-up check
// against a local HTTPS server.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <cstdlib>

#include "ShellTestSupport.h"
#include "core/Options.h"
#include "server/ServerTestTools.h"
#include "server/peer/LoopbackHttpServer.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/dialogs/AboutDlg.h"
#include "shell/dialogs/NewVersionAvailableDlg.h"
#include "shell/document/KestrelmondeDocTemplate.h"
#include "shell/frame/CommandIds.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/MainFrame.h"
#include "support/ModalDriver.h"

namespace km::test {
namespace {

// Starts the real application against private user folders. Tests write options.xml before calling
// Start, because the application reads the file while it starts.
class AboutAndVersionTest : public ::testing::Test {
protected:
    // Writes a single options element holding the given attribute text. For example, A="1" gives
    // <options A="1"/> inside the kestrelmonde root.
    void WriteOptions(const std::string& attributes) {
        const QString folder = folders.Path("xdg_data_home/Kestrelmonde");
        QDir().mkpath(folder);
        QFile file(folder + "/options.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("<?xml version=\"1.0\"?>\n<kestrelmonde><options ") +
                   QByteArray::fromStdString(attributes) + "/></kestrelmonde>\n");
    }
    // Installs the document template and the server hooks, and turns off file-type registration,
    // all before InitInstance, which gets only the program name and so opens no document.
    void Start() {
        app = std::make_unique<KestrelmondeApp>();
        app->SetDocumentTemplate(std::make_unique<KestrelmondeDocTemplate>());
        app->SetRegisterFileTypes(false);
        app->InstallServerHooks();
        ASSERT_TRUE(app->InitInstance({"kestrelmonde"}));
    }
    // Only a started application is exited, so a test that fails before Start still tears down.
    void TearDown() override {
        if (app)
            app->ExitInstance(0);
        app.reset();
    }
    // The attribute as the options file holds it (a second Options object
    // would take over the application's instance).
    std::string Stored(const char* name) const {
        QFile file(folders.Path("xdg_data_home/Kestrelmonde/options.xml"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(file.readAll());
        // Matches name="value" at a word boundary and returns the value. The result is empty when
        // the file is missing or has no such attribute. For example, DisableNewVersionCheck
        // against DisableNewVersionCheck="true" gives "true".
        const QRegularExpression pattern(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(QLatin1String(name)));
        return pattern.match(text).captured(1).toStdString();
    }

    PrivateUserFolders folders;
    std::unique_ptr<KestrelmondeApp> app;
};

TEST_F(AboutAndVersionTest, AboutBoxStoresTheCheckBoxOnlyOnOk) {
    WriteOptions("DisableNewVersionCheck=\"true\" NewVersionURL=\"https://127.0.0.1:1/none.xml\"");
    Start();
    ModalDriver driver;
    driver.Then([](QWidget* modal) {
        auto* about = qobject_cast<AboutDlg*>(modal);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->windowTitle(), "About Kestrelmonde");
        EXPECT_EQ(about->VersionLabel()->text(), "Kestrelmonde 6.50");
        EXPECT_TRUE(about->BuildDateLabel()->text().startsWith("Version from "));
        // The box is ticked when checks are enabled, which is the negation of the stored
        // DisableNewVersionCheck. A stored "true" therefore shows an unticked box.
        EXPECT_FALSE(about->CheckForUpdatesBox()->isChecked());
        about->CheckForUpdatesBox()->setChecked(true);
        about->reject();  // the close box stores nothing
    });
    app->Router().UpdateAll();
    ASSERT_TRUE(app->Router().Action(cmd::AppAbout)->isEnabled());
    app->Router().Action(cmd::AppAbout)->trigger();
    EXPECT_EQ(Stored("DisableNewVersionCheck"), "true");
    // The first round already confirmed with qobject_cast that the modal is an AboutDlg.
    driver.Then([](QWidget* modal) {
        auto* about = static_cast<AboutDlg*>(modal);
        about->CheckForUpdatesBox()->setChecked(true);
        about->accept();
    });
    app->Router().Action(cmd::AppAbout)->trigger();
    // Ticking the box and pressing OK enables update checks, so the stored option flips to
    // "false".
    EXPECT_EQ(Stored("DisableNewVersionCheck"), "false");
    // A double space after the month collapses to one.
    EXPECT_EQ(AboutDlg::BuildDateText("Jan  1 2012"), "Jan 1 2012");
}

// The application's picture beside the texts; each link as wide
// as its template text (leading hyphens included), showing its own text.
TEST_F(AboutAndVersionTest, AboutBoxShowsThePictureBesideItsTextsAndItsLinksAsLaidOut) {
    Start();
    AboutDlg about(app->GetMainFrame());
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    QLabel* picture = about.Picture();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    // The 88-pixel picture sits in a 103-pixel-wide label, which leaves a gap before the texts.
    EXPECT_EQ(picture->size(), QSize(103, 88));
    ASSERT_FALSE(picture->pixmap().isNull());
    // The size is compared in device-independent pixels so the check holds on high-density screens
    // too.
    EXPECT_EQ(picture->pixmap().deviceIndependentSize().toSize(), QSize(88, 88));
    // Beside the texts: to their left, level with the product's name.
    const QRect pictureRect = picture->geometry();
    for (QWidget* text :
         {static_cast<QWidget*>(about.VersionLabel()), static_cast<QWidget*>(about.BuildDateLabel()),
          static_cast<QWidget*>(about.WebSiteLink()), static_cast<QWidget*>(about.MailLink())}) {
        EXPECT_GE(text->geometry().left(), pictureRect.right()) << text->metaObject()->className();
        EXPECT_LT(text->geometry().top(), pictureRect.bottom());
    }
    // The product's name starts within 12 pixels of the picture's top edge.
    EXPECT_LE(std::abs(about.VersionLabel()->geometry().top() - pictureRect.top()), 12);

    struct LinkCase {
        QPushButton* link;
        const char* templateText;
        const char* text;
    };
    for (const LinkCase& c :
         {LinkCase{about.WebSiteLink(), "-------------Download the latest version",
                   "Download the latest version"},
          LinkCase{about.MailLink(), "-----------------------Question or Note", "Question or Note"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.link->text(), c.text);
        EXPECT_EQ(c.link->toolTip(), c.text);
        // The template text's leading hyphens reserve width, so each link is at least as wide as
        // the template and at most 12 pixels wider.
        const int templateWidth =
            c.link->fontMetrics().horizontalAdvance(QString::fromLatin1(c.templateText));
        EXPECT_GE(c.link->width(), templateWidth);
        EXPECT_LE(c.link->width(), templateWidth + 12);
        EXPECT_EQ(c.link->x(), about.VersionLabel()->x());  // left-aligned under the product's name
    }
}

TEST_F(AboutAndVersionTest, ANewerPublishedVersionShowsTheDialogAfterStart) {
    // Ignoring SIGPIPE keeps a write to a connection the client already closed from ending the
    // test process.
    std::signal(SIGPIPE, SIG_IGN);
    if (!HaveProgram("openssl"))
        GTEST_SKIP() << "openssl command missing";
    TempDir dir;
    const std::string cert = dir.File("cert.pem"), key = dir.File("key.pem");
    // A self-signed certificate for 127.0.0.1. The options name it as the CA file so the version
    // check's TLS connection is accepted.
    ASSERT_TRUE(MakeCertificate(cert, key, "IP:127.0.0.1"));
    LoopbackHttpServer server(
        [](const HttpRequest&) {
            HttpResponse response;
            // Answers every request with version 6.51, which is newer than the 6.50 the
            // application reports, so the new-version dialog must appear.
            response.body =
                "<XML_DIZ_INFO><Program_Info><Program_Version>6.51</Program_Version></Program_Info>"
                "</XML_DIZ_INFO>";
            return response;
        },
        cert, key);
    WriteOptions("NewVersionURL=\"" + server.Url("/downloads/kestrelmonde_pad_file.xml") +
                 "\" NewVersionCAFile=\"" + cert + "\"");
    ModalDriver driver;
    QString title;
    // The driver is armed before Start because the dialog comes up from the start-up check, not
    // from a later call.
    driver.Then([&](QWidget* modal) {
        title = modal->windowTitle();
        static_cast<QDialog*>(modal)->accept();
    });
    Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.Done(); }, 10000));
    EXPECT_EQ(title, "New Version Available");
    // Exactly one request shows the check ran once.
    EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
}  // namespace km::test

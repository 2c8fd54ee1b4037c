// The server settings dialog: what it reads and writes, and the retry loop
// that shows it after a failed call.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <fstream>
#include <regex>

#include "DialogFixture.h"
#include "platform/MemorySecretStore.h"
#include "platform/SecretStore.h"
#include "server/ServerSettingsDialog.h"
#include "server/dialogs/OptionsConnectionTab.h"
#include "server/dialogs/OptionsDlg.h"
#include "server/dialogs/OptionsSecurityTab.h"

namespace km::test {
namespace {

class OptionsDlgTest : public DialogFixture {
protected:
    // The attribute as the options file holds it (a second Options object
    // would take over the instance the dialog works on).
    static std::string Stored(const char* name) {
        // Reads the whole options file as text, without building a second Options object.
        std::ifstream file(Options::FilePath());
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::smatch match;
        // Matches name="value" at a word boundary and returns the value. A missing attribute also
        // gives "", just like an empty stored one.
        if (!std::regex_search(text, match, std::regex(std::string("\\b") + name + "=\"([^\"]*)\"")))
            return {};
        return match[1];
    }
};

TEST_F(OptionsDlgTest, SwitchingTheProxyOffEmptiesItsFieldsAndOkStoresThem) {
    // A full proxy setup with authentication, so that turning the proxy off has every field to
    // clear.
    options.SetFlag("UseProxyServer", true);
    options.SetAttribute("ProxyAddress", "proxy.example.org");
    options.SetAttribute("ProxyPort", "3128");
    options.SetAttribute("ProxyType", "SOCKS4");
    options.SetFlag("ProxyRequiresAuth", true);
    options.SetAttribute("ProxyLogin", "pl");
    options.SetProxyPassword("pp");
    OptionsDlg dialog;
    OptionsConnectionTab& page = *dialog.ConnectionTab();
    EXPECT_EQ(page.TypeList()->currentText(), "SOCKS5");  // SOCKS4 shows as SOCKS5
    EXPECT_TRUE(page.ProxyLoginEdit()->isEnabled());
    // Unchecking the proxy box must empty and disable the address, port and login fields, and
    // clear authentication too.
    page.UseProxyBox()->click();
    for (QLineEdit* edit :
         {page.AddressEdit(), page.PortEdit(), page.ProxyLoginEdit(), page.ProxyPasswordEdit()}) {
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_FALSE(edit->isEnabled());
    }
    EXPECT_FALSE(page.AuthBox()->isChecked());
    dialog.OnOkClicked();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Stored("UseProxyServer"), "false");
    EXPECT_EQ(Stored("ProxyType"), "HTTP");
    EXPECT_EQ(Stored("ProxyAddress"), "");
    EXPECT_EQ(Stored("ProxyLogin"), "");
    EXPECT_EQ(Stored("ProxyRequiresAuth"), "false");
}

TEST_F(OptionsDlgTest, TheSecurityPageWarnsWhileThePasswordWouldTravelInClear) {
    // An http URL would send the password unencrypted, so the note starts visible.
    options.SetAttribute("WebServiceURL", "http://kws.example/KWS/KWS.asmx");
    OptionsDlg dialog;
    QLabel& note = *dialog.SecurityTab()->ClearTextNote();
    EXPECT_FALSE(note.isHidden());
    QLineEdit& url = *dialog.ConnectionTab()->UrlEdit();
    // Each pair is a URL and whether the note shows. https hides it. An upper-case scheme after a
    // space still counts as http. An empty URL hides it.
    for (const auto& [text, warned] : {std::pair{"https://kws.example/KWS/KWS.asmx", false},
                                       std::pair{" HTTP://kws.example/", true}, std::pair{"", false}}) {
        url.setText(QString::fromUtf8(text));
        EXPECT_EQ(!note.isHidden(), warned) << text;
    }
}

TEST_F(OptionsDlgTest, RefusesAPortAboveTheHighestNumber) {
    OptionsDlg dialog;
    OptionsConnectionTab& page = *dialog.ConnectionTab();
    page.UseProxyBox()->click();
    page.AddressEdit()->setText("127.0.0.1");
    page.PortEdit()->setText("123456");  // the edit keeps five digits
    EXPECT_EQ(page.PortEdit()->text(), "12345");
    // 70000 fits the five-digit limit but is above 65535, so only the check made on OK catches it.
    page.PortEdit()->setText("70000");
    dialog.OnOkClicked();
    EXPECT_EQ(Texts(), std::vector<std::string>{"The proxy port must be a number from 0 to 65535."});
    // Neither accepted nor rejected: the dialog stays open after the refusal.
    EXPECT_EQ(dialog.result(), 0);
    // The refusal brings the connection page forward, so the user sees the field that failed.
    EXPECT_EQ(dialog.Tabs()->currentWidget(), &page);
    page.PortEdit()->setText("65535");
    dialog.OnOkClicked();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Stored("ProxyPort"), "65535");
}

TEST_F(OptionsDlgTest, CancelDropsWhatATabSwitchWroteAndOkKeepsIt) {
    const std::string url = options.GetWebServiceURL();
    {
        OptionsDlg dialog;
        dialog.ConnectionTab()->UrlEdit()->setText("https://elsewhere.example.org/KWS/KWS.asmx");
        // Leaving the tab and coming back writes the edited URL into options at once, as the next
        // check shows; reject must undo that write.
        dialog.Tabs()->setCurrentIndex(1);
        dialog.Tabs()->setCurrentIndex(0);
        EXPECT_EQ(options.GetWebServiceURL(), "https://elsewhere.example.org/KWS/KWS.asmx");
        dialog.reject();
        EXPECT_EQ(options.GetWebServiceURL(), url);
    }
    OptionsDlg dialog;
    dialog.ConnectionTab()->OnDefaultClicked();
    EXPECT_EQ(dialog.ConnectionTab()->UrlEdit()->text().toStdString(), Options::GetDefaultWebServiceURL());
    EXPECT_EQ(options.GetWebServiceURL(), url);  // only OK stores
    dialog.OnOkClicked();
    EXPECT_EQ(Stored("WebServiceURL"), Options::GetDefaultWebServiceURL());
}

TEST_F(OptionsDlgTest, SaysWherePasswordsGoAndWarnsAboutPlainHttp) {
    {
        OptionsDlg dialog;
        // With no secret store installed, the note must describe the password as kept scrambled.
        EXPECT_NE(dialog.SecurityTab()->SecretStoreNote()->text().indexOf("scrambled"), -1);
        EXPECT_FALSE(dialog.ConnectionTab()->PlainHttpWarning()->isHidden());  // the loopback URL is http
        dialog.ConnectionTab()->UrlEdit()->setText("https://server.example.org/KWS/KWS.asmx");
        EXPECT_TRUE(dialog.ConnectionTab()->PlainHttpWarning()->isHidden());
    }
    MemorySecretStore store;
    // The store previously in place is returned so it can be put back at the end. Load reads the
    // options again with the memory store in effect.
    SecretStore* previous = InstallSecretStore(&store);
    options.Load();
    OptionsDlg dialog;
    EXPECT_NE(dialog.SecurityTab()->SecretStoreNote()->text().indexOf("secret store"), -1);
    dialog.SecurityTab()->RememberBox()->setChecked(true);
    dialog.SecurityTab()->PasswordEdit()->setText("kept-safe");
    dialog.OnOkClicked();
    std::string kept;
    EXPECT_TRUE(store.Read("UserPassword", kept));
    EXPECT_EQ(kept, "kept-safe");
    // The password goes to the secret store, and the options file keeps the attribute empty.
    EXPECT_EQ(Stored("UserPassword"), "");
    InstallSecretStore(previous);
}

TEST_F(OptionsDlgTest, PasswordChangeFillsTheSecurityPage) {
    OptionsDlg dialog;
    ModalDriver driver;
    // Fills the change-password window's fields by object name and calls its OK slot through Qt's
    // meta-object system. The spaces around the new password must not reach the page.
    driver.Then([](QWidget* modal) {
        modal->findChild<QLineEdit*>("oldPassword")->setText("secret1");
        modal->findChild<QLineEdit*>("newPassword")->setText(" better1 ");
        modal->findChild<QLineEdit*>("repeatPassword")->setText("better1");
        QMetaObject::invokeMethod(modal, "OnOkClicked");
    });
    dialog.SecurityTab()->OnChangeUserPassword();
    EXPECT_EQ(dialog.SecurityTab()->LoginEdit()->text(), "anna");
    EXPECT_EQ(dialog.SecurityTab()->PasswordEdit()->text(), "better1");
    EXPECT_EQ(options.GetUserPassword(), "secret1");  // not before OK of the settings
}

TEST_F(OptionsDlgTest, RetryLoopRepeatsWithTheSavedSettingsUntilCancel) {
    // Points the options at a loopback port where nothing listens, so the first call fails and the
    // retry loop opens the settings.
    options.SetAttribute("WebServiceURL",
                         "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/KWS/KWS.asmx");
    options.Save();
    OptionsDlg dialog;
    ModalDriver driver;
    // The driver enters the running server's URL and presses OK, and the loop's next call
    // succeeds.
    driver.Then([this](QWidget* modal) {
        static_cast<OptionsDlg*>(modal)->ConnectionTab()->UrlEdit()->setText(
            QString::fromStdString(server.Url()));
        static_cast<OptionsDlg*>(modal)->OnOkClicked();
    });
    std::vector<ProjectHeader> headers;
    EXPECT_EQ(CallWithServerSettingsRetry(dialog, [&] { return ServerGetProjectList(headers); }),
              ServerResultOk);
    EXPECT_EQ(driver.Ran(), 1);
    EXPECT_EQ(Stored("WebServiceURL"), server.Url());

    server.Stop();
    prompt.shown.clear();
    // Accepting with the stopped server still set makes the call fail again and reopens the
    // settings. The Reject then ends the loop with the failure.
    driver.Then(ModalDriver::Accept());  // OK unchanged: the call is made again
    driver.Then(ModalDriver::Reject());
    EXPECT_EQ(CallWithServerSettingsRetry(dialog, [&] { return ServerGetProjectList(headers); }),
              ServerResultConnectionFailed);
    EXPECT_EQ(driver.Ran(), 3);
    // Two prompts are expected across the two failed calls.
    EXPECT_EQ(prompt.shown.size(), 2u);
}

}  // namespace
}  // namespace km::test

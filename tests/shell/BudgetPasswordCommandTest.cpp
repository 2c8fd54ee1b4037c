// The document's budget password commands on an opened project file: the
// rates leave the program enciphered in every file format.
#include <QFile>

#include "ProjectDocumentFixture.h"
#include "shell/common/CommandIds.h"
#include "shell/common/CommandTarget.h"
#include "support/ModalDialogDriver.h"

namespace km::test {
namespace {

using BudgetPasswordCommand = ProjectDocumentTest;

// A command reads as enabled only when the document handles its update and the update marks it
// enabled, so an id the document does not handle reads as disabled.
bool Enabled(KestrelmondeDoc& doc, int id) {
    CommandUpdate ui;
    return doc.OnUpdateCommand(id, ui) && ui.enabled;
}

TEST_F(BudgetPasswordCommand, SetPasswordEnciphersEveryRateInEveryFormatAndRemoveTakesItOff) {
    ASSERT_TRUE(
        QFile::copy(KM_FIXTURES_DIR "/xml/project-xp.kstt", QString::fromStdU16String(Path("in.kstt"))));
    OpenDocument d = Open(Path("in.kstt"));
    ASSERT_TRUE(d.doc);
    ScriptedPrompt prompt;
    ModalDialogDriver dialogs;
    EXPECT_FALSE(Enabled(*d.doc, cmd::RemovePassword));
    EXPECT_TRUE(Enabled(*d.doc, cmd::SetPassword));

    // The next dialog gets the same text in both edit fields and is accepted with OK, so the
    // following command runs without a user.
    dialogs.Ok({{"edit1029", "s3cret!"}, {"edit1024", "s3cret!"}});
    ASSERT_TRUE(d.doc->OnCommand(cmd::SetPassword));
    EXPECT_TRUE(d.doc->IsModified());
    EXPECT_TRUE(Enabled(*d.doc, cmd::RemovePassword));
    // Added while the password is known: enciphered at once.
    Iteration& iteration = *d.Model().iterations.front();
    iteration.resources->AddResource("Bea", 1, 77.25f);

    // Each format is saved from the same open document and then reopened on its own.
    for (const char* name : {"out.kstt", "out.kstz", "out.qvl"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(SaveAs(d, Path(name)));
        if (std::string(name) == "out.qvl") {
            // What the binary form loses (the fixture's own work type) is
            // asked first; the document then holds the file's content, and
            // the password given still opens its rates.
            ASSERT_EQ(prompt.shown.size(), 1u);
            prompt.shown.clear();
            EXPECT_TRUE(d.Model().IsPasswordGiven());
            EXPECT_EQ(d.Model().iterations.front()->resources->resources.back()->rate, 77.25f);
        }
        if (std::string(name) == "out.kstt") {
            QFile file(QString::fromStdU16String(Path(name)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            // The fixture's rate of 50 and the rate of 77.25 added above must not appear as plain
            // attribute text; only encryptedRate attributes may carry them.
            EXPECT_FALSE(text.contains("rate=\"50\""));
            EXPECT_FALSE(text.contains("77.25"));
            EXPECT_TRUE(text.contains("encryptedRate=\""));
        }
        OpenDocument reopened = Open(Path(name));
        ASSERT_TRUE(reopened.doc);
        Project& project = reopened.Model();
        ASSERT_TRUE(project.HasPassword());
        std::vector<float> rates;
        for (const auto& it : project.iterations) {
            for (const auto& resource : it->resources->resources) {
                // A reopened file knows it has a password but shows every rate as 0 and keeps its
                // enciphered form until the right password is checked.
                EXPECT_EQ(resource->rate, 0.0f) << resource->name;
                EXPECT_FALSE(resource->encryptedRate.empty()) << resource->name;
            }
        }
        // A near miss without the final "!" must fail. Only the exact password fills in the rates:
        // the fixture's 50, then the added 77.25, in iteration order.
        EXPECT_FALSE(project.CheckPassword(u"s3cret"));
        ASSERT_TRUE(project.CheckPassword(u"s3cret!"));
        for (const auto& it : project.iterations) {
            for (const auto& resource : it->resources->resources)
                rates.push_back(resource->rate);
        }
        EXPECT_EQ(rates, (std::vector<float>{50.0f, 77.25f}));
    }

    // The modified flag is cleared first so that each remove attempt's effect on it can be seen.
    d.doc->SetModifiedFlag(false);
    // This differs from the set password only in the case of its first letter. The remove is
    // refused, so the comparison does not ignore case.
    dialogs.Ok({{"edit1029", "S3cret!"}});
    ASSERT_TRUE(d.doc->OnCommand(cmd::RemovePassword));
    EXPECT_FALSE(d.doc->IsModified());
    dialogs.Ok({{"edit1029", "s3cret!"}});
    ASSERT_TRUE(d.doc->OnCommand(cmd::RemovePassword));
    EXPECT_TRUE(d.doc->IsModified());
    EXPECT_FALSE(d.Model().HasPassword());
    // The binary format's question was cleared inside the loop, so the only prompts left are the
    // refusal and the confirmation.
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.Text(0), "Wrong password");
    EXPECT_EQ(prompt.Text(1), "Password protection from budget information was removed!");
}

}  // namespace
}  // namespace km::test

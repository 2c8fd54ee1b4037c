// The project file dialogs: where they start, what they propose, and the
// extension of the chosen type on a name typed without one.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "shell/document/ProjectFileDialogs.h"

namespace km::test {
namespace {

struct Answer {
    bool accepted = false;
    QString file;
};

// Picks the type as a user does (the combo box), types a name and presses
// Save; an overwrite question is answered No and its text kept.
Answer SaveThrough(QFileDialog& dialog, int type, const QString& typed, QString* question = nullptr) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.open();
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!combo || !edit)
        return {};
    combo->setCurrentIndex(type);
    emit combo->activated(type);
    emit combo->textActivated(combo->itemText(type));
    edit->setText(typed);
    QTimer::singleShot(0, [question] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (question)
                *question = box->text();
            box->button(QMessageBox::No)->click();
        }
    });
    QMetaObject::invokeMethod(&dialog, "accept");
    QApplication::processEvents();
    Answer answer{dialog.result() == QDialog::Accepted, {}};
    if (answer.accepted)
        answer.file = QFileInfo(dialog.selectedFiles().value(0)).fileName();
    dialog.close();
    return answer;
}

TEST(ProjectFileDialogsTest, ANameWithoutExtensionGetsTheChosenTypes) {
    QTemporaryDir dir;
    const struct {
        int type;
        const char* typed;
        const char* written;
    } cases[] = {
        {1, "plan", "plan.kstt"},  // uncompressed chosen after the compressed default
        {0, "plan", "plan.kstz"},
        {1, "plan.kstz", "plan.kstz"},  // an extension typed stays
        {2, "plan", "plan"},            // any file: as typed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto dialog = MakeProjectSaveDialog(nullptr, dir.path(), QString(), false);
        const Answer answer = SaveThrough(*dialog, c.type, QString::fromLatin1(c.typed));
        EXPECT_TRUE(answer.accepted);
        EXPECT_EQ(answer.file.toStdString(), c.written);
    }
}

TEST(ProjectFileDialogsTest, TheOverwriteQuestionNamesTheFinalFile) {
    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("plan.kstt")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    const auto dialog = MakeProjectSaveDialog(nullptr, dir.path(), QString(), false);
    QString question;
    const Answer answer = SaveThrough(*dialog, 1, QStringLiteral("plan"), &question);
    EXPECT_FALSE(answer.accepted);  // No keeps the dialog open
    EXPECT_TRUE(question.contains(QStringLiteral("plan.kstt"))) << question.toStdString();
}

TEST(ProjectFileDialogsTest, StartsInTheDocumentsFolderAndProposesTheName) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("apollo.kstt"));
    EXPECT_EQ(ProjectDialogFolder(file.toStdU16String()), QDir(dir.path()).absolutePath());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(ProjectDialogFolder(u""), QDir(documents).exists() ? documents : QDir::homePath());
    EXPECT_EQ(ProjectDialogFolder(u"/no/such/folder/x.kstz"), ProjectDialogFolder(u""));
    // A new document starts beside the last file opened or saved.
    EXPECT_EQ(ProjectDialogFolder(u"", file.toStdU16String()), QDir(dir.path()).absolutePath());
    EXPECT_EQ(ProjectDialogFolder(u"/no/such/folder/x.kstz", file.toStdU16String()),
              QDir(dir.path()).absolutePath());

    const auto dialog = MakeProjectSaveDialog(nullptr, dir.path(), QStringLiteral("Apollo"), true);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(dialog->selectedNameFilter(), "Uncompressed XML (*.kstt)");
    EXPECT_EQ(dialog->defaultSuffix(), "kstt");
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "Apollo");
}

}  // namespace
}  // namespace km::test

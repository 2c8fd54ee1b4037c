/*
 * SetUp installs the sheets, points the sheet environment's active-document and validation-text
 * hooks at the fixture's document manager and status string, and shows the MDI area; TearDown
 * undoes each of these. Tests call Open to copy a fixture into a temporary folder and open it,
 * then Select to get an iteration's sheet.
 */
#pragma once
// Project files opened as the application opens them (document manager,
// template, child frame in an MDI area) with the program's sheets
// installed; selecting an iteration shows its sheet.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>

#include <string>

#include "model/Project.h"
#include "platform/ProjectFileLock.h"
#include "platform/ScriptedPrompt.h"
#include "sheets/IterationPropSheet.h"
#include "sheets/PropertySheets.h"
#include "sheets/SheetEnvironment.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/document/KestrelmondeDocTemplate.h"
#include "shell/frame/ChildFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"
#include "support/ModalDialogDriver.h"

namespace km::test {

class IterationSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // File-lock retries are cut to 3 at 1 ms so a held lock fails fast; TearDown restores 50
        // at 100 ms.
        ProjectFileLock::retries = 3;
        ProjectFileLock::retryDelayMs = 1;
        InstallPropertySheets();
        // Sheets ask the environment for the active document and report validation text through
        // it; here the answers come from the fixture's manager, and the text is kept in status.
        GetSheetEnvironment().activeDocument = [this]() -> const ShellDocument* {
            return documents.ActiveDocument();
        };
        GetSheetEnvironment().setValidationText = [this](const std::u16string& text) { status = text; };
        area.resize(1300, 850);
        area.show();
        documents.SetArea(&area);
        documents.SetTemplate(std::make_unique<KestrelmondeDocTemplate>());
    }

    void TearDown() override {
        documents.CloseAllDocuments();
        KestrelmondeView::SetSheetFactory(nullptr);
        // The environment is reset so that its lambdas, which capture this fixture, do not outlive
        // it.
        GetSheetEnvironment() = {};
        ProjectFileLock::retries = 50;
        ProjectFileLock::retryDelayMs = 100;
    }

    std::u16string Path(const char* name) const {
        return dir.filePath(QString::fromLatin1(name)).toStdU16String();
    }

    // A copy of a fixture of tests/fixtures/xml, opened.
    KestrelmondeDoc* Open(const char* fixture, const char* copyName = nullptr) {
        const std::u16string path = Path(copyName ? copyName : fixture);
        // Any earlier copy is removed first because QFile::copy does not overwrite an existing
        // file.
        QFile::remove(QString::fromStdU16String(path));
        EXPECT_TRUE(QFile::copy(QStringLiteral(KM_FIXTURES_DIR "/xml/") + QString::fromLatin1(fixture),
                                QString::fromStdU16String(path)));
        return OpenPath(path);
    }
    KestrelmondeDoc* OpenPath(const std::u16string& path) {
        auto* document = static_cast<KestrelmondeDoc*>(documents.OpenDocumentFile(path));
        EXPECT_NE(document, nullptr);
        // Only a document that opened gets the manager; a failed open returns null after the
        // expectation has recorded it.
        if (document)
            document->SetDocumentManager(&documents);
        return document;
    }

    ChildFrame& Frame(KestrelmondeDoc& document) {
        return *static_cast<ChildFrame*>(documents.FrameOf(&document));
    }

    // Selects the iteration in the document's tree and returns its sheet.
    IterationPropSheet* Select(KestrelmondeDoc& document, int iteration = 0) {
        ChildFrame& frame = Frame(document);
        frame.showMaximized();
        Iteration* it = document.GetProject().iterations[iteration].get();
        // Through the project's node, so that the sheet is made anew.
        frame.Tree()->SelectNode(frame.Tree()->topLevelItem(0));
        frame.Tree()->SelectNode(frame.Tree()->NodeOf(it));
        // Events are processed so the view has built the new sheet before it is read.
        QApplication::processEvents();
        auto* sheet = dynamic_cast<IterationPropSheet*>(frame.View()->GetSheet());
        EXPECT_NE(sheet, nullptr);
        // UpdateNow brings the new sheet's controls up to date before the test reads them.
        if (sheet)
            sheet->UpdateNow();
        return sheet;
    }

    static void Idle() { QApplication::processEvents(); }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    ModalDialogDriver dialogs;
    QMdiArea area;
    // Members are destroyed in reverse order, so the documents and their frames go before the MDI
    // area that holds them.
    DocumentManager documents;
    std::u16string status;
};

}  // namespace km::test

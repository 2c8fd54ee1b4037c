// The child frame of a document holding the generated large project, shown
// with the property sheets installed, as the sheet benchmarks measure it.
#pragma once

#include <QApplication>
#include <memory>

#include "generator/ProjectGenerator.h"
#include "model/Project.h"
#include "platform/ScriptedPrompt.h"
#include "sheets/PropertySheets.h"
#include "sheets/SheetEnvironment.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/ChildFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

namespace km::bench {

struct SheetBenchWindow {
    ScriptedPrompt prompt;
    std::unique_ptr<KestrelmondeDoc> doc;
    std::unique_ptr<ChildFrame> frame;

    // saved: the project counts as one read from a file rather than a new one.
    explicit SheetBenchWindow(bool saved = false) {
        InstallPropertySheets();
        doc = std::make_unique<KestrelmondeDoc>();
        frame = std::make_unique<ChildFrame>(*doc);
        GetSheetEnvironment().activeDocument = [this]() -> const ShellDocument* { return doc.get(); };
        GetSheetEnvironment().setValidationText = [](const std::u16string&) {};
        doc->GetProject().CopyFrom(*GenerateProject());
        if (saved)
            doc->GetProject().isNew = false;
        frame->Tree()->RebuildTree();
        frame->resize(1200, 800);
        frame->show();
        QApplication::processEvents();
    }
};

}  // namespace km::bench

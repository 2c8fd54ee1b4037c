#pragma once
// A page's grid reads the last-day-only flag of its own document.

#include "grid/GridDocumentSettings.h"
#include "shell/document/ShellDocument.h"

namespace km {

class DocumentGridSettings final : public GridDocumentSettings {
public:
    explicit DocumentGridSettings(const ShellDocument* document) : document_(document) {}
    bool IsLastDayOnlyMode() const override { return document_ && document_->lastDayOnly; }

private:
    const ShellDocument* document_;
};

}  // namespace km

#pragma once
// Makes project documents and their child frames.

#include "shell/document/DocumentTemplate.h"

namespace km {

class KestrelmondeDocTemplate : public DocumentTemplate {
public:
    std::unique_ptr<ShellDocument> CreateDocument() override;
    QMdiSubWindow* CreateFrame(ShellDocument& document) override;
};

}  // namespace km

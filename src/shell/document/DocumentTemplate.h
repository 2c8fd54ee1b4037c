#pragma once
// Makes the documents of one kind and the child frame that shows each.

#include <memory>

class QMdiSubWindow;

namespace km {

class ShellDocument;

class DocumentTemplate {
public:
    virtual ~DocumentTemplate() = default;
    virtual std::unique_ptr<ShellDocument> CreateDocument() = 0;
    // The frame of a new document; the document manager adds it to the
    // multiple-document area and deletes it when the document closes.
    virtual QMdiSubWindow* CreateFrame(ShellDocument& document) = 0;
};

}  // namespace km

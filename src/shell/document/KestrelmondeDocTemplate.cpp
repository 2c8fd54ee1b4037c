#include "shell/document/KestrelmondeDocTemplate.h"

#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/ChildFrame.h"
#include "shell/tree/TreeView.h"

namespace km {

std::unique_ptr<ShellDocument> KestrelmondeDocTemplate::CreateDocument() {
    return std::make_unique<KestrelmondeDoc>();
}

QMdiSubWindow* KestrelmondeDocTemplate::CreateFrame(ShellDocument& document) {
    auto& doc = static_cast<KestrelmondeDoc&>(document);
    auto* frame = new ChildFrame(doc);
    // A new document's tree shows its project node at once; an opened one is
    // built again after its file is read.
    frame->Tree()->RebuildTree();
    return frame;
}

}  // namespace km

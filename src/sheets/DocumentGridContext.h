#pragma once
// The time-reporting grids' view of the document that owns their sheet:
// its ribbon filters and its tree, whichever document is active.

#include "grid/GridDocumentContext.h"

namespace km {

class KestrelmondeDoc;

class DocumentGridContext final : public GridDocumentContext {
public:
    explicit DocumentGridContext(KestrelmondeDoc& document) : document_(document) {}

    bool IsLastDayOnlyMode() const override;
    int32_t GetWorkTypeFilter() const override;
    int GetWorkStatusFilter() const override;
    // Posts the selection to the tree: it runs after the click that asked
    // for it, finds the node again by kind and GUID and is dropped when the
    // tree or the node is gone by then.
    bool RequestNodeSelection(const ModelObject& object) override;

private:
    KestrelmondeDoc& document_;
};

}  // namespace km

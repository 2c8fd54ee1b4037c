#pragma once
// What a time-reporting grid reads of the document that owns it: the
// ribbon filters and the tree in which its link cells select nodes. The
// grid is handed its own document's context, never the active one, so an
// idle merge that refills a document in the background fills it with that
// document's settings.

#include "grid/GridDocumentSettings.h"

#include <cstdint>

namespace km {

class ModelObject;

class GridDocumentContext : public GridDocumentSettings {
public:
    // -1 for all work types, else a work type id.
    virtual int32_t GetWorkTypeFilter() const = 0;
    // 0 all, 1 to do, 2 done; any other value shows no task.
    virtual int GetWorkStatusFilter() const = 0;
    // Asks the tree to select the node of `object` once the current event
    // has been handled: the selection destroys the sheet, and with it the
    // grid that is still handling the click. False when there is no tree or
    // no node for the object; nothing is then requested.
    virtual bool RequestNodeSelection(const ModelObject& object) = 0;
};

}  // namespace km

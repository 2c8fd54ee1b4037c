#pragma once
// Run-time class records of the cell family: the grid creates new cells
// from a record and refuses records that do not derive from CGridCellBase.

namespace km {

class CGridCellBase;

struct GridCellClass {
    const char* name;
    const GridCellClass* base;   // null for the root of the family
    CGridCellBase* (*create)();  // null for abstract classes

    bool IsDerivedFrom(const GridCellClass* other) const {
        for (const GridCellClass* c = this; c; c = c->base)
            if (c == other)
                return true;
        return false;
    }
    CGridCellBase* CreateObject() const { return create ? create() : nullptr; }
};

}  // namespace km

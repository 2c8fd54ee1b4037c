/*
 * Holds one category's data sets in the order added. SetData always appends, so FindData and
 * GetValue see the first set added for an index, and GetValue gives 0 when there is none.
 */
#include "charts/control/CGraphSeries.h"

namespace km {

void CGraphSeries::SetData(int index, float value, bool projected) {
    dataSets_.push_back(CGraphDataSet{index, value, projected});
}

const CGraphDataSet* CGraphSeries::FindData(int index) const {
    for (const CGraphDataSet& d : dataSets_)
        if (d.index == index)
            return &d;
    return nullptr;
}

float CGraphSeries::GetValue(int index) const {
    const CGraphDataSet* d = FindData(index);
    return d ? d->value : 0.0f;
}

}  // namespace km

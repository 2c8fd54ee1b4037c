#pragma once
// One category of a chart (one column of the plot): its label and values.

#include <string>
#include <vector>

#include "charts/control/CGraphDataSet.h"

namespace km {

class CGraphSeries {
public:
    void SetLabel(const std::u16string& label) { label_ = label; }
    std::u16string GetLabel() const { return label_; }
    void SetData(int index, float value, bool projected = false);

    // The first data set with this index, or null. Several may share an
    // index; every reader takes the first.
    const CGraphDataSet* FindData(int index) const;
    // Its value, 0 when there is none.
    float GetValue(int index) const;
    int GetDataCount() const { return int(dataSets_.size()); }
    const std::vector<CGraphDataSet>& GetDataSets() const { return dataSets_; }

private:
    std::u16string label_;
    std::vector<CGraphDataSet> dataSets_;
};

}  // namespace km

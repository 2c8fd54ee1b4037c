#pragma once
// The legend of a chart. Entries are found by position; the index stored in
// an entry is not consulted.

#include <string>
#include <vector>

#include "charts/control/CGraphLegendSet.h"

namespace km {

class CGraphLegend {
public:
    void AddEntry(int index, const std::u16string& text, int lineStyle);
    // Empty when there is no entry at the position.
    std::u16string GetText(int position) const;
    const CGraphLegendSet* GetEntry(int position) const;
    int GetCount() const { return int(entries_.size()); }
    // The longest text ever added, in characters; it only grows.
    int GetLongestText() const { return longestText_; }
    void RemoveAll() { entries_.clear(); }

private:
    int longestText_ = 0;
    std::vector<CGraphLegendSet> entries_;
};

}  // namespace km

/*
 * Keeps legend entries in the order they were added and tracks the longest text length. GetText
 * and GetEntry look entries up by position and give empty text or null outside the range.
 */
#include "charts/control/CGraphLegend.h"

namespace km {

void CGraphLegend::AddEntry(int index, const std::u16string& text, int lineStyle) {
    entries_.push_back(CGraphLegendSet{index, text, lineStyle});
    if (int(text.size()) > longestText_)
        longestText_ = int(text.size());
}

const CGraphLegendSet* CGraphLegend::GetEntry(int position) const {
    if (position < 0 || position >= int(entries_.size()))
        return nullptr;
    return &entries_[size_t(position)];
}

std::u16string CGraphLegend::GetText(int position) const {
    const CGraphLegendSet* e = GetEntry(position);
    return e ? e->text : std::u16string();
}

}  // namespace km

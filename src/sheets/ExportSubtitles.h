#pragma once
// The subtitles the exporting pages put under the title: the document's
// ribbon filters for the Stories and Tasks grids, the chosen work type for
// the charts.

#include <cstdint>
#include <string>

namespace km {

class ShellDocument;
class WorkTypeList;

// "Work Type: X; Work Status: Done; Last Day only", each part only when
// its filter is on; empty with every filter off.
std::u16string FilterSubtitle(const ShellDocument& document, const WorkTypeList& workTypes);
// The name of a chart's work type: "----ALL----" for -1.
std::u16string ChartWorkTypeName(int32_t workTypeId, const WorkTypeList& workTypes);

}  // namespace km

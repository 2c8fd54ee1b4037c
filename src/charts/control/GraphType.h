#pragma once
// The graph type codes of the chart control.

namespace km {

enum GraphType : int {
    GraphTypeBar = 0,
    GraphTypeLine = 1,
    GraphTypePie = 2,
    GraphTypeScatter = 3,
    GraphTypeBoxWhisker = 4,
    GraphTypeStackedBar = 20,
    GraphTypePlainLine = 21,
    GraphType3DBar = 30,
    GraphType3DLine = 31,
    GraphType3DPie = 32,
    GraphType3DStackedBar = 320,
    GraphType3DRowBar = 321,
};

bool IsKnownGraphType(int type);
// The pie types have no axes and lay out their plot differently.
inline bool IsPieGraphType(int type) {
    return type == GraphTypePie || type == GraphType3DPie;
}

}  // namespace km

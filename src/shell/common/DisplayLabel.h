#pragma once
// A name as the window shows it on one line (a node of the tree, the
// caption of the view): at most kMaxLabelCharacters of it, cut with an
// ellipsis. The toolkit lays a label's whole text out each time it
// measures or paints it: a project name of 33 MiB in the tree held the
// window for minutes at every paint. Only what is shown is cut; the name
// itself stays whole.

#include <QString>

#include <string>

namespace km {

constexpr qsizetype kMaxLabelCharacters = 1024;

QString DisplayLabel(const std::string& utf8);
QString DisplayLabel(const std::u16string& text);

}  // namespace km

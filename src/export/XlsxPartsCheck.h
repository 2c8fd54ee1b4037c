#pragma once
// The spreadsheet library writes each part of a workbook to a temporary
// file of its own and zips it without checking that the writes succeeded:
// under a file-size limit or on a full disk a part is cut short and the
// workbook still reports success. This reads the package back instead.

#include <string>

namespace km {

// True when every part reads back with a good checksum, every XML part
// ends with its root element's end tag and every PNG with its end chunk.
bool XlsxPartsAreWhole(const std::string& path);

}  // namespace km

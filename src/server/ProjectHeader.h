#pragma once
// One entry of the server's document list.

#include <string>

namespace km {

struct ProjectHeader {
    std::u16string ProjectID;  // the document's GUID text; empty when the server sent nil
    std::u16string Title;      // the document's name on the server
};

}  // namespace km

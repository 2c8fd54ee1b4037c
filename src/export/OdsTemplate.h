#pragma once
// The template package of an exported spreadsheet: styles, settings,
// metadata and manifest, everything but the content. Built from
// resources/ods-template into the program.

#include <string_view>

namespace km {

std::string_view OdsTemplateBytes();

}  // namespace km

#pragma once
// Values of web-service parameters on their way into a request and out of a
// reply. SoapNil stands for xsi:nil (a null text or blob).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/ProjectHeader.h"

namespace km {

struct SoapNil {};

// One per parameter of direction in or in/out, in table order.
using SoapInValue =
    std::variant<SoapNil, std::u16string_view, int32_t, int64_t, bool, std::span<const uint8_t>>;

// One per parameter of direction out or in/out that the reply carried.
using SoapOutValue = std::variant<SoapNil, std::u16string, int32_t, int64_t, bool, std::vector<uint8_t>,
                                  std::vector<ProjectHeader>>;

}  // namespace km

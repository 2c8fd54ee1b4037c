#pragma once
// Reads the reply envelope of one operation back into values, matching the
// children of the reply element to the operation's out and in/out
// parameters by name, in any order.

#include <optional>
#include <vector>

#include "server/HResult.h"
#include "server/ReadStreamOnString.h"
#include "server/SoapOperations.h"
#include "server/SoapValue.h"

namespace km {

struct SoapReply {
    // One slot per parameter of the operation; a slot stays empty for a
    // parameter that is only sent, or a nillable one that the reply left out.
    std::vector<std::optional<SoapOutValue>> values;
};

// E_FAIL when the stream holds no readable reply of this operation: not XML,
// another element, an unknown or repeated child, a value that does not
// parse, nil or absence where a value is required.
HRESULT ReadSoapReply(const SoapOperation& operation, ReadStreamOnString& stream, SoapReply& reply);

}  // namespace km

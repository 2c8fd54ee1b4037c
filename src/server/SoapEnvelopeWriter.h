#pragma once
// Writes the request envelope of one operation from its parameter table:
// SOAP 1.1, document/literal wrapped, no XML declaration, no white space
// between elements, pure ASCII.

#include <span>
#include <string>
#include <string_view>

#include "server/HResult.h"
#include "server/SoapOperations.h"
#include "server/SoapValue.h"

namespace km {

// values: one per sent parameter (direction in or in/out), in table order.
// E_INVALIDARG when a value does not fit its parameter; out is then left
// as it was.
HRESULT WriteSoapEnvelope(const SoapOperation& operation, std::span<const SoapInValue> values,
                          std::string& out);

// Escapes a text for an element's content: "&", "<" and ">" as entities,
// everything outside printable ASCII as a hexadecimal character reference.
// Characters that XML 1.0 cannot carry at all (other control characters,
// unpaired surrogates, U+FFFE and U+FFFF) are left out: written as
// references they would make the whole request malformed.
void AppendEscapedText(std::string& out, std::u16string_view text);

}  // namespace km

/*
 * Builds the request envelope in two passes over the operation's parameter table. The first pass
 * checks that the values match the sent parameters one to one, in count and type, and returns
 * before anything is written. The second reserves an estimated size and appends the envelope,
 * writing each sent parameter as an element and each nil value as a self-closing xsi:nil element.
 * Text goes through AppendEscapedText, so the output stays ASCII; numbers go through WriteInteger
 * and blobs through AppendSoapBase64.
 */
#include "server/SoapEnvelopeWriter.h"

#include <cstdio>

#include "core/NumberFormat.h"
#include "server/SoapBase64.h"

namespace km {
namespace {

// Only called with one UTF-16 unit or a surrogate-pair code point, so values above U+FFFF pass
// unless they are noncharacters listed here.
bool IsXmlChar(char32_t c) {
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF;
}

void AppendReference(std::string& out, char32_t c, int digits) {
    char buffer[16];
    // digits sets zero padding: 'é' with 4 becomes "&#x00E9;"; six digits plus "&#x;" and the
    // terminator fit in 16 bytes.
    const int n = std::snprintf(buffer, sizeof buffer, "&#x%0*X;", digits, static_cast<unsigned>(c));
    out.append(buffer, static_cast<size_t>(n));
}

void AppendNumber(std::string& out, long long value) {
    char room[24];
    out += WriteInteger(room, value);
}

bool Fits(const SoapParameter& parameter, const SoapInValue& value) {
    if (std::holds_alternative<SoapNil>(value))
        return parameter.IsNillable();
    switch (parameter.type) {
        case SoapType::String: return std::holds_alternative<std::u16string_view>(value);
        case SoapType::Int: return std::holds_alternative<int32_t>(value);
        case SoapType::Long: return std::holds_alternative<int64_t>(value);
        case SoapType::Boolean: return std::holds_alternative<bool>(value);
        case SoapType::Base64Binary: return std::holds_alternative<std::span<const uint8_t>>(value);
        // Array parameters are Out in every table, so none is ever among the sent ones.
        case SoapType::ProjectHeaderArray: return false;  // never sent
    }
    return false;
}

size_t EstimatedLength(std::span<const SoapInValue> values) {
    // 512 covers the fixed envelope, and each value adds 64 for its tags; text is counted in
    // UTF-16 units, so escaping can outgrow the reserve, which only spares reallocations.
    size_t length = 512;
    for (const SoapInValue& value : values) {
        if (const auto* blob = std::get_if<std::span<const uint8_t>>(&value))
            length += SoapBase64Length(blob->size()) + 64;
        else if (const auto* text = std::get_if<std::u16string_view>(&value))
            length += text->size() + 64;
        else
            length += 64;
    }
    return length;
}

void AppendValue(std::string& out, const SoapInValue& value) {
    if (const auto* text = std::get_if<std::u16string_view>(&value))
        AppendEscapedText(out, *text);
    else if (const auto* i = std::get_if<int32_t>(&value))
        AppendNumber(out, *i);
    else if (const auto* l = std::get_if<int64_t>(&value))
        AppendNumber(out, *l);
    else if (const auto* b = std::get_if<bool>(&value))
        out += *b ? "true" : "false";
    else if (const auto* blob = std::get_if<std::span<const uint8_t>>(&value))
        AppendSoapBase64(out, blob->data(), blob->size());
}

}  // namespace

void AppendEscapedText(std::string& out, std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000
            // + (0x3D << 10) + 0x200 = 0x1F600, written as "&#x01F600;".
            const char32_t code = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            AppendReference(out, code, 6);
            ++i;
        } else if (!IsXmlChar(unit)) {
            continue;
        } else if (unit == u'&') {
            out += "&amp;";
        } else if (unit == u'<') {
            out += "&lt;";
        } else if (unit == u'>') {
            out += "&gt;";
        } else if (unit < 32 || unit > 126) {
            AppendReference(out, unit, 4);
        } else {
            out.push_back(static_cast<char>(unit));
        }
    }
}

HRESULT WriteSoapEnvelope(const SoapOperation& operation, std::span<const SoapInValue> values,
                          std::string& out) {
    // First pass: validation only, so that out stays as it was on E_INVALIDARG.
    size_t next = 0;
    for (const SoapParameter& parameter : operation.parameters) {
        if (!parameter.IsSent())
            continue;
        if (next >= values.size() || !Fits(parameter, values[next]))
            return E_INVALIDARG;
        ++next;
    }
    // More values than sent parameters is rejected too.
    if (next != values.size())
        return E_INVALIDARG;

    out.reserve(out.size() + EstimatedLength(values));
    out += "<soap:Envelope xmlns:soap=\"";
    out += kSoapEnvelopeNamespace;
    out += "\" xmlns:xsi=\"";
    out += kXsiNamespace;
    out += "\" xmlns:xsd=\"";
    out += kXsdNamespace;
    out += "\" xmlns:soapenc=\"";
    out += kSoapEncodingNamespace;
    out += "\"><soap:Body><";
    out += operation.name;
    out += " xmlns=\"";
    out += kServiceNamespaceUri;
    out += "\">";
    next = 0;
    for (const SoapParameter& parameter : operation.parameters) {
        if (!parameter.IsSent())
            continue;
        const SoapInValue& value = values[next++];
        out += '<';
        out += parameter.name;
        // A nil value is written as an empty element carrying xsi:nil, and AppendValue is skipped.
        if (std::holds_alternative<SoapNil>(value)) {
            out += " xsi:nil=\"1\"/>";
            continue;
        }
        out += '>';
        AppendValue(out, value);
        out += "</";
        out += parameter.name;
        out += '>';
    }
    out += "</";
    out += operation.name;
    out += "></soap:Body></soap:Envelope>";
    return S_OK;
}

}  // namespace km

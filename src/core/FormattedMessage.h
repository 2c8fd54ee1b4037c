#pragma once
// Translated message templates with numbered placeholders "%1%" to "%4%".
// A template the formatter cannot parse is shown as it is; nothing throws.

#include <string>
#include <variant>
#include <vector>

namespace km {

using MessageArg = std::variant<std::u16string, long long>;

std::u16string FormatTranslatedMessageArgs(const char* context, const char* templ,
                                           const std::vector<MessageArg>& args);
std::u16string FormatTranslatedMessage(const char* context, const char* templ, const std::u16string& arg);
std::u16string FormatTranslatedMessage2(const char* templ, const std::u16string& first,
                                        const std::u16string& second);
std::u16string FormatTranslatedMessageInt(const char* context, const char* templ, long long value);

}  // namespace km

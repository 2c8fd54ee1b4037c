#pragma once
// What a language file may ask for. A larger file is not loaded; a longer
// translation, or one whose fields are wider than a message can show (say
// "%2000000000s", a text of gigabytes), is ignored and its English text
// stands.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace km {

constexpr uintmax_t kMaxLanguageFileBytes = uintmax_t{8} << 20;
constexpr size_t kMaxTranslationChars = 8192;
// The widest field and the longest precision a message template may ask for.
constexpr unsigned kMaxFormatWidth = 256;

bool AsksForTooWideFields(std::u16string_view templ);

}  // namespace km

#include "core/FormattedMessage.h"

#include <boost/format.hpp>

#include "core/NumberFormat.h"
#include "core/TextEncoding.h"
#include "core/TranslationBounds.h"
#include "core/Translator.h"

namespace km {
namespace {

std::string ArgText(const MessageArg& arg) {
    if (const auto* text = std::get_if<std::u16string>(&arg))
        return WideToUtf8(*text);
    return IntegerText(std::get<long long>(arg));
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// What may stand inside a directive before its conversion letter: argument
// numbers, flags, widths, precisions and length modifiers.
bool IsDirectiveChar(char16_t c) {
    return IsDigit(c) || std::u16string_view(u"$-+ #'.*hlLqjzt").find(c) != std::u16string_view::npos;
}

// Boost.Format works on 8-bit text, so the translated template is filled in
// its UTF-8 form. A template the formatter cannot parse is shown unfilled;
// missing arguments leave their placeholder empty and surplus ones are
// dropped.
std::u16string Fill(const std::u16string& templ, const std::vector<MessageArg>& args) {
    if (AsksForTooWideFields(templ))
        return templ;
    try {
        boost::format formatter;
        formatter.exceptions(boost::io::all_error_bits ^
                             (boost::io::too_many_args_bit | boost::io::too_few_args_bit));
        formatter.parse(WideToUtf8(templ));
        for (const MessageArg& arg : args)
            formatter % ArgText(arg);
        return Utf8ToWide(formatter.str());
    } catch (...) {
        return templ;
    }
}

}  // namespace

bool AsksForTooWideFields(std::u16string_view templ) {
    for (size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] != u'%')
            continue;
        if (i + 1 < templ.size() && templ[i + 1] == u'%') {
            ++i;
            continue;
        }
        // "%|...|" holds its directive between the bars; else the directive
        // runs up to its conversion letter (or the "%" of "%1%").
        size_t j = i + 1;
        const bool barred = j < templ.size() && templ[j] == u'|';
        if (barred)
            ++j;
        for (; j < templ.size() && (IsDirectiveChar(templ[j]) || (barred && templ[j] != u'|')); ++j) {
            if (!IsDigit(templ[j]))
                continue;
            unsigned long long number = 0;
            for (; j < templ.size() && IsDigit(templ[j]); ++j) {
                number = number * 10 + (templ[j] - u'0');
                if (number > kMaxFormatWidth)
                    return true;
            }
            --j;
        }
        i = j;
    }
    return false;
}

std::u16string FormatTranslatedMessageArgs(const char* context, const char* templ,
                                           const std::vector<MessageArg>& args) {
    const std::u16string original = Utf8ToWide(templ ? templ : "");
    const std::u16string translated = Translator::Lookup(original, Utf8ToWide(context ? context : ""));
    // A translation that asks for more than a message can show is ignored.
    return Fill(AsksForTooWideFields(translated) ? original : translated, args);
}

std::u16string FormatTranslatedMessage(const char* context, const char* templ, const std::u16string& arg) {
    return FormatTranslatedMessageArgs(context, templ, {arg});
}

std::u16string FormatTranslatedMessage2(const char* templ, const std::u16string& first,
                                        const std::u16string& second) {
    return FormatTranslatedMessageArgs("MessageBox", templ, {first, second});
}

std::u16string FormatTranslatedMessageInt(const char* context, const char* templ, long long value) {
    return FormatTranslatedMessageArgs(context, templ, {value});
}

}  // namespace km

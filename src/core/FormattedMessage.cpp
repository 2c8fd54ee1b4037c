#include "core/FormattedMessage.h"

#include <boost/format.hpp>

#include "core/NumberFormat.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"

namespace km {
namespace {

std::string ArgText(const MessageArg& arg) {
    if (const auto* text = std::get_if<std::u16string>(&arg))
        return WideToUtf8(*text);
    return IntegerText(std::get<long long>(arg));
}

// Boost.Format works on 8-bit text, so the translated template is filled in
// its UTF-8 form. A template the formatter cannot parse is shown unfilled;
// missing arguments leave their placeholder empty and surplus ones are
// dropped.
std::u16string Fill(const std::u16string& templ, const std::vector<MessageArg>& args) {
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

std::u16string FormatTranslatedMessageArgs(const char* context, const char* templ,
                                           const std::vector<MessageArg>& args) {
    std::u16string translated =
        Translator::Lookup(Utf8ToWide(templ ? templ : ""), Utf8ToWide(context ? context : ""));
    return Fill(translated, args);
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

/*
 * Records each shown text, then answers it from a matching standing answer, else the next queued
 * one, else a default chosen by the buttons; Text turns a recorded text into UTF-8.
 */
#include "platform/ScriptedPrompt.h"

namespace km {

PromptAnswer ScriptedPrompt::Show(const std::u16string& text, PromptButtons buttons, PromptIcon icon,
                                  const std::u16string&) {
    shown.push_back({text, buttons, icon});
    // The answer is taken before onShow runs, so texts that onShow shows draw later answers, not
    // this one.
    const PromptAnswer answer = NextAnswer(text, buttons);
    if (onShow)
        onShow(shown.size() - 1);
    return answer;
}

void ScriptedPrompt::AnswerAlways(const std::u16string& textStart, PromptAnswer answer) {
    for (auto& [start, standing] : standing_) {
        if (start == textStart) {
            standing = answer;
            return;
        }
    }
    standing_.emplace_back(textStart, answer);
}

PromptAnswer ScriptedPrompt::NextAnswer(const std::u16string& text, PromptButtons buttons) {
    // Standing answers are tried in the order they were first given, so the earliest matching
    // start wins.
    for (const auto& [start, standing] : standing_) {
        if (text.starts_with(start))
            return standing;
    }
    if (!answers_.empty()) {
        PromptAnswer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    // With nothing queued, YesNo and YesNoCancel get Yes, RetryCancel gets Retry, and any other
    // set gets Ok.
    switch (buttons) {
        case PromptButtons::YesNo:
        case PromptButtons::YesNoCancel: return PromptAnswer::Yes;
        case PromptButtons::RetryCancel: return PromptAnswer::Retry;
        default: return PromptAnswer::Ok;
    }
}

std::string ScriptedPrompt::Text(size_t n) const {
    // Plain UTF-16 to UTF-8 so this helper needs nothing from core.
    std::string out;
    if (n >= shown.size())
        return out;
    const std::u16string& s = shown[n].text;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a lone surrogate gets the three-byte form.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace km

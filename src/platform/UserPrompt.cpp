/*
 * Every prompt goes through one global pointer that starts at a silent implementation. Installing
 * null brings the silent one back, so Prompt() always has an object.
 */
#include "platform/UserPrompt.h"

namespace km {
namespace {

class SilentPrompt final : public UserPrompt {
public:
    PromptAnswer Show(const std::u16string&, PromptButtons buttons, PromptIcon,
                      const std::u16string&) override {
        // Questions get Yes, RetryCancel gets Cancel, and anything else gets Ok.
        switch (buttons) {
            case PromptButtons::YesNo:
            case PromptButtons::YesNoCancel: return PromptAnswer::Yes;
            case PromptButtons::RetryCancel: return PromptAnswer::Cancel;
            default: return PromptAnswer::Ok;
        }
    }
};

SilentPrompt g_silent;
UserPrompt* g_prompt = &g_silent;

}  // namespace

UserPrompt& Prompt() {
    return *g_prompt;
}

UserPrompt* InstallPrompt(UserPrompt* prompt) {
    UserPrompt* previous = g_prompt;
    g_prompt = prompt ? prompt : &g_silent;
    return previous;
}

PromptAnswer ShowMessage(const std::u16string& text, PromptButtons buttons, PromptIcon icon) {
    // Every message shown this way carries the same fixed caption.
    return Prompt().Show(text, buttons, icon, u"Kestrelmonde");
}

}  // namespace km

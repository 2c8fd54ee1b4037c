#pragma once
// Message boxes and the wait cursor of the application, for the plain C++
// layers that talk to the user through UserPrompt.

#include "platform/UserPrompt.h"

namespace km {

class QtUserPrompt final : public UserPrompt {
public:
    PromptAnswer Show(const std::u16string& text, PromptButtons buttons, PromptIcon icon,
                      const std::u16string& caption) override;
    void BeginWait() override;
    void EndWait() override;
};

}  // namespace km

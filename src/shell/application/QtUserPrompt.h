#pragma once
// Message boxes and the wait cursor of the application, for the plain C++
// layers that talk to the user through UserPrompt.

#include <cstddef>

#include "platform/UserPrompt.h"

namespace km {

class QtUserPrompt final : public UserPrompt {
public:
    PromptAnswer Show(const std::u16string& text, PromptButtons buttons, PromptIcon icon,
                      const std::u16string& caption) override;
    void BeginWait() override;
    void EndWait() override;

    // The most of a text that a box shows; beyond it the text is cut.
    static constexpr size_t kMaxMessageUnits = 8000;
    static constexpr size_t kMaxMessageLines = 60;
};

}  // namespace km

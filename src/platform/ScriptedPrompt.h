#pragma once
// A UserPrompt for tests: records every message and gives prepared answers.

#include <deque>
#include <string>
#include <vector>

#include "platform/UserPrompt.h"

namespace km {

class ScriptedPrompt final : public UserPrompt {
public:
    struct Shown {
        std::u16string text;
        PromptButtons buttons;
        PromptIcon icon;
    };

    ScriptedPrompt() { previous_ = InstallPrompt(this); }
    ~ScriptedPrompt() override { InstallPrompt(previous_); }

    // Answers are given in order; when none is left the first button answers.
    void Answer(PromptAnswer answer) { answers_.push_back(answer); }

    PromptAnswer Show(const std::u16string& text, PromptButtons buttons, PromptIcon icon,
                      const std::u16string&) override;
    void BeginWait() override {
        ++waitDepth;
        ++waitCount;
    }
    void EndWait() override { --waitDepth; }

    std::vector<Shown> shown;
    int waitDepth = 0;
    int waitCount = 0;

    // The UTF-8 form of the n-th text, for readable assertions.
    std::string Text(size_t n) const;

private:
    std::deque<PromptAnswer> answers_;
    UserPrompt* previous_ = nullptr;
};

}  // namespace km

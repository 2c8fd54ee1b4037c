#pragma once
// A UserPrompt for tests: records every message and gives prepared answers.

#include <deque>
#include <functional>
#include <string>
#include <utility>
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
    // Every text that starts so gets this answer, however often it comes,
    // ahead of the answers in order; given again, the new answer holds.
    void AnswerAlways(const std::u16string& textStart, PromptAnswer answer);

    PromptAnswer Show(const std::u16string& text, PromptButtons buttons, PromptIcon icon,
                      const std::u16string&) override;
    void BeginWait() override {
        ++waitDepth;
        ++waitCount;
    }
    void EndWait() override { --waitDepth; }

    std::vector<Shown> shown;
    // Runs as each text is shown, with its index, after its answer was
    // taken: what happens while the user reads the box (another user's
    // work, say) happens here, and may show texts of its own.
    std::function<void(size_t)> onShow;
    int waitDepth = 0;
    int waitCount = 0;

    // The UTF-8 form of the n-th text, for readable assertions.
    std::string Text(size_t n) const;

private:
    PromptAnswer NextAnswer(const std::u16string& text, PromptButtons buttons);

    std::vector<std::pair<std::u16string, PromptAnswer>> standing_;
    std::deque<PromptAnswer> answers_;
    UserPrompt* previous_ = nullptr;
};

}  // namespace km

#pragma once
// How plain C++ code talks to the user: message boxes and questions. The
// application installs a Qt implementation at start-up; tests install a
// ScriptedPrompt that records every text and answers from a queue.

#include <memory>
#include <string>

namespace km {

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry };

class UserPrompt {
public:
    virtual ~UserPrompt() = default;
    // text and caption are window strings (UTF-16).
    virtual PromptAnswer Show(const std::u16string& text, PromptButtons buttons, PromptIcon icon,
                              const std::u16string& caption) = 0;
    // Wait cursor around long operations on the user-interface thread.
    virtual void BeginWait() {}
    virtual void EndWait() {}
};

// The installed prompt; a silent one that answers the first button when
// nothing was installed, so library code never dereferences null.
UserPrompt& Prompt();
// Installs a prompt and returns the previous one (the caller keeps ownership).
UserPrompt* InstallPrompt(UserPrompt* prompt);

// Convenience: show a message box with the default caption.
PromptAnswer ShowMessage(const std::u16string& text, PromptButtons buttons = PromptButtons::Ok,
                         PromptIcon icon = PromptIcon::None);

// Shows the wait cursor for the lifetime of the object.
class WaitCursor {
public:
    WaitCursor() { Prompt().BeginWait(); }
    ~WaitCursor() { Prompt().EndWait(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace km

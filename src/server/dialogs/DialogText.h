#pragma once
// Small shared pieces of the server dialogs: translated window texts, the
// messages they show, and how server names are compared.

#include <QString>

#include "platform/UserPrompt.h"

namespace km {

// The translation of (context, English text) as a Qt string.
QString Tr(const char* context, const char* text);

// A message box of the "MessageBox" context with one OK button.
void ShowDialogMessage(const char* text, PromptIcon icon = PromptIcon::None);

// Server names are equal when they differ only in the case of a to z; other
// letters keep their case, as the server compares them.
QString UpperAsciiLetters(const QString& text);

}  // namespace km

#pragma once
// The border of an edit box drawn around another edit-like control (the
// story's rich-text description), in place of its plain sunken frame. One
// record per hooked control, kept until the control is destroyed.

class QWidget;
class QFrame;

namespace km {

// False when the control is not a frame, is hooked already, or the style
// draws no themed border.
bool AttachThemedBorder(QWidget* window);
// How many controls are hooked.
int ThemedBorderCount();

}  // namespace km

#pragma once
// Key codes as the grid's key handling, its editors and the end-of-edit
// notification carry them (the last key that ended an edit is one of these).

#include <Qt>

namespace km {

enum : unsigned {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_F2 = 113,
};

// The code of a Qt key for the keys the grid handles; the upper-case letter
// for letters (Ctrl+C arrives as 'C'); 0 for anything else.
inline unsigned ToVirtualKey(int key) {
    switch (key) {
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        case Qt::Key_F2: return VK_F2;
        default: break;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<unsigned>(key);
    return 0;
}

// What an in-place editor does with a key: Tab and Return end the edit,
// Escape ends it with the text it started with, and the arrow and page
// keys end it only when the editor exits on arrows or Ctrl is held; any
// other key edits.
enum class InPlaceKeyAction { Edit, Finish, Cancel };

inline InPlaceKeyAction ClassifyInPlaceKey(unsigned vk, bool ctrl, bool exitOnArrows) {
    switch (vk) {
        case VK_PRIOR:
        case VK_NEXT:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: return exitOnArrows || ctrl ? InPlaceKeyAction::Finish : InPlaceKeyAction::Edit;
        case VK_ESCAPE: return InPlaceKeyAction::Cancel;
        case VK_TAB:
        case VK_RETURN: return InPlaceKeyAction::Finish;
        default: return InPlaceKeyAction::Edit;
    }
}

}  // namespace km

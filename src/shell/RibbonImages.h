#pragma once
// The ribbon's image strips. Only the slots are fixed; the pictures come
// from the current style's standard icons, with a drawn letter where the
// style has none.

#include <QIcon>

namespace km {

enum class RibbonStrip {
    File,  // the main category's strip
    Home,
    Window,
    Panel,  // icons of collapsed panels
};

// The image at index in a strip; a null icon for "none".
QIcon RibbonImage(RibbonStrip strip, int index);
QIcon ApplicationButtonImage();

}  // namespace km

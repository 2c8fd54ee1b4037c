#pragma once
// The application's own picture: window icons, the application button and
// the About box.

#include <QIcon>

namespace km {

QIcon ApplicationIcon();

}  // namespace km

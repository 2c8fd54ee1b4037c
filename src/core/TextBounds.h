#pragma once
// Texts that come from outside (a server's reply) and end up on the screen
// are cut to a size the window lays out at once: a peer must not be able
// to hold the window with a text of megabytes. A cut text ends in an
// ellipsis, so the reader sees that something was left out.

#include <cstddef>
#include <string>
#include <string_view>

namespace km {

// At most maxBytes bytes of the UTF-8 text, cut where a character starts,
// with "…" behind when anything was cut (so at most maxBytes + 3 bytes).
std::string BoundUtf8Text(std::string_view text, size_t maxBytes);

// At most maxUnits UTF-16 units and maxLines lines (line feeds) of a window
// text, never splitting a surrogate pair, with "…" behind when cut.
std::u16string BoundWindowText(std::u16string_view text, size_t maxUnits, size_t maxLines);

}  // namespace km

#include "core/ShownAmount.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/NumberFormat.h"

namespace km {

std::string ShownAmountText(float x) {
    if (x == 0)
        return "-";
    const double t = std::trunc(static_cast<double>(x));
    if (static_cast<double>(x) == t && std::fabs(t) < 2147483648.0)
        return IntegerText(static_cast<long long>(t));
    const double tenfold = static_cast<double>(x) * 10.0;
    std::string text = FixedText(x, tenfold == std::trunc(tenfold) ? 1 : 3);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
    }
    const size_t start = text.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : text.substr(start);
}

bool ReadShownAmount(const std::string& text, float& value) {
    if (text == "-") {
        value = 0.0f;
        return true;
    }
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    // Read as a double and then narrowed, as the grids read what a user types.
    double read = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, read);
    if (error != std::errc() || ptr != end || std::fabs(read) > std::numeric_limits<float>::max())
        return false;
    value = static_cast<float>(read);
    return true;
}

bool ShownAmount(float x, float& shown) {
    if (!(x >= 0.0f) || std::isinf(x))
        return false;  // a negative amount, or no number at all
    if (x == 0.0f) {
        shown = 0.0f;  // "-", also for a negative zero
        return true;
    }
    // Whole numbers and halves are written exactly. Otherwise three
    // decimals: a float times 1000 is exact in a double, its nearest
    // integer is what printf rounds to (ties to even, as printf does), and
    // dividing back gives the double that reading the text gives.
    const double tenfold = static_cast<double>(x) * 10.0;
    if (tenfold == std::trunc(tenfold)) {
        shown = x;
        return true;
    }
    shown = static_cast<float>(std::nearbyint(static_cast<double>(x) * 1000.0) / 1000.0);
    return true;
}

}  // namespace km

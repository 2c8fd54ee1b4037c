// Sorting the data rows by one column, and the compare functions for text,
// numbers, amounts of money and percentages.
#include "grid/control/CGridCtrl.h"

#include "grid/control/CGridCellBase.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace km {
namespace {

// The leading number of a text as the C library reads it: white space,
// sign, digits, one decimal point and an exponent; 0 when there is none.
double TextToDouble(std::u16string_view text) {
    // Reading stops at the first non-ASCII code unit. The sign is handled here because from_chars
    // does not accept a leading '+'. Text after the number is ignored, so "12abc" gives 12; empty
    // or all-blank text gives 0.
    std::string narrow;
    for (char16_t c : text) {
        if (c >= 0x80)
            break;
        narrow += static_cast<char>(c);
    }
    size_t i = narrow.find_first_not_of(" \t\r\n\v\f");
    if (i == std::string::npos)
        return 0.0;
    bool negative = false;
    if (narrow[i] == '+' || narrow[i] == '-') {
        negative = narrow[i] == '-';
        ++i;
    }
    double value = 0.0;
    auto [end, error] =
        std::from_chars(narrow.data() + i, narrow.data() + narrow.size(), value, std::chars_format::general);
    if (error != std::errc() && error != std::errc::result_out_of_range)
        return 0.0;
    (void)end;
    return negative ? -value : value;
}

template <typename T>
int Sign(T a, T b) {
    // The result is a three-way comparison: -1, 0 or 1.
    return a < b ? -1 : (a == b ? 0 : 1);
}

std::u16string WithDots(std::u16string text) {
    // Commas become decimal points, so "12,5" reads as 12.5.
    std::replace(text.begin(), text.end(), u',', u'.');
    return text;
}

}  // namespace

bool CGridCtrl::SortItemsByColumn(int col, bool ascending) {
    ChangeSortColumn(col);
    SetSortAscending(ascending);
    ResetSelection();
    SetFocusCell(-1, -1);
    // Without a compare function set, cells are compared by their text.
    GridCompareFunc compare = GetCompareFunction() ? GetCompareFunction() : &CGridCtrl::CompareCellText;
    return SortItems(compare, col, ascending);
}

bool CGridCtrl::SortItems(GridCompareFunc compare, int col, bool ascending) {
    // The sort state and the selection are reset even when the column or compare function is
    // rejected. Only the rows below the fixed rows are sorted.
    ChangeSortColumn(col);
    SetSortAscending(ascending);
    ResetSelection();
    SetFocusCell(-1, -1);
    if (col >= GetColumnCount() || col < 0 || !compare)
        return false;
    QuickSort(compare, col, ascending, GetFixedRowCount(), GetRowCount() - 1);
    Refresh();
    return true;
}

void CGridCtrl::QuickSort(GridCompareFunc f, int col, bool ascending, int low, int high) {
    if (high <= low)
        return;
    // The row is shifted into the bits above 16 and the column goes in the low bits; row 3, column
    // 2 gives 0x30002.
    auto param = [col](int row) { return static_cast<intptr_t>((static_cast<intptr_t>(row) << 16) | col); };
    int middle = (low + high) / 2;
    const CGridCellBase* pivot = GetCell(middle, col);
    // The pivot keeps its own object while rows move around it.
    int i = low, j = high;
    while (i <= j) {
        if (ascending) {
            // i and j are held within [low, high], so the scans cannot run off the range even when
            // every cell compares the same way.
            while (i < high && f(GetCell(i, col), pivot, param(i)) < 0)
                ++i;
            while (j > low && f(GetCell(j, col), pivot, param(j)) > 0)
                --j;
        } else {
            while (i < high && f(GetCell(i, col), pivot, param(i)) > 0)
                ++i;
            while (j > low && f(GetCell(j, col), pivot, param(j)) < 0)
                --j;
        }
        if (i <= j) {
            // Rows that compare equal are not swapped, which saves row moves.
            if (f(GetCell(i, col), GetCell(j, col), param(j)) != 0)
                SwapRows(i, j);
            ++i;
            --j;
        }
    }
    if (low < j)
        QuickSort(f, col, ascending, low, j);
    if (i < high)
        QuickSort(f, col, ascending, i, high);
}

int CGridCtrl::CompareCellText(const CGridCellBase* a, const CGridCellBase* b, intptr_t) {
    // Null cells compare as equal to anything.
    if (!a || !b)
        return 0;
    const std::u16string& x = a->GetText();
    const std::u16string& y = b->GetText();
    int c = x.compare(y);  // code unit by code unit, unsigned
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CGridCtrl::CompareCellNumbers(const CGridCellBase* a, const CGridCellBase* b, intptr_t) {
    if (!a || !b)
        return 0;
    // Both values are rounded to float, so numbers that differ only beyond float precision compare
    // as equal.
    float x = static_cast<float>(TextToDouble(a->GetText()));
    float y = static_cast<float>(TextToDouble(b->GetText()));
    return Sign(x, y);
}

int CGridCtrl::CompareCurrencyText(const CGridCellBase* a, const CGridCellBase* b, intptr_t) {
    if (!a || !b)
        return 0;
    // Leading '$' signs are dropped and the amount is clamped to the int range. "$12.99" and
    // "$12.10" both become 12 and compare as equal.
    auto amount = [](std::u16string_view text) {
        size_t i = 0;
        while (i < text.size() && text[i] == u'$')
            ++i;
        double value = TextToDouble(text.substr(i));
        // Truncated toward zero: cents do not order amounts.
        if (value >= 2147483647.0)
            return 2147483647;
        if (value <= -2147483648.0)
            return -2147483647 - 1;
        return static_cast<int>(value);
    };
    return Sign(amount(a->GetText()), amount(b->GetText()));
}

int CGridCtrl::ComparePercentText(const CGridCellBase* a, const CGridCellBase* b, intptr_t param) {
    if (!a || !b)
        return 0;
    // Unless both texts pass IsNumericText, the comparison falls back to plain text. Trailing '%'
    // signs are removed, and "n/a" ranks as -1.
    if (!IsNumericText(a->GetText()) || !IsNumericText(b->GetText()))
        return CompareCellText(a, b, param);
    auto value = [](std::u16string text) {
        while (!text.empty() && text.back() == u'%')
            text.pop_back();
        if (text == u"n/a")
            return -1.0f;
        return static_cast<float>(TextToDouble(WithDots(text)));
    };
    return Sign(value(a->GetText()), value(b->GetText()));
}

// "n/a" and "-" are accepted, as are digits, dots and commas followed by '%'. "0%" passes, but
// "0.0%" fails because it is neither exactly "0" nor nonzero.
bool CGridCtrl::IsNumericText(const std::u16string& text) {
    if (text == u"n/a" || text == u"-")
        return true;
    if (text.empty() || text.back() != u'%')
        return false;
    std::u16string number = text.substr(0, text.size() - 1);
    if (number.find_first_not_of(u"0123456789.,") != std::u16string::npos)
        return false;
    number = WithDots(number);
    return number == u"0" || TextToDouble(number) != 0.0;
}

}  // namespace km

#pragma once
// Small text helpers of the task and resource editors, and the charts'
// axis-step rounding.

#include <string>

namespace km {

bool IsNumberText(const std::u16string& text);
bool IsMoneyText(const std::u16string& text);

std::u16string GetAllFilterName();

float RoundToOneDigit(float value);

}  // namespace km

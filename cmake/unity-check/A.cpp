/*
 * Name formats Describe(1), which picks the file-local int overload, giving "1001".
 */
#include <string>

#include "Shared.h"

namespace {
long Describe(int value) { return value + 1000; }
}  // namespace

long Describe(long value) { return value; }

std::string Name() { return std::to_string(Describe(1)); }

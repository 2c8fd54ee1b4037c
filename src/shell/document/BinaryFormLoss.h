#pragma once
// The question before a save in the old binary form (a .qvl file, or a
// server document kept in the older form) that would lose part of the
// project: it names what, with counts and a few names.

#include <string>

#include "model/binary/BinaryFormatLoss.h"

namespace km {

// The translated question; `file` is the .qvl file's path, or empty for
// the server's older form.
std::u16string BinaryFormLossQuestion(const std::u16string& file, const BinaryFormatLoss& loss);

// Shows it: true for Yes (write all the same).
bool AcceptBinaryFormLoss(const std::u16string& file, const BinaryFormatLoss& loss);

}  // namespace km

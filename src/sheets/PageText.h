#pragma once
// How pages show and read the model's texts and numbers: multi-line texts
// keep the line ends that files and peers hold (CR LF) in the model while
// the controls work with LF, and numbers never follow the user's locale.

#include <QString>

#include <string>

namespace km {

// The model's text for a multi-line control (line ends as LF).
QString ShownMultiLineText(const std::string& model);
// A multi-line control's text for the model (line ends as CR LF).
std::string ModelMultiLineText(const QString& shown);
// The control shows the model's text, whatever its line ends.
bool SameMultiLineText(const std::string& model, const QString& shown);

// "%.5g" of the value, with a point.
QString FormatFiveDigits(double value);
// The value rounded to five significant digits, as "%.5g" and reading back.
float RoundToFiveDigits(float value);

}  // namespace km

#pragma once
// The toolkit's own texts (its file, print and colour dialogs, its standard
// buttons) in the language the user chose for the program, from the
// distribution's translations of the toolkit.

#include <QTranslator>

#include <memory>
#include <string>

namespace km {

// Installs the toolkit's translation for a language named as the program's
// language files are ("German") and returns it; it is removed again when
// it is destroyed. English, or a language the toolkit has no translation
// for, leaves the toolkit's texts as they are (null).
std::unique_ptr<QTranslator> InstallToolkitTranslation(const std::string& language);

}  // namespace km

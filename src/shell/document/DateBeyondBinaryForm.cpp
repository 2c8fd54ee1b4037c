/*
 * Builds the translated refusal for a date a .qvl file cannot hold, inserting the date formatted
 * with "%d %b %Y" for %1%.
 */
#include "shell/document/DateBeyondBinaryForm.h"

#include "core/FormattedMessage.h"

namespace km {

std::u16string DateBeyondBinaryFormText(Date date) {
    return FormatTranslatedMessage("MessageBox",
                                   "The date %1% cannot be stored in a .qvl file, whose dates end in "
                                   "January 2038.\nSave the project as Compressed XML (*.kstz) or "
                                   "Uncompressed XML (*.kstt) instead.",
                                   FormatShortDate(date, "%d %b %Y"));
}

}  // namespace km

#pragma once
// The toolkit's locale for the language the program shows its texts in, for
// what the toolkit names itself in a control (the months and weekdays of a
// calendar): a German window names them in German whatever the system's
// locale says.

#include <QLocale>
#include <QString>

class QDateTimeEdit;

namespace km {

// The locale of a language named as the program's language files are
// ("German"); the C locale (English) for English and for a name the toolkit
// does not know.
QLocale LocaleOfLanguage(const QString& name);

// The locale of the language the translator loaded; C before one was.
QLocale LanguageLocale();

// The calendar the edit drops down names its months and weekdays in that
// language. It takes the locale when it is first shown: asking the edit for
// its calendar sooner would build one for every page that holds a date edit,
// though few pages ever drop it down.
void CalendarPopupInLanguage(QDateTimeEdit* edit);

}  // namespace km

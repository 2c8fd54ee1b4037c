/*
 * Maps the translator's current language to a toolkit locale and gives that locale to a date
 * edit's drop-down calendar once the calendar exists. LocaleOfLanguage finds the language by its
 * name, and LanguageLocale passes it the translator's name. CalendarPopupInLanguage attaches a
 * one-shot filter, owned by the edit, that waits for the calendar child to be polished, sets its
 * locale, and then removes and deletes itself.
 */
#include "shell/common/LanguageLocale.h"

#include "core/Translator.h"

#include <QCalendarWidget>
#include <QChildEvent>
#include <QDateTimeEdit>

namespace km {

namespace {

// Watches the edit until its calendar is polished for showing, then gives it
// the language's locale and lets go.
class CalendarLocaleOnShow : public QObject {
public:
    explicit CalendarLocaleOnShow(QDateTimeEdit* edit) : QObject(edit), edit_(edit) {
        edit->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != edit_ || event->type() != QEvent::ChildPolished)
            return false;
        // ChildPolished also fires for the edit's other children, so until a calendar child exists
        // the filter stays installed and waits for a later event.
        auto* calendar = edit_->findChild<QCalendarWidget*>();
        if (!calendar)
            return false;
        calendar->setLocale(LanguageLocale());
        edit_->removeEventFilter(this);
        // The object is deleted with deleteLater rather than delete because the call is still
        // running inside its own eventFilter.
        deleteLater();
        return false;
    }

private:
    QDateTimeEdit* edit_;
};

}  // namespace

QLocale LocaleOfLanguage(const QString& name) {
    // This is a linear scan of every language after C, compared by the toolkit's name for it; a
    // name that matches none of them falls through to the C locale.
    for (int code = QLocale::C + 1; code <= QLocale::LastLanguage; ++code) {
        const auto language = static_cast<QLocale::Language>(code);
        if (QLocale::languageToString(language) == name)
            return QLocale(language);
    }
    return QLocale::c();
}

QLocale LanguageLocale() {
    return LocaleOfLanguage(QString::fromStdString(Translator::CurrentLanguage()));
}

void CalendarPopupInLanguage(QDateTimeEdit* edit) {
    new CalendarLocaleOnShow(edit);
}

}  // namespace km

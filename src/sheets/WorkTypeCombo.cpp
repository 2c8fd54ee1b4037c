/*
 * Fills a combo box with work-type names and maps a selection back to an id by name, since the
 * items carry no id data; the translated all-entry stands for WorkTypeList::kAllId.
 */
#include "sheets/WorkTypeCombo.h"

#include <QComboBox>

#include "core/Translator.h"
#include "model/WorkTypeList.h"

namespace km {

namespace {
QString AllName() {
    return QString::fromStdU16String(Translator::Translate("Common", "----ALL----"));
}
}  // namespace

void FillWorkTypeCombo(const WorkTypeList& workTypes, QComboBox& combo, bool listAll, bool addAll,
                       int32_t workTypeId) {
    combo.clear();
    for (const auto& [id, type] : workTypes.types) {
        if (listAll || type.trackable)
            combo.addItem(QString::fromStdString(type.name));
    }
    if (addAll)
        combo.addItem(AllName());
    QString name;
    if (workTypeId == WorkTypeList::kAllId) {
        name = AllName();
    } else {
        auto found = workTypes.types.find(workTypeId);
        // An unknown id returns here, leaving whatever the combo box selected when its first item
        // was added.
        if (found == workTypes.types.end())
            return;
        name = QString::fromStdString(found->second.name);
    }
    // The exact name first: the select-string search alone takes the first
    // entry that merely starts with it ("Test" would select "Testing").
    int index = combo.findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = combo.findText(name, Qt::MatchStartsWith);
    if (index >= 0)
        combo.setCurrentIndex(index);
}

int32_t GetSelectedWorkType(const QComboBox& combo, const WorkTypeList& workTypes) {
    int32_t id = WorkTypeList::kAllId;
    if (combo.currentIndex() < 0)
        return id;
    // The all-entry's text is no type name, so it ends up as kAllId here, as does any other
    // unknown name.
    if (!workTypes.FindIdByName(combo.currentText().toStdString(), id))
        return WorkTypeList::kAllId;
    return id;
}

}  // namespace km

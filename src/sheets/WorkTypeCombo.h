#pragma once
// Filling and reading the work-type combo boxes of dialogs and pages.

#include <cstdint>

class QComboBox;

namespace km {

class WorkTypeList;

// The names in id order (only the trackable ones unless listAll), the
// translated "----ALL----" last when addAll, then the entry of workTypeId
// (-1 for "----ALL----") selected.
void FillWorkTypeCombo(const WorkTypeList& workTypes, QComboBox& combo, bool listAll, bool addAll,
                       int32_t workTypeId);
// The id of the selected entry (-1 for "----ALL----"). The caller makes
// sure an entry is selected; an unknown name also gives -1.
int32_t GetSelectedWorkType(const QComboBox& combo, const WorkTypeList& workTypes);

}  // namespace km

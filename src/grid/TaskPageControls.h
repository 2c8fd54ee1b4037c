#pragma once
// The three controls of a task's General page that its task row reads
// while the user edits them: validation then checks the day cells against
// the estimate and change date on the page, not the ones last applied.

#include "core/Dates.h"

#include <string>

namespace km {

class TaskPageControls {
public:
    static constexpr unsigned kChangeDateId = 1015;

    virtual ~TaskPageControls() = default;
    // The initial-estimate edit box's text.
    virtual std::u16string GetEstimateText() const = 0;
    // The change-request check box is checked.
    virtual bool IsChangeRequestChecked() const = 0;
    // The date in the issued-date picker.
    virtual SystemTime GetChangeDate() const = 0;
};

}  // namespace km

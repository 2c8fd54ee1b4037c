/*
 * Forwards progress calls to the dialog's bar, doing nothing when no bar was set.
 */
#include "export/Exporter.h"

namespace km {

void Exporter::SetProgressRange(int upper) const {
    if (!progress_)
        return;
    progress_->SetRange(0, upper);
    progress_->SetStep(1);
}

void Exporter::StepProgress() const {
    if (progress_)
        progress_->StepIt();
}

}  // namespace km

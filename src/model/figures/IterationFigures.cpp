// The iteration's sums, load factor, velocity and their texts.

#include "core/NumberFormat.h"
#include "core/TextEncoding.h"
#include "model/Iteration.h"
#include "model/figures/IterationDays.h"

namespace km {

// Each story's matching tasks are summed into sum before it joins total. This order matches
// IterationDays, and a single running total would round differently and stop the two agreeing bit
// for bit.
float Iteration::GetDoneSum(int32_t workType, int day, ScopeKind scope) const {
    const bool xp = IsXP();
    float total = 0.0f;
    for (const auto& story : stories) {
        float sum = 0.0f;
        for (const auto& task : story->tasks) {
            if (task->MatchesWorkType(workType) && task->MatchesScope(scope))
                sum += TaskDoneUpTo(*task, xp, day);
        }
        total += sum;
    }
    return total;
}

// The arguments come in the order day, workType, unlike GetDoneSum. SumDay computes both sums, and
// the done sum is dropped.
float Iteration::GetEstimateSum(int day, int32_t workType, ScopeKind scope) const {
    float done = 0.0f;
    float estimate = 0.0f;
    IterationDays::SumDay(*this, workType, scope, day, done, estimate);
    return estimate;
}

void Iteration::GetDaySums(int32_t workType, ScopeKind scope, int lastDay, std::vector<float>& done,
                           std::vector<float>& estimate) const {
    IterationDays::SumDays(*this, workType, scope, lastDay, done, estimate);
}

bool Iteration::HasTaskIssuedBy(Date date) const {
    for (const auto& story : stories) {
        for (const auto& task : story->tasks) {
            if (task->IsIssuedBy(date))
                return true;
        }
    }
    return false;
}

float Iteration::GetLoadFactor(int32_t workType) const {
    // Only the daily and availability series are built; their construction yields loadFactor.
    return IterationDays(*this, workType, IterationDays::kLoadFactor).loadFactor;
}

std::u16string Iteration::FormatLoadFactor(int32_t workType) const {
    const float loadFactor = GetLoadFactor(workType);
    // An exact zero stands for no load factor and is shown as n/a.
    if (loadFactor == 0.0f)
        return u"n/a";
    return Utf8ToWide(GeneralText(loadFactor, 3));
}

void Iteration::GetVelocitySeries(int32_t workType, std::vector<float>& out) const {
    out.clear();
    const IterationDays days(*this, workType, IterationDays::kDaily | IterationDays::kAvailability);
    // Days with zero availability are skipped, so nothing divides by zero. Example: daily 4 and 6
    // with availability 2 and 0 give {2}.
    for (int k = 1; k <= days.passed; ++k) {
        if (days.Available(k) != 0.0f)
            out.push_back(days.Daily(k) / days.Available(k));
    }
    // Without any availability the sector is drawn from the daily done work.
    if (out.empty()) {
        for (int k = 1; k <= days.passed; ++k)
            out.push_back(days.Daily(k));
    }
}

std::u16string Iteration::FormatAverageDailyDone(int32_t workType) const {
    const int passed = PassedDays(*this);
    const float average =
        passed > 0 ? GetDoneSum(workType, passed, ScopeAll) / static_cast<float>(passed) : 0.0f;
    return Utf8ToWide(FixedText(average, 2));
}

}  // namespace km

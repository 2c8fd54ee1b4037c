// The iteration's sums, load factor, velocity and their texts.

#include <charconv>

#include "core/TextEncoding.h"
#include "model/Iteration.h"
#include "model/figures/IterationDays.h"

namespace km {

namespace {

// printf's "%.*g" / "%.*f" in the "C" locale, whatever locale the
// application runs under.
std::u16string FormatNumber(double value, std::chars_format format, int precision) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc())
        return std::u16string();
    return Utf8ToWide(std::string(buffer, result.ptr));
}

}  // namespace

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
    return IterationDays(*this, workType, IterationDays::kLoadFactor).loadFactor;
}

std::u16string Iteration::FormatLoadFactor(int32_t workType) const {
    const float loadFactor = GetLoadFactor(workType);
    if (loadFactor == 0.0f)
        return u"n/a";
    return FormatNumber(loadFactor, std::chars_format::general, 3);
}

void Iteration::GetVelocitySeries(int32_t workType, std::vector<float>& out) const {
    out.clear();
    const IterationDays days(*this, workType, IterationDays::kDaily | IterationDays::kAvailability);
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
    return FormatNumber(average, std::chars_format::fixed, 2);
}

}  // namespace km

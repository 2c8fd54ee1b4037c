/*
 * Reaches its iteration and project through its list's owner chain, so each lookup yields null for
 * a detached resource. Rate and day-vector edits mark that iteration modified. The rate may also
 * be held enciphered: EncryptRate writes the rate text under a password, ApplyPassword reads it
 * back into rate (or enciphers when nothing is stored), and DecryptsWith only checks that a key
 * yields text of the expected shape.
 */
#include "model/Resource.h"

#include <charconv>
#include <cstdlib>

#include "core/NumberFormat.h"
#include "core/TextEncoding.h"
#include "core/TextEncryption.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/ResourceList.h"

namespace km {

Resource::Resource() {
    Reset();
}

Resource::~Resource() = default;

void Resource::Reset() {
    name.clear();
    workDayManDays.clear();
    notTrackedManDays.clear();
    rate = 0.0f;
    type = 0;
}

Iteration* Resource::GetIteration() const {
    return owner ? owner->owner : nullptr;
}

Project* Resource::GetProject() const {
    Iteration* iteration = GetIteration();
    return iteration ? iteration->owner : nullptr;
}

std::u16string Resource::GetTypeName() const {
    Project* project = GetProject();
    WorkType workType;
    // A detached resource or a type id the project's list does not know gives an empty name.
    if (!project || !project->workTypes->GetById(type, workType))
        return {};
    return Utf8ToWide(workType.name);
}

void Resource::MarkIterationModified() {
    if (Iteration* iteration = GetIteration())
        iteration->MarkModified();
}

void Resource::SetRate(float newRate) {
    rate = newRate;
    MarkIterationModified();
    // A protected project never holds a plain rate alone, so a rate set
    // while the password is known is enciphered at once.
    Project* project = GetProject();
    if (project && project->IsPasswordGiven())
        EncryptRate(project->password);
}

void Resource::ResizeDays(int list, int count) {
    std::vector<float>& days = Days(list);
    // A negative count empties the vector; an unchanged size returns without marking the iteration
    // modified.
    const size_t wanted = static_cast<size_t>(count < 0 ? 0 : count);
    if (wanted == days.size())
        return;
    // Growing repeats the last value: [0.5, 0.75] resized to 4 becomes [0.5, 0.75, 0.75, 0.75]; an
    // empty vector fills with 1.0. Shrinking drops the tail.
    const float fill = days.empty() ? 1.0f : days.back();
    days.resize(wanted, fill);
    MarkIterationModified();
}

float Resource::GetManDays(int list, int day) const {
    const std::vector<float>& days = Days(list);
    // Days are 1-based: day 1 reads index 0, and day 0 or a day past the end reads 0.
    if (day < 1 || day > static_cast<int>(days.size()))
        return 0.0f;
    return days[day - 1];
}

std::string Resource::PlainRateText() const {
    // The random part makes equal rates encipher differently.
    return FixedText(rate, 6) + ";" + std::to_string(std::rand() % 32768);
}

bool Resource::EncryptRate(const std::u16string& password) {
    return EncryptRate(WideToUtf8(password));
}

bool Resource::EncryptRate(const std::string& passwordBytes) {
    encryptedRate = EncryptString(PlainRateText(), passwordBytes);
    MarkIterationModified();
    // An empty cipher text counts as failure; the iteration is marked modified either way.
    return !encryptedRate.empty();
}

bool Resource::ApplyPassword(const std::u16string& password) {
    return ApplyPassword(WideToUtf8(password));
}

bool Resource::ApplyPassword(const std::string& passwordBytes) {
    // With nothing stored, the current plain rate is enciphered instead of read.
    if (encryptedRate.empty())
        return EncryptRate(passwordBytes);
    const std::string plain = DecryptString(encryptedRate, passwordBytes);
    float value = 0.0f;
    // from_chars takes only the leading number, so a text such as "12.5;123" yields 12.5; a text
    // with no leading number sets rate to 0 and returns false.
    auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    rate = result.ec == std::errc() ? value : 0.0f;
    return result.ec == std::errc();
}

bool Resource::DecryptsWith(const std::string& passwordBytes) const {
    // Nothing enciphered, so any key is accepted.
    if (encryptedRate.empty())
        return true;
    // The plain form is "%f;%d": the rate, ";" and a random number. The
    // decimal separator of a writer under another locale is accepted too.
    const std::string plain = DecryptString(encryptedRate, passwordBytes);
    size_t i = 0;
    auto digits = [&] {
        const size_t start = i;
        while (i < plain.size() && plain[i] >= '0' && plain[i] <= '9')
            ++i;
        return i > start;
    };
    // Traced: "-3.5;42" passes sign, digits, '.', digits, ';', digits and ends true; "3," passes
    // with no fraction digits; "abc" fails at the first digits().
    if (i < plain.size() && plain[i] == '-')
        ++i;
    if (!digits())
        return false;
    if (i < plain.size() && (plain[i] == '.' || plain[i] == ',')) {
        ++i;
        digits();
    }
    // A bare number without the ';' part is accepted too.
    if (i == plain.size())
        return true;
    if (plain[i] != ';')
        return false;
    ++i;
    return digits() && i == plain.size();
}

}  // namespace km

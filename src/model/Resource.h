#pragma once
// A person of an iteration: work type, hourly rate and man-days per day.

#include <cstdint>
#include <string>
#include <vector>

namespace km {

class BinaryArchive;
class ResourceList;
class Iteration;
class Project;

class Resource {
public:
    static constexpr int kWorkDays = 0;
    static constexpr int kNotTrackedDays = 1;

    Resource();
    ~Resource();
    // Leaves encryptedRate alone.
    void Reset();

    std::string GetName() const { return name; }
    int32_t GetType() const { return type; }
    std::u16string GetTypeName() const;
    Iteration* GetIteration() const;
    Project* GetProject() const;

    void SetRate(float newRate);
    // list: kWorkDays or kNotTrackedDays. New entries repeat the last value
    // (1.0 for an empty vector).
    void ResizeDays(int list, int count);
    std::vector<float>& Days(int list) { return list == kWorkDays ? workDayManDays : notTrackedManDays; }
    const std::vector<float>& Days(int list) const {
        return list == kWorkDays ? workDayManDays : notTrackedManDays;
    }
    // 0 outside the vector.
    float GetManDays(int list, int day) const;

    // A window-string password is used as UTF-8; a byte string as it is.
    bool EncryptRate(const std::u16string& password);
    bool EncryptRate(const std::string& passwordBytes);
    bool ApplyPassword(const std::u16string& password);
    bool ApplyPassword(const std::string& passwordBytes);
    // The encrypted rate (if any) deciphers to a rate under this key.
    bool DecryptsWith(const std::string& passwordBytes) const;

    static bool Serialize(BinaryArchive& ar, Resource& resource, bool snapshotMode, int version);

    // Called on the local version.
    bool Merge(const Resource& base, const Resource& other, Resource& result) const;

    ResourceList* owner = nullptr;
    std::string name;  // UTF-8, unique in the iteration regardless of case
    float rate = 0.0f;
    std::string encryptedRate;  // lower-case hex, or empty
    int32_t type = 0;
    std::vector<float> workDayManDays;
    std::vector<float> notTrackedManDays;

private:
    void MarkIterationModified();
    std::string PlainRateText() const;
};

}  // namespace km

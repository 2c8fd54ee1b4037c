// Resources and work types in the binary project format.

#include "model/ResourceList.h"
#include "model/WorkTypeList.h"
#include "model/binary/BinaryFields.h"
#include "model/binary/BinaryRecords.h"

namespace km {

namespace {

constexpr size_t kMinResourceBytes = 16;
constexpr size_t kMinWorkTypeBytes = 12;

// A file read back knows only the predefined work types: a resource of one
// of the project's own would keep a number that names nothing, and that
// the next work type added would silently take. It becomes Coding, as the
// tasks of such a type do. A number the project itself does not name (a
// file written so before) is kept as it is.
int32_t StoredResourceType(const BinaryContext& ctx, int32_t type) {
    const WorkTypeList* named = ctx.projectWorkTypes;
    if (named && !WorkTypeList::IsPredefinedId(type) && named->types.count(type))
        return WorkTypeList::kCodingId;
    return type;
}

}  // namespace

bool SerializeResourceRecord(BinaryContext& ctx, Resource& resource) {
    BinaryArchive& ar = ctx.ar;
    if (!SerializeString(ar, resource.name, ctx.snapshotMode))
        return false;
    if (ctx.version >= 500) {
        int32_t type = ctx.Loading() ? 0 : StoredResourceType(ctx, resource.type);
        if (!SerializeValue(ar, type))
            return false;
        if (ctx.Loading())
            resource.type = type;
    }
    bool storesEncrypted = ctx.version >= 1000 && (!ctx.snapshotMode || ctx.keepEncryptedRates);
    if (storesEncrypted && !SerializeString(ar, resource.encryptedRate, ctx.snapshotMode))
        return false;
    // A protected project's file never holds a plain rate.
    float rate = resource.rate;
    if (!ctx.snapshotMode && !resource.encryptedRate.empty())
        rate = 0.0f;
    if (!SerializeValue(ar, rate))
        return false;
    if (ctx.Loading())
        resource.rate = rate;
    return SerializeIntVector(ar, resource.workDayManDays) &&
           SerializeIntVector(ar, resource.notTrackedManDays);
}

bool SerializeResourceListBody(BinaryContext& ctx, ResourceList& list) {
    int32_t count = static_cast<int32_t>(list.resources.size());
    if (!SerializeCount(ctx.ar, count, kMinResourceBytes))
        return false;
    if (!ctx.Loading()) {
        for (auto& resource : list.resources) {
            if (!SerializeResourceRecord(ctx, *resource))
                return false;
        }
        return true;
    }
    list.resources.clear();
    for (int32_t k = 0; k < count; ++k) {
        auto resource = std::make_shared<Resource>();
        resource->owner = &list;
        list.resources.push_back(resource);
        if (!SerializeResourceRecord(ctx, *resource))
            return false;
    }
    return true;
}

bool SerializeWorkTypes(BinaryContext& ctx, WorkTypeList& list) {
    if (!ctx.snapshotMode) {
        // Project files do not store work types.
        if (ctx.Loading())
            list.Reset();
        return true;
    }
    int32_t count = list.GetCount();
    if (!SerializeCount(ctx.ar, count, kMinWorkTypeBytes))
        return false;
    if (!ctx.Loading()) {
        for (auto& [id, workType] : list.types) {
            int32_t key = id;
            if (!SerializeValue(ctx.ar, key) || !SerializeString(ctx.ar, workType.name, true) ||
                !SerializeValue(ctx.ar, workType.trackable))
                return false;
        }
        return true;
    }
    list.Clear();
    for (int32_t k = 0; k < count; ++k) {
        int32_t id = 0;
        WorkType workType;
        if (!SerializeValue(ctx.ar, id) || !SerializeString(ctx.ar, workType.name, true) ||
            !SerializeValue(ctx.ar, workType.trackable))
            return false;
        list.Add(workType, id);
    }
    return true;
}

bool Resource::Serialize(BinaryArchive& ar, Resource& resource, bool snapshotMode, int version) {
    BinaryContext ctx(ar, snapshotMode, version, false);
    if (ctx.Loading()) {
        resource.Reset();
        resource.encryptedRate.clear();
    }
    return SerializeResourceRecord(ctx, resource);
}

bool ResourceList::Serialize(ResourceList& list, bool snapshotMode, BinaryArchive& ar, int version,
                             bool changedOnly) {
    BinaryContext ctx(ar, snapshotMode, version, changedOnly);
    return SerializeResourceListBody(ctx, list);
}

bool WorkTypeList::Serialize(WorkTypeList& list, BinaryArchive& ar, bool snapshotMode) {
    BinaryContext ctx(ar, snapshotMode, 1400, false);
    return SerializeWorkTypes(ctx, list);
}

}  // namespace km

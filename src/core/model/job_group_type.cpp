#include "core/model/job_group_type.h"

namespace {
struct TypeInfo {
    JobGroupType type;
    const char* name;
    const char* label;
};

constexpr std::array<TypeInfo, 8> kTypes{{
    {JobGroupType::copy, "copy", "Copy"},
    {JobGroupType::move, "move", "Move"},
    {JobGroupType::download, "download", "Download"},
    {JobGroupType::delete_, "delete", "Delete"},
    {JobGroupType::sync, "sync", "Sync"},
    {JobGroupType::newFolder, "newFolder", "New Folder"},
    {JobGroupType::rename, "rename", "Rename"},
    {JobGroupType::upload, "upload", "Upload"},
}};

const TypeInfo& infoOf(JobGroupType type)
{
    for (const auto& info : kTypes) {
        if (info.type == type)
            return info;
    }
    return kTypes.front(); // unreachable: every enumerator is in the table
}
} // namespace

const std::array<JobGroupType, 8>& jobGroupTypes()
{
    static const std::array<JobGroupType, 8> all = [] {
        std::array<JobGroupType, 8> out{};
        for (size_t i = 0; i < kTypes.size(); ++i)
            out[i] = kTypes[i].type;
        return out;
    }();
    return all;
}

QString jobGroupTypeLabel(JobGroupType type)
{
    return QString::fromLatin1(infoOf(type).label);
}

QString jobGroupTypeText(JobGroupType type)
{
    return QStringLiteral("JobGroupType.") + QString::fromLatin1(infoOf(type).name);
}

#include "core/compare/compare_item.h"

namespace {

FileComparisonType typeOf(const std::optional<CompactFileItem>& left, const std::optional<CompactFileItem>& right,
                          bool isDir)
{
    if (isDir)
        return FileComparisonType::none;
    if (left && !right)
        return FileComparisonType::copyToRight;
    if (!left && right)
        return FileComparisonType::delete_;
    if (left && right && left->Name == right->Name && left->Size == right->Size)
        return FileComparisonType::equal;
    return FileComparisonType::notEqual;
}

} // namespace

CompareItem::CompareItem(std::optional<CompactFileItem> l, std::optional<CompactFileItem> r, bool dir)
    : left(std::move(l)), right(std::move(r)), type(typeOf(left, right, dir)), isDir(dir)
{
}

CompareItem CompareItem::unreadableNotice(bool leftUnreadable, bool rightUnreadable)
{
    CompareItem notice;
    notice.leftUnreadable = leftUnreadable;
    notice.rightUnreadable = rightUnreadable;
    return notice;
}

void CompareItem::changeSyncDirection(bool leftToRight)
{
    using T = FileComparisonType;
    if (leftToRight) {
        if (type == T::copyToLeft)
            type = T::delete_;
        else if (type == T::delete_)
            type = T::copyToRight;
    } else {
        if (type == T::copyToRight)
            type = T::delete_;
        else if (type == T::delete_)
            type = T::copyToLeft;
    }
}

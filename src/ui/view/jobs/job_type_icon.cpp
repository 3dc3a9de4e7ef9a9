#include "ui/view/jobs/job_type_icon.h"

#include <QHash>

namespace {
struct JobTypeLook {
    MaterialIcon glyph;
    QRgb color;
};

const JobTypeLook& lookOf(const QString& jobTypeName)
{
    static const QHash<QString, JobTypeLook> looks{
        {QStringLiteral("Copy"), {MaterialIcon::contentCopy, 0xFF1E88E5}},
        {QStringLiteral("Move"), {JobsGlyph::driveFileMove, 0xFFFB8C00}},
        {QStringLiteral("Download"), {MaterialIcon::fileDownload, 0xFF43A047}},
        {QStringLiteral("Delete"), {MaterialIcon::delete_, 0xFFE53935}},
        {QStringLiteral("Sync"), {MaterialIcon::sync, 0xFF00ACC1}},
        {QStringLiteral("Upload"), {MaterialIcon::fileUpload, 0xFF8E24AA}},
        {QStringLiteral("Rename"), {JobsGlyph::driveFileRenameOutline, 0xFF757575}},
    };
    const auto it = looks.constFind(jobTypeName);
    return it != looks.constEnd() ? *it : *looks.constFind(QStringLiteral("Copy"));
}
} // namespace

MaterialIcon jobTypeGlyph(const QString& jobTypeName)
{
    return lookOf(jobTypeName).glyph;
}

QColor jobTypeColor(const QString& jobTypeName)
{
    return QColor::fromRgba(lookOf(jobTypeName).color);
}

QIcon getImageForJobType(const QString& jobTypeName)
{
    return materialIcon(jobTypeGlyph(jobTypeName), jobTypeColor(jobTypeName));
}

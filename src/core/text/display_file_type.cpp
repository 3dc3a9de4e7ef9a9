#include "core/text/display_file_type.h"

#include <QHash>
#include <QStringList>
#include <QStringView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct KindRow {
    QStringList extensions;
    QString text;
};

const QHash<QString, QString>& kindByExtension()
{
    static const QHash<QString, QString> table = [] {
        const KindRow rows[] = {
            {{u"zip"_s, u"rar"_s, u"7z"_s, u"dmg"_s}, u"Archive"_s},
            {{u"exe"_s}, u"Application"_s},
            {{u"txt"_s}, u"Text Document"_s},
            {{u"pdf"_s}, u"PDF Document"_s},
            {{u"doc"_s, u"docx"_s}, u"Word Document"_s},
            {{u"xls"_s, u"xlsx"_s}, u"Excel Document"_s},
            {{u"ppt"_s}, u"PowerPoint Document"_s},
            {{u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s}, u"Image"_s},
            {{u"mp3"_s, u"wav"_s, u"flac"_s}, u"Audio"_s},
            {{u"mp4"_s, u"avi"_s, u"mkv"_s}, u"Video"_s},
            {{u"msi"_s, u"pkg"_s}, u"Installer"_s},
        };
        QHash<QString, QString> out;
        for (const KindRow& row : rows) {
            for (const QString& ext : row.extensions)
                out.insert(ext, row.text);
        }
        return out;
    }();
    return table;
}

// One row per MIME type of the shipped table (data/mime.types), sorted by type: the lower-cased type
// and its alphabetically first extension.
struct MimeRow {
    QStringView type;
    QStringView extension;
};
constexpr MimeRow kMimeRows[] = {
#include "mime_extensions.inc"
};

QString lookUpExtension(const QString& lowered)
{
    // rclone writes parameters after the type ("text/plain; charset=utf-8"); the table knows types.
    const QStringView type = QStringView(lowered).left(lowered.indexOf(u';')).trimmed();
    const auto row = std::lower_bound(std::begin(kMimeRows), std::end(kMimeRows), type,
                                      [](const MimeRow& r, QStringView t) { return r.type < t; });
    if (row == std::end(kMimeRows) || row->type != type)
        return lowered;
    return QString::fromRawData(row->extension.data(), row->extension.size()); // static text, no copy
}

} // namespace

QString fileExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

QString extensionOfMimeType(const QString& mimeType)
{
    return lookUpExtension(mimeType.toLower());
}

QString getDisplayFileType(const QString& extension, const QString& mimeType)
{
    const auto kind = kindByExtension().constFind(extension);
    if (kind != kindByExtension().constEnd())
        return *kind;
    return extensionOfMimeType(mimeType);
}

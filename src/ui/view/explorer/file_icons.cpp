#include "ui/view/explorer/file_icons.h"

#include "core/text/display_file_type.h"

#include <QHash>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QHash<QString, MaterialIcon>& glyphByExtension()
{
    static const QHash<QString, MaterialIcon> table = [] {
        const std::pair<QStringList, MaterialIcon> rows[] = {
            // The installed icon font has one style only; its archive and file glyphs stand in for the
            // outlined ones.
            {{u"zip"_s, u"rar"_s, u"7z"_s, u"dmg"_s}, MaterialIcon::archive},
            {{u"exe"_s}, MaterialIcon::filePresent},
            {{u"txt"_s, u"doc"_s, u"docx"_s, u"xls"_s, u"xlsx"_s, u"ppt"_s}, MaterialIcon::article},
            {{u"pdf"_s}, MaterialIcon::pictureAsPdf},
            {{u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s}, MaterialIcon::image},
            {{u"mp3"_s, u"wav"_s, u"flac"_s}, MaterialIcon::audiotrack},
            {{u"mp4"_s, u"avi"_s, u"mkv"_s}, MaterialIcon::videoFile},
            {{u"msi"_s, u"pkg"_s}, MaterialIcon::appRegistration},
        };
        QHash<QString, MaterialIcon> out;
        for (const auto& [extensions, glyph] : rows) {
            for (const QString& ext : extensions)
                out.insert(ext, glyph);
        }
        return out;
    }();
    return table;
}

} // namespace

MaterialIcon getDisplayIconData(const FileItem& item)
{
    if (item.name() == u"..")
        return MaterialIcon::arrowUpward;
    if (item.name() == u".")
        return MaterialIcon::arrowDownward;
    if (item.isDir())
        return MaterialIcon::folder;
    return glyphByExtension().value(fileExtension(item.name()), MaterialIcon::filePresent);
}

QIcon getDisplayIcon(const FileItem& item)
{
    const MaterialIcon glyph = getDisplayIconData(item);
    const bool folder = glyph == MaterialIcon::folder;
    // One icon per glyph and colour: a listing asks for the same few again and again.
    static QHash<int, QIcon> cache;
    const int key = int(glyph) * 2 + (folder ? 1 : 0);
    auto it = cache.constFind(key);
    if (it == cache.constEnd())
        it = cache.insert(key, materialIcon(glyph, folder ? kFolderIconColor : kFileIconColor));
    return *it;
}

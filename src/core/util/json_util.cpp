#include "util/json_util.h"

QStringList extractJsonStrings(const QString& text)
{
    QStringList result;
    qsizetype start = 0;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            // A file name with a brace or an escaped quote must not end the record early.
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"') {
            if (depth > 0)
                inString = true;
        } else if (c == u'{') {
            if (depth == 0)
                start = i;
            ++depth;
        } else if (c == u'}') {
            if (depth == 1)
                result.append(text.mid(start, i - start + 1));
            --depth;
        }
    }
    return result;
}

#include "core/json/json_util.h"

QStringList extractJsonStrings(const QString& text)
{
    // rclone's JSON log is one object per line, with its own plain lines ("2024/05/01 ... ERROR : a}: ...")
    // in between. Only a line that begins with "{" is read, so a brace in such a line cannot cut or
    // swallow the records around it. core/command's closing reply is printed over several lines, from a
    // line holding "{" alone to its closing "}".
    QStringList result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString chunk = lines[n].trimmed();
        if (!chunk.startsWith(QLatin1Char('{')))
            continue;
        const bool multiLine = chunk == QStringLiteral("{");
        qsizetype start = 0;
        int depth = 0;
        bool inString = false;
        bool escaped = false;
        qsizetype i = 0;
        bool done = false;
        while (!done) {
            for (; i < chunk.size(); ++i) {
                const QChar c = chunk.at(i);
                if (inString) {
                    if (escaped)
                        escaped = false;
                    else if (c == u'\\')
                        escaped = true;
                    else if (c == u'"')
                        inString = false;
                    continue;
                }
                if (depth == 0) {
                    // Between the objects of a line only white space and further objects.
                    if (c == u'{') {
                        start = i;
                        depth = 1;
                    } else if (!c.isSpace()) {
                        break;
                    }
                    continue;
                }
                if (c == u'"') {
                    inString = true;
                } else if (c == u'{') {
                    ++depth;
                } else if (c == u'}') {
                    if (--depth == 0)
                        result.append(chunk.mid(start, i - start + 1));
                }
            }
            if (depth > 0 && i >= chunk.size() && multiLine && n + 1 < lines.size()) {
                chunk += QLatin1Char('\n') + lines[++n];
                continue;
            }
            done = true;
        }
    }
    return result;
}

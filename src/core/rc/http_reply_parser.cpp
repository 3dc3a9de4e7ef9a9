#include "core/rc/http_reply_parser.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace {

// Far above anything rclone sends; a server that sends more in its status line and headers is not one.
constexpr qsizetype kMaxHeaderBytes = 256 * 1024;

} // namespace

HttpReplyParser::Outcome HttpReplyParser::feed(const QByteArray& piece)
{
    qsizetype at = 0;
    const Outcome outcome = feed(piece, at);
    if (outcome == Outcome::done && at < piece.size())
        _rest += at == 0 ? piece : piece.mid(at);
    return outcome;
}

HttpReplyParser::Outcome HttpReplyParser::feed(const QByteArray& buffer, qsizetype& at)
{
    if (_carry.isEmpty())
        return run(buffer, at);
    // The line that came in part ends in this piece, so the reply ends in it too (if it ends).
    const qsizetype carried = _carry.size();
    QByteArray joined = std::exchange(_carry, {});
    joined.append(QByteArrayView(buffer).sliced(at));
    qsizetype in = 0;
    const Outcome outcome = run(joined, in);
    at = outcome == Outcome::done ? at + std::max<qsizetype>(in - carried, 0) : buffer.size();
    return outcome;
}

HttpReplyParser::Outcome HttpReplyParser::end()
{
    if (_stage == Stage::untilEnd)
        _stage = Stage::done;
    return _stage == Stage::done ? Outcome::done : Outcome::failed;
}

HttpReplyParser::Outcome HttpReplyParser::fail(const char* what)
{
    _error = QStringLiteral("Malformed HTTP reply: ") + QLatin1String(what);
    return Outcome::failed;
}

// The line is a view into the piece being read: every step uses it before the next line is taken.
bool HttpReplyParser::line(const QByteArray& in, qsizetype& at, QByteArrayView& out)
{
    const qsizetype nl = in.indexOf('\n', at);
    if (nl < 0)
        return false;
    qsizetype stop = nl;
    if (stop > at && in.at(stop - 1) == '\r')
        --stop;
    out = QByteArrayView(in).sliced(at, stop - at);
    if (_stage != Stage::chunkSize && _stage != Stage::chunkEnd)
        _headerBytes += nl + 1 - at;
    at = nl + 1;
    return true;
}

bool HttpReplyParser::statusLine(QByteArrayView text)
{
    // "HTTP/1.1 200 OK"; the reason may be missing. The code is the second word, of three characters.
    if (!text.startsWith("HTTP/1."))
        return false;
    const qsizetype space = text.indexOf(' ');
    if (space < 0)
        return false;
    QByteArrayView code = text.sliced(space + 1);
    if (const qsizetype end = code.indexOf(' '); end >= 0)
        code = code.first(end);
    if (code.size() != 3)
        return false;
    bool ok = false;
    _status = code.toInt(&ok);
    if (!ok || _status < 100)
        return false;
    _http11 = !text.startsWith("HTTP/1.0");
    _keepAlive = _http11;
    _chunked = false;
    _length = -1;
    return true;
}

bool HttpReplyParser::header(QByteArrayView text)
{
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0)
        return false;
    // Read in place: a reply's few headers were copied and lowered, a good part of a small request's cost.
    const QByteArrayView name = text.first(colon).trimmed();
    // The length first: most of rclone's headers are none of these.
    const auto is = [&name](QByteArrayView known) {
        return name.size() == known.size() && name.compare(known, Qt::CaseInsensitive) == 0;
    };
    const QByteArrayView value = text.sliced(colon + 1).trimmed();
    if (is("content-length")) {
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        if (!ok || n < 0 || (_length >= 0 && _length != n))
            return false;
        _length = n;
    } else if (is("transfer-encoding")) {
        _chunked = value.toByteArray().toLower().contains("chunked");
    } else if (is("connection")) {
        for (const QByteArray& token : value.toByteArray().toLower().split(',')) {
            if (token.trimmed() == "close")
                _keepAlive = false;
            else if (token.trimmed() == "keep-alive" && !_http11)
                _keepAlive = true;
        }
    }
    return true;
}

void HttpReplyParser::take(const QByteArray& in, qsizetype& at, qsizetype n)
{
    if (n <= 0)
        return;
    _pieces.append(at == 0 && n == in.size() ? in : in.mid(at, n));
    _bodySize += n;
    at += n;
}

HttpReplyParser::Outcome HttpReplyParser::run(const QByteArray& in, qsizetype& at)
{
    if (at < in.size())
        _anything = true;
    QByteArrayView text;
    while (true) {
        switch (_stage) {
        case Stage::statusLine:
            if (!line(in, at, text))
                goto needMore;
            if (!statusLine(text))
                return fail("status line");
            _stage = Stage::headers;
            break;
        case Stage::headers:
            if (!line(in, at, text))
                goto needMore;
            if (!text.isEmpty()) {
                if (!header(text))
                    return fail("header");
                break;
            }
            if (_status < 200) {
                _stage = Stage::statusLine; // an interim reply; the real one follows
                break;
            }
            _headersDone = true;
            if (_status == 204 || _status == 304) {
                _stage = Stage::done;
            } else if (_chunked) {
                _stage = Stage::chunkSize;
            } else if (_length >= 0) {
                _remaining = _length;
                _stage = _length == 0 ? Stage::done : Stage::fixed;
            } else {
                // Neither a length nor chunks: the body is all that comes until the server closes.
                _keepAlive = false;
                _stage = Stage::untilEnd;
            }
            break;
        case Stage::fixed:
        case Stage::chunkData: {
            const qint64 n = std::min<qint64>(_remaining, in.size() - at);
            take(in, at, qsizetype(n));
            _remaining -= n;
            if (_remaining > 0)
                return Outcome::more; // the whole piece taken
            _stage = _stage == Stage::fixed ? Stage::done : Stage::chunkEnd;
            break;
        }
        case Stage::chunkSize: {
            if (!line(in, at, text))
                goto needMore;
            const qsizetype semicolon = text.indexOf(';');
            bool ok = false;
            const qint64 size = (semicolon < 0 ? text : text.first(semicolon)).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return fail("chunk size");
            _remaining = size;
            _stage = size == 0 ? Stage::trailers : Stage::chunkData;
            break;
        }
        case Stage::chunkEnd:
            if (!line(in, at, text))
                goto needMore;
            if (!text.isEmpty())
                return fail("chunk end");
            _stage = Stage::chunkSize;
            break;
        case Stage::trailers:
            if (!line(in, at, text))
                goto needMore;
            if (text.isEmpty())
                _stage = Stage::done;
            break;
        case Stage::untilEnd:
            take(in, at, in.size() - at);
            return Outcome::more;
        case Stage::done:
            return Outcome::done;
        }
    }
needMore:
    _carry = in.mid(at);
    at = in.size();
    if (_headerBytes + _carry.size() > kMaxHeaderBytes) // also a chunk size line without end
        return fail("headers too long");
    return Outcome::more;
}

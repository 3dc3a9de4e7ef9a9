#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// One HTTP/1.x reply, read as its bytes arrive in pieces of any size: the status line, the headers
// (interim 1xx replies are passed over), and a body framed by Content-Length, by chunks, or by the end
// of the connection. The body is kept in the pieces it came in (a piece that is body only is shared,
// not copied): one growing buffer would be copied whole each time it moved, on the interface thread.
class HttpReplyParser {
public:
    enum class Outcome { more, done, failed };

    // Takes the next piece. After `done`, bytes beyond the reply are kept for takeRest(): on a connection
    // that carries several requests at once they are the start of the next reply.
    Outcome feed(const QByteArray& piece);
    // The same for the bytes of `buffer` from `at` on, leaving what comes after the reply there: `at`
    // is then where it ends (the end of the buffer while more is needed). A read that brings the
    // replies of many requests at once is then not copied again for each.
    Outcome feed(const QByteArray& buffer, qsizetype& at);
    // The connection ended: a reply framed by its end is then complete; any other that is not is not.
    Outcome end();

    bool headersDone() const { return _headersDone; }
    bool anythingCame() const { return _anything; }
    // Complete, nothing came beyond it, and the server keeps the connection open.
    bool reusable() const { return keepsAlive() && _rest.isEmpty(); }
    // Complete, and the server keeps the connection open.
    bool keepsAlive() const { return _keepAlive && _stage == Stage::done; }
    QByteArray takeRest() { return std::move(_rest); }
    int status() const { return _status; }
    // The body's pieces read since the last call, in order, and the size of the whole body so far.
    QList<QByteArray> takePieces() { return std::move(_pieces); }
    qint64 bodySize() const { return _bodySize; }
    const QString& error() const { return _error; }

private:
    enum class Stage { statusLine, headers, fixed, chunkSize, chunkData, chunkEnd, trailers, untilEnd, done };

    Outcome run(const QByteArray& in, qsizetype& at);
    bool line(const QByteArray& in, qsizetype& at, QByteArrayView& out);
    bool statusLine(QByteArrayView text);
    bool header(QByteArrayView text);
    void take(const QByteArray& in, qsizetype& at, qsizetype n);
    Outcome fail(const char* what);

    Stage _stage = Stage::statusLine;
    QByteArray _carry; // the start of a line that has not come whole
    QList<QByteArray> _pieces;
    qint64 _bodySize = 0;
    QString _error;
    qint64 _length = -1;
    qint64 _remaining = 0;
    qsizetype _headerBytes = 0;
    QByteArray _rest; // what came after the reply
    int _status = 0;
    bool _http11 = true;
    bool _keepAlive = true;
    bool _chunked = false;
    bool _headersDone = false;
    bool _anything = false;
};

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vantyx::test {

// One HTTP request as the loopback servers of the tests read it.
struct HttpRequest {
    QByteArray method;
    QString endpoint; // the path without its leading "/"
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of the first header of that name (in any case); empty when there is none.
    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [n, v] : headers) {
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        }
        return {};
    }
};

// Takes the first whole request (its head and as many body bytes as its Content-Length says) off the
// front of what a connection has sent so far; none while only part of it has come. A kept-alive
// connection may carry the next request right behind it, which stays in the buffer.
inline std::optional<HttpRequest> takeHttpRequest(QByteArray& buffer)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    HttpRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.endpoint = QString::fromUtf8(first.value(1)).mid(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed();
        QByteArray value = lines[i].mid(colon + 1);
        // Only the separator's blank and the line end go: a value may end in a blank ("Basic ").
        while (value.startsWith(' '))
            value.remove(0, 1);
        if (value.endsWith('\r'))
            value.chop(1);
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    if (buffer.size() < headerEnd + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);
    return request;
}

} // namespace vantyx::test

#include "core/link/comm_message_framer.h"

#include <algorithm>

QByteArray CommMessageFramer::frame(const QString& message)
{
    QByteArray bytes = message.toLatin1();
    // A line break inside a message would split it into two messages at the other end.
    bytes.replace('\n', ' ');
    bytes.replace('\r', ' ');
    bytes.append('\n');
    return bytes;
}

QStringList CommMessageFramer::feed(const QByteArray& bytes)
{
    QStringList messages;
    if (_overflowed)
        return messages;
    _buffer.append(bytes);
    qsizetype end;
    while ((end = _buffer.indexOf('\n')) >= 0) {
        const QString message = QString::fromLatin1(_buffer.left(end)).trimmed();
        _buffer.remove(0, end + 1);
        if (!message.isEmpty())
            messages.append(message);
    }
    if (_buffer.size() > kMaxMessageLength) {
        _overflowed = true;
        _buffer.clear();
    }
    return messages;
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    // The loop runs over the longer input whatever the contents, so only the lengths show in the timing.
    const qsizetype n = std::max(a.size(), b.size());
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= x ^ y;
    }
    return diff == 0;
}

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The framing of the inter-window link: one message per line. Both ends are ours, so two messages that
// arrive in one read stay two messages, and one message split over two reads stays one.
class CommMessageFramer {
public:
    // A peer that sends more than this without an end of line is not one of ours.
    static constexpr int kMaxMessageLength = 4096;

    // The bytes to write for one message.
    static QByteArray frame(const QString& message);

    // Adds received bytes and answers the messages they completed, each taken one character per byte and
    // trimmed; empty lines give nothing. After an overflow nothing more is answered.
    QStringList feed(const QByteArray& bytes);
    bool overflowed() const { return _overflowed; }

private:
    QByteArray _buffer;
    bool _overflowed = false;
};

// Compares two keys in time that depends only on their lengths, so a peer learns nothing from timing.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

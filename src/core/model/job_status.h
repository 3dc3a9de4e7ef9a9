#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

#include <optional>

// The reply of job/status. Other keys of the reply (duration, ...) are not kept.
struct JobStatus {
    qint64 id = 0;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    std::optional<bool> finished;
    std::optional<bool> success;
    std::optional<QString> error;
    std::optional<QString> group;
    std::optional<QJsonObject> output;

    // Throws JsonTypeError on a missing "id" or a value of another type.
    static JobStatus fromJson(const QJsonObject& json);
    // The reply's text read directly (core/json/json_scanner.h), the same record as fromJson of its decoded
    // object; nothing when the text is anything but plain, which the general decoder then decides.
    static std::optional<JobStatus> scan(QByteArrayView text);
    QJsonObject toJson() const;
    QString toString() const;

    bool operator==(const JobStatus&) const = default;
};

size_t qHash(const JobStatus& status, size_t seed = 0);

// A job/status request and how it went: `httpStatus` is 0 when no reply came (refused, dropped, timed
// out); on any failure `status` is finished and success false with the failure's text.
struct JobStatusReply {
    JobStatus status;
    int httpStatus = 0;
};

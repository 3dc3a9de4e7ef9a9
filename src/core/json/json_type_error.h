#pragma once

#include <QString>

#include <stdexcept>

// A reply field that is missing or of another JSON type than its record expects. The whole record
// fails with it; the rc operation that asked for the record catches it and returns its failure result.
class JsonTypeError : public std::runtime_error {
public:
    explicit JsonTypeError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

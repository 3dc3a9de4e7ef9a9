#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

// A JSON object that keeps its keys in the order they were added (QJsonObject sorts them), for rc
// request bodies whose key order is fixed.
class JsonBody {
public:
    JsonBody& add(const QString& key, const QJsonValue& value);
    JsonBody& add(const QString& key, const JsonBody& nested);
    bool isEmpty() const { return _entries.isEmpty(); }
    QByteArray toJson() const; // compact UTF-8

private:
    struct Entry {
        QString key;
        QJsonValue value;
        QByteArray nested; // set for a nested ordered object
    };
    QList<Entry> _entries;
};

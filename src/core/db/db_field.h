#pragma once

#include "core/db/database_error.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

// One column of a table record: absent (not set, so never written), present without a value (NULL), or
// present with a value.
template <typename T> class DbField {
public:
    DbField() = default;
    DbField(T value) : _present(true), _value(std::move(value)) {}
    static DbField null()
    {
        DbField f;
        f._present = true;
        return f;
    }

    bool isPresent() const { return _present; }
    bool hasValue() const { return _value.has_value(); }
    const std::optional<T>& value() const { return _value; }
    T valueOr(T fallback) const { return _value.value_or(std::move(fallback)); }

    void setNull() { *this = null(); }
    void clear() { *this = DbField(); }

    // NULL of the column's type when there is no value, so that the driver binds a typed NULL.
    QVariant toVariant() const { return _value ? QVariant::fromValue(*_value) : QVariant(QMetaType::fromType<T>()); }

    // Takes a value read from a row. SQLite keeps whatever type a value was stored with; a text field
    // takes any value as its text, an integer field refuses what is not an integer.
    void assign(const QVariant& v, const QString& column)
    {
        if (v.isNull()) {
            setNull();
        } else if constexpr (std::is_same_v<T, QString>) {
            *this = v.toString();
        } else {
            bool ok = false;
            const T n = v.toLongLong(&ok);
            if (!ok)
                throw DatabaseError(
                    QStringLiteral("Column %1 holds a value that is not an integer: %2").arg(column, v.toString()));
            *this = n;
        }
    }

    // For the records' debug texts.
    QString debugText() const
    {
        if (!_present)
            return QStringLiteral("absent");
        if (!_value)
            return QStringLiteral("null");
        if constexpr (std::is_same_v<T, QString>)
            return *_value;
        else
            return QString::number(*_value);
    }

    bool operator==(const DbField&) const = default;

private:
    bool _present = false;
    std::optional<T> _value;
};

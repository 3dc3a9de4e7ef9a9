#pragma once

#include <QObject>

#include <utility>

// Signals can't live in a template, so the notification sits in this base.
class StateHolderBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void changed();
};

// An observable holder of one immutable value: readers take a copy, writers replace it whole.
template <typename T> class StateHolder : public StateHolderBase {
public:
    explicit StateHolder(T initial = T{}, QObject* parent = nullptr)
        : StateHolderBase(parent), _value(std::move(initial))
    {
    }

    const T& value() const { return _value; }

    // Replaces the value and notifies every listener, even when it compares equal.
    void set(T next)
    {
        _value = std::move(next);
        Q_EMIT changed();
    }

    // Replaces the value by `change` applied to it and notifies. When no reader holds a copy of the
    // value, the change costs what it costs on the value itself (no copy of a whole list); readers that
    // hold a copy keep theirs unchanged. `change` must not read value().
    template <typename F> void modify(F&& change)
    {
        T next = std::move(_value);
        change(next);
        set(std::move(next));
    }

    // Replaces and notifies only when the value differs.
    bool setIfChanged(T next)
    {
        if (_value == next)
            return false;
        set(std::move(next));
        return true;
    }

private:
    T _value;
};

#pragma once

#include <QLineEdit>

#include <functional>

// A text field that drops the characters its filter refuses while the user types or pastes, instead
// of refusing the whole input as a validator would ("a.b" pasted into a name field gives "ab").
class FilteredLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using Filter = std::function<QString(const QString&)>;

    explicit FilteredLineEdit(Filter filter, QWidget* parent = nullptr);

    // Only digits pass: the text of a depth field.
    static QString digitsOnly(const QString& text);

Q_SIGNALS:
    // The filtered text after each change by the user.
    void textFiltered(const QString& text);

private:
    void apply(const QString& typed);

    Filter _filter;
};

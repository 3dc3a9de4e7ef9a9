#pragma once

#include <QWidget>

class Option;
class PlainLabel;
class QLineEdit;
class QToolButton;

// One option of the chosen back end on page 2: its value field (a third of the width, masked for
// passwords, keys, tokens and other secrets, with a button that shows and hides the value), labelled with the option's
// name and an asterisk when required), a drop-down arrow when the option offers examples or is a bool, the
// required-field error under the field, and the option's help beside it.
class NewRemoteOptionRow : public QWidget {
    Q_OBJECT
public:
    NewRemoteOptionRow(const Option& option, int index, QWidget* parent = nullptr);

    int index() const { return _index; }
    QLineEdit* field() const { return _field; }
    QToolButton* arrow() const { return _arrow; }   // null without examples and not a bool
    QToolButton* reveal() const { return _reveal; } // null unless the value is a secret
    PlainLabel* caption() const { return _caption; }
    PlainLabel* error() const { return _error; }
    PlainLabel* help() const { return _help; }

    // Shows the error text under the field; an empty text hides it.
    void setErrorText(const QString& text);

Q_SIGNALS:
    void valueEdited(int index, const QString& value);
    void arrowPressed(int index);

private:
    void restyle();
    void showReveal();

    int _index;
    QLineEdit* _field;
    QToolButton* _arrow = nullptr;
    QToolButton* _reveal = nullptr;
    PlainLabel* _caption;
    PlainLabel* _error;
    PlainLabel* _help;
};

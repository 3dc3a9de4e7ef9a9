#pragma once

#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/transient_notification.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

// What a person sees and does in the program's dialogs: the top dialog of a window, its title and
// message, typing into a field, pressing a button.
namespace dialog_driver {

// The dialog a person sees on top of the window; none when no dialog is open.
inline ModalDialog* top(QWidget* window)
{
    DialogLayer* layer = DialogLayer::of(window);
    return layer ? layer->top() : nullptr;
}

inline QString titleOf(ModalDialog* d)
{
    auto* t = d ? d->findChild<PlainLabel*>(QStringLiteral("dialogTitleText")) : nullptr;
    return t ? t->text() : QString();
}

// The message of a dialog: its text, or the plain text of an alert that shows rclone's coloured output.
inline QString messageOf(ModalDialog* d)
{
    if (auto* t = d ? d->findChild<PlainLabel*>(QStringLiteral("dialogMessage")) : nullptr)
        return t->text();
    auto* rich = d ? d->findChild<QTextEdit*>(QStringLiteral("richTextMessage")) : nullptr;
    return rich ? rich->toPlainText() : QString();
}

// Replaces a field's text the way a person does: select all, then type.
inline void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

inline void press(QAbstractButton* button)
{
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}

// Closes the top dialog with its one message button ("OK").
inline void acknowledge(QWidget* window)
{
    ModalDialog* d = top(window);
    QVERIFY(d);
    press(d->findChild<CustomFilledButton*>(QStringLiteral("dialogButton")));
}

inline TransientNotification* notification(QWidget* window)
{
    const auto all = window->findChildren<TransientNotification*>(QString(), Qt::FindDirectChildrenOnly);
    return all.isEmpty() ? nullptr : all.last();
}

} // namespace dialog_driver

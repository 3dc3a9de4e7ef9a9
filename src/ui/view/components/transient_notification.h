#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

class QLabel;

// A floating box at the top of a window with a bold title and a message, gone by itself after a few
// seconds. It lets clicks through and never takes the focus, so it interrupts nothing.
class TransientNotification : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDisplayTime{3000};

    // Shows the notification at the top of the window that holds anchor; a newer notification in the
    // same window replaces the one still showing. Returns the new box (owned by that window).
    static TransientNotification* show(QWidget* anchor, const QString& title, const QString& message);

    // How long each notification stays; tests shorten it.
    static void setDisplayTime(std::chrono::milliseconds time);
    static std::chrono::milliseconds displayTime();

    QString title() const;
    QString message() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TransientNotification(QWidget* window, const QString& title, const QString& message);
    void place();

    QLabel* _title = nullptr;
    QLabel* _message = nullptr;
    QTimer _timer;
};

#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class ModalDialog;
class QScrollArea;

// A sheet at the bottom of the window that offers values for one option: a list of tiles, each a value
// in bold with its help under it, under an optional heading. Picking a tile closes the sheet with the
// value (a QString); a tap beside the sheet or Escape closes it without one.
class NewRemoteChoiceSheet : public QWidget {
    Q_OBJECT
public:
    struct Choice {
        QString value;
        QString help;
    };
    struct Heading {
        QString title;
        QString text;
    };

    static ModalDialog* open(QWidget* context, const QList<Choice>& choices,
                             std::optional<Heading> heading = std::nullopt);

    NewRemoteChoiceSheet(const QList<Choice>& choices, std::optional<Heading> heading, QWidget* parent = nullptr);

    QWidget* sheet() const { return _sheet; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void placeSheet();

    QWidget* _sheet;
    QWidget* _list = nullptr;
    QScrollArea* _scroll = nullptr;
};

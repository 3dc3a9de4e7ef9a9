#pragma once

#include <QMargins>
#include <QWidget>

#include <optional>

// The box that holds a dialog's body: the given width and height (either may be left to the content),
// an inner margin, filled with the on-primary colour with 10 px corners. Inside it, standard widgets take
// dark text in both themes.
class CustomContainerInDlg : public QWidget {
    Q_OBJECT
public:
    CustomContainerInDlg(QWidget* child, std::optional<int> width = std::nullopt,
                         std::optional<int> height = std::nullopt, const QMargins& padding = QMargins(),
                         QWidget* parent = nullptr);

    QWidget* child() const { return _child; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* _child;
};

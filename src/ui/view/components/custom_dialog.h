#pragma once

#include <QList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;
class PlainLabel;

// The standard dialog frame: a title area, the content (as a rule a CustomContainerInDlg) and action
// buttons at the bottom right, on the surface colour with 10 px corners and a 1 px border in the primary
// colour. Title text is drawn in the on-secondary colour at 25 pt, content text in the on-surface colour.
class CustomDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 10;
    static constexpr int kHorizontalMargin = 28;
    static constexpr int kDefaultVerticalMargin = 25;

    CustomDialog(QWidget* title, QWidget* content, const QList<QWidget*>& actions = {},
                 std::optional<int> verticalMargin = std::nullopt, QWidget* parent = nullptr);

    // The usual title: the text at the left and, when closable, a close icon button at the right that
    // closes the dialog this frame is shown in, without a result.
    static QWidget* titleRow(const QString& text, bool closable = true);

    QWidget* title() const { return _title; }
    QWidget* content() const { return _content; }
    QList<QWidget*> actions() const { return _actions; }
    int verticalMargin() const { return _verticalMargin; }
    // The margins around the content (left, top, right, bottom).
    QMargins contentMargins() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();

    QWidget* _title;
    QWidget* _content;
    QList<QWidget*> _actions;
    int _verticalMargin;
    QVBoxLayout* _contentBox = nullptr;
};

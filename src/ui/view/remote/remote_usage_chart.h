#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>

// The usage ring of a remote card: sections around an empty centre, each titled with its share at its
// middle. Drawn by hand so that the titles can overflow the thin ring instead of being cut to it.
class RemoteUsageChart : public QWidget {
    Q_OBJECT
public:
    struct Section {
        qreal value = 0; // the share in percent
        QColor color;
        QString title; // the share with one decimal and "%"
    };

    static constexpr int kSectionRadius = 15; // the depth of the ring
    static constexpr int kCentreRadius = 25;  // the empty centre
    static constexpr std::chrono::milliseconds kAnimationTime{150};

    // Sections whose value is 0 are not drawn; `gap` is the space between two sections in pixels.
    RemoteUsageChart(QList<Section> sections, int gap, qreal titleSize, QWidget* parent = nullptr);

    const QList<Section>& sections() const { return _sections; }
    int gap() const { return _gap; }
    qreal titleSize() const { return _titleSize; }
    bool isAnimating() const { return _animation.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Section> _sections;
    int _gap;
    qreal _titleSize;
    qreal _progress = 0;
    QVariantAnimation _animation;
};

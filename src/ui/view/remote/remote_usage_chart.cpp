#include "ui/view/remote/remote_usage_chart.h"

#include "ui/view/theme_notifier.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

constexpr int kOuterRadius = RemoteUsageChart::kCentreRadius + RemoteUsageChart::kSectionRadius;
const QColor kTitleColor(0x21, 0x21, 0x21);

} // namespace

RemoteUsageChart::RemoteUsageChart(QList<Section> sections, int gap, qreal titleSize, QWidget* parent)
    : QWidget(parent), _gap(gap), _titleSize(titleSize)
{
    setObjectName(QStringLiteral("usageChart"));
    for (Section& s : sections)
        if (s.value > 0)
            _sections.append(std::move(s));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _animation.setStartValue(0.0);
    _animation.setEndValue(1.0);
    _animation.setDuration(int(kAnimationTime.count()));
    _animation.setEasingCurve(QEasingCurve::Linear);
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _progress = v.toReal();
        update();
    });
    _animation.start();
}

QSize RemoteUsageChart::sizeHint() const
{
    return QSize(2 * kOuterRadius, 2 * kOuterRadius);
}

void RemoteUsageChart::paintEvent(QPaintEvent*)
{
    qreal sum = 0;
    for (const Section& s : std::as_const(_sections))
        sum += s.value;
    if (sum <= 0)
        return;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // The ring keeps its measures; only an area smaller than the ring shrinks it.
    const qreal fit = std::min<qreal>(1.0, std::min(width(), height()) / (2.0 * kOuterRadius));
    const qreal outer = kOuterRadius * fit;
    const qreal inner = kCentreRadius * fit;
    const qreal middle = (outer + inner) / 2;
    const bool gaps = _sections.size() > 1;
    const qreal gapDegrees = gaps ? _gap / middle * 180.0 / std::numbers::pi : 0.0;
    const QRectF outerBox(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
    const QRectF innerBox(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);

    // Clockwise from the right-hand side; Qt counts angles the other way.
    qreal start = 0;
    QList<std::pair<QPointF, const Section*>> titles;
    for (const Section& s : std::as_const(_sections)) {
        const qreal sweep = s.value / sum * 360.0 * _progress;
        const qreal drawn = std::max<qreal>(0, sweep - gapDegrees);
        const qreal from = start + (sweep - drawn) / 2;
        QPainterPath path;
        path.arcMoveTo(outerBox, -from);
        path.arcTo(outerBox, -from, -drawn);
        path.arcTo(innerBox, -(from + drawn), drawn);
        path.closeSubpath();
        p.fillPath(path, s.color);
        const qreal mid = (start + sweep / 2) * std::numbers::pi / 180.0;
        titles.append({centre + QPointF(std::cos(mid) * middle, std::sin(mid) * middle), &s});
        start += sweep;
    }
    p.setPen(kTitleColor);
    p.setFont(currentTheme().font(_titleSize, QFont::DemiBold));
    for (const auto& [at, section] : std::as_const(titles)) {
        const QRectF box(at.x() - 40, at.y() - 10, 80, 20);
        p.drawText(box, Qt::AlignCenter, section->title);
    }
}

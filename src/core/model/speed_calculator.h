#pragma once

#include <QList>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

// The smoothed transfer speed of one job group: samples at least a second apart after a warm-up, a
// sliding window over them, and an exponential moving average of the window's mean rate.
// Time comes from a monotonic clock, so a change of the wall clock never bends the figures; tests
// inject their own clock.
class SpeedCalculator {
public:
    using Clock = std::function<std::chrono::milliseconds()>;

    static constexpr int warmupSeconds = 3;
    static constexpr int windowSeconds = 10;
    static constexpr double smoothingFactor = 0.2;

    // The process's monotonic clock.
    static Clock steadyClock();

    // Starts at once, at the clock's current reading.
    explicit SpeedCalculator(Clock clock = steadyClock());

    // Forgets every sample and the speed, and counts time from `startTime` (a reading of the clock).
    void start(std::chrono::milliseconds startTime);
    void start() { start(_clock()); }

    // Takes a sample of the byte count now and recomputes the speed.
    void update(qint64 bytes);

    double speed() const { return _speed; }
    qint64 lastBytes() const { return _lastBytes; }
    std::optional<std::chrono::milliseconds> startTime() const { return _startTime; }
    const QList<qint64>& byteSamples() const { return _byteSamples; }
    const QList<qint64>& timeSamples() const { return _timeSamples; } // ms since startTime, oldest first

private:
    Clock _clock;
    std::optional<std::chrono::milliseconds> _startTime;
    qint64 _lastBytes = 0;
    QList<qint64> _byteSamples;
    QList<qint64> _timeSamples;
    double _speed = 0.0;
};

#include "core/model/speed_calculator.h"

SpeedCalculator::Clock SpeedCalculator::steadyClock()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
}

SpeedCalculator::SpeedCalculator(Clock clock) : _clock(std::move(clock))
{
    start();
}

void SpeedCalculator::start(std::chrono::milliseconds startTime)
{
    _startTime = startTime;
    _lastBytes = 0;
    _byteSamples.clear();
    _timeSamples.clear();
    _speed = 0.0;
}

void SpeedCalculator::update(qint64 bytes)
{
    if (!_startTime)
        return;
    _lastBytes = bytes;
    const qint64 elapsed = (_clock() - *_startTime).count();

    if (elapsed < qint64(warmupSeconds) * 1000)
        return;
    if (!_timeSamples.isEmpty() && elapsed - _timeSamples.last() < 1000)
        return;

    _byteSamples.append(bytes);
    _timeSamples.append(elapsed);
    while (_timeSamples.last() - _timeSamples.first() > qint64(windowSeconds) * 1000) {
        _byteSamples.removeFirst();
        _timeSamples.removeFirst();
    }
    if (_timeSamples.size() < 2)
        return;

    const qint64 deltaBytes = _byteSamples.last() - _byteSamples.first();
    const qint64 deltaMs = _timeSamples.last() - _timeSamples.first();
    const double instant = deltaMs >= 1 ? double(deltaBytes) / (double(deltaMs) / 1000.0) : 0.0;
    _speed = smoothingFactor * instant + (1.0 - smoothingFactor) * _speed;
}

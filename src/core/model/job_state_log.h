#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <compare>
#include <deque>
#include <iterator>
#include <memory>

// Outcome of one logged rc call: 200, another status, or no usable reply.
enum class OperationStatus { success, failed, exception };

// "OperationStatus.success" and so on.
QString operationStatusText(OperationStatus status);

// One line of the job state log; immutable once made.
struct JobStateLogItem {
    QDateTime timestamp;
    QString eventType; // "INFO" or "ERROR"
    QString jobType;
    OperationStatus operationStatus = OperationStatus::success;
    QString details;

    bool operator==(const JobStateLogItem&) const = default;

    // A line stamped with the current local time. Escape sequences in the details (rclone colours some
    // of its errors) are left out: the log's table shows the details as they stand.
    static JobStateLogItem stamped(const QString& eventType, const QString& jobType, OperationStatus operationStatus,
                                   const QString& details);
};

// The lines of the job state log as one immutable value, newest line first. Every rc job request writes
// a line, so a log grows to tens of thousands of lines: adding one must not copy the others. The lines
// sit oldest first in a buffer that the values made from it share; each value sees the first `size()`
// of them, so a value never changes when a later one adds a line. All values live on one thread.
class JobStateLog {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = JobStateLogItem;
        using difference_type = qsizetype;
        using pointer = const JobStateLogItem*;
        using reference = const JobStateLogItem&;

        const_iterator() = default;
        const_iterator(const JobStateLog* log, qsizetype i) : _log(log), _i(i) {}
        reference operator*() const { return _log->at(_i); }
        pointer operator->() const { return &_log->at(_i); }
        const_iterator& operator++()
        {
            ++_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            auto old = *this;
            ++_i;
            return old;
        }
        const_iterator& operator--()
        {
            --_i;
            return *this;
        }
        const_iterator operator--(int)
        {
            auto old = *this;
            --_i;
            return old;
        }
        const_iterator& operator+=(difference_type n)
        {
            _i += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n)
        {
            _i -= n;
            return *this;
        }
        const_iterator operator+(difference_type n) const { return {_log, _i + n}; }
        const_iterator operator-(difference_type n) const { return {_log, _i - n}; }
        difference_type operator-(const_iterator o) const { return _i - o._i; }
        reference operator[](difference_type n) const { return _log->at(_i + n); }
        auto operator<=>(const const_iterator& o) const { return _i <=> o._i; }
        bool operator==(const const_iterator& o) const { return _i == o._i; }

    private:
        const JobStateLog* _log = nullptr;
        qsizetype _i = 0;
    };

    JobStateLog() = default;

    qsizetype size() const { return _count; }
    qsizetype count() const { return _count; }
    bool isEmpty() const { return _count == 0; }
    // Position 0 is the newest line.
    const JobStateLogItem& at(qsizetype i) const { return (*_lines)[std::size_t(_count - 1 - i)]; }
    const JobStateLogItem& operator[](qsizetype i) const { return at(i); }
    const JobStateLogItem& first() const { return at(0); }
    const JobStateLogItem& last() const { return at(_count - 1); }
    // The line added as the n-th (0 = the oldest line of the value).
    const JobStateLogItem& atOrdinal(qsizetype n) const { return (*_lines)[std::size_t(n)]; }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, _count}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    std::reverse_iterator<const_iterator> crbegin() const { return std::reverse_iterator(end()); }
    std::reverse_iterator<const_iterator> crend() const { return std::reverse_iterator(begin()); }

    // This log with `item` as its newest line. O(1) when this is the newest value of its buffer (the
    // normal case); a value that others have grown past is copied first.
    JobStateLog withLine(JobStateLogItem item) const;
    // Whether this value is `older` with lines added after it (or `older` itself): then the lines
    // this value has beyond `older` are its first `size() - older.size()`.
    bool extends(const JobStateLog& older) const;

    QList<JobStateLogItem> toList() const;
    operator QList<JobStateLogItem>() const { return toList(); } // NOLINT: tests and callers read lists

    bool operator==(const JobStateLog& o) const;

private:
    std::shared_ptr<std::deque<JobStateLogItem>> _lines; // oldest first; a deque keeps references
    qsizetype _count = 0;
};

#pragma once

#include "core/log/program_log.h"

#include <QAbstractListModel>

#include <deque>

// The program log's history as a list, oldest first, kept in step with the log as entries arrive (at
// most the log's own 1,000) and when it is cleared.
class LogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The display role and LineRole give the message without escape sequences, for search, copies and
    // the shared file; MessageRole gives it with rclone's colour codes for the view to draw (codes
    // escaped inside JSON, which no view can draw, are left out of all three).
    enum Role { LevelRole = Qt::UserRole + 1, TimeRole, SequenceRole, LineRole, MessageRole };

    explicit LogListModel(ProgramLog& log, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const LogEntry& entry(int row) const { return _entries[static_cast<size_t>(row)].entry; }
    // One entry as a line of text: "[LEVEL] hh:mm:ss message", the message without escape sequences.
    static QString lineOf(const LogEntry& entry);

private:
    void append(const LogEntry& entry);
    void reload();

    struct Row {
        LogEntry entry;
        qint64 sequence;
    };
    ProgramLog& _log;
    std::deque<Row> _entries;
    qint64 _next = 0;
};

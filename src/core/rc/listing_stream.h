#pragma once

#include "core/model/file_item.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Reads an operations/list reply while it arrives, on workers, so that little is left to read once its
// last byte is in. rclone indents its replies, one entry after another at the same depth, and a line
// end never falls inside a JSON text: where a line starts with the first entry's indent and "{", a
// later entry is taken to start. The reply is cut there into runs of entries, read side by side; each
// run must end exactly where the next begins, after a ",", which proves the guess. A reply of another
// shape, a run that does not fit, and any fault are read again whole by ListingJsonReader, so the
// entries and the errors are always those of reading the whole reply at once.
class ListingStream {
public:
    struct Result {
        QList<FileItem> items;
        QString error; // ListingJsonReader's, when the reply is not a listing
    };

    // Runs of about `runBytes`; tests make them small.
    explicit ListingStream(FileItem folder, std::optional<QString> remote, qsizetype runBytes = kRunBytes);
    ~ListingStream();
    ListingStream(const ListingStream&) = delete;
    ListingStream& operator=(const ListingStream&) = delete;

    // Takes the next piece of the reply, on the interface thread. The sink may outlive the stream.
    void feed(QByteArray piece);
    std::function<void(QByteArray)> sink();

    // The entries once every piece is in (or why the reply is not a listing). Await it once.
    QCoro::Task<Result> finish();
    // The runs the reply was cut into so far; 0 when it is read whole.
    int runs() const;

    static constexpr qsizetype kRunBytes = qsizetype(256) << 10;

private:
    struct State;
    std::shared_ptr<State> _state;
};

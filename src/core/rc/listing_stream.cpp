#include "core/rc/listing_stream.h"

#include "core/json/json_type_error.h"
#include "core/model/listing_json_reader.h"

#include <QCoroFuture>
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <utility>

namespace {

// Enough of the reply's start to hold `{"list": [` and the first entry's indent.
constexpr qint64 kShapeBytes = 4096;
// A whole reply this big is read on a worker (100,000 entries are about 20 MB).
constexpr qint64 kReadWholeOnWorkerFrom = qint64(1) << 20;

struct Run {
    QList<FileItem> items;
    bool ok = false;
};

// A run across pieces is joined first, as the reader wants one text; one inside a piece is read in place.
Run readRun(QList<QByteArray> parts, qsizetype skip, qsizetype length, FileItem folder, std::optional<QString> remote,
            bool last)
{
    QByteArray joined;
    QByteArrayView text;
    if (parts.size() == 1) {
        text = QByteArrayView(parts.first()).sliced(skip, length);
    } else {
        joined.reserve(length);
        for (qsizetype i = 0; i < parts.size() && joined.size() < length; ++i) {
            const QByteArrayView part = QByteArrayView(parts.at(i)).sliced(i == 0 ? skip : 0);
            joined.append(part.first(std::min(part.size(), length - joined.size())));
        }
        text = joined;
    }
    Run run;
    run.ok = ListingJsonReader(text).readRun(folder, remote, last, run.items);
    if (!run.ok)
        run.items.clear();
    return run;
}

QByteArray joinedPieces(const QList<QByteArray>& pieces, qint64 size)
{
    if (pieces.size() == 1)
        return pieces.first();
    QByteArray out;
    out.reserve(qsizetype(size));
    for (const QByteArray& piece : pieces)
        out.append(piece);
    return out;
}

ListingStream::Result readWhole(QList<QByteArray> pieces, qint64 size, FileItem folder, std::optional<QString> remote)
{
    const QByteArray body = joinedPieces(pieces, size);
    pieces.clear();
    try {
        return {ListingJsonReader(body).readEntries(folder, remote), QString()};
    } catch (const JsonTypeError& e) {
        return {{}, e.message()};
    }
}

// The runs' entries in order.
QList<FileItem> joinedRuns(QList<QFuture<Run>>& runs)
{
    QList<Run> done;
    done.reserve(runs.size());
    qsizetype count = 0;
    for (QFuture<Run>& f : runs) {
        done.append(f.takeResult());
        count += done.last().items.size();
    }
    QList<FileItem> items;
    items.reserve(count);
    for (Run& run : done)
        items.append(std::move(run.items));
    return items;
}

// Letting go of a reply of many megabytes is left to a worker.
void releaseLater(QList<QByteArray> pieces)
{
    if (pieces.isEmpty())
        return;
    QThreadPool::globalInstance()->start([pieces = std::move(pieces)]() mutable { pieces.clear(); });
}

// Half the cores at most: the interface thread and rclone, still sending, need the others.
QThreadPool& runPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
        return p;
    }();
    return *pool;
}

} // namespace

struct ListingStream::State {
    enum class Shape { unknown, runs, whole };

    FileItem folder;
    std::optional<QString> remote;
    qsizetype runBytes = kRunBytes;
    QList<QByteArray> pieces; // kept until the end: a reply of another shape is read again whole
    QList<qint64> starts;     // of each piece in the reply
    qint64 size = 0;
    Shape shape = Shape::unknown;
    QByteArray boundary; // a line end, the first entry's indent and "{"
    qint64 runStart = 0;
    qint64 searchFrom = 0;
    QList<QFuture<Run>> runs;
    int runsTaken = 0;
    bool ended = false;

    void add(QByteArray piece)
    {
        if (piece.isEmpty() || ended)
            return;
        starts.append(size);
        size += piece.size();
        pieces.append(std::move(piece));
        cut();
    }

    qsizetype pieceAt(qint64 at) const
    {
        return qsizetype(std::upper_bound(starts.cbegin(), starts.cend(), at) - starts.cbegin()) - 1;
    }

    QByteArray head(qint64 length) const
    {
        QByteArray out;
        for (qsizetype i = 0; i < pieces.size() && out.size() < length; ++i)
            out.append(QByteArrayView(pieces.at(i)).first(std::min(pieces.at(i).size(), length - out.size())));
        return out;
    }

    void learnShape()
    {
        const QByteArray start = head(kShapeBytes);
        const std::optional<qsizetype> first = ListingJsonReader(start).firstEntry();
        const qsizetype lineEnd = first ? start.lastIndexOf('\n', *first) : -1;
        // Without a line end between "[" and the first entry the reply is not indented: read whole.
        if (!first || lineEnd < start.lastIndexOf('[', *first)) {
            shape = Shape::whole;
            return;
        }
        boundary = '\n' + start.mid(lineEnd + 1, *first - lineEnd - 1) + '{';
        runStart = *first;
        searchFrom = runStart + runBytes;
        shape = Shape::runs;
    }

    void startRun(qint64 from, qint64 to, bool last)
    {
        const qsizetype firstPiece = pieceAt(from);
        const qsizetype lastPiece = to > from ? pieceAt(to - 1) : firstPiece;
        runs.append(QtConcurrent::run(&runPool(), readRun, pieces.mid(firstPiece, lastPiece - firstPiece + 1),
                                      qsizetype(from - starts.at(firstPiece)), qsizetype(to - from), folder, remote,
                                      last));
    }

    void cut()
    {
        if (shape == Shape::unknown && size >= kShapeBytes)
            learnShape();
        if (shape != Shape::runs)
            return;
        while (searchFrom + boundary.size() <= size) {
            const qsizetype i = pieceAt(searchFrom);
            const QByteArray& piece = pieces.at(i);
            const qsizetype found = piece.indexOf(boundary, qsizetype(searchFrom - starts.at(i)));
            if (found < 0) {
                // A boundary across two pieces is passed over: the run only grows.
                if (i + 1 < pieces.size()) {
                    searchFrom = starts.at(i + 1);
                    continue;
                }
                searchFrom = std::max(searchFrom, starts.at(i) + piece.size() - boundary.size() + 1);
                return;
            }
            const qint64 brace = starts.at(i) + found + boundary.size() - 1;
            startRun(runStart, brace, false);
            runStart = brace;
            searchFrom = brace + runBytes;
        }
    }
};

ListingStream::ListingStream(FileItem folder, std::optional<QString> remote, qsizetype runBytes)
    : _state(std::make_shared<State>())
{
    _state->folder = std::move(folder);
    _state->remote = std::move(remote);
    _state->runBytes = std::max<qsizetype>(1, runBytes);
}

ListingStream::~ListingStream() = default;

void ListingStream::feed(QByteArray piece)
{
    _state->add(std::move(piece));
}

int ListingStream::runs() const
{
    return int(_state->runs.size()) + _state->runsTaken;
}

std::function<void(QByteArray)> ListingStream::sink()
{
    return [state = _state](QByteArray piece) { state->add(std::move(piece)); };
}

QCoro::Task<ListingStream::Result> ListingStream::finish()
{
    // Held by the task: the stream may go while it waits.
    const std::shared_ptr<State> state = _state;
    state->ended = true;
    if (state->shape == State::Shape::unknown)
        state->learnShape();
    // Nothing cut yet: the reply is small, or not indented; it is read whole.
    bool whole = state->shape != State::Shape::runs || state->runs.isEmpty();
    if (!whole) {
        state->startRun(state->runStart, state->size, true);
        for (QFuture<Run>& run : state->runs) {
            const Run done = co_await run;
            if (!done.ok)
                whole = true;
        }
    }
    QList<QFuture<Run>> runs = std::exchange(state->runs, {});
    state->runsTaken = whole ? 0 : int(runs.size());
    QList<QByteArray> pieces = std::exchange(state->pieces, {});
    const qint64 size = state->size;
    if (!whole) {
        QList<FileItem> items = joinedRuns(runs);
        releaseLater(std::move(pieces));
        co_return Result{std::move(items), QString()};
    }
    runs.clear();
    if (size < kReadWholeOnWorkerFrom)
        co_return readWhole(std::move(pieces), size, state->folder, state->remote);
    QFuture<Result> job = QtConcurrent::run(readWhole, std::move(pieces), size, state->folder, state->remote);
    co_await job;
    // Taken out, not copied: entries shared with the future's copy would be copied by the first change.
    co_return job.takeResult();
}

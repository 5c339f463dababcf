#include "passages/passageimport.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/filewrite.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "passages/passagearchive.h"
#include "passages/recordfiles.h"
#include "passages/texts.h"

#include <QDir>

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <sqlite3.h>

namespace {
// A slice does not wait long for the write lock (the next turn of the event loop tries again);
// a commit waits for readers elsewhere to let go, as the shared connection's writers do.
constexpr int BeginWaitMs = 50;
constexpr int CommitWaitMs = 5000;
// The import connection's page cache.
constexpr int CacheKiB = 32 * 1024;
} // namespace

struct PassageImport::Writer
{
    db::Handle db;
    std::unique_ptr<db::Statement> insert;
    std::unique_ptr<db::Statement> archive;
    std::unique_ptr<db::Statement> unstore;
    std::unique_ptr<db::Statement> latest;
    std::unique_ptr<passagearchive::ControllerClocks> clocks;
    // What the last archiveRow() did: a new row in the archive, or one it held already.
    bool archivedNew = false;
    bool inTransaction = false;
    // The first failure that no later line can get past (a full disk, a read-only file, a
    // working file that cannot be read), in the operator's words; empty while there is none.
    QString failure;
    // The failure came from the database: what the open transaction wrote is given up.
    bool databaseFailed = false;

    void noteFailure(int rc)
    {
        switch (rc & 0xff) {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_NOMEM:
            databaseFailed = true;
            if (failure.isEmpty())
                failure = db::explained(QString::fromUtf8(sqlite3_errmsg(db.get())));
            break;
        default: // a line the table refuses is abandoned alone
            break;
        }
    }

    // Ends the open transaction: its rows stay. After a failure of the database it is rolled
    // back instead, so that the working table and the archive keep the same rows; false then,
    // and when the commit fails.
    bool commitSlice()
    {
        if (!inTransaction)
            return true;
        inTransaction = false;
        if (databaseFailed) {
            sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        // A reader elsewhere (another program looking at the file) may hold it for a moment.
        sqlite3_busy_timeout(db.get(), CommitWaitMs);
        const int rc = sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return true;
        // The transaction's rows are lost: whatever the reason, going on would lose the next
        // ones too.
        databaseFailed = true;
        if (failure.isEmpty())
            failure = db::explained(QString::fromUtf8(sqlite3_errmsg(db.get())));
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

    // Takes the write lock for the next slice; false while another writer holds it.
    bool beginSlice()
    {
        if (inTransaction)
            return true;
        sqlite3_busy_timeout(db.get(), BeginWaitMs);
        inTransaction =
            sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        return inTransaction;
    }

    // Commits what is open and closes the connection; false when the commit failed.
    bool commit()
    {
        insert.reset();
        archive.reset();
        unstore.reset();
        latest.reset();
        const bool ok = commitSlice();
        db.reset();
        return ok;
    }

    // Stores one row in CRJL: its number, or nullopt when the engine refused it (the line is
    // then abandoned).
    std::optional<qint64> store(const records::Utf8Row &row)
    {
        sqlite3_stmt *st = insert->get();
        int index = 1;
        // The values stay where they are until the step is done. A missing value is an empty
        // text, not NULL.
        for (const QByteArrayView value : row.values)
            sqlite3_bind_text(st, index++, value.data() ? value.data() : "", int(value.size()),
                              SQLITE_STATIC);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) {
            noteFailure(rc);
            return std::nullopt;
        }
        return sqlite3_last_insert_rowid(db.get());
    }

    // Copies a stored CRJL row into the archive with its flag; a passage the archive holds
    // already is ignored by the unique index (archivedNew false). False when the engine refused
    // it: the CRJL row then goes too, as the two tables hold the same rows.
    bool archiveRow(qint64 number, passagearchive::TimeFlag flag)
    {
        const QByteArray flagUtf8 = passagearchive::flagText(flag).toUtf8();
        sqlite3_stmt *ar = archive->get();
        sqlite3_bind_text(ar, 1, flagUtf8.constData(), int(flagUtf8.size()), SQLITE_STATIC);
        sqlite3_bind_int64(ar, 2, number);
        const int rc = sqlite3_step(ar);
        sqlite3_reset(ar);
        if (rc != SQLITE_DONE) {
            noteFailure(rc);
            sqlite3_bind_int64(unstore->get(), 1, number);
            sqlite3_step(unstore->get());
            sqlite3_reset(unstore->get());
            return false;
        }
        archivedNew = sqlite3_changes(db.get()) > 0;
        return true;
    }

    // The latest sound time the archive holds from a controller.
    std::optional<qint64> archivedLatest(QByteArrayView address)
    {
        sqlite3_stmt *st = latest->get();
        sqlite3_bind_text(st, 1, address.data() ? address.data() : "", int(address.size()),
                          SQLITE_STATIC);
        std::optional<qint64> out;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            out = passagearchive::passageMinutes(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
        sqlite3_reset(st);
        return out;
    }
};

namespace {

// CRJL's column names as the file has them, quoted: the 8th to 10th are known by their place.
QStringList workingTableColumns(sqlite3 *db)
{
    QStringList names;
    db::Statement info(db, QStringLiteral("PRAGMA table_info(CRJL)"));
    while (info.step())
        names << QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(info.get(), 1)));
    if (names.size() != 10)
        throw DbError(QStringLiteral("CRJL has %1 columns, not 10").arg(names.size()));
    for (QString &name : names)
        name = QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    return names;
}

} // namespace

PassageImport::PassageImport(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &PassageImport::runSlice);
}

PassageImport::~PassageImport()
{
    if (m_committer) {
        m_committer->wait();
        delete m_committer;
    }
    if (m_writer)
        m_writer->commit();
    releaseLock();
}

void PassageImport::begin(const QString &databaseFile, const QString &password)
{
    auto writer = std::make_unique<Writer>();
    writer->db = db::openDatabase(databaseFile, password);
    // The write lock is taken here once, so that a file that cannot be written fails at once;
    // after that each slice takes it and gives it back (see runSlice).
    sqlite3_busy_timeout(writer->db.get(), CommitWaitMs);
    // The pages the import keeps touching (the last page of each card's rows in each index) fit
    // in a fraction of this; the rest are written out as the cache fills. A commit writes what
    // the cache holds changed, so this also bounds how long a card's record waits for the
    // import (see yieldLock()).
    db::exec(writer->db.get(), QStringLiteral("PRAGMA cache_size = -%1").arg(CacheKiB));
    db::exec(writer->db.get(), QStringLiteral("BEGIN IMMEDIATE"));
    writer->inTransaction = true;
    // CRJL's columns by position: 序号 is numbered by the table, the other nine are the record's.
    writer->insert = std::make_unique<db::Statement>(
        writer->db.get(), QStringLiteral("INSERT INTO CRJL VALUES (NULL,?,?,?,?,?,?,?,?,?)"));
    const QStringList working = workingTableColumns(writer->db.get());
    writer->archive = std::make_unique<db::Statement>(
        writer->db.get(),
        QStringLiteral("INSERT OR IGNORE INTO CRJLDA (卡片内码, 车主姓名, 车牌号码, 进出时间, "
                       "进出状态, 读卡地址, 门号, 通道号, 记录原文, 时间异常) SELECT ") +
            working.mid(1).join(QLatin1Char(',')) + QStringLiteral(", ? FROM CRJL WHERE ") +
            working.at(0) + QStringLiteral(" = ?"));
    writer->unstore = std::make_unique<db::Statement>(
        writer->db.get(),
        QStringLiteral("DELETE FROM CRJL WHERE ") + working.at(0) + QStringLiteral(" = ?"));
    writer->latest = std::make_unique<db::Statement>(
        writer->db.get(), QStringLiteral("SELECT max(进出时间) FROM CRJLDA WHERE 读卡地址 = ? "
                                         "AND 时间异常 = ''"));
    writer->clocks = std::make_unique<passagearchive::ControllerClocks>(
        passagearchive::minutesOf(appclock::now()),
        [w = writer.get()](QByteArrayView address) { return w->archivedLatest(address); });
    m_writer = std::move(writer);
    db::setLockHolder([this] { return yieldLock(); });
    m_holdsLock = true;
    m_done = 0;
    m_stored = 0;
    m_committedStored = 0;
    m_archived = m_alreadyArchived = 0;
    m_committedArchived = m_committedAlreadyArchived = 0;
    m_notPassages = m_committedNotPassages = 0;
    m_failure.clear();
    m_firstRowsCommitted = false;
    m_toArchive.clear();
    m_archivePos = 0;
    m_archiving = false;
    m_stopRequested = false;
    m_running = true;
    m_timer->start();
}

void PassageImport::start(const QString &databaseFile, const QString &password,
                          QList<QByteArray> lines)
{
    m_file.reset();
    m_lines = std::move(lines);
    m_listPos = 0;
    m_lineCount = m_lines.size();
    begin(databaseFile, password);
}

void PassageImport::start(const QString &databaseFile, const QString &password,
                          const QString &workingFile, qint64 lines)
{
    auto file = std::make_unique<records::WorkingFileReader>();
    if (const int err = file->open(workingFile))
        throw VelmoraError(texts::passages::RecordFileUnreadable.arg(
            QDir::toNativeSeparators(workingFile), filewrite::reason(err)));
    m_lines.clear();
    m_file = std::move(file);
    m_filePath = workingFile;
    m_lineCount = lines;
    begin(databaseFile, password);
}

bool PassageImport::nextLine(QByteArrayView &line)
{
    if (!m_file) {
        if (m_listPos >= m_lines.size())
            return false;
        line = m_lines.at(m_listPos++);
        return true;
    }
    if (m_file->next(line))
        return true;
    if (m_file->error() != 0 && m_writer->failure.isEmpty())
        m_writer->failure = texts::passages::RecordFileUnreadable.arg(
            QDir::toNativeSeparators(m_filePath), filewrite::reason(m_file->error()));
    return false;
}

void PassageImport::stop()
{
    if (m_running)
        m_stopRequested = true;
}

bool PassageImport::commitTransaction()
{
    if (!m_writer || !m_writer->inTransaction)
        return false;
    if (m_writer->commitSlice()) {
        keepCounts();
    } else {
        // The transaction's rows are gone with the failed commit (a full disk, say): they count
        // as abandoned, like the lines the engine refused one by one.
        dropCounts();
    }
    return true;
}

bool PassageImport::yieldLock()
{
    // Not while the last commit runs on its own thread: that one ends by itself.
    if (!m_running || m_committer)
        return false;
    return commitTransaction();
}

void PassageImport::runSlice()
{
    // The transaction stays open over turns of the event loop until the import ends. The owner
    // record of a card the issuer has just written, an account or the issuer password is saved
    // from the event loop on this same thread: its connection asks for the lock, and the wait
    // commits this transaction at once (db::setLockHolder), so that it never waits for the
    // import; the next slice begins a new one.
    QElapsedTimer slice;
    slice.start();
    if (!m_writer->inTransaction && !m_writer->beginSlice())
        return; // another program holds the file for a moment: the next turn tries again
    if (!m_archiving)
        storeLines(slice);
    else
        archiveRows(slice);
    const bool ended =
        m_writer->databaseFailed || (m_archiving && m_archivePos >= m_toArchive.size());
    if (!ended && !m_firstRowsCommitted && m_done >= FirstTransactionRows) {
        m_firstRowsCommitted = true;
        commitTransaction();
    }
    emit progress(progressValue(ended));
    if (ended)
        finish(m_stopRequested || !m_writer->failure.isEmpty());
}

void PassageImport::storeLines(const QElapsedTimer &slice)
{
    qint64 total = m_lineCount;
    while (m_done < total && !m_stopRequested && m_writer->failure.isEmpty()) {
        QByteArrayView line;
        if (!nextLine(line)) {
            if (m_writer->failure.isEmpty())
                m_lineCount = total = m_done; // the working file ended early
            break;
        }
        const records::Utf8Row &row = m_reader.row(line);
        if (const std::optional<qint64> number = m_writer->store(row)) {
            ++m_stored;
            // Junk (random bytes on the stick, a line cut short) stays out of the archive, which
            // keeps what it takes for ever.
            if (!passagearchive::isCardCode(row.values[0])) {
                ++m_notPassages;
            } else {
                // The time is checked against the controller's clock in the order the lines
                // came; the row goes into the archive later, in the order of the times. The
                // first rows go at once, so that their commit tries both tables.
                std::optional<qint64> minutes;
                const passagearchive::TimeFlag flag =
                    m_writer->clocks->check(row.values[5], row.values[3], &minutes);
                if (!m_firstRowsCommitted)
                    archive(*number, flag);
                else
                    m_toArchive.push_back(
                        {*number, minutes ? qint32(std::min<qint64>(*minutes, INT32_MAX)) : -1,
                         flag});
            }
        }
        ++m_done;
        if ((m_done & 63) == 0 && slice.elapsed() >= SliceMs)
            return;
    }
    if (m_done < total && !m_stopRequested && m_writer->failure.isEmpty())
        return;
    // The lines are done (or the import stops there): the archive's part follows for every row
    // stored, even when the rest of the lines could not be read. Rows in the order of their
    // times touch each index of the archive in few places at a time, as a controller's own
    // lines do; in the order of the stick they would touch every page of it at once.
    std::sort(m_toArchive.begin(), m_toArchive.end(),
              [](const ToArchive &a, const ToArchive &b) {
                  return a.minutes != b.minutes ? a.minutes < b.minutes : a.number < b.number;
              });
    m_archiving = true;
    m_archivePos = 0;
    m_file.reset();
}

void PassageImport::archiveRows(const QElapsedTimer &slice)
{
    while (m_archivePos < m_toArchive.size() && !m_writer->databaseFailed) {
        const ToArchive &row = m_toArchive.at(m_archivePos++);
        archive(row.number, row.flag);
        if ((m_archivePos & 63) == 0 && slice.elapsed() >= SliceMs)
            return;
    }
}

void PassageImport::archive(qint64 number, passagearchive::TimeFlag flag)
{
    if (m_writer->archiveRow(number, flag))
        ++(m_writer->archivedNew ? m_archived : m_alreadyArchived);
    else
        --m_stored; // the CRJL row went with it
}

int PassageImport::progressValue(bool ended) const
{
    // Lines handled, once all is done; meanwhile the lines and then the archive's part, in the
    // measure of lines (every line counted as a passage until the archive's part is known).
    if (ended)
        return m_done;
    const qint64 archiveWork = m_archiving ? qint64(m_toArchive.size()) : m_lineCount;
    const qint64 work = m_lineCount + archiveWork;
    return work == 0 ? 0 : int(m_lineCount * (m_done + qint64(m_archivePos)) / work);
}

void PassageImport::finish(bool stopped)
{
    m_timer->stop();
    // Writing the last transaction's pages out takes a noticeable moment; it happens on a
    // thread of its own so that the windows keep reacting. The connection is used by that
    // thread alone until it ends.
    m_committer =
        QThread::create([this, writer = m_writer.get()] { m_lastCommitOk = writer->commit(); });
    connect(m_committer, &QThread::finished, this, [this, stopped] {
        m_committer->deleteLater();
        m_committer = nullptr;
        if (m_lastCommitOk)
            keepCounts();
        else
            dropCounts();
        // Every further line would meet the same failure: the import ended there and says why.
        m_failure = m_writer->failure;
        m_writer.reset();
        releaseLock();
        m_running = false;
        emit finished(stopped || !m_failure.isEmpty());
    });
    m_committer->start();
    // Nothing of the lines is needed any more.
    m_lines = {};
    m_file.reset();
    m_toArchive = {};
}

void PassageImport::keepCounts()
{
    m_committedStored = m_stored;
    m_committedArchived = m_archived;
    m_committedAlreadyArchived = m_alreadyArchived;
    m_committedNotPassages = m_notPassages;
}

void PassageImport::dropCounts()
{
    m_stored = m_committedStored;
    m_archived = m_committedArchived;
    m_alreadyArchived = m_committedAlreadyArchived;
    m_notPassages = m_committedNotPassages;
}

void PassageImport::releaseLock()
{
    if (m_holdsLock)
        db::setLockHolder({});
    m_holdsLock = false;
}

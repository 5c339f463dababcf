#include "db/passagewriter.h"

#include "db/connection.h"
#include "db/dberror.h"

#include <QStringList>
#include <sqlite3.h>

namespace db {

namespace {
// A slice does not wait long for the write lock (the next turn of the event loop tries again);
// a commit waits for readers elsewhere to let go, as the shared connection's writers do.
constexpr int BeginWaitMs = 50;
constexpr int CommitWaitMs = 5000;

// CRJL's column names as the file has them, quoted: the 8th to 10th are known by their place.
QStringList workingTableColumns(sqlite3 *db)
{
    QStringList names;
    Statement info(db, QStringLiteral("PRAGMA table_info(CRJL)"));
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

void bindView(sqlite3_stmt *st, int index, QByteArrayView value)
{
    // The values stay where they are until the step is done.
    sqlite3_bind_text(st, index, value.data() ? value.data() : "", int(value.size()),
                      SQLITE_STATIC);
}
} // namespace

struct PassageWriter::Statements
{
    Handle db;
    std::unique_ptr<Statement> insert;
    std::unique_ptr<Statement> archive;
    std::unique_ptr<Statement> unstore;
    std::unique_ptr<Statement> latest;
};

PassageWriter::PassageWriter(const QString &databaseFile, const QString &password)
    : m_st(std::make_unique<Statements>())
{
    m_st->db = openDatabase(databaseFile, password);
    sqlite3 *db = m_st->db.get();
    sqlite3_busy_timeout(db, CommitWaitMs);
    exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    m_inTransaction = true;
    // CRJL's columns by position: 序号 is numbered by the table, the other nine are the record's.
    m_st->insert = std::make_unique<Statement>(
        db, QStringLiteral("INSERT INTO CRJL VALUES (NULL,?,?,?,?,?,?,?,?,?)"));
    const QStringList working = workingTableColumns(db);
    m_st->archive = std::make_unique<Statement>(
        db, QStringLiteral("INSERT OR IGNORE INTO CRJLDA (卡片内码, 车主姓名, 车牌号码, 进出时间, "
                           "进出状态, 读卡地址, 门号, 通道号, 记录原文, 时间异常) SELECT ") +
                working.mid(1).join(QLatin1Char(',')) +
                QStringLiteral(", ? FROM CRJL WHERE ") + working.at(0) + QStringLiteral(" = ?"));
    m_st->unstore = std::make_unique<Statement>(
        db, QStringLiteral("DELETE FROM CRJL WHERE ") + working.at(0) + QStringLiteral(" = ?"));
    m_st->latest = std::make_unique<Statement>(
        db, QStringLiteral("SELECT max(进出时间) FROM CRJLDA WHERE 读卡地址 = ? AND 时间异常 = ''"));
}

PassageWriter::~PassageWriter() = default;

void PassageWriter::noteFailure(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOMEM:
        m_databaseFailed = true;
        if (m_failure.isEmpty())
            m_failure = explained(QString::fromUtf8(sqlite3_errmsg(m_st->db.get())));
        break;
    default: // a row the table refuses is abandoned alone
        break;
    }
}

bool PassageWriter::beginSlice()
{
    if (m_inTransaction)
        return true;
    sqlite3_busy_timeout(m_st->db.get(), BeginWaitMs);
    m_inTransaction =
        sqlite3_exec(m_st->db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    return m_inTransaction;
}

bool PassageWriter::commitSlice()
{
    if (!m_inTransaction)
        return true;
    m_inTransaction = false;
    sqlite3 *db = m_st->db.get();
    if (m_databaseFailed) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    // A reader elsewhere (another program looking at the file) may hold it for a moment.
    sqlite3_busy_timeout(db, CommitWaitMs);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    // The transaction's rows are lost: whatever the reason, going on would lose the next ones
    // too.
    m_databaseFailed = true;
    if (m_failure.isEmpty())
        m_failure = explained(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool PassageWriter::commit()
{
    m_st->insert.reset();
    m_st->archive.reset();
    m_st->unstore.reset();
    m_st->latest.reset();
    const bool ok = commitSlice();
    m_st->db.reset();
    return ok;
}

std::optional<qint64> PassageWriter::store(std::span<const QByteArrayView, 9> values)
{
    sqlite3_stmt *st = m_st->insert->get();
    int index = 1;
    for (const QByteArrayView value : values)
        bindView(st, index++, value);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
        noteFailure(rc);
        return std::nullopt;
    }
    return sqlite3_last_insert_rowid(m_st->db.get());
}

bool PassageWriter::archiveRow(qint64 number, const QString &flag)
{
    const QByteArray flagUtf8 = flag.toUtf8();
    sqlite3_stmt *ar = m_st->archive->get();
    bindView(ar, 1, flagUtf8);
    sqlite3_bind_int64(ar, 2, number);
    const int rc = sqlite3_step(ar);
    sqlite3_reset(ar);
    if (rc != SQLITE_DONE) {
        noteFailure(rc);
        sqlite3_stmt *unstore = m_st->unstore->get();
        sqlite3_bind_int64(unstore, 1, number);
        sqlite3_step(unstore);
        sqlite3_reset(unstore);
        return false;
    }
    m_archivedNew = sqlite3_changes(m_st->db.get()) > 0;
    return true;
}

std::optional<QString> PassageWriter::latestSoundTime(QByteArrayView address)
{
    sqlite3_stmt *st = m_st->latest->get();
    bindView(st, 1, address);
    std::optional<QString> out;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_reset(st);
    return out;
}

} // namespace db

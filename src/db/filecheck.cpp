/*
 * Works out why a file cannot serve as the database by looking at the file itself before asking
 * the engine. A stat and a raw read of the first 1024 bytes catch missing, unreadable, empty,
 * non-regular and unencrypted SQLite files. Only then is the file opened read-only with the
 * database password, and the engine's result code is mapped onto a Problem. fullCheck starts from
 * openProblem's Diagnosis and goes on to the schema version, the tables and columns, and the
 * engine's integrity check. describe and mayPassLater only read a finished Diagnosis.
 */
#include "db/filecheck.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/schema.h"
#include "db/texts.h"

#include <QFile>
#include <bitset>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbfile {

namespace {

// The first 16 bytes of every SQLite file that is not encrypted.
const QByteArray PlainHeader("SQLite format 3\0", 16);

// Encrypted pages look like noise: whole pages of nearly every byte value. A text file, a
// document or a file of zeros does not.
bool looksEncrypted(const QByteArray &head, qint64 size)
{
    // Encrypted content needs at least one 512-byte block read and a file size that is a whole
    // multiple of 512; anything else is ruled out here.
    if (size < 512 || size % 512 != 0 || head.size() < 512)
        return false;
    std::bitset<256> seen;
    for (const char c : head)
        seen.set(static_cast<unsigned char>(c));
    // Half of all byte values must appear in the head, so a file of zeros, which gives just one
    // value, never passes.
    return seen.count() >= 128;
}

Problem fromEngine(int code)
{
    // Extended result codes are switched on, so masking to the low byte gives the primary code:
    // SQLITE_IOERR_READ becomes SQLITE_IOERR. Any unlisted code, such as SQLITE_CORRUPT, counts as
    // Damaged.
    switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return Problem::None;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Problem::Locked;
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
        return Problem::ReadError;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return Problem::Unreadable;
    case SQLITE_NOTADB:
        return Problem::NotADatabase;
    default:
        return Problem::Damaged;
    }
}

// Opens path read-only with the database password and reads its schema; the engine's code.
int openWithPassword(const QByteArray &path)
{
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(path.constData(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // The Handle closes the connection on every return, including after a failed open that still
    // produced a connection.
    const db::Handle db(raw);
    if (opened != SQLITE_OK)
        return opened;
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, db::BusyTimeoutMs);
    // A wrong key is not reported here; it shows only when the first page is read by the count
    // below.
    if (sqlite3_key(raw, db::DatabasePassword, int(qstrlen(db::DatabasePassword))) != SQLITE_OK)
        return sqlite3_extended_errcode(raw);
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(raw, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    sqlite3_finalize(st);
    // A row from the count means the schema read back, reported as SQLITE_OK.
    return rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// Reads every page through the engine's own check; the engine's code, or SQLITE_CORRUPT for a
// check that reports problems.
int integrity(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            // A sound file yields exactly one row reading "ok"; any other first row, or a second
            // row, is reported as SQLITE_CORRUPT.
            const bool ok =
                qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok") == 0;
            rc = ok && sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : SQLITE_CORRUPT;
        }
    }
    sqlite3_finalize(st);
    return rc;
}

} // namespace

Diagnosis openProblem(const QString &path)
{
    Diagnosis d;
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::stat(name.constData(), &info) != 0) {
        // EACCES means a folder on the path denies access; every other stat failure is taken as a
        // missing file.
        d.problem = errno == EACCES ? Problem::Unreadable : Problem::Missing;
        return d;
    }
    if (!S_ISREG(info.st_mode)) {
        d.problem = Problem::NotADatabase;
        return d;
    }
    if (info.st_size == 0) {
        d.problem = Problem::Empty;
        return d;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        d.problem = errno == EACCES || errno == EPERM ? Problem::Unreadable : Problem::ReadError;
        return d;
    }
    QByteArray head(1024, '\0');
    const ssize_t n = ::read(fd, head.data(), size_t(head.size()));
    ::close(fd);
    if (n < 0) {
        d.problem = Problem::ReadError;
        return d;
    }
    // A file shorter than 1024 bytes leaves a shorter head, which is all that looksEncrypted then
    // judges.
    head.truncate(n);
    if (head.startsWith(PlainHeader)) {
        d.problem = Problem::PlainDatabase;
        return d;
    }
    d.problem = fromEngine(openWithPassword(name));
    // The engine's NotADatabase covers both a wrong key and foreign content; a head that looks
    // like noise makes the key the likelier cause.
    if (d.problem == Problem::NotADatabase && looksEncrypted(head, info.st_size))
        d.problem = Problem::WrongKey;
    return d;
}

Diagnosis fullCheck(const QString &path)
{
    Diagnosis d = openProblem(path);
    if (!d.ok())
        return d;
    try {
        db::Handle db = db::openDatabase(path, QString::fromLatin1(db::DatabasePassword), true);
        d.version = schema::version(db.get());
        // The version is kept in the Diagnosis so that describe can name it beside the program's
        // own.
        if (d.version > schema::CurrentVersion)
            d.problem = Problem::Newer;
        else if (!schema::hasAllTables(db.get()) || !schema::hasProgramColumns(db.get()))
            d.problem = Problem::NotOurs;
        else if (const Problem p = fromEngine(integrity(db.get())); p != Problem::None)
            // The first page opened with the password: a page that does not decrypt further on
            // is damage, not another password.
            d.problem = p == Problem::NotADatabase ? Problem::Damaged : p;
    } catch (const DbError &) {
        // The schema itself does not read back.
        d.problem = Problem::Damaged;
    }
    return d;
}

QString describe(const Diagnosis &diagnosis)
{
    namespace t = texts::db::file;
    switch (diagnosis.problem) {
    case Problem::None:
        return {};
    case Problem::Missing:
        return t::Missing;
    case Problem::Unreadable:
        return t::Unreadable;
    case Problem::ReadError:
        return t::ReadError;
    case Problem::Locked:
        return t::Locked;
    case Problem::Empty:
        return t::Empty;
    case Problem::PlainDatabase:
        return t::PlainDatabase;
    case Problem::WrongKey:
        return t::WrongKey;
    case Problem::NotADatabase:
        return t::NotADatabase;
    case Problem::Damaged:
        return t::Damaged;
    case Problem::NotOurs:
        return t::NotOurs;
    case Problem::Newer:
        return t::Newer.arg(diagnosis.version).arg(schema::CurrentVersion);
    }
    return {};
}

bool mayPassLater(const Diagnosis &diagnosis)
{
    // Only these two depend on other programs or the disk at the moment; every other problem lies
    // in the file itself.
    return diagnosis.problem == Problem::Locked || diagnosis.problem == Problem::ReadError;
}

} // namespace dbfile

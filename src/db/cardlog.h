#pragma once
// The card history, table CardLog: one row for every operation on a card or an owner record,
// kept after the record is deleted, through compactions, backups and restores.
//
// The rows of changes to CZdata are written by temporary triggers that install() puts on each
// connection of the program, so a row is part of the very transaction of the change it records:
// a change that fails leaves no row of its own, and a row never speaks of a change that was not
// made. What the triggers cannot see, the program tells them beforehand through an Operation
// (single or batch issue, extension, loss …, and the gate groups written); a change without one
// is an edit, an addition or a deletion of an owner record. An operation that changed nothing
// (a refused duplicate, a save that failed, a restore) gets its row from append().
//
// Rows are never changed and never deleted from outside the program: triggers in the file itself
// (schema.cpp) refuse it on every connection, the command-line tool's included. The one way to
// remove rows is deleteHistoryOf(), an administrator's deletion of one card's history, which
// leaves a row of its own saying what went (and that row stays).
//
// Changes made past the triggers (by someone who dropped them) show: every row carries a check
// code (校验码), a SHA-256 over the check code of the row before it and its own number and
// content. The program's connection gives each row its code as it is written (a trigger of the
// connection, so every insert of the program is covered, the rows of the CZdata triggers
// included); firstBreak() walks the chain and names the first row that does not fit.
#include "db/ownerarchive.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class Connection;
struct sqlite3;

namespace cardlog {

// Registers the functions the triggers use (time from the clock seam, the logged-in account, the
// current operation, the check code) and creates the triggers, on a handle of the program's
// database file. Does nothing on a file without the tables (an empty or foreign file: its use
// fails elsewhere with its own message).
void install(sqlite3 *db);

// The operation that the changes of CZdata made while it lives belong to (one at a time; the
// innermost counts).
class Operation
{
public:
    explicit Operation(const QString &name, const QString &gateGroups = QString());
    ~Operation();
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

private:
    QString m_previousName;
    QString m_previousGroups;
};

// A row for an operation that changed no record.
struct Entry
{
    QString operation;
    QString cardCode;
    QString vehicleNumber;
    QString plate;
    QString validityBefore;
    QString validityAfter;
    QString gateGroups;
    QString outcome; // texts::db::history::Saved or NotSaved with the reason
};
void append(Connection &connection, const Entry &entry); // throws DbError
// On a handle install() has prepared (the row gets its check code there). Throws DbError.
void append(sqlite3 *db, const Entry &entry);

// What the history window looks for; empty texts and null dates do not restrict.
struct Search
{
    QString cardCode{}; // contains, without regard to case
    QString plate{};    // contains
    QString account{};  // exactly
    QDate from{};
    QDate to{}; // inclusive
};
// Newest first.
owners::Selection selection(const Search &search);

// Deletes the history of one card (the whole code, without regard to case) but not the rows of
// earlier deletions, relinks the check codes of the rows after them (a row that did not fit
// before still does not), and appends a row saying what went; all in one transaction. The
// number of rows deleted. Throws DbError.
int deleteHistoryOf(Connection &connection, const QString &cardCode);

// The check code of a row: SHA-256, in hex, over the check code of the row before it (empty for
// the first row, and for a row before it that has none) and the row's 序号 and content columns,
// each as the engine gives it as text, NULL told apart from every text.
QByteArray checkCode(const QByteArray &previous, const QList<std::optional<QByteArray>> &row);
// Gives every row its check code, oldest first: the upgrade that brought the codes. Throws
// DbError.
void sealAll(sqlite3 *db);

// Where the chain of check codes breaks first.
struct ChainBreak
{
    enum Kind {
        Changed,    // the row's code does not fit: it was changed, or a row before it removed
        NotWritten, // a row without a code: not written by the program
        EndRemoved  // rows after the last one are gone
    };
    Kind kind = Changed;
    qint64 serial = 0; // 序号 of the row (for EndRemoved: of the first one missing)
    QString time;
    QString operation;
    QString cardCode;
};
// Nothing when every row fits. Throws DbError.
std::optional<ChainBreak> firstBreak(sqlite3 *db);
std::optional<ChainBreak> firstBreak(Connection &connection);
// The operator's message for a break.
QString describe(const ChainBreak &chainBreak);

// "yyyy-MM-dd hh:mm:ss", the form of 操作时间 (orders like the time).
QString timeText(const QDateTime &time);

} // namespace cardlog

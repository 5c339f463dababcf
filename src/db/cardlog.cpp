/*
 * Keeps the card history and its check-code chain on an SQLite handle. install() registers five
 * SQL functions and four temporary triggers: three turn each insert, update or delete on CZdata
 * into a CardLog row, and the fourth seals every new CardLog row with a code chained to the row
 * before it. Operation sets the file-level texts those functions read while it lives. append()
 * writes rows the triggers cannot see, deleteHistoryOf() removes one card's rows inside a
 * savepoint and relinks the codes after them, and firstBreak() walks the chain from the oldest row
 * to find where it stops fitting.
 */
#include "db/cardlog.h"

#include "common/clock.h"
#include "common/globals.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/like.h"
#include "db/texts.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSet>
#include <sqlite3.h>

namespace cardlog {

namespace {

namespace h = texts::db::history;

// The operation in progress: set and put back by Operation, read by the triggers.
QString currentOperation;
// The gate groups of the current operation; while it is empty, cardlog_groups() gives NULL, so 门组
// stays NULL.
QString currentGroups;

// SQLITE_TRANSIENT makes the engine copy the bytes, because utf8 is destroyed when this function
// returns.
void resultText(sqlite3_context *context, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Reads the program clock each time a trigger fires. It writes the same text form as timeText(),
// so 操作时间 sorts like the time.
void timeFunction(sqlite3_context *context, int, sqlite3_value **)
{
    resultText(context, timeText(appclock::now()));
}

// UserName is read when the trigger fires, so the row names whoever is logged in at that moment.
void accountFunction(sqlite3_context *context, int, sqlite3_value **)
{
    resultText(context, UserName);
}

// The operation in progress, or the argument: what the change is without one.
void operationFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (currentOperation.isEmpty())
        sqlite3_result_value(context, arguments[0]);
    else
        resultText(context, currentOperation);
}

// NULL rather than empty text when no operation set gate groups.
void groupsFunction(sqlite3_context *context, int, sqlite3_value **)
{
    if (currentGroups.isEmpty())
        sqlite3_result_null(context);
    else
        resultText(context, currentGroups);
}

// The order matters: append() binds by position, and the triggers list their values in this same
// order.
const QString Columns =
    QStringLiteral("操作时间, 操作员, 操作, 卡片内码, 车辆编号, 车牌号码, 原有效期限, "
                   "新有效期限, 原卡片状态, 新卡片状态, 门组, 结果");
// What the check code covers, in this order.
const QString ChainedColumns = QStringLiteral("序号, ") + Columns;

// NULL becomes nullopt, so checkCode() can tell it apart from empty text. The text is fetched
// before its length, so the length is that of the converted text.
std::optional<QByteArray> valueText(sqlite3_value *value)
{
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return std::nullopt;
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QByteArray(text, sqlite3_value_bytes(value));
}

// cardlog_check(previous code, 序号, content columns …): the check code of a row.
void checkCodeFunction(sqlite3_context *context, int count, sqlite3_value **arguments)
{
    // arguments[0] is the previous row's code. When that row has none, or there is no previous
    // row, NULL hashes as empty. 14 arguments means the previous code, 序号 and the twelve content
    // columns.
    QList<std::optional<QByteArray>> row;
    for (int i = 1; i < count; ++i)
        row.append(valueText(arguments[i]));
    const QByteArray code = checkCode(valueText(arguments[0]).value_or(QByteArray()), row);
    sqlite3_result_text(context, code.constData(), int(code.size()), SQLITE_TRANSIENT);
}

// A row of CardLog as the chain sees it.
struct ChainedRow
{
    qint64 serial = 0;
    QList<std::optional<QByteArray>> values; // 序号 and the content columns
    std::optional<QByteArray> code;
    // values[0] is 序号, so column 1 is 操作时间, 3 is 操作 and 4 is 卡片内码, as firstBreak() reads them.
    QString text(int column) const
    {
        return QString::fromUtf8(values.value(column).value_or(QByteArray()));
    }
};

// Calls `take` with each row from 序号 `from` on, oldest first, until it returns false.
template <class Take> void readChain(sqlite3 *db, qint64 from, Take take)
{
    db::Statement st(db, QStringLiteral("SELECT %1, 校验码 FROM CardLog WHERE 序号 >= ? "
                                        "ORDER BY 序号")
                             .arg(ChainedColumns));
    sqlite3_bind_int64(st.get(), 1, from);
    // Index of 校验码, the last selected column. Columns before it are the chained values; with
    // twelve content columns this is 13.
    const int columns = sqlite3_column_count(st.get()) - 1;
    while (st.step()) {
        ChainedRow row;
        row.serial = sqlite3_column_int64(st.get(), 0);
        for (int i = 0; i <= columns; ++i) {
            std::optional<QByteArray> value;
            // The type is checked before the text, so NULL stays nullopt instead of reading as an
            // empty array.
            if (sqlite3_column_type(st.get(), i) != SQLITE_NULL) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st.get(), i));
                value = QByteArray(text, sqlite3_column_bytes(st.get(), i));
            }
            if (i < columns)
                row.values.append(value);
            else
                row.code = value;
        }
        if (!take(row))
            return;
    }
}

// The check code of the last row before `serial` (empty when there is none, or it has none).
QByteArray codeBefore(sqlite3 *db, qint64 serial)
{
    db::Statement st(db, QStringLiteral("SELECT 校验码 FROM CardLog WHERE 序号 < ? ORDER BY 序号 "
                                        "DESC LIMIT 1"));
    sqlite3_bind_int64(st.get(), 1, serial);
    if (!st.step() || sqlite3_column_type(st.get(), 0) == SQLITE_NULL)
        return {};
    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0)),
                      sqlite3_column_bytes(st.get(), 0));
}

void setCode(sqlite3 *db, qint64 serial, const QByteArray &code)
{
    db::Statement st(db, QStringLiteral("UPDATE CardLog SET 校验码 = ? WHERE 序号 = ?"));
    sqlite3_bind_text(st.get(), 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st.get(), 2, serial);
    st.step();
}

// Makes an SQL string literal: a text of it's becomes 'it''s'.
QString quoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// %1 is the common INSERT head, %2 to %4 are the operation names used when no Operation is set,
// and %5 fills 结果. Trigger rows are always Saved, because a failed change rolls its row back too.
// In cardlog_sealed, %6 names the new row's own columns. Its subquery takes the code of the
// highest lower 序号. IF NOT EXISTS lets install() run twice on one connection.
QString triggers()
{
    const QString insert = QStringLiteral("INSERT INTO CardLog(") + Columns +
                           QStringLiteral(") VALUES (cardlog_time(), cardlog_account(), ");
    const QString saved = quoted(h::Saved);
    return QStringLiteral(
               "CREATE TEMP TRIGGER IF NOT EXISTS cardlog_added AFTER INSERT ON main.CZdata BEGIN "
               "%1 cardlog_operation(%2), NEW.卡片内码, NEW.车辆编号, NEW.车牌号码, NULL, "
               "NEW.卡片有效期限, NULL, NEW.卡片状态, cardlog_groups(), %5); END;"
               "CREATE TEMP TRIGGER IF NOT EXISTS cardlog_changed AFTER UPDATE ON main.CZdata "
               "BEGIN %1 cardlog_operation(%3), NEW.卡片内码, NEW.车辆编号, NEW.车牌号码, "
               "OLD.卡片有效期限, NEW.卡片有效期限, OLD.卡片状态, NEW.卡片状态, cardlog_groups(), "
               "%5); END;"
               "CREATE TEMP TRIGGER IF NOT EXISTS cardlog_deleted AFTER DELETE ON main.CZdata "
               "BEGIN %1 cardlog_operation(%4), OLD.卡片内码, OLD.车辆编号, OLD.车牌号码, "
               "OLD.卡片有效期限, NULL, OLD.卡片状态, NULL, NULL, %5); END;"
               // Every row this connection writes gets its check code in the same statement.
               "CREATE TEMP TRIGGER IF NOT EXISTS cardlog_sealed AFTER INSERT ON main.CardLog "
               "BEGIN UPDATE CardLog SET 校验码 = cardlog_check((SELECT 校验码 FROM main.CardLog "
               "WHERE 序号 < NEW.序号 ORDER BY 序号 DESC LIMIT 1), %6) WHERE 序号 = NEW.序号; END;")
        .arg(insert, quoted(h::RecordAdded), quoted(h::RecordEdited), quoted(h::RecordDeleted),
             saved, ChainedColumns);
}

// Both tables must exist (count 2). The triggers write CardLog and watch CZdata.
bool hasTables(sqlite3 *db)
{
    db::Statement st(db, QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE type = "
                                        "'table' AND name IN ('CZdata', 'CardLog')"));
    return st.step() && sqlite3_column_int(st.get(), 0) == 2;
}

void bindText(sqlite3_stmt *st, int index, const QString &text)
{
    if (text.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

QString timeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The triggers and functions are temporary and per connection, so this must run on each handle
// that changes CZdata or appends history.
void install(sqlite3 *db)
{
    if (!hasTables(db))
        return;
    // Not marked deterministic: time, account and operation can differ between calls within one
    // statement.
    const int flags = SQLITE_UTF8;
    struct Function
    {
        const char *name;
        int arguments;
        void (*call)(sqlite3_context *, int, sqlite3_value **);
    };
    const Function functions[] = {{"cardlog_time", 0, timeFunction},
                                  {"cardlog_account", 0, accountFunction},
                                  {"cardlog_operation", 1, operationFunction},
                                  {"cardlog_groups", 0, groupsFunction},
                                  {"cardlog_check", 14, checkCodeFunction}};
    for (const Function &f : functions) {
        if (sqlite3_create_function(db, f.name, f.arguments, flags, nullptr, f.call, nullptr,
                                    nullptr) != SQLITE_OK)
            throw DbError(db::lastError(db));
    }
    db::exec(db, triggers());
}

// Keeps the outer operation's texts so the destructor restores them, making nested Operations
// stack.
Operation::Operation(const QString &name, const QString &gateGroups)
    : m_previousName(currentOperation)
    , m_previousGroups(currentGroups)
{
    currentOperation = name;
    currentGroups = gateGroups;
}

Operation::~Operation()
{
    currentOperation = m_previousName;
    currentGroups = m_previousGroups;
}

// The card status columns are always NULL here, because no record changed. The check code comes
// from the cardlog_sealed trigger when install() ran on this handle.
void append(sqlite3 *db, const Entry &entry)
{
    db::Statement st(db, QStringLiteral("INSERT INTO CardLog(") + Columns +
                             QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, ?, ?)"));
    bindText(st.get(), 1, timeText(appclock::now()));
    bindText(st.get(), 2, UserName);
    bindText(st.get(), 3, entry.operation);
    bindText(st.get(), 4, entry.cardCode);
    // A vehicle number that reads as a whole number is stored as an integer ("0815" becomes 815,
    // so its text in the chain is "815"). Other text is stored as it is, and empty text as NULL.
    bool number = false;
    const qlonglong vehicle = entry.vehicleNumber.toLongLong(&number);
    if (number)
        sqlite3_bind_int64(st.get(), 5, vehicle);
    else
        bindText(st.get(), 5, entry.vehicleNumber.isEmpty() ? QString() : entry.vehicleNumber);
    bindText(st.get(), 6, entry.plate);
    bindText(st.get(), 7, entry.validityBefore);
    bindText(st.get(), 8, entry.validityAfter);
    bindText(st.get(), 9, entry.gateGroups);
    bindText(st.get(), 10, entry.outcome);
    st.step();
}

void append(Connection &connection, const Entry &entry)
{
    const Connection::Use use(connection);
    append(use.handle(), entry);
}

// "where 1" lets every filter simply add " and …". LIKE uses '!' as its escape, matching the key
// likeKey() builds.
owners::Selection selection(const Search &search)
{
    // The check codes are for the chain check, not for reading.
    owners::Selection s{
        QStringLiteral("select 序号, ") + Columns + QStringLiteral(" from CardLog where 1"), {}};
    if (!search.cardCode.isEmpty()) {
        s.sql += QStringLiteral(" and 卡片内码 like '%' || :card || '%' escape '!'");
        s.parameters.append({QStringLiteral("card"), db::likeKey(search.cardCode)});
    }
    if (!search.plate.isEmpty()) {
        s.sql += QStringLiteral(" and 车牌号码 like '%' || :plate || '%' escape '!'");
        s.parameters.append({QStringLiteral("plate"), db::likeKey(search.plate)});
    }
    if (!search.account.isEmpty()) {
        s.sql += QStringLiteral(" and 操作员 = :account");
        s.parameters.append({QStringLiteral("account"), search.account});
    }
    if (search.from.isValid()) {
        s.sql += QStringLiteral(" and 操作时间 >= :from");
        s.parameters.append({QStringLiteral("from"), timeText(search.from.startOfDay())});
    }
    if (search.to.isValid()) {
        s.sql += QStringLiteral(" and 操作时间 < :to");
        // The bound is exclusive at the start of the day after `to`, so every row of that day
        // matches. The text comparison works because timeText() sorts like time.
        s.parameters.append({QStringLiteral("to"), timeText(search.to.addDays(1).startOfDay())});
    }
    s.sql += QStringLiteral(" order by 序号 desc");
    return s;
}

namespace {

// The rows deleteHistoryOf() removes: the card's, except the rows of earlier removals.
const QString RemovedRows = QStringLiteral("FROM CardLog WHERE 卡片内码 = ? AND 操作 IS NOT ?");

void bindRemoved(sqlite3_stmt *st, const QString &cardCode)
{
    bindText(st, 1, cardCode);
    bindText(st, 2, h::HistoryRemoved);
}

// Reads the serials and the chain tail before deleting anything, because the relinking needs the
// old codes of the rows that go.
int removeHistory(sqlite3 *db, const QString &cardCode)
{
    QList<qint64> removed;
    {
        db::Statement st(db, QStringLiteral("SELECT 序号 ") + RemovedRows +
                                 QStringLiteral(" ORDER BY 序号"));
        bindRemoved(st.get(), cardCode);
        while (st.step())
            removed.append(sqlite3_column_int64(st.get(), 0));
    }
    if (removed.isEmpty())
        return 0;
    // The rows from the first one that goes, as they are now.
    const QByteArray before = codeBefore(db, removed.first());
    // Includes the rows about to go, so each survivor's old predecessor is known.
    QList<ChainedRow> rows;
    readChain(db, removed.first(), [&rows](const ChainedRow &row) {
        rows.append(row);
        return true;
    });

    // The file's triggers let rows go, and codes change, only while the card is named here.
    {
        db::Statement mark(db, QStringLiteral("INSERT INTO CardLogRemoval(卡片内码) VALUES (?)"));
        bindText(mark.get(), 1, cardCode);
        mark.step();
    }
    {
        db::Statement remove(db, QStringLiteral("DELETE ") + RemovedRows);
        bindRemoved(remove.get(), cardCode);
        remove.step();
    }
    // Relink the rows after them. A row whose code did not fit its old predecessor keeps its
    // code, so that a change made from outside stays visible after the deletion.
    const QSet<qint64> gone(removed.cbegin(), removed.cend());
    QByteArray oldPrevious = before;
    QByteArray newPrevious = before;
    for (const ChainedRow &row : std::as_const(rows)) {
        const QByteArray stored = row.code.value_or(QByteArray());
        if (gone.contains(row.serial)) {
            oldPrevious = stored;
            continue;
        }
        const bool fits = row.code && stored == checkCode(oldPrevious, row.values);
        const QByteArray relinked = fits ? checkCode(newPrevious, row.values) : stored;
        if (relinked != stored)
            setCode(db, row.serial, relinked);
        oldPrevious = stored;
        newPrevious = relinked;
    }
    // Clearing the mark makes the file's triggers refuse deletions and code changes again.
    db::exec(db, QStringLiteral("DELETE FROM CardLogRemoval"));

    // The summary row gets the count and the first and last serial removed. The sealing trigger
    // chains it after the last row, so it survives later checks.
    append(db, {h::HistoryRemoved,
                cardCode,
                {},
                {},
                {},
                {},
                {},
                h::RemovedOutcome.arg(removed.size()).arg(removed.first()).arg(removed.last())});
    return int(removed.size());
}

} // namespace

// A savepoint works whether or not a transaction is already open. On any failure it rolls back and
// releases, so no deleted row or changed code remains.
int deleteHistoryOf(Connection &connection, const QString &cardCode)
{
    const Connection::Use use(connection);
    sqlite3 *db = use.handle();
    db::exec(db, QStringLiteral("SAVEPOINT cardlog_removal"));
    try {
        const int removed = removeHistory(db, cardCode);
        db::exec(db, QStringLiteral("RELEASE cardlog_removal"));
        return removed;
    } catch (...) {
        // Plain sqlite3_exec, whose result is ignored, so the cleanup cannot throw over the
        // original exception.
        sqlite3_exec(db, "ROLLBACK TO cardlog_removal; RELEASE cardlog_removal", nullptr, nullptr,
                     nullptr);
        throw;
    }
}

// The length prefix keeps ("ab","c") and ("a","bc") apart: "|2:ab|1:c" against "|1:a|2:bc". NULL
// adds "|-", which no length form produces.
QByteArray checkCode(const QByteArray &previous, const QList<std::optional<QByteArray>> &row)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previous);
    for (const std::optional<QByteArray> &value : row) {
        // Each value with its length, so that no two rows read the same.
        if (value)
            hash.addData(QByteArray("|") + QByteArray::number(value->size()) + ':' + *value);
        else
            hash.addData(QByteArrayView("|-"));
    }
    return hash.result().toHex();
}

// Ignores the stored codes and chains each row from its own newly computed predecessor. All codes
// are collected first and written after the walk, so no UPDATE runs while the reading statement is
// open.
void sealAll(sqlite3 *db)
{
    QList<QPair<qint64, QByteArray>> codes;
    QByteArray previous;
    readChain(db, 0, [&](const ChainedRow &row) {
        previous = checkCode(previous, row.values);
        codes.append({row.serial, previous});
        return true;
    });
    for (const auto &[serial, code] : std::as_const(codes))
        setCode(db, serial, code);
}

// After a row fits, its stored code equals the computed one and becomes the next row's previous
// code. The walk stops at the first row that does not fit.
std::optional<ChainBreak> firstBreak(sqlite3 *db)
{
    std::optional<ChainBreak> found;
    QByteArray previous;
    qint64 last = 0;
    readChain(db, 0, [&](const ChainedRow &row) {
        if (!row.code || *row.code != checkCode(previous, row.values)) {
            found = ChainBreak{row.code ? ChainBreak::Changed : ChainBreak::NotWritten, row.serial,
                               row.text(1), row.text(3), row.text(4)};
            return false;
        }
        previous = *row.code;
        last = row.serial;
        return true;
    });
    if (found)
        return found;
    // Rows removed from the end leave no row that does not fit; the table's sequence still
    // remembers the last number given.
    db::Statement st(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'CardLog'"));
    if (st.step() && sqlite3_column_int64(st.get(), 0) > last)
        return ChainBreak{ChainBreak::EndRemoved, last + 1, {}, {}, {}};
    return std::nullopt;
}

std::optional<ChainBreak> firstBreak(Connection &connection)
{
    const Connection::Use use(connection);
    return firstBreak(use.handle());
}

QString describe(const ChainBreak &chainBreak)
{
    // simplified() removes the extra spaces left by empty parts; EndRemoved uses no row text.
    const QString row = QStringList{chainBreak.time, chainBreak.operation, chainBreak.cardCode}
                            .join(QLatin1Char(' '))
                            .simplified();
    switch (chainBreak.kind) {
    case ChainBreak::Changed:
        return h::ChainChanged.arg(chainBreak.serial).arg(row);
    case ChainBreak::NotWritten:
        return h::ChainNotWritten.arg(chainBreak.serial).arg(row);
    case ChainBreak::EndRemoved:
        break;
    }
    return h::ChainEndRemoved.arg(chainBreak.serial);
}

} // namespace cardlog

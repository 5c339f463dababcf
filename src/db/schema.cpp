#include "db/schema.h"

#include "common/passwordhash.h"
#include "db/cardlog.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/texts.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <algorithm>
#include <iterator>
#include <sqlite3.h>

namespace schema {

namespace {

struct Column
{
    QString name;
    QString type;
    int key = 0;
    // Names and types are compared as the engine compares them, without regard to case.
    bool operator==(const Column &other) const
    {
        return name.compare(other.name, Qt::CaseInsensitive) == 0 &&
               type.compare(other.type, Qt::CaseInsensitive) == 0 && key == other.key;
    }
};

// The passage archive: the rows of every import, kept when CRJL is emptied. A passage is the
// same one when card, time, reader address and direction agree, so that importing a stick
// again adds nothing; 时间异常 holds why a row's time is not to be trusted (empty when it is).
// The indexes serve the passage window's searches (by card, by plate, by time, only the
// flagged rows), the per-day counts and the import's look at each controller's latest time.
const char ArchiveTable[] = R"sql(
CREATE TABLE IF NOT EXISTS CRJLDA (
  序号 INTEGER PRIMARY KEY AUTOINCREMENT,
  卡片内码 TEXT COLLATE NOCASE,
  车主姓名 TEXT,
  车牌号码 TEXT,
  进出时间 TEXT,
  进出状态 TEXT,
  读卡地址 TEXT,
  门号 TEXT,
  通道号 TEXT,
  记录原文 TEXT,
  时间异常 TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS CRJLDA_同一记录 ON CRJLDA(卡片内码, 进出时间, 读卡地址, 进出状态);
CREATE INDEX IF NOT EXISTS CRJLDA_车牌号码 ON CRJLDA(车牌号码, 进出时间);
CREATE INDEX IF NOT EXISTS CRJLDA_进出时间 ON CRJLDA(进出时间, 进出状态);
CREATE INDEX IF NOT EXISTS CRJLDA_读卡地址 ON CRJLDA(读卡地址, 进出时间);
CREATE INDEX IF NOT EXISTS CRJLDA_时间异常 ON CRJLDA(进出时间) WHERE 时间异常 <> '';
)sql";

QString textColumn(sqlite3_stmt *st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)));
}

QList<Column> columnsOf(sqlite3 *db, const QString &table)
{
    // The names are our own; the pragma takes no parameters.
    db::Statement st(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    QList<Column> columns;
    while (st.step())
        columns.append(
            {textColumn(st.get(), 1), textColumn(st.get(), 2), sqlite3_column_int(st.get(), 5)});
    return columns;
}

// The columns of each table as create() makes them, read back from a database in memory so
// that the schema is written down once.
const QHash<QString, QList<Column>> &programColumns()
{
    static const QHash<QString, QList<Column>> columns = [] {
        sqlite3 *raw = nullptr;
        sqlite3_open(":memory:", &raw);
        db::Handle memory(raw);
        create(memory.get());
        QHash<QString, QList<Column>> out;
        for (const QString &table : tableNames())
            out.insert(table, columnsOf(memory.get(), table));
        return out;
    }();
    return columns;
}

// The card history (db/cardlog.h): one row per operation on a card or an owner record.
QString cardLogTable()
{
    return QStringLiteral(R"sql(
CREATE TABLE IF NOT EXISTS CardLog (
  序号 INTEGER PRIMARY KEY AUTOINCREMENT,
  操作时间 TEXT NOT NULL,
  操作员 TEXT,
  操作 TEXT NOT NULL,
  卡片内码 TEXT COLLATE NOCASE,
  车辆编号 INTEGER,
  车牌号码 TEXT,
  原有效期限 TEXT,
  新有效期限 TEXT,
  原卡片状态 TEXT,
  新卡片状态 TEXT,
  门组 TEXT,
  结果 TEXT,
  校验码 TEXT
);
CREATE INDEX IF NOT EXISTS CardLog_卡片内码 ON CardLog(卡片内码);
CREATE INDEX IF NOT EXISTS CardLog_操作时间 ON CardLog(操作时间);
)sql");
}

// The card history is never changed, and rows go only by an administrator's deletion of one
// card's history (db/cardlog.h), which names the card in CardLogRemoval for the time of its
// transaction; the row that deletion leaves stays. The one column that may be set is a row's
// check code: once as the program's connection writes the row, and by the deletion while it
// relinks the rows after the ones that went. Part of the file, so the command-line tool meets
// them too.
QString historyGuards()
{
    QStringList changed;
    for (const char *column :
         {"序号", "操作时间", "操作员", "操作", "卡片内码", "车辆编号", "车牌号码", "原有效期限",
          "新有效期限", "原卡片状态", "新卡片状态", "门组", "结果"})
        changed
            << QStringLiteral("NEW.%1 IS NOT OLD.%1 COLLATE BINARY").arg(QString::fromUtf8(column));
    const auto literal = [](QString text) {
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    };
    namespace h = texts::db::history;
    return QStringLiteral(R"sql(
CREATE TABLE IF NOT EXISTS CardLogRemoval (卡片内码 TEXT COLLATE NOCASE);
CREATE TRIGGER IF NOT EXISTS CardLog_unchangeable BEFORE UPDATE ON CardLog
WHEN %1
  OR (OLD.校验码 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM CardLogRemoval))
BEGIN SELECT RAISE(ABORT, %2); END;
CREATE TRIGGER IF NOT EXISTS CardLog_undeletable BEFORE DELETE ON CardLog
WHEN OLD.操作 IS %3
  OR NOT EXISTS (SELECT 1 FROM CardLogRemoval WHERE 卡片内码 = OLD.卡片内码)
BEGIN SELECT RAISE(ABORT, %4); END;
)sql")
        .arg(changed.join(QStringLiteral("\n  OR ")), literal(h::NoEditing),
             literal(h::HistoryRemoved), literal(h::NoRemoving));
}

const QStringList GuardNames = {QStringLiteral("CardLogRemoval"),
                                QStringLiteral("CardLog_unchangeable"),
                                QStringLiteral("CardLog_undeletable")};

// A column a later version added to a table an earlier one made, and that version.
struct AddedColumn
{
    const char *table;
    const char *column;
    int version;
};
const AddedColumn AddedColumns[] = {{"CardLog", "校验码", 5}};

} // namespace

QStringList tableNames()
{
    return {QStringLiteral("users"), QStringLiteral("usersmm"), QStringLiteral("CZdata"),
            QStringLiteral("CRJL"),  QStringLiteral("CRJLDA"),  QStringLiteral("CardLog")};
}

void create(sqlite3 *db)
{
    db::exec(db, QStringLiteral(R"sql(
BEGIN;
CREATE TABLE users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_name TEXT CHECK (length(user_name) <= 20),
  user_pass TEXT CHECK (length(user_pass) <= 128),
  user_type TEXT CHECK (length(user_type) <= 50)
);
CREATE TABLE usersmm (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  old_word TEXT CHECK (length(old_word) <= 6),
  new_word TEXT CHECK (length(new_word) <= 6),
  pass_word TEXT CHECK (length(pass_word) <= 6)
);
CREATE TABLE CZdata (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  车辆编号 INTEGER,
  卡片内码 TEXT NOT NULL UNIQUE COLLATE NOCASE CHECK (length(卡片内码) BETWEEN 1 AND 8),
  车主姓名 TEXT,
  车牌号码 TEXT,
  汽车类型 TEXT DEFAULT '小汽车',
  车主手机 TEXT,
  车辆信息 TEXT,
  车场车位 TEXT,
  卡片有效期限 TEXT,
  住址 TEXT,
  卡片状态 TEXT DEFAULT ''
);
CREATE INDEX CZdata_车辆编号 ON CZdata(车辆编号);
CREATE TABLE CRJL (
  序号 INTEGER PRIMARY KEY AUTOINCREMENT,
  卡片内码 TEXT COLLATE NOCASE,
  车主姓名 TEXT,
  车牌号码 TEXT,
  进出时间 TEXT,
  进出状态 TEXT,
  读卡地址 TEXT,
  门号 TEXT,
  通道号 TEXT,
  记录原文 TEXT
);
CREATE INDEX CRJL_卡片内码 ON CRJL(卡片内码);
)sql"));
    try {
        db::exec(db, QString::fromUtf8(ArchiveTable));
        db::exec(db, cardLogTable());
        db::exec(db, historyGuards());
        db::exec(db, QStringLiteral("PRAGMA user_version = %1; COMMIT;").arg(CurrentVersion));
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

int version(sqlite3 *db)
{
    db::Statement st(db, QStringLiteral("PRAGMA user_version"));
    return st.step() ? sqlite3_column_int(st.get(), 0) : 0;
}

namespace {

// Card codes of CZdata that differ only in case: the archive cannot hold them once codes are
// compared without regard to case.
QStringList caseDuplicates(sqlite3 *db)
{
    db::Statement st(db, QStringLiteral("SELECT group_concat(卡片内码, '/') FROM "
                                        "(SELECT 卡片内码 FROM CZdata ORDER BY id) "
                                        "GROUP BY upper(卡片内码) HAVING count(*) > 1"));
    QStringList out;
    while (st.step())
        out << textColumn(st.get(), 0);
    return out;
}

// Whether the statement that made the table matches `pattern` (without regard to case).
bool tableSqlMatches(sqlite3 *db, const QString &table, const QString &pattern)
{
    db::Statement st(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND "
                                        "name = '%1'")
                             .arg(table));
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    return st.step() && expression.match(textColumn(st.get(), 0)).hasMatch();
}

// Whether the table's card-code column was made to compare without regard to case.
bool cardCodeIsCaseBlind(sqlite3 *db, const QString &table)
{
    return tableSqlMatches(db, table, QStringLiteral("卡片内码\\s+TEXT[^,]*COLLATE\\s+NOCASE"));
}

// Version 0 to 1: card codes are hexadecimal text, compared without regard to case (an issuer may
// answer in lower case, a gate controller may write either). The two tables are rebuilt with the
// collation on their card-code columns; the rows and their ids stay as they are. Tables that
// compare so already are left as they are.
void toVersion1(sqlite3 *db)
{
    if (cardCodeIsCaseBlind(db, QStringLiteral("CZdata")) &&
        cardCodeIsCaseBlind(db, QStringLiteral("CRJL")))
        return;
    const QStringList duplicates = caseDuplicates(db);
    if (!duplicates.isEmpty())
        throw DbError(QStringLiteral(
                          "卡片内码只有大小写不同的档案重复登记：%1。请在车主档案中删除多余的一条，"
                          "然后重新启动程序。")
                          .arg(duplicates.join(QStringLiteral("，"))));
    db::exec(db, QStringLiteral(R"sql(
CREATE TABLE CZdata_new (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  车辆编号 INTEGER,
  卡片内码 TEXT NOT NULL UNIQUE COLLATE NOCASE CHECK (length(卡片内码) BETWEEN 1 AND 8),
  车主姓名 TEXT,
  车牌号码 TEXT,
  汽车类型 TEXT DEFAULT '小汽车',
  车主手机 TEXT,
  车辆信息 TEXT,
  车场车位 TEXT,
  卡片有效期限 TEXT,
  住址 TEXT,
  卡片状态 TEXT DEFAULT ''
);
INSERT INTO CZdata_new SELECT * FROM CZdata;
DROP TABLE CZdata;
ALTER TABLE CZdata_new RENAME TO CZdata;
CREATE INDEX CZdata_车辆编号 ON CZdata(车辆编号);
CREATE TABLE CRJL_new (
  序号 INTEGER PRIMARY KEY AUTOINCREMENT,
  卡片内码 TEXT COLLATE NOCASE,
  车主姓名 TEXT,
  车牌号码 TEXT,
  进出时间 TEXT,
  进出状态 TEXT,
  读卡地址 TEXT,
  门号 TEXT,
  通道号 TEXT,
  记录原文 TEXT
);
INSERT INTO CRJL_new SELECT * FROM CRJL;
DROP TABLE CRJL;
ALTER TABLE CRJL_new RENAME TO CRJL;
CREATE INDEX CRJL_卡片内码 ON CRJL(卡片内码);
)sql"));
}

// Version 1 to 2: login passwords are stored as hashes, longer than the clear passwords the
// column was made for (the table is rebuilt unless it takes them already); the clear ones are
// hashed here, hashes stay as they are.
void toVersion2(sqlite3 *db)
{
    if (!tableSqlMatches(db, QStringLiteral("users"),
                         QStringLiteral("length\\(user_pass\\)\\s*<=\\s*128")))
        db::exec(db, QStringLiteral(R"sql(
CREATE TABLE users_new (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_name TEXT CHECK (length(user_name) <= 20),
  user_pass TEXT CHECK (length(user_pass) <= 128),
  user_type TEXT CHECK (length(user_type) <= 50)
);
INSERT INTO users_new SELECT * FROM users;
DROP TABLE users;
ALTER TABLE users_new RENAME TO users;
)sql"));
    QList<QPair<qint64, QString>> clear;
    {
        db::Statement st(db, QStringLiteral("SELECT id, user_pass FROM users"));
        while (st.step()) {
            const QString stored = textColumn(st.get(), 1);
            if (!passwordhash::isHash(stored))
                clear.append({sqlite3_column_int64(st.get(), 0), stored});
        }
    }
    for (const auto &[id, password] : clear) {
        db::Statement update(db, QStringLiteral("UPDATE users SET user_pass = ? WHERE id = ?"));
        const QByteArray hashed = passwordhash::hash(password).toUtf8();
        sqlite3_bind_text(update.get(), 1, hashed.constData(), int(hashed.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(update.get(), 2, id);
        update.step();
    }
}

// Version 2 to 3: the passage archive. It starts empty: CRJL held only the rows of an import in
// progress, which the next import brings again.
void toVersion3(sqlite3 *db)
{
    db::exec(db, QString::fromUtf8(ArchiveTable));
}

// Version 3 to 4: the card history.
void toVersion4(sqlite3 *db)
{
    db::exec(db, cardLogTable());
}

// Version 4 to 5: the card history becomes part of the file: the check codes, computed here for
// the rows there are (only when the column is new: codes already there are the record of what
// was written, and must not be made to fit again), and the guards.
void toVersion5(sqlite3 *db)
{
    const QString column = QStringLiteral("校验码");
    const QList<Column> columns = columnsOf(db, QStringLiteral("CardLog"));
    if (std::none_of(columns.cbegin(), columns.cend(),
                     [&column](const Column &c) { return c.name == column; })) {
        db::exec(db, QStringLiteral("ALTER TABLE CardLog ADD COLUMN %1 TEXT").arg(column));
        cardlog::sealAll(db);
    }
    db::exec(db, historyGuards());
}

// The guards of the card history, put back when someone dropped them; a card someone left named
// in CardLogRemoval (only a deletion in progress names one) is let go. Writes nothing when all
// is as it should be.
void restoreGuards(sqlite3 *db)
{
    db::Statement st(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN "
                                        "('%1')")
                             .arg(GuardNames.join(QStringLiteral("', '"))));
    if (!st.step() || sqlite3_column_int(st.get(), 0) != GuardNames.size())
        db::exec(db, historyGuards());
    db::Statement named(db, QStringLiteral("SELECT count(*) FROM CardLogRemoval"));
    if (named.step() && sqlite3_column_int(named.get(), 0) > 0)
        db::exec(db, QStringLiteral("DELETE FROM CardLogRemoval"));
}

} // namespace

void upgradeTo(sqlite3 *db, int toVersion)
{
    using Step = void (*)(sqlite3 *);
    static const Step steps[] = {toVersion1, toVersion2, toVersion3, toVersion4, toVersion5};
    static_assert(std::size(steps) == CurrentVersion);
    if (toVersion < 1 || toVersion > CurrentVersion)
        throw DbError(QStringLiteral("no upgrade to version %1").arg(toVersion));
    // The step and its version number in one transaction: a step that fails leaves the file as
    // it was. The sequence numbers of the AUTOINCREMENT tables go with the rows.
    db::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        steps[toVersion - 1](db);
        db::exec(db, QStringLiteral("PRAGMA user_version = %1").arg(toVersion));
        db::exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

bool migrate(sqlite3 *db)
{
    if (version(db) > CurrentVersion)
        throw DbError(QStringLiteral("数据库来自更新版本的程序（版本%1），本程序只认识到版本%2。")
                          .arg(version(db))
                          .arg(CurrentVersion));
    const bool repaired = repairVersion(db);
    const int from = version(db);
    for (int v = from + 1; v <= CurrentVersion; ++v)
        upgradeTo(db, v);
    restoreGuards(db);
    return repaired || from < CurrentVersion;
}

namespace {

// The tables a later version added, and that version: a file of an older version is without
// them until it is migrated.
int versionThatAdded(const QString &table)
{
    if (table == QStringLiteral("CRJLDA"))
        return 3;
    return table == QStringLiteral("CardLog") ? 4 : 0;
}

bool hasTable(sqlite3 *db, const QString &table)
{
    db::Statement st(db,
                     QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"));
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(st.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    return st.step();
}

// The columns a table has in a file of version `fileVersion`.
QList<Column> columnsOfVersion(const QString &table, int fileVersion)
{
    QList<Column> columns = programColumns().value(table);
    for (const AddedColumn &added : AddedColumns) {
        if (added.version > fileVersion && table == QLatin1String(added.table))
            columns.removeIf(
                [&added](const Column &c) { return c.name == QString::fromUtf8(added.column); });
    }
    return columns;
}

// The tables of a file of version `fileVersion` have the columns that version makes.
bool columnsAreThoseOf(sqlite3 *db, int fileVersion)
{
    for (const QString &table : tableNames()) {
        if (versionThatAdded(table) > fileVersion)
            continue;
        if (columnsOf(db, table) != columnsOfVersion(table, fileVersion))
            return false;
    }
    return true;
}

// The version the tables say the file is at: a table or column a version added is there only
// when every step up to that version was made.
int versionOfTables(sqlite3 *db)
{
    if (hasTable(db, QStringLiteral("CardLog")))
        return columnsOf(db, QStringLiteral("CardLog")) ==
                       columnsOfVersion(QStringLiteral("CardLog"), 5)
                   ? 5
                   : 4;
    return hasTable(db, QStringLiteral("CRJLDA")) ? 3 : 0;
}

} // namespace

bool repairVersion(sqlite3 *db)
{
    const int stored = version(db);
    const int tables = versionOfTables(db);
    if (stored >= tables || tables > CurrentVersion || !columnsAreThoseOf(db, tables))
        return false;
    db::exec(db, QStringLiteral("PRAGMA user_version = %1").arg(tables));
    return true;
}

bool hasAllTables(sqlite3 *db)
{
    for (const QString &table : tableNames()) {
        if (versionThatAdded(table) == 0 && !hasTable(db, table))
            return false;
    }
    return true;
}

bool hasProgramColumns(sqlite3 *db)
{
    return columnsAreThoseOf(db, version(db));
}

} // namespace schema

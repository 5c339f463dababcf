/*
 * Holds the rows of a SELECT run on a Connection and lets a caller browse, edit, insert and delete
 * records, writing changes back to the result's one source table by its key column. Rows are read
 * in one of three ways: all at once, on demand through a pending statement that fetchMore() steps,
 * or by page, where the first batch is read and the other places hold MissingRow until rowAt()
 * reads their page with LIMIT and OFFSET. Each row is one allocation from a block arena
 * (allocateRow), packed as CellRef's comment describes, and releaseRows() frees all of them
 * together. Edits collect in m_buffer and m_changed for the current row; cell() reads them in
 * place of the stored row while in Edit or Insert, and post() writes them and reads the stored
 * record back. A Field is only the query plus a field index, so it always reads the query's
 * current state; StatementText closes the query and drops its parameters on every change.
 */
#include "db/query.h"

#include "db/connection.h"
#include "db/dberror.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <limits>
#include <sqlite3.h>

namespace {

// A record is packed into one run of bytes: n end offsets (quint32, relative to the data part),
// n type bytes (SQLite's fundamental types), then the cells' bytes (text as UTF-8, numbers as
// their decimal text, blobs raw). One allocation per row keeps a large result small and quick
// to load.
struct CellRef
{
    // SQLITE_NULL is the default, so an empty CellRef (a null row) converts to an invalid
    // QVariant.
    int type = SQLITE_NULL;
    const char *data = nullptr;
    int size = 0;
};

// Finds a cell from its own end offset and the end offset of the column before it (zero for column
// 0). Example: three columns holding "ab", NULL and "xyz" have ends 2, 2 and 5 and a 15-byte
// header, so column 2 starts at row+15+2 and is 3 bytes long, and column 1 is 0 bytes long. A null
// row, which is the insert place, gives a null cell.
CellRef cellOf(const char *row, int column, int columns)
{
    if (!row)
        return {};
    const char *p = row;
    quint32 end = 0, begin = 0;
    // memcpy rather than a cast: allocateRow() packs rows back to back without rounding, so a
    // row's offsets can sit at any address.
    std::memcpy(&end, p + 4 * column, 4);
    if (column > 0)
        std::memcpy(&begin, p + 4 * (column - 1), 4);
    // Each column takes 4 bytes for its end offset and 1 byte for its type.
    const int header = 5 * columns;
    return {static_cast<unsigned char>(p[4 * columns + column]), p + header + begin,
            int(end - begin)};
}

// Numbers are stored as decimal text and parsed back here; fromRawData parses them without a copy.
// Text and blobs are copied because the row's memory is freed by releaseRows().
QVariant toVariant(const CellRef &c)
{
    switch (c.type) {
    case SQLITE_INTEGER:
        return QByteArray::fromRawData(c.data, c.size).toLongLong();
    case SQLITE_FLOAT:
        return QByteArray::fromRawData(c.data, c.size).toDouble();
    case SQLITE_TEXT:
        return QString::fromUtf8(c.data, c.size);
    case SQLITE_BLOB:
        return QByteArray(c.data, c.size);
    default:
        return QVariant();
    }
}

// Bool counts as an integer, so it binds as 0 or 1 and packs as SQLITE_INTEGER.
bool isIntegerType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Maps a QVariant to SQLite's types in the same order as rowFromValues(): invalid or null becomes
// NULL, the integer types int64, double and float double, a byte array a blob, and anything else
// the UTF-8 of toString(). SQLITE_TRANSIENT makes SQLite copy the local bytes, which are gone once
// the branch ends.
void bindValue(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(stmt, index);
    } else if (isIntegerType(v)) {
        sqlite3_bind_int64(stmt, index, v.toLongLong());
    } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        sqlite3_bind_double(stmt, index, v.toDouble());
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(stmt, index, b.constData(), b.size(), SQLITE_TRANSIENT);
    } else {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(stmt, index, t.constData(), t.size(), SQLITE_TRANSIENT);
    }
}

// Double-quotes an identifier and doubles any quote inside it, so names taken from the result can
// go into generated SQL: a column named a"b becomes "a""b".
QString quoted(const QString &name)
{
    QString s = name;
    s.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// A column whose result name or source name is this one gets paddedNumber: its integers show at
// least four digits wide (columnText, utf8At).
const QString VehicleNumberColumn = QStringLiteral("车辆编号");

// The place of a row of a result read by page that is not read yet.
const char MissingRow[1] = {0};

// A statement without its trailing semicolons and blanks.
QString withoutEnd(const QString &sql)
{
    // Trailing semicolons would break an appended "limit" or a wrapping "select count(*) from
    // (...)". Blanks between the semicolons go too: "select 1 ; ;" becomes "select 1".
    QString text = sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    return text;
}

// Where the statement's own ORDER BY starts (outside brackets, quotes and comments), and
// whether it has a LIMIT of its own; -1 when it has no ORDER BY.
struct Clauses
{
    // Index of the word "order" in the text, so truncating there drops the whole clause.
    qsizetype orderBy = -1;
    // Also set when a quote or comment is never closed, which tells every caller to use the
    // statement exactly as written.
    bool limit = false;
};

// Scans the text once, jumping over quoted strings and names and over comments, and counts
// parentheses so that an ORDER BY or LIMIT inside a subquery or function call is not taken for the
// statement's own.
Clauses topLevelClauses(const QString &text)
{
    Clauses c;
    int depth = 0;
    const qsizetype n = text.size();
    // Matches a whole word without regard to case: "orders" and "t_limit" do not match, because a
    // letter, digit or underscore next to the word counts as part of it.
    const auto wordAt = [&](qsizetype i, QLatin1String word) {
        if (text.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const auto boundary = [](QChar ch) { return !ch.isLetterOrNumber() && ch != u'_'; };
        return (i == 0 || boundary(text.at(i - 1))) &&
               (i + word.size() >= n || boundary(text.at(i + word.size())));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (ch == u'\'' || ch == u'"' || ch == u'`' || ch == u'[') {
            // A quote closes with the same character and [ closes with ]; i lands on the closing
            // character and the loop's ++i moves past it. A doubled quote inside a string
            // ('it''s') reads as two strings back to back, which leaves i in the same place.
            const QChar close = ch == u'[' ? QChar(u']') : ch;
            i = text.indexOf(close, i + 1);
            if (i < 0)
                return {-1, true}; // unclosed: leave the statement as it is
            continue;
        }
        // A line comment runs to its newline; one without a newline ends the scan with what has
        // been found so far.
        if (ch == u'-' && i + 1 < n && text.at(i + 1) == u'-') {
            i = text.indexOf(u'\n', i);
            if (i < 0)
                break;
            continue;
        }
        if (ch == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            i = text.indexOf(QLatin1String("*/"), i + 2);
            if (i < 0)
                return {-1, true};
            ++i;
            continue;
        }
        if (ch == u'(')
            ++depth;
        else if (ch == u')')
            --depth;
        else if (depth == 0 && wordAt(i, QLatin1String("order"))) {
            // "order" has five letters; blanks and newlines before BY are skipped, so "order\n
            // by" counts as well.
            qsizetype j = i + 5;
            while (j < n && text.at(j).isSpace())
                ++j;
            // A later top-level ORDER BY overwrites an earlier one.
            if (wordAt(j, QLatin1String("by")))
                c.orderBy = i;
        } else if (depth == 0 && wordAt(i, QLatin1String("limit"))) {
            // Any top-level LIMIT marks the statement as limited: open() then adds no limit of its
            // own, and wholeCount() keeps the ORDER BY.
            c.limit = true;
        }
    }
    return c;
}

} // namespace

// --- Field ---

QString Field::name() const
{
    // A Field without a query (findField() on an unknown name or a closed query) reads as an empty
    // name, size zero and not read-only.
    return m_query ? m_query->m_fields.at(m_index).def.name : QString();
}

int Field::size() const
{
    return m_query ? m_query->m_fields.at(m_index).def.size : 0;
}

bool Field::readOnly() const
{
    return m_query && m_query->m_fields.at(m_index).def.readOnly;
}

// The flag is stored in the query's field entry, so every Field for this index sees it. The next
// open() rebuilds the entries from the definitions given to setFieldDefs().
void Field::setReadOnly(bool on) const
{
    if (m_query)
        m_query->m_fields[m_index].def.readOnly = on;
}

// Throws on a closed query, but gives an invalid QVariant when there is no current row; in Edit or
// Insert it returns the edited value, through cell().
QVariant Field::value() const
{
    if (!m_query)
        return {};
    m_query->checkActive();
    if (m_query->m_current < 0)
        return {};
    return m_query->valueAt(m_query->m_current, m_index);
}

bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

// Uses the column's own text rules, so a vehicle number 7 reads as "0007".
QString Field::asString() const
{
    if (!m_query)
        return {};
    return m_query->columnText(m_query->m_fields.at(m_index).column, value());
}

// A non-integer value is read as a number and rounded: " 12.5 " gives 13, and "abc" gives 0.
qlonglong Field::asInteger() const
{
    const QVariant v = value();
    if (isIntegerType(v))
        return v.toLongLong();
    return qRound64(v.toString().trimmed().toDouble());
}

double Field::asFloat() const
{
    return value().toDouble();
}

// A mask, when one is set, replaces the value's text entirely; it does not format the value.
QString Field::displayText() const
{
    if (!m_query)
        return {};
    const QString &mask = m_query->m_fields.at(m_index).def.displayMask;
    return mask.isEmpty() ? asString() : mask;
}

void Field::setValue(const QVariant &value) const
{
    if (m_query)
        m_query->setFieldValue(m_index, value);
}

// --- StatementText ---

void StatementText::clear()
{
    // Every change of the text goes through statementChanged(), which closes the query and drops
    // its parameters, so parameters have to be set after the text, never before.
    m_lines.clear();
    m_owner->statementChanged();
}

void StatementText::add(const QString &line)
{
    m_lines.append(line);
    m_owner->statementChanged();
}

void StatementText::setText(const QString &text)
{
    // Replaces all the lines with one.
    m_lines = QStringList{text};
    m_owner->statementChanged();
}

// --- Query ---

Query::Query(Connection *connection, QObject *parent)
    : QObject(parent)
{
    // Goes through setConnection(), so the first attach and any later change of connection take
    // the same path.
    setConnection(connection);
}

Query::~Query()
{
    // close() runs first because it reports the close to the connection (queryClosed), which the
    // connection's count of open queries depends on.
    close();
    if (m_connection)
        m_connection->detach(this);
}

void Query::setConnection(Connection *connection)
{
    if (connection == m_connection)
        return;
    // An open result is closed first, so its statement and its queryClosed() belong to the old
    // connection.
    close();
    if (m_connection)
        m_connection->detach(this);
    m_connection = connection;
    if (m_connection)
        m_connection->attach(this);
}

QString Query::label() const
{
    // Prefixes every DbError message; a query without an object name shows as "Query".
    return objectName().isEmpty() ? QStringLiteral("Query") : objectName();
}

void Query::statementChanged()
{
    close();
    clearParameters();
}

void Query::setParameter(const QString &name, const QVariant &value)
{
    // Names are stored without a leading colon and in lower case, so ":Card" and "card" set the
    // same parameter; bindParameters() looks them up the same way.
    QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    m_named.insert(key.toLower(), value);
}

void Query::addBindValue(const QVariant &value)
{
    m_positional.append(value);
}

void Query::clearParameters()
{
    m_named.clear();
    m_positional.clear();
}

// Walks the statement's parameters in order. An unnamed one, or one written ?NNN, takes the next
// positional value; a named one (:name, @name, $name, with its first character dropped) takes the
// named value. Example: "where a=? and b=:b" after addBindValue(1) and setParameter("b", 2) binds
// 1, then 2. A parameter without a value throws; positional values left over are ignored.
void Query::bindParameters(sqlite3_stmt *stmt) const
{
    const int count = sqlite3_bind_parameter_count(stmt);
    int positional = 0;
    for (int i = 1; i <= count; ++i) {
        const char *raw = sqlite3_bind_parameter_name(stmt, i);
        if (!raw || raw[0] == '?') {
            if (positional >= m_positional.size())
                throw DbError(label() + QStringLiteral(": parameter %1 has no value").arg(i));
            bindValue(stmt, i, m_positional.at(positional++));
            continue;
        }
        const QString name = QString::fromUtf8(raw + 1);
        const auto it = m_named.constFind(name.toLower());
        // An unbound parameter would silently match nothing; report it instead.
        if (it == m_named.constEnd())
            throw DbError(label() + QStringLiteral(": parameter '%1' has no value").arg(name));
        bindValue(stmt, i, *it);
    }
}

// Fields are resolved only at open, so new definitions close the current result.
void Query::setFieldDefs(const QList<FieldDef> &defs)
{
    close();
    m_defs = defs;
}

void Query::checkActive() const
{
    if (m_state == Inactive)
        throw DbError(label() +
                      QStringLiteral(": cannot perform this operation on a closed dataset"));
}

void Query::checkEditing() const
{
    checkActive();
    if (m_state != Edit && m_state != Insert)
        throw DbError(label() + QStringLiteral(": dataset not in edit or insert mode"));
}

// Does nothing on an open query. handle() may be what opens the database; when the open fails and
// no other query has the connection open, the handle is closed again, so a failed open leaves the
// connection as it found it.
void Query::open()
{
    if (m_state != Inactive)
        return;
    if (!m_connection)
        throw DbError(label() + QStringLiteral(": no connection"));
    const QString text = m_sql.text();
    const bool wasConnected = m_connection->connected();
    sqlite3 *db = m_connection->handle();
    // aboutToReset and resetDone bracket the whole change, on failure too, so views that listen to
    // them stay in step.
    emit aboutToReset();
    m_pending.reset();
    m_wholeStatementDue = false;
    m_wholeCount = -1;
    m_paged = false;
    try {
        // A result read by page or as it is asked for starts from its first rows: the statement
        // with a limit (an ordered result then needs no sort of every row before its first one),
        // prepared once for its columns and its rows. A statement that takes no limit is
        // prepared as written, which says what is wrong with it.
        const QString whole = withoutEnd(text);
        std::unique_ptr<db::Statement> statement;
        // A limit is added only when the statement has none of its own; reading FetchBatch+1 rows
        // shows whether there is more than one batch. When the engine rejects the statement with
        // the limit added, the exception is swallowed and the statement is prepared as written
        // below, which reports the real error.
        if ((m_byPage || m_onDemand) && !topLevelClauses(whole).limit) {
            try {
                statement = std::make_unique<db::Statement>(
                    db, whole + QStringLiteral("\nlimit %1").arg(FetchBatch + 1));
            } catch (const DbError &) {
            }
        }
        const bool firstRowsOnly = statement != nullptr;
        if (!statement)
            statement = std::make_unique<db::Statement>(db, text);
        db::Statement &st = *statement;
        // A statement without result columns (a DELETE, say) is refused on the prepared statement,
        // before any step runs it.
        const int n = sqlite3_column_count(st.get());
        // Checked before running, so that a delete given to open() does not delete anything.
        if (n == 0)
            throw DbError(label() + QStringLiteral(": the statement returns no rows"));
        // A missing parameter throws here, before the statement has run at all.
        bindParameters(st.get());
        m_columns.resize(n);
        for (int c = 0; c < n; ++c) {
            Column &col = m_columns[c];
            col.name = QString::fromUtf8(sqlite3_column_name(st.get(), c));
            const char *table = sqlite3_column_table_name(st.get(), c);
            const char *origin = sqlite3_column_origin_name(st.get(), c);
            col.table = table ? QString::fromUtf8(table) : QString();
            col.origin = origin ? QString::fromUtf8(origin) : QString();
            // Matching either name means an alias of 车辆编号 keeps the padding, and so does another
            // column aliased as 车辆编号.
            col.paddedNumber = col.name == VehicleNumberColumn || col.origin == VehicleNumberColumn;
        }
        resolveFields();
        releaseRows();
        // Reads up to FetchBatch+1 rows. With more than a batch, the extra row is dropped,
        // wholeCount() counts the whole result and the remaining places become MissingRow. Example
        // with a batch of 100 and a result of 250 rows: rows 0 to 99 are read, m_rows gets 250
        // entries, 100 to 249 are MissingRow, and looking at row 230 makes readPage() fill rows
        // 200 to 249.
        if (firstRowsOnly && m_byPage) {
            // The first page, and the places of the others, read when they are looked at.
            while (int(m_rows.size()) < FetchBatch + 1 && st.step())
                m_rows.push_back(rowFromStatement(st.get()));
            if (int(m_rows.size()) > FetchBatch) {
                m_rows.pop_back();
                // qMax keeps the places at least as many as the rows read, even if rows went away
                // between the read and the count.
                m_rows.resize(qMax(wholeCount(), FetchBatch), MissingRow);
                m_paged = true;
            }
            // The count is not kept; it is taken again the next time it is needed.
            m_wholeCount = -1;
        } else if (!m_onDemand) {
            while (st.step())
                m_rows.push_back(rowFromStatement(st.get()));
        } else if (firstRowsOnly) {
            // The whole statement runs when more rows are asked for (fetchMore).
            while (st.step() && int(m_rows.size()) < FetchBatch + 1)
                m_rows.push_back(rowFromStatement(st.get()));
            // Only the first batch comes from the limited statement. With more rows than that,
            // m_wholeStatementDue makes the next fetchMore() run the statement without the limit
            // (startWholeStatement) before it reads further.
            if (int(m_rows.size()) > FetchBatch) {
                m_rows.pop_back();
                m_wholeStatementDue = true;
            }
        } else {
            // The statement could not take a limit, or has its own: a full batch keeps it pending,
            // and fetchMore() reads on from where it stopped.
            while (int(m_rows.size()) < FetchBatch && st.step())
                m_rows.push_back(rowFromStatement(st.get()));
            if (int(m_rows.size()) == FetchBatch)
                m_pending = std::move(statement); // more may follow: read as they are asked for
        }
    } catch (...) {
        // Undoes everything open() set up, so the query stays Inactive and has no columns or
        // fields, and rethrows after resetDone.
        m_pending.reset();
        m_wholeStatementDue = false;
        m_paged = false;
        releaseRows();
        m_columns.clear();
        m_fields.clear();
        m_fieldIndex.clear();
        if (!wasConnected && m_connection->m_openQueries == 0)
            m_connection->closeHandle();
        emit resetDone();
        throw;
    }

    // Changes go to the result's one table, found by its key column.
    m_table.clear();
    m_keyColumn = -1;
    QString table;
    bool single = true;
    // Columns without a source table (expressions) do not count. Any two source tables differing
    // in more than case make the result read-only: m_table then stays empty and m_keyColumn stays
    // -1, and post() and deleteRecord() throw when canModify() refuses.
    for (const Column &c : std::as_const(m_columns)) {
        if (c.table.isEmpty())
            continue;
        if (table.isEmpty())
            table = c.table;
        else if (c.table.compare(table, Qt::CaseInsensitive) != 0)
            single = false;
    }
    if (single && !table.isEmpty()) {
        const QString key = m_connection->primaryKey(table);
        for (int c = 0; c < m_columns.size() && !key.isEmpty(); ++c) {
            if (m_columns[c].table.compare(table, Qt::CaseInsensitive) == 0 &&
                m_columns[c].origin.compare(key, Qt::CaseInsensitive) == 0) {
                m_keyColumn = c;
                m_table = table;
                break;
            }
        }
    }

    m_state = Browse;
    // Counts the query on the connection; open() and execSQL() close a handle they opened only
    // when that count (m_openQueries) is zero.
    m_connection->queryOpened();
    // The first row becomes current and bof is set; eof is set only for an empty result.
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    m_modified = false;
    emit resetDone();
    emit stateChanged();
    emit currentChanged();
}

// With no definitions every column becomes a field of the same name. With definitions, the fields
// are the definitions in their own order, each bound to the first column of that name (ignoring
// case), and a name the result lacks throws. m_fieldIndex keeps the first field of each lower-case
// name, so findField() on a repeated name finds the first.
void Query::resolveFields()
{
    m_fields.clear();
    m_fieldIndex.clear();
    if (m_defs.isEmpty()) {
        for (int c = 0; c < m_columns.size(); ++c) {
            FieldDef def;
            def.name = m_columns[c].name;
            m_fields.append({c, def});
        }
    } else {
        for (const FieldDef &def : std::as_const(m_defs)) {
            int found = -1;
            for (int c = 0; c < m_columns.size() && found < 0; ++c)
                if (m_columns[c].name.compare(def.name, Qt::CaseInsensitive) == 0)
                    found = c;
            if (found < 0)
                throw DbError(label() + QStringLiteral(": field '%1' not found").arg(def.name));
            m_fields.append({found, def});
        }
    }
    for (int f = 0; f < m_fields.size(); ++f) {
        const QString key = m_fields[f].def.name.toLower();
        if (!m_fieldIndex.contains(key))
            m_fieldIndex.insert(key, f);
    }
}

// Two passes: the first takes each cell's type, pointer and byte count so the row needs one
// allocation, the second copies the bytes. The byte count is taken after the text or blob pointer,
// as SQLite's conversion rules require, and numbers are stored as the text SQLite gives for them.
const char *Query::rowFromStatement(sqlite3_stmt *stmt)
{
    const int n = m_columns.size();
    // Up to 32 columns stay on the stack.
    QVarLengthArray<CellRef, 32> cells(n);
    qsizetype total = 0;
    for (int c = 0; c < n; ++c) {
        // The value handle is read without taking the connection's lock for every call.
        sqlite3_value *v = sqlite3_column_value(stmt, c);
        CellRef &cell = cells[c];
        cell.type = sqlite3_value_type(v);
        if (cell.type == SQLITE_BLOB)
            cell.data = static_cast<const char *>(sqlite3_value_blob(v));
        else if (cell.type != SQLITE_NULL)
            cell.data = reinterpret_cast<const char *>(sqlite3_value_text(v));
        cell.size = cell.type == SQLITE_NULL ? 0 : sqlite3_value_bytes(v);
        total += cell.size;
    }
    // 5 bytes of header per column, then all cell bytes.
    char *p = allocateRow(5 * n + total);
    char *data = p + 5 * n;
    quint32 end = 0;
    for (int c = 0; c < n; ++c) {
        if (cells[c].size)
            std::memcpy(data + end, cells[c].data, cells[c].size);
        end += cells[c].size;
        std::memcpy(p + 4 * c, &end, 4);
        p[4 * n + c] = char(cells[c].type);
    }
    return p;
}

// A bump allocator: rows come from 256 KiB blocks that only releaseRows() frees, all together,
// never one row at a time. A row larger than a block gets a block of its own size; when a new
// block starts, what was left of the previous one goes unused. Example: a 300 KiB row gets a new
// 300 KiB block and leaves 0 bytes free.
char *Query::allocateRow(qsizetype bytes)
{
    constexpr qsizetype BlockSize = 256 * 1024;
    if (bytes > m_freeBytes) {
        const qsizetype size = qMax(bytes, BlockSize);
        m_blocks.emplace_back(new char[size]);
        m_free = m_blocks.back().get();
        m_freeBytes = size;
    }
    char *p = m_free;
    m_free += bytes;
    m_freeBytes -= bytes;
    return p;
}

void Query::releaseRows()
{
    m_rows.clear();
    // Also gives back the pointer vector's own memory. Every row pointer handed out before points
    // into the freed blocks, so none may be kept across a close or a new open.
    m_rows.shrink_to_fit();
    m_blocks.clear();
    m_free = nullptr;
    m_freeBytes = 0;
}

// Packs QVariants the way rowFromStatement() packs cells, with the types bindValue() would bind; a
// double is written with 17 significant digits so it parses back to the same value. Vectors of
// invalid variants give all-NULL rows, which readPage() and fillMissingRows() use. values needs
// one entry per column.
const char *Query::rowFromValues(const QVector<QVariant> &values)
{
    const int n = m_columns.size();
    QVector<QByteArray> bytes(n);
    QVector<int> types(n, SQLITE_NULL);
    qsizetype total = 0;
    for (int c = 0; c < n; ++c) {
        const QVariant &v = values.at(c);
        if (!v.isValid() || v.isNull()) {
            types[c] = SQLITE_NULL;
        } else if (isIntegerType(v)) {
            types[c] = SQLITE_INTEGER;
            bytes[c] = QByteArray::number(v.toLongLong());
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            types[c] = SQLITE_FLOAT;
            bytes[c] = QByteArray::number(v.toDouble(), 'g', 17);
        } else if (v.typeId() == QMetaType::QByteArray) {
            types[c] = SQLITE_BLOB;
            bytes[c] = v.toByteArray();
        } else {
            types[c] = SQLITE_TEXT;
            bytes[c] = v.toString().toUtf8();
        }
        total += bytes[c].size();
    }
    char *p = allocateRow(5 * n + total);
    quint32 end = 0;
    for (int c = 0; c < n; ++c) {
        std::memcpy(p + 5 * n + end, bytes[c].constData(), bytes[c].size());
        end += bytes[c].size();
        std::memcpy(p + 4 * c, &end, 4);
        p[4 * n + c] = char(types[c]);
    }
    return p;
}

// The rows, the edit buffer and the pending statement all go; an edit in progress is not posted.
void Query::close()
{
    if (m_state == Inactive)
        return;
    // A pending change is discarded, not posted.
    emit aboutToReset();
    m_state = Inactive;
    // The statement goes before the connection may close with the last query.
    m_pending.reset();
    m_wholeStatementDue = false;
    m_wholeCount = -1;
    m_paged = false;
    releaseRows();
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    m_current = -1;
    m_bof = m_eof = true;
    // Reported once the state is Inactive, so a second close() does not count the query twice.
    if (m_connection)
        m_connection->queryClosed();
    emit resetDone();
    emit stateChanged();
    emit currentChanged();
}

// Runs the statement to its end, dropping any rows, and returns the rows changed only for
// statements without result columns, so a SELECT gives 0. A handle opened just for this call is
// closed again when no query has the connection open.
int Query::execSQL()
{
    if (!m_connection)
        throw DbError(label() + QStringLiteral(": no connection"));
    const QString text = m_sql.text();
    const bool wasConnected = m_connection->connected();
    sqlite3 *db = m_connection->handle();
    auto release = [&] {
        if (!wasConnected && m_connection->m_openQueries == 0)
            m_connection->closeHandle();
    };
    int changes = 0;
    try {
        db::Statement st(db, text);
        bindParameters(st.get());
        const bool returnsRows = sqlite3_column_count(st.get()) > 0;
        while (st.step()) {
        }
        // sqlite3_changes() counts the rows of the latest INSERT, UPDATE or DELETE on the
        // connection, so it is read right after the steps.
        changes = returnsRows ? 0 : sqlite3_changes(db);
    } catch (...) {
        release();
        throw;
    }
    release();
    return changes;
}

// While rows remain unread, this is the engine's count of the whole result; otherwise it is the
// rows held minus the insert place. Example: all 40 rows read and a record being inserted gives 41
// entries and a count of 40.
int Query::recordCount() const
{
    checkActive();
    if (canFetchMore())
        return wholeCount();
    return int(m_rows.size()) - (m_state == Insert ? 1 : 0);
}

// The count stays cached in m_wholeCount until fetchMore() finishes the statement, deleteRecord()
// lowers it or open() and close() reset it.
int Query::wholeCount() const
{
    if (m_wholeCount >= 0)
        return m_wholeCount;
    // The same statement, counted by the engine without handing its rows over; the order of
    // the rows does not change their number, so it is left out.
    QString text = withoutEnd(m_sql.text());
    // Kept when there is a LIMIT, because the order then decides which rows the limit keeps.
    if (const Clauses c = topLevelClauses(text); c.orderBy >= 0 && !c.limit)
        text.truncate(c.orderBy);
    // Example: "select * from t order by a" is counted as "select count(*) from (select * from t
    // \n)". The newline keeps a trailing line comment from swallowing the closing bracket.
    db::Statement st(m_connection->handle(),
                     QStringLiteral("select count(*) from (") + text + QStringLiteral("\n)"));
    bindParameters(st.get());
    m_wholeCount = st.step() ? sqlite3_column_int(st.get(), 0) : 0;
    return m_wholeCount;
}

// Runs the statement without the limit and reads its first rows again into the places already
// held, so later rows follow from the same run. The row being edited keeps its stored row, since
// its buffer is what shows. If the statement yields fewer rows than are held, it is not kept
// pending and nothing more is read.
void Query::startWholeStatement()
{
    m_wholeStatementDue = false;
    // The rows already read come again first; they take the place of those read with the
    // limit (rows that sort alike may come in another order).
    auto st = std::make_unique<db::Statement>(m_connection->handle(), m_sql.text());
    bindParameters(st->get());
    // The insert place is not a row of the statement.
    const int known = int(m_rows.size()) - (m_state == Insert ? 1 : 0);
    int row = 0;
    while (row < known && st->step()) {
        if (!(m_state == Edit && row == m_current))
            m_rows[row] = rowFromStatement(st->get());
        ++row;
    }
    // Every place read again is signalled, so a view repaints rows whose contents may have moved.
    if (row > 0)
        for (int r = 0; r < row; ++r)
            emit rowChanged(r);
    if (row == known)
        m_pending = std::move(st);
}

// Reads up to count rows from the pending statement and places them before the insert place, if
// there is one. When the statement runs out or fails, it is dropped and the cached count is
// cleared.
void Query::fetchMore(int count)
{
    if (m_state == Inactive)
        return;
    if (m_wholeStatementDue) {
        try {
            startWholeStatement();
        } catch (const DbError &) {
            // Starting the whole statement failed: the result keeps the rows already read and ends
            // there.
            m_pending.reset();
        }
    }
    if (!m_pending)
        return;
    std::vector<const char *> fetched;
    bool ended = false;
    try {
        while (int(fetched.size()) < count) {
            if (!m_pending->step()) {
                ended = true;
                break;
            }
            fetched.push_back(rowFromStatement(m_pending->get()));
        }
    } catch (const DbError &) {
        // The rest cannot be read (a rollback on the connection ended the statement): the
        // result ends with the rows read.
        ended = true;
    }
    if (ended) {
        m_pending.reset();
        m_wholeCount = -1;
    }
    if (fetched.empty())
        return;
    // In insert state the record being inserted stays last.
    const int first = int(m_rows.size()) - (m_state == Insert ? 1 : 0);
    // Example: 100 rows held and 50 read gives 100 to 149. In Insert state with 101 entries, first
    // is still 100, and the insert place moves to 150.
    emit rowsAboutToBeFetched(first, first + int(fetched.size()) - 1);
    m_rows.insert(m_rows.begin() + first, fetched.begin(), fetched.end());
    if (m_state == Insert)
        m_current = int(m_rows.size()) - 1;
    emit rowsFetched();
}

// Reads at least a batch per round until the row exists or nothing more can be read: asking for
// row 250 with 100 held reads 151 rows at once.
void Query::fetchUntil(int row)
{
    while (canFetchMore() && row >= int(m_rows.size()))
        fetchMore(qMax(FetchBatch, row + 1 - int(m_rows.size())));
}

// Const, yet the first look at a paged row reads its whole page; the const_cast is what lets code
// holding a const query, such as a grid painting, trigger that read.
const char *Query::rowAt(int row) const
{
    const char *p = m_rows[row];
    if (p != MissingRow)
        return p;
    const_cast<Query *>(this)->readPage(row);
    return m_rows[row];
}

// Pages are aligned to FetchBatch: with 100 rows per page, row 230 reads rows 200 to 299 (or fewer
// at the end of m_rows) with "limit 100 offset 200". Only places still MissingRow are filled, so
// rows already read or posted keep their contents.
void Query::readPage(int row)
{
    // The page's first row: for row 230 and a page of 100, 230 - 30 = 200.
    const int start = row - row % FetchBatch;
    const int end = qMin(start + FetchBatch, int(m_rows.size()));
    try {
        db::Statement st(m_connection->handle(),
                         withoutEnd(m_sql.text()) +
                             QStringLiteral("\nlimit %1 offset %2").arg(end - start).arg(start));
        bindParameters(st.get());
        for (int r = start; r < end && st.step(); ++r)
            if (m_rows[r] == MissingRow)
                m_rows[r] = rowFromStatement(st.get());
    } catch (const DbError &) {
        // Read while a grid paints: a row that cannot be read shows empty.
    }
    // Rows removed since the result was counted leave their places empty.
    const char *empty = nullptr;
    for (int r = start; r < end; ++r) {
        if (m_rows[r] == MissingRow) {
            if (!empty)
                empty = rowFromValues(QVector<QVariant>(m_columns.size()));
            m_rows[r] = empty;
        }
    }
}

// Reads every place still missing in one run from the first of them to the end, rather than page
// by page. Result row r goes to place r, and rows read before keep their contents. Places the
// statement no longer reaches share one all-NULL row.
void Query::fillMissingRows()
{
    const auto missing = std::find(m_rows.begin(), m_rows.end(), MissingRow);
    if (missing == m_rows.end())
        return;
    // One run of the statement from the first row still missing.
    const int from = int(missing - m_rows.begin());
    // "limit -1" means no limit in SQLite; it lets an OFFSET be given.
    db::Statement st(m_connection->handle(),
                     withoutEnd(m_sql.text()) + QStringLiteral("\nlimit -1 offset %1").arg(from));
    bindParameters(st.get());
    const int n = int(m_rows.size());
    int r = from;
    for (; r < n && st.step(); ++r)
        if (m_rows[r] == MissingRow)
            m_rows[r] = rowFromStatement(st.get());
    const char *empty = nullptr;
    for (; r < n; ++r) {
        if (m_rows[r] == MissingRow) {
            if (!empty)
                empty = rowFromValues(QVector<QVariant>(m_columns.size()));
            m_rows[r] = empty;
        }
    }
}

// A paged result has its missing places filled; a result read on demand then reads whatever the
// pending statement has left in one call.
void Query::fetchAll()
{
    if (m_paged)
        fillMissingRows();
    while (canFetchMore())
        fetchMore(std::numeric_limits<int>::max());
}

void Query::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged();
}

void Query::setCurrent(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    emit currentChanged();
}

// Leaving Edit or Insert posts a changed record and cancels an unchanged one, so every move away
// from a changed record saves it; when post() throws, the move does not happen.
void Query::checkBrowseMode()
{
    checkActive();
    if (m_state == Edit || m_state == Insert) {
        if (m_modified)
            post();
        else
            cancel();
    }
}

void Query::first()
{
    checkBrowseMode();
    setCurrent(m_rows.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_rows.empty();
}

// A paged result already has a place for every row, so only a result read on demand is read to its
// end; a paged result's last row is read when it is looked at.
void Query::last()
{
    checkBrowseMode();
    if (!m_paged)
        fetchAll();
    setCurrent(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.empty();
}

// At the end only eof is set; the current row stays.
void Query::next()
{
    checkBrowseMode();
    fetchUntil(m_current + 1);
    if (m_current + 1 < int(m_rows.size())) {
        setCurrent(m_current + 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void Query::prior()
{
    checkBrowseMode();
    if (m_current > 0) {
        setCurrent(m_current - 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

// Checks the query is open before the early return, so a closed query throws even when row is the
// current one. The row is clamped to those that exist after fetching: moveTo(500) on a 250-row
// result goes to 249.
void Query::moveTo(int row)
{
    checkActive();
    if (row == m_current)
        return;
    checkBrowseMode();
    fetchUntil(row);
    if (m_rows.empty())
        return;
    setCurrent(qBound(0, row, int(m_rows.size()) - 1));
    m_bof = m_eof = false;
}

QStringList Query::fieldNames() const
{
    QStringList out;
    for (const FieldInfo &f : m_fields)
        out << f.def.name;
    return out;
}

Field Query::field(int index) const
{
    checkActive();
    if (index < 0 || index >= m_fields.size())
        throw DbError(label() + QStringLiteral(": field index %1 out of range").arg(index));
    return Field(this, index);
}

// On a closed query this gives an invalid Field instead of throwing; fieldByName() throws.
Field Query::findField(const QString &name) const
{
    const auto it = m_fieldIndex.constFind(name.toLower());
    return it == m_fieldIndex.constEnd() || m_state == Inactive ? Field() : Field(this, *it);
}

Field Query::fieldByName(const QString &name) const
{
    checkActive();
    const Field f = findField(name);
    if (!f.isValid())
        throw DbError(label() + QStringLiteral(": field '%1' not found").arg(name));
    return f;
}

// The current row in Edit or Insert reads from the buffer, which for an insert holds the record's
// only values (its m_rows entry is null).
QVariant Query::cell(int row, int column) const
{
    if ((m_state == Edit || m_state == Insert) && row == m_current)
        return m_buffer.value(column);
    return toVariant(cellOf(rowAt(row), column, m_columns.size()));
}

QVariant Query::valueAt(int row, int field) const
{
    if (m_state == Inactive || row < 0 || row >= int(m_rows.size()) || field < 0 ||
        field >= m_fields.size())
        return {};
    return cell(row, m_fields[field].column);
}

// An invalid or null value gives an empty string, not "0".
QString Query::columnText(int column, const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return {};
    // "%.4lld" pads to at least four digits: 7 gives "0007", -7 gives "-0007", and 12345 stays as
    // it is.
    if (m_columns.value(column).paddedNumber && isIntegerType(v))
        return QString::asprintf("%.4lld", v.toLongLong());
    return v.toString();
}

QString Query::textAt(int row, int field) const
{
    if (field < 0 || field >= m_fields.size())
        return {};
    return columnText(m_fields[field].column, valueAt(row, field));
}

// Gives a cell's UTF-8 without building a QString where it can: text and plain integers point
// straight into the packed row, valid until the rows are released. Any other case is built in
// scratch and the view points into it, so scratch has to outlive the view.
QByteArrayView Query::utf8At(int row, int field, QByteArray &scratch) const
{
    if (m_state == Inactive || row < 0 || row >= int(m_rows.size()) || field < 0 ||
        field >= m_fields.size())
        return {};
    const int column = m_fields[field].column;
    const bool pending = (m_state == Edit || m_state == Insert) && row == m_current;
    // Type -1 matches no case, so the edited row falls through to textAt(), which reads the
    // buffer.
    const CellRef c = pending ? CellRef{-1} : cellOf(rowAt(row), column, m_columns.size());
    switch (c.type) {
    case SQLITE_NULL:
        return {};
    case SQLITE_TEXT:
        return QByteArrayView(c.data, c.size);
    case SQLITE_INTEGER:
        if (!m_columns[column].paddedNumber)
            return QByteArrayView(c.data, c.size); // the decimal text, as toString() gives it
        // A negative vehicle number goes through textAt(), so that "%.4lld" puts the sign in front
        // of the padding.
        if (c.size > 0 && c.data[0] == '-')
            break;
        // A vehicle number: "%.4d" without a detour over a QVariant and a QString.
        if (c.size >= 4)
            return QByteArrayView(c.data, c.size);
        // A short number is right-aligned in four zeros: "7" becomes "0007".
        scratch.fill('0', 4);
        std::memcpy(scratch.data() + 4 - c.size, c.data, size_t(c.size));
        return scratch;
    default:
        break;
    }
    scratch = textAt(row, field).toUtf8();
    return scratch;
}

QString Query::displayTextAt(int row, int field) const
{
    if (field < 0 || field >= m_fields.size() || row < 0 || row >= rows())
        return {};
    const QString &mask = m_fields[field].def.displayMask;
    return mask.isEmpty() ? textAt(row, field) : mask;
}

// Only in Edit or Insert; a read-only field throws. m_changed marks the column, and only marked
// columns are written by post().
void Query::setFieldValue(int field, const QVariant &value)
{
    checkEditing();
    const FieldInfo &f = m_fields.at(field);
    if (f.def.readOnly)
        throw DbError(label() + QStringLiteral(": field '%1' cannot be modified").arg(f.def.name));
    QVariant v = value;
    // Text that reads as an integer is stored as that integer in a vehicle number column, so " 12
    // " becomes 12 and shows as "0012"; other text stays text.
    if (m_columns[f.column].paddedNumber && v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            v = n;
    }
    m_buffer[f.column] = v;
    m_changed[f.column] = true;
    m_modified = true;
    emit fieldChanged(field);
    emit rowChanged(m_current);
}

void Query::append()
{
    checkBrowseMode();
    fetchAll(); // the new record comes after every row of the result
    // The row to return to if the insert is cancelled.
    m_beforeInsert = m_current;
    m_buffer = QVector<QVariant>(m_columns.size());
    m_changed = QVector<bool>(m_columns.size(), false);
    m_modified = false;
    emit rowAboutToBeInserted(int(m_rows.size()));
    m_rows.push_back(nullptr); // the new record's place; its values live in m_buffer
    m_state = Insert;
    m_current = int(m_rows.size()) - 1;
    m_bof = m_eof = false;
    emit rowInserted(m_current);
    emit stateChanged();
    emit currentChanged();
}

// Copies the current stored row into the buffer. An open edit or insert is left as it is, and on
// an empty result the call appends instead.
void Query::edit()
{
    checkActive();
    if (m_state == Edit || m_state == Insert)
        return;
    if (m_rows.empty()) {
        append();
        return;
    }
    m_buffer = QVector<QVariant>(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        m_buffer[c] = toVariant(cellOf(rowAt(m_current), c, m_columns.size()));
    m_changed = QVector<bool>(m_columns.size(), false);
    m_modified = false;
    setState(Edit);
}

// Reads the stored record back by rowid, selecting only the columns from the edited table; the
// others keep the buffer's values (fallback), and if no row has that rowid, every value comes from
// the fallback.
const char *Query::fetchRow(const QVariant &rowid, const QVector<QVariant> &fallback)
{
    QStringList select;
    QVector<int> fromTable;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].table.compare(m_table, Qt::CaseInsensitive) == 0) {
            select << quoted(m_columns[c].origin);
            fromTable << c;
        }
    }
    // Copied so each column not read back keeps its buffered value.
    QVector<QVariant> values = fallback;
    db::Statement st(m_connection->handle(),
                     QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?")
                         .arg(select.join(QLatin1Char(',')), quoted(m_table)));
    bindValue(st.get(), 1, rowid);
    if (st.step()) {
        for (int i = 0; i < fromTable.size(); ++i) {
            CellRef ref;
            ref.type = sqlite3_column_type(st.get(), i);
            if (ref.type == SQLITE_BLOB)
                ref.data = static_cast<const char *>(sqlite3_column_blob(st.get(), i));
            else if (ref.type != SQLITE_NULL)
                ref.data = reinterpret_cast<const char *>(sqlite3_column_text(st.get(), i));
            ref.size = ref.type == SQLITE_NULL ? 0 : sqlite3_column_bytes(st.get(), i);
            values[fromTable[i]] = toVariant(ref);
        }
    }
    return rowFromValues(values);
}

void Query::post()
{
    checkActive();
    if (m_state != Edit && m_state != Insert)
        return;
    if (m_state == Edit && !m_modified) {
        cancel();
        return;
    }
    // Checked before anything is written, so a result that cannot take changes stays in Edit or
    // Insert with its buffer.
    if (!canModify())
        throw DbError(label() + QStringLiteral(": this result cannot be changed (it does not come "
                                               "from one table with its key column)"));
    sqlite3 *db = m_connection->handle();
    QStringList names;
    QVector<int> columns;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_changed[c] && m_columns[c].table.compare(m_table, Qt::CaseInsensitive) == 0) {
            names << quoted(m_columns[c].origin);
            columns << c;
        }
    }
    // A change of a column the statement names may move the record in its result or take it
    // out: rows of a result read by page that are still to read would then be read into the
    // wrong places, so they are read first.
    if (m_paged && m_state == Edit) {
        const QString text = m_sql.text();
        for (const int c : std::as_const(columns)) {
            // The test is on the text: any mention of the column's name anywhere in the statement
            // counts.
            if (text.contains(m_columns[c].origin, Qt::CaseInsensitive)) {
                fillMissingRows();
                break;
            }
        }
    }
    QVariant rowid;
    if (m_state == Insert) {
        QString sql;
        // An insert with no changed column takes the table's defaults.
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_table));
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                      .arg(quoted(m_table), names.join(QLatin1Char(',')),
                           marks.join(QLatin1Char(',')));
        }
        db::Statement st(db, sql);
        for (int i = 0; i < columns.size(); ++i)
            bindValue(st.get(), i + 1, m_buffer[columns[i]]);
        st.step();
        // Read right after the step, on the same connection, so this is the new record's rowid.
        rowid = qlonglong(sqlite3_last_insert_rowid(db));
    } else {
        // The key comes from the stored row, not the buffer, so a changed key still finds the
        // record; fetchRow() then looks the record up with this key value as its rowid.
        const QVariant key = toVariant(cellOf(rowAt(m_current), m_keyColumn, m_columns.size()));
        if (!names.isEmpty()) {
            QStringList sets;
            for (const QString &n : std::as_const(names))
                sets << n + QStringLiteral("=?");
            db::Statement st(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                                     .arg(quoted(m_table), sets.join(QLatin1Char(',')),
                                          quoted(m_columns[m_keyColumn].origin)));
            for (int i = 0; i < columns.size(); ++i)
                bindValue(st.get(), i + 1, m_buffer[columns[i]]);
            bindValue(st.get(), columns.size() + 1, key);
            st.step();
            // No row changed means no row has that key any more; the record stays in Edit and the
            // error goes to the caller.
            if (sqlite3_changes(db) == 0)
                throw DbError(label() + QStringLiteral(": the record no longer exists"));
        }
        rowid = key;
    }
    // Read the stored record back: defaults, the new key and the engine's conversions.
    m_rows[m_current] = fetchRow(rowid, m_buffer);
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    m_state = Browse;
    emit rowChanged(m_current);
    emit stateChanged();
    emit currentChanged();
}

// An insert loses its place and the row current before append() becomes current again, within the
// rows left; an edit drops its buffer, so the stored row shows again. In Browse nothing happens.
void Query::cancel()
{
    checkActive();
    if (m_state == Insert) {
        const int row = m_current;
        emit rowAboutToBeRemoved(row);
        m_rows.erase(m_rows.begin() + row);
        m_state = Browse;
        m_buffer.clear();
        m_changed.clear();
        m_modified = false;
        // Bounded because rows could have changed in number since append().
        m_current = m_rows.empty() ? -1 : qBound(0, m_beforeInsert, int(m_rows.size()) - 1);
        m_bof = m_current <= 0;
        m_eof = m_rows.empty();
        emit rowRemoved(row);
        emit stateChanged();
        emit currentChanged();
    } else if (m_state == Edit) {
        m_state = Browse;
        m_buffer.clear();
        m_changed.clear();
        m_modified = false;
        emit rowChanged(m_current);
        emit stateChanged();
        emit currentChanged();
    }
}

// An insert in progress is just cancelled. Otherwise the record is deleted by its key, and an open
// edit is dropped.
void Query::deleteRecord()
{
    checkActive();
    if (m_state == Insert) {
        cancel();
        return;
    }
    if (m_rows.empty())
        throw DbError(label() +
                      QStringLiteral(": cannot perform this operation on an empty dataset"));
    if (!canModify())
        throw DbError(label() + QStringLiteral(": this result cannot be changed (it does not come "
                                               "from one table with its key column)"));
    const QVariant key = toVariant(cellOf(rowAt(m_current), m_keyColumn, m_columns.size()));
    db::Statement st(m_connection->handle(),
                     QStringLiteral("DELETE FROM %1 WHERE %2=?")
                         .arg(quoted(m_table), quoted(m_columns[m_keyColumn].origin)));
    bindValue(st.get(), 1, key);
    st.step();
    if (m_state == Edit) {
        m_state = Browse;
        m_buffer.clear();
        m_changed.clear();
        m_modified = false;
        emit stateChanged();
    }
    const int row = m_current;
    // Keeps recordCount() right without counting the result again.
    if (m_wholeCount > 0)
        --m_wholeCount;
    emit rowAboutToBeRemoved(row);
    m_rows.erase(m_rows.begin() + row);
    // The row that moved into the deleted place becomes current, or the new last row: deleting
    // index 4 of 5 rows makes index 3 current.
    m_current = m_rows.empty() ? -1 : qMin(row, int(m_rows.size()) - 1);
    m_eof = m_rows.empty();
    m_bof = m_current <= 0;
    emit rowRemoved(row);
    emit currentChanged();
}

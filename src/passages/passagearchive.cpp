/*
 * Holds the archive's rules and queries, with all passage times counted in one unit: Julian day ×
 * 1440 plus hour × 60 plus minute. passageMinutes, minutesOf and timeFlag all use that unit, and
 * ControllerClocks keeps the latest sound time per reader address between rows. Statement builders
 * put typed values into named parameters, and bindNamed binds them by name. Each database function
 * builds a Statement, binds it, steps through the rows, and passes them to perDay or
 * expiringPerMonth, which are plain functions.
 */
#include "passages/passagearchive.h"

#include "common/keys.h"
#include "common/validity.h"
#include "db/connection.h"
#include "passages/texts.h"

#include <sqlite3.h>

namespace passagearchive {

namespace {

namespace A = texts::passages::archive;

// DayFormat is the first part of TimeFormat, so a day's text is a prefix of every time on that
// day. The chart statement's strftime writes the same shape.
const QString DayFormat = QStringLiteral("yyyy年MM月dd日");
const QString TimeFormat = QStringLiteral("yyyy年MM月dd日HH:mm分");
// Above every character a plate or a card code holds: "starts with T" is the range
// [T, T + this), which the indexes answer.
const QString PrefixEnd = QStringLiteral(" || char(1114111)");

// The caller must keep from + count within the text. Any non-digit gives nullopt; for example,
// digits "07" read as 0 and then 0 × 10 + 7 = 7.
std::optional<int> digits(const QString &text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// A NULL column reads as an empty string.
QString textColumn(sqlite3_stmt *st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)));
}

// Named parameters are looked up as ":name". SQLite gives every use of the same name one index, so
// the single binding of :card serves both places it appears. SQLITE_TRANSIENT makes SQLite copy
// the text, because utf8 dies at the end of each loop pass.
void bindNamed(sqlite3_stmt *st, const Statement &statement)
{
    for (const auto &[name, value] : statement.parameters) {
        const QByteArray utf8 = value.toUtf8();
        const int index = sqlite3_bind_parameter_index(st, (u':' + name).toUtf8().constData());
        sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
}

} // namespace

// Exactly eight bytes, each a hexadecimal digit: "1A2b3C4d" passes, while seven or nine characters
// fail.
bool isCardCode(QByteArrayView code)
{
    if (code.size() != 8)
        return false;
    for (const char c : code)
        if (!keys::isHexDigit(QLatin1Char(c)))
            return false;
    return true;
}

// The return after the switch covers a value outside the enum.
QString flagText(TimeFlag flag)
{
    switch (flag) {
    case TimeFlag::None:
        return {};
    case TimeFlag::Unreadable:
        return A::FlagUnreadable;
    case TimeFlag::Future:
        return A::FlagFuture;
    case TimeFlag::Before2000:
        return A::FlagBefore2000;
    case TimeFlag::OutOfOrder:
        return A::FlagOutOfOrder;
    }
    return {};
}

// 17 characters means four digits, then year sign, two digits, month sign, two digits, day sign,
// two digits, colon, two digits, minute sign. Hour 07 and minute 30 add 7 × 60 + 30 = 450 to the
// day's minutes. Hour 24 and minute 60 fail the bounds check, and a month 13 or a February 30
// fails QDate's validity check.
std::optional<qint64> passageMinutes(const QString &text)
{
    // yyyy年MM月dd日hh:mm分
    if (text.size() != 17 || text.at(4) != QChar(u'年') || text.at(7) != QChar(u'月') ||
        text.at(10) != QChar(u'日') || text.at(13) != QLatin1Char(':') ||
        text.at(16) != QChar(u'分'))
        return std::nullopt;
    const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2),
               hour = digits(text, 11, 2), minute = digits(text, 14, 2);
    if (!year || !month || !day || !hour || !minute || *hour > 23 || *minute > 59)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return date.toJulianDay() * 1440 + *hour * 60 + *minute;
}

// The bytes are decoded first, so the length check counts characters, not UTF-8 bytes.
std::optional<qint64> passageMinutes(QByteArrayView utf8)
{
    return passageMinutes(QString::fromUtf8(utf8));
}

// Seconds are dropped, so 23:59:59 gives the same minute as 23:59.
qint64 minutesOf(const QDateTime &time)
{
    return time.date().toJulianDay() * 1440 + time.time().hour() * 60 + time.time().minute();
}

// The first rule that matches wins: unreadable, then future, then before 2000, then out of order.
// With latest at 12:00 on some day, a row at 12:00 the day before is exactly 1440 minutes back and
// passes; a row at 11:59 that day, 1441 back, is OutOfOrder.
TimeFlag timeFlag(std::optional<qint64> minutes, qint64 nowMinutes, std::optional<qint64> latest)
{
    // Computed once, on the first call.
    static const qint64 Year2000 = QDate(2000, 1, 1).toJulianDay() * 1440;
    if (!minutes)
        return TimeFlag::Unreadable;
    if (*minutes > nowMinutes)
        return TimeFlag::Future;
    if (*minutes < Year2000)
        return TimeFlag::Before2000;
    if (latest && *minutes < *latest - AllowedStepBackMinutes)
        return TimeFlag::OutOfOrder;
    return TimeFlag::None;
}

// An empty archived function means the archive holds nothing for any controller.
ControllerClocks::ControllerClocks(qint64 nowMinutes, ArchivedLatest archived)
    : m_now(nowMinutes)
    , m_archived(std::move(archived))
{}

TimeFlag ControllerClocks::check(QByteArrayView address, QByteArrayView timeUtf8,
                                 std::optional<qint64> *minutesRead)
{
    // The archive's latest time is asked for only on an address's first row. A nullopt answer is
    // also stored, so that address is never asked again.
    const QByteArray key = address.toByteArray();
    auto it = m_latest.find(key);
    if (it == m_latest.end())
        it = m_latest.insert(key, m_archived ? m_archived(address) : std::nullopt);
    const std::optional<qint64> minutes = passageMinutes(timeUtf8);
    if (minutesRead)
        *minutesRead = minutes;
    // The row is judged against the latest time before itself. minutesRead gets the time even when
    // the row is flagged.
    const TimeFlag flag = timeFlag(minutes, m_now, *it);
    // Only a sound time moves the controller's clock on: one row from 2099 must not make every
    // later row look out of order.
    if (flag == TimeFlag::None && (!*it || *minutes > **it))
        *it = minutes;
    return flag;
}

Statement searchStatement(const Search &search)
{
    Statement out;
    out.sql = QStringLiteral("select 序号, 卡片内码, 车主姓名, 车牌号码, 进出时间, 进出状态, "
                             "读卡地址, 时间异常 from CRJLDA where ");
    // With a card or a plate, that index finds the rows and the range only filters them (the
    // "+" keeps the planner off the time index, which would read the whole range).
    const bool byKey = !search.card.isEmpty() || !search.plate.isEmpty();
    // Without a card or a plate, the time index serves the range itself.
    const QString time = byKey ? QStringLiteral("+进出时间") : QStringLiteral("进出时间");
    // Comparing the text keeps time order because every field is zero-padded and fixed in width,
    // running from year down to minute.
    out.sql += time + QStringLiteral(" >= :startrq and ") + time + QStringLiteral(" <= :endrq");
    out.parameters.append({QStringLiteral("startrq"), search.from.toString(TimeFormat)});
    out.parameters.append({QStringLiteral("endrq"), search.to.toString(TimeFormat)});
    // When both are given, the card wins and the plate is ignored.
    if (!search.card.isEmpty()) {
        out.sql += QStringLiteral(" and 卡片内码 >= :card and 卡片内码 < :card") + PrefixEnd;
        out.parameters.append({QStringLiteral("card"), search.card});
    } else if (!search.plate.isEmpty()) {
        out.sql += QStringLiteral(" and 车牌号码 >= :plate and 车牌号码 < :plate") + PrefixEnd;
        out.parameters.append({QStringLiteral("plate"), search.plate});
    }
    // Flagged rows are those with reason text; flagText leaves None empty.
    if (search.flaggedOnly)
        out.sql += QStringLiteral(" and 时间异常 <> ''");
    // Sorting on 序号 after the time keeps rows of the same minute in a steady order.
    out.sql += QStringLiteral(" order by 进出时间, 序号");
    return out;
}

// Every day gets a zero slot first, so days without passages still appear. A row's slot is its
// distance in days from `from`; any direction other than "进" counts as out.
QList<DayCount> perDay(const QDate &from, const QDate &to, const QList<DayRow> &rows)
{
    QList<DayCount> out;
    if (!from.isValid() || !to.isValid() || from > to)
        return out;
    for (QDate d = from; d <= to; d = d.addDays(1))
        out.append({d, 0, 0});
    for (const DayRow &row : rows) {
        const QDate day = QDate::fromString(row.day, DayFormat);
        if (!day.isValid() || day < from || day > to)
            continue;
        DayCount &c = out[int(from.daysTo(day))];
        (row.direction == QStringLiteral("进") ? c.in : c.out) += row.count;
    }
    return out;
}

// Twelve slots start at the first of today's month. A validity before today, at or beyond the
// twelfth month's end, or unreadable is dropped.
QList<MonthCount> expiringPerMonth(const QDate &today, const QList<QPair<QString, int>> &validity)
{
    QList<MonthCount> out;
    const QDate first(today.year(), today.month(), 1);
    for (int i = 0; i < 12; ++i)
        out.append({first.addMonths(i), 0});
    const QDate end = first.addMonths(12);
    for (const auto &[text, cards] : validity) {
        const std::optional<Validity> stored = Validity::fromText(text);
        const QDate date = stored ? stored->date() : QDate();
        if (!date.isValid() || date < today || date >= end)
            continue;
        // Today in May puts a February validity of the next year at (1) × 12 + 2 − 5 = 9.
        const int month = (date.year() - first.year()) * 12 + date.month() - first.month();
        out[month].cards += cards;
    }
    return out;
}

Statement passagesPerDayStatement(const QDate &from, const QDate &to)
{
    // Each day of the range counted on the index on (进出时间, 进出状态) alone, from the first of
    // its entries to the last: one pass over the range and no sort, where grouping by the day's
    // text would sort every row. A day's rows are those whose time starts with its text, within
    // the range's own bounds. A day's count and its entries go out together, (all << 32) | in.
    const QString dayText = QStringLiteral("strftime('%Y年%m月%d日', %1)");
    // %1 is the first day's text, %2 the next day's text, and %3 the day d's text in the output
    // column. A day's text sorts below every time of that day, so max() makes the first day start
    // at :startrq, and min() makes only the last day end at :endrq.
    const QString next = dayText.arg(QStringLiteral("d, '+1 day'"));
    Statement out;
    out.sql = QStringLiteral("with recursive day(d, first, last) as (select date(:firstday), "
                             "max(:startrq, %1), min(:endrq, %1") +
              PrefixEnd +
              QStringLiteral(") union all select date(d, '+1 day'), %2, min(:endrq, %2") +
              PrefixEnd +
              QStringLiteral(
                  ") from day where d < date(:lastday)) select %3, (select (count(*) << 32) | "
                  "ifnull(sum(进出状态 = '进'), 0) from CRJLDA where 进出时间 >= first and 进出时间 "
                  "<= last) from day");
    out.sql = out.sql.arg(dayText.arg(QStringLiteral("date(:firstday)")), next,
                          dayText.arg(QStringLiteral("d")));
    // date() in SQLite reads ISO dates, while the bounds are compared with stored times in
    // TimeFormat.
    out.parameters = {{QStringLiteral("startrq"), QDateTime(from, QTime(0, 0)).toString(TimeFormat)},
                      {QStringLiteral("endrq"), QDateTime(to, QTime(23, 59)).toString(TimeFormat)},
                      {QStringLiteral("firstday"), from.toString(Qt::ISODate)},
                      {QStringLiteral("lastday"), to.toString(Qt::ISODate)}};
    return out;
}

Statement cardsExpiringStatement(const QDate &today)
{
    return {QStringLiteral("select 卡片有效期限, count(*) from CZdata where 卡片有效期限 >= "
                           ":today group by 1"),
            {{QStringLiteral("today"), Validity(today).text()}}};
}

QList<DayCount> passagesPerDay(sqlite3 *db, const QDate &from, const QDate &to)
{
    // An invalid or reversed range returns an empty list and runs no query.
    if (!from.isValid() || !to.isValid() || from > to)
        return {};
    const Statement statement = passagesPerDayStatement(from, to);
    db::Statement st(db, statement.sql);
    bindNamed(st.get(), statement);
    QList<DayRow> rows;
    while (st.step()) {
        const qint64 counts = sqlite3_column_int64(st.get(), 1);
        // Seven passages with four entries arrive as (7 << 32) | 4 and are read back as all 7, in
        // 4, out 3.
        const int all = int(counts >> 32), in = int(counts & 0xFFFFFFFF);
        const QString day = textColumn(st.get(), 0);
        rows.append({day, QStringLiteral("进"), in});
        rows.append({day, QStringLiteral("出"), all - in});
    }
    return perDay(from, to, rows);
}

QList<MonthCount> cardsExpiringPerMonth(sqlite3 *db, const QDate &today)
{
    // Validity texts are compared as text from today's on, then expiringPerMonth drops those
    // beyond twelve months.
    const Statement statement = cardsExpiringStatement(today);
    db::Statement st(db, statement.sql);
    bindNamed(st.get(), statement);
    QList<QPair<QString, int>> validity;
    while (st.step())
        validity.append({textColumn(st.get(), 0), sqlite3_column_int(st.get(), 1)});
    return expiringPerMonth(today, validity);
}

} // namespace passagearchive

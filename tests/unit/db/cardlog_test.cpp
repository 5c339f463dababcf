// The card history: rows written by the connection's triggers in the transaction of each change,
// rows of their own for what changed nothing, the history window's search, the refusal of every
// change but an administrator's deletion, and the chain of check codes that shows changes made
// past the refusal.
#include "common/clock.h"
#include "common/globals.h"
#include "db/cardlog.h"
#include "db/compact.h"
#include "db/ownerarchive.h"
#include "db/schema.h"
#include "db/texts.h"
#include "dbfixture.h"

#include <QProcess>

namespace {

namespace h = texts::db::history;

// Each test starts with one owner record whose card code is AAAA0001, a fixed clock and a set
// account name. The fixture also keeps a high-water mark of history serials, so a test can look
// only at the rows written after a given point.
class CardLogTest : public DbTest
{
protected:
    void SetUp() override
    {
        // Runs the base setup first, because the record insert below needs its connections.
        DbTest::SetUp();
        // Sets the global account name, which the history rows record as their operator. The first
        // test expects this name in every row.
        UserName = QStringLiteral("张管理");
        // This insert goes through exec's own connection and writes no history row. The later
        // tests rely on that: the first row they write has serial 1.
        exec(QStringLiteral("insert into CZdata(车辆编号,卡片内码,车牌号码,卡片有效期限,卡片状态) "
                            "values (1001,'AAAA0001','京A1','2025年01月01日','已启用')"));
    }
    // Clears the global account name so it does not carry over into another test.
    void TearDown() override { UserName.clear(); }

    // 操作|卡片内码|原有效期限|新有效期限|原卡片状态|新卡片状态|门组|结果 of every row written
    // since the last forget(), oldest first.
    QStringList history() const
    {
        // Each nullable column is wrapped in ifnull. In SQLite, || with NULL gives NULL, which
        // would blank the whole line.
        return column(
            QStringLiteral(
                "select 操作 || '|' || ifnull(卡片内码,'') || '|' || ifnull(原有效期限,'') "
                "|| '|' || ifnull(新有效期限,'') || '|' || ifnull(原卡片状态,'') || '|' || "
                "ifnull(新卡片状态,'') || '|' || ifnull(门组,'') || '|' || 结果 from "
                "CardLog where 序号 > %1 order by 序号")
                .arg(m_seen));
    }
    void forget()
    {
        // On an empty table, ifnull gives 0, so the next history() call shows every row.
        m_seen = column(QStringLiteral("select ifnull(max(序号), 0) from CardLog"))
                     .value(0)
                     .toLongLong();
    }

    // A row as the program writes it: at `time`, by `account`.
    void write(const char *time, const char *account, const char *card,
               const QString &operation = h::RecordEdited)
    {
        // Overrides the program clock only while this call runs. The row gets `time` instead of
        // the fixture's fixed time.
        const appclock::ScopedNow at(QDateTime::fromString(QString::fromLatin1(time),
                                                           QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        // The account is left set after the call returns, so a test that needs another operator
        // sets UserName again.
        UserName = QString::fromUtf8(account);
        // Only the operation, the card code and the result are filled in. Every other field stays
        // empty, as the history() strings of such rows show.
        cardlog::append(con, {operation, QString::fromLatin1(card), {}, {}, {}, {}, {}, h::Saved});
    }

    // What someone with the database password does past the program: a connection of its own,
    // the file's triggers dropped first.
    void tamper(const QString &sql) const
    {
        // Both statements go to exec's connection in one call. The triggers stay dropped in the
        // file until a migration puts them back.
        exec(
            QStringLiteral("DROP TRIGGER CardLog_unchangeable; DROP TRIGGER CardLog_undeletable;") +
            sql);
    }

    std::optional<cardlog::ChainBreak> firstBreak() { return cardlog::firstBreak(con); }

private:
    // Serial of the last row forget() saw. 0 makes history() return every row.
    qint64 m_seen = 0;

    // Rows written without a nested ScopedNow carry this time.
    appclock::ScopedNow now{QDateTime(QDate(2026, 3, 5), QTime(9, 30, 15))};
};

TEST_F(CardLogTest, EachChangeOfAnOwnerRecordWritesOneRowOfItsOperation)
{
    struct Case
    {
        const char *name;
        QString operation; // empty: none told
        QString groups;
        // Runs against the program's connection `con`, whose triggers write the history row.
        std::function<void(Connection &)> change;
        // The single row expected, in the format history() builds.
        QString row;
    };
    // Appends a new owner record through a query that selects no existing row. The post inserts it
    // as a new card.
    const auto issue = [](Connection &c) {
        Query q(&c);
        owners::open(q, owners::noRecord());
        q.append();
        q.fieldByName(QStringLiteral("车辆编号")).setAsString(QStringLiteral("1002"));
        q.fieldByName(QStringLiteral("卡片内码")).setAsString(QStringLiteral("BBBB0002"));
        q.fieldByName(QStringLiteral("卡片有效期限")).setAsString(QStringLiteral("2027年01月01日"));
        q.fieldByName(QStringLiteral("卡片状态")).setAsString(QStringLiteral("已启用"));
        q.post();
    };
    // Opens the one record by card code and moves its expiry later.
    const auto extend = [](Connection &c) {
        Query q(&c);
        owners::open(q, owners::byCard(QStringLiteral("AAAA0001")));
        q.edit();
        q.fieldByName(QStringLiteral("卡片有效期限")).setAsString(QStringLiteral("2026年12月31日"));
        q.post();
    };
    const auto lose = [](Connection &c) {
        // Changes the card status through the owner archive rather than a query.
        owners::OwnerArchive(c).setColumns(
            QStringLiteral("AAAA0001"), {{QStringLiteral("卡片状态"), QStringLiteral("已挂失")}});
    };
    // Deletes the owner record; the trigger then writes a row with the new fields empty.
    const auto remove = [](Connection &c) {
        Query q(&c);
        owners::open(q, owners::byCard(QStringLiteral("AAAA0001")));
        q.deleteRecord();
    };
    // With an operation told, the row carries it and its door groups. Without one, an edit is
    // logged as 档案编辑 and a deletion as 档案删除. The loss case tells an operation but no groups, so
    // its 门组 field is empty.
    const Case cases[] = {
        {"single issue", h::IssuedSingle, "1,2", issue,
         "单张发行|BBBB0002||2027年01月01日||已启用|1,2|已保存"},
        {"extension", h::Extended, "1,2,3,4,5,6,7,8", extend,
         "卡片延期|AAAA0001|2025年01月01日|2026年12月31日|已启用|已启用|1,2,3,4,5,6,7,8|已保存"},
        {"loss",
         h::ReportedLost,
         {},
         lose,
         "卡片挂失|AAAA0001|2025年01月01日|2025年01月01日|已启用|已挂失||已保存"},
        {"an edit in the archive window",
         {},
         {},
         extend,
         "档案编辑|AAAA0001|2025年01月01日|2026年12月31日|已启用|已启用||已保存"},
        {"a deletion in the archive window",
         {},
         {},
         remove,
         "档案删除|AAAA0001|2025年01月01日||已启用|||已保存"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the rows of earlier cases, so history() shows only this case's row.
        forget();
        {
            // The Operation lives only inside this block. The change runs while it exists, and it
            // is gone before the checks below.
            std::optional<cardlog::Operation> op;
            // An empty operation means none is told, so the trigger's default naming is tested.
            if (!c.operation.isEmpty())
                op.emplace(c.operation, c.groups);
            c.change(con);
        }
        EXPECT_EQ(history(), QStringList{c.row});
        // distinct over the whole table gives a single entry only if every case's row carries the
        // fixture time and the fixture account.
        EXPECT_EQ(column(QStringLiteral("select distinct 操作时间 || ' ' || 操作员 from CardLog")),
                  QStringList{QStringLiteral("2026-03-05 09:30:15 张管理")});
        // A row written by a trigger gets its check code in the same change, so the chain stays
        // intact after each case.
        EXPECT_FALSE(firstBreak()) << "each row written by a trigger gets its check code";
        // Put the record back for the next case.
        exec(QStringLiteral("delete from CZdata"));
        exec(QStringLiteral("insert into CZdata(车辆编号,卡片内码,车牌号码,卡片有效期限,卡片状态) "
                            "values (1001,'AAAA0001','京A1','2025年01月01日','已启用')"));
    }
}

TEST_F(CardLogTest, ARefusedSaveLeavesNoRowOfItsOwnAndTheProgramSaysWhy)
{
    Query q(&con);
    owners::open(q, owners::noRecord());
    q.append();
    // A lower-case copy of the setup card's code. The post is refused as a duplicate because card
    // codes are compared without regard to case.
    q.fieldByName(QStringLiteral("卡片内码")).setAsString(QStringLiteral("aaaa0001"));
    {
        cardlog::Operation op(h::IssuedBatch);
        // The trigger's row would be written in the failed transaction, so the refusal takes it
        // away too.
        EXPECT_THROW(q.post(), DbError);
    }
    q.close();
    EXPECT_TRUE(history().isEmpty());
    // The program then logs the refusal with a row of its own. The engine text fills the result's
    // placeholder.
    cardlog::append(con, {h::DuplicateRefused,
                          QStringLiteral("AAAA0001"),
                          {},
                          {},
                          {},
                          {},
                          {},
                          h::NotSaved.arg(QStringLiteral("UNIQUE constraint failed"))});
    EXPECT_EQ(history(), QStringList{QStringLiteral(
                             "重复发卡被拒|AAAA0001||||||未保存：UNIQUE constraint failed")});
}

TEST_F(CardLogTest, TheHistoryOutlivesTheRecordAndACompactionAndIsNeverChanged)
{
    // No Operation is alive here, so this change is logged as an archive edit.
    owners::OwnerArchive(con).setColumns(QStringLiteral("AAAA0001"),
                                         {{QStringLiteral("卡片状态"), QStringLiteral("已挂失")}});
    // The deletion writes a second row, and both rows outlive the record itself.
    con.execute(QStringLiteral("delete from CZdata"));
    ASSERT_EQ(history().size(), 2);
    // Even the program's own connection cannot rewrite a history row.
    EXPECT_THROW(con.execute(QStringLiteral("update CardLog set 操作 = '单张发行'")), DbError);
    ASSERT_TRUE(compactDatabase(file, QString::fromLatin1(db::DatabasePassword)));
    EXPECT_EQ(history(),
              (QStringList{QStringLiteral("档案编辑|AAAA0001|2025年01月01日|2025年01月01日|"
                                          "已启用|已挂失||已保存"),
                           QStringLiteral("档案删除|AAAA0001|2025年01月01日||已挂失|||"
                                          "已保存")}));
    EXPECT_FALSE(firstBreak());
    // The deletion matches the two rows whatever the case of the code and returns their count. The
    // removal row records the code as it was passed, with the serial range 1 to 2.
    EXPECT_EQ(cardlog::deleteHistoryOf(con, QStringLiteral("aaaa0001")), 2);
    EXPECT_EQ(history(),
              QStringList{QStringLiteral("删除卡片历史|aaaa0001||||||已删除 2 条（序号 1 至 2）")});
}

// The refusal is part of the file: the program's own connection, a plain connection with the
// key and the command-line tool meet it alike, and the rows stay as they were.
TEST_F(CardLogTest, NoConnectionChangesOrRemovesARow)
{
    // Two rows at different times and by different accounts, serials 1 and 2.
    write("2026-03-01 08:00:00", "甲", "AAAA0001");
    write("2026-03-02 08:00:00", "乙", "BBBB0002");
    const QStringList before = history();
    const QString codes = QStringLiteral("select 序号 || ' ' || 校验码 from CardLog");
    const QStringList beforeCodes = column(codes);
    // Covers rewriting a field, the card code, the check code and the serial, and deleting one row
    // or all of them.
    const QString statements[] = {
        QStringLiteral("update CardLog set 结果 = '未保存：磁盘已满' where 序号 = 1"),
        QStringLiteral("update CardLog set 卡片内码 = 'aaaa0001' where 序号 = 1"),
        QStringLiteral("update CardLog set 校验码 = '00' where 序号 = 2"),
        QStringLiteral("update CardLog set 序号 = 9 where 序号 = 2"),
        QStringLiteral("delete from CardLog where 序号 = 1"),
        QStringLiteral("delete from CardLog"),
    };
    for (const QString &statement : statements) {
        SCOPED_TRACE(statement.toStdString());
        // First attempt: the program's connection. The refusal text tells an edit from a removal.
        try {
            con.execute(statement);
            ADD_FAILURE() << "the program's connection changed it";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text() == h::NoEditing || e.text() == h::NoRemoving)
                << e.text().toStdString();
        }
        // Second attempt: a plain connection with the key.
        EXPECT_THROW(exec(statement), DbError) << "a connection of its own";
        QProcess tool;
        tool.start(QStringLiteral("sqlcipher"), {file});
        ASSERT_TRUE(tool.waitForStarted());
        tool.write("PRAGMA key='580274';\n" + statement.toUtf8() + ";\n");
        // Closing the input ends the tool's session, so waitForFinished can return.
        tool.closeWriteChannel();
        ASSERT_TRUE(tool.waitForFinished(30000));
        // The tool prints the trigger's refusal on its standard error.
        const QString said = QString::fromUtf8(tool.readAllStandardError());
        EXPECT_TRUE(said.contains(h::NoEditing) || said.contains(h::NoRemoving))
            << said.toStdString();
        // After each of the three attempts, the rows and their check codes must be unchanged.
        EXPECT_EQ(history(), before);
        EXPECT_EQ(column(codes), beforeCodes);
    }
    // A compaction carries the triggers: they are schema.
    ASSERT_TRUE(compactDatabase(file, QString::fromLatin1(db::DatabasePassword)));
    // After compaction, a field update and a full deletion are still refused on a plain
    // connection.
    EXPECT_THROW(exec(statements[0]), DbError);
    EXPECT_THROW(exec(statements[5]), DbError);
    EXPECT_EQ(history(), before);
    EXPECT_FALSE(firstBreak());
}

TEST_F(CardLogTest, AnAdministratorsDeletionIsTheOneWayAndLeavesARowThatStays)
{
    // Serials 1 and 3 hold the same card in two cases; serials 2 and 4 hold BBBB0002.
    write("2026-03-01 08:00:00", "甲", "AAAA0001");
    write("2026-03-02 08:00:00", "甲", "BBBB0002");
    write("2026-03-03 08:00:00", "甲", "aaaa0001");
    write("2026-03-04 08:00:00", "甲", "BBBB0002");
    // write() left the last account set; the deletion must be logged under the administrator.
    UserName = QStringLiteral("张管理");
    // Removes serials 1 and 3, ignoring case. The removal row gives the lowest and highest serial
    // removed, 1 and 3, even though 2 stayed.
    EXPECT_EQ(cardlog::deleteHistoryOf(con, QStringLiteral("AAAA0001")), 2);
    const QString removal = QStringLiteral("删除卡片历史|AAAA0001||||||已删除 2 条（序号 1 至 3）");
    EXPECT_EQ(history(), (QStringList{QStringLiteral("档案编辑|BBBB0002||||||已保存"),
                                      QStringLiteral("档案编辑|BBBB0002||||||已保存"), removal}));
    // The removal row carries the administrator and the fixture clock, not the time or account of
    // the rows it removed.
    EXPECT_EQ(column(QStringLiteral("select 操作员 || ' ' || 操作时间 from CardLog where 操作 = "
                                    "'删除卡片历史'")),
              QStringList{QStringLiteral("张管理 2026-03-05 09:30:15")});
    EXPECT_FALSE(firstBreak()) << "the rows after the ones that went are linked anew";
    // CardLogRemoval names the cards whose rows may go; it is empty again once the deletion ends.
    EXPECT_EQ(column(QStringLiteral("select count(*) from CardLogRemoval")), QStringList{"0"});

    // The card's history again: its earlier removal stays, and is refused from outside too.
    EXPECT_EQ(cardlog::deleteHistoryOf(con, QStringLiteral("AAAA0001")), 0);
    // From outside, naming the card in CardLogRemoval first does not make the removal row
    // deletable.
    EXPECT_THROW(exec(QStringLiteral("begin; insert into CardLogRemoval values ('AAAA0001');"
                                     "delete from CardLog where 操作 = '删除卡片历史'")),
                 DbError);
    EXPECT_EQ(history().last(), removal);

    // The whole deletion is one transaction: a failure in it leaves every row and code.
    const QString rows =
        QStringLiteral("select 序号 || ' ' || 卡片内码 || ' ' || 校验码 from CardLog");
    const QStringList before = column(rows);
    // A trigger that aborts every delete on CardLog. It is schema, so the program's connection
    // meets it too.
    exec(QStringLiteral("CREATE TRIGGER no_more AFTER DELETE ON CardLog BEGIN "
                        "SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_THROW(cardlog::deleteHistoryOf(con, QStringLiteral("BBBB0002")), DbError);
    // The rows and codes are as before and the staging table is empty again: the whole deletion
    // rolled back.
    EXPECT_EQ(column(rows), before);
    EXPECT_EQ(column(QStringLiteral("select count(*) from CardLogRemoval")), QStringList{"0"});
}

// Changes made after dropping the triggers: the check names the first row that does not fit.
TEST_F(CardLogTest, TheChainNamesTheFirstRowChangedFromOutside)
{
    using K = cardlog::ChainBreak;
    struct Case
    {
        const char *name;
        QString sql; // run past the triggers; empty: nothing done
        // nullopt means the chain is intact.
        std::optional<K::Kind> kind;
        // Serial of the row the check names.
        qint64 serial;
    };
    // Each check code links a row to the row before it. With row 2 deleted, rows 1, 3 and 4
    // remain; row 1 still fits, but row 3's code was made over row 2, so the break is named at 3.
    // With rows 3 and 4 deleted, the end is reported missing from serial 3. A row without a code
    // is reported at its own serial. A trailing space, a NULL, or a code in another case all count
    // as a change.
    const Case cases[] = {
        {"nothing changed", {}, std::nullopt, 0},
        {"a result rewritten", QStringLiteral("update CardLog set 结果 = '已保存 ' where 序号 = 2"),
         K::Changed, 2},
        {"a card code in another case",
         QStringLiteral("update CardLog set 卡片内码 = 'cccc0003' where 序号 = 3"), K::Changed, 3},
        {"a value made NULL", QStringLiteral("update CardLog set 操作员 = NULL where 序号 = 1"),
         K::Changed, 1},
        {"a row in the middle removed", QStringLiteral("delete from CardLog where 序号 = 2"),
         K::Changed, 3},
        {"the first row removed", QStringLiteral("delete from CardLog where 序号 = 1"), K::Changed,
         2},
        {"the last rows removed", QStringLiteral("delete from CardLog where 序号 >= 3"),
         K::EndRemoved, 3},
        {"a row added",
         QStringLiteral("insert into CardLog(操作时间,操作,卡片内码,结果) values "
                        "('2026-03-09 08:00:00','单张发行','EEEE0005','已保存')"),
         K::NotWritten, 5},
        {"two rows swapped",
         QStringLiteral("update CardLog set 序号 = 99 where 序号 = 1; update CardLog set 序号 = 1 "
                        "where 序号 = 2; update CardLog set 序号 = 2 where 序号 = 99;"),
         K::Changed, 1},
        {"a row's code taken away",
         QStringLiteral("update CardLog set 结果 = 'x', 校验码 = NULL where 序号 = 4"),
         K::NotWritten, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file is rebuilt for each case, so every case starts from four untouched rows with
        // serials 1 to 4.
        con.disconnect();
        QFile::remove(file);
        ASSERT_EQ(
            createStarterDatabase(dir.root(), QStringLiteral("admin"), QStringLiteral("admin1")),
            file);
        write("2026-03-01 08:00:00", "甲", "AAAA0001");
        write("2026-03-02 08:00:00", "乙", "BBBB0002");
        // The third row carries another operation, so the operation field is covered by the chain
        // too.
        write("2026-03-03 08:00:00", "甲", "CCCC0003", h::ReportedLost);
        write("2026-03-04 08:00:00", "乙", "DDDD0004");
        // Changes go past the triggers only when the case has SQL.
        if (!c.sql.isEmpty())
            tamper(c.sql);
        const std::optional<K> found = firstBreak();
        ASSERT_EQ(found.has_value(), c.kind.has_value());
        if (found) {
            EXPECT_EQ(found->kind, *c.kind);
            EXPECT_EQ(found->serial, c.serial);
        }
    }
}

TEST_F(CardLogTest, AChangeFromOutsideStaysVisibleAfterADeletionAndIsNamedInChinese)
{
    // Serials 1 and 4 are AAAA0001, serials 2 and 5 are BBBB0002, and serial 3 is CCCC0003.
    for (const char *card : {"AAAA0001", "BBBB0002", "CCCC0003", "AAAA0001", "BBBB0002"})
        write("2026-03-01 08:00:00", "甲", card);
    // Rewrites row 3's operator and stages CCCC0003 for removal, both past the triggers.
    tamper(QStringLiteral("update CardLog set 操作员 = '乙' where 序号 = 3;"
                          "insert into CardLogRemoval values ('CCCC0003');"));
    {
        // The next start puts the triggers back and lets the card go.
        db::Handle h = db::openDatabase(file, QString::fromLatin1(db::DatabasePassword));
        schema::migrate(h.get());
    }
    // Once the migration has run, row 3 can be neither changed nor deleted from outside.
    EXPECT_THROW(exec(QStringLiteral("update CardLog set 操作员 = '丙' where 序号 = 3")), DbError);
    EXPECT_THROW(exec(QStringLiteral("delete from CardLog where 序号 = 3")), DbError);
    // Removes serials 1 and 4 and relinks the rows after them. Row 3's outside change stays in the
    // chain.
    EXPECT_EQ(cardlog::deleteHistoryOf(con, QStringLiteral("AAAA0001")), 2);
    const std::optional<cardlog::ChainBreak> found = firstBreak();
    ASSERT_TRUE(found);
    // The message names the row by its serial, 3, which is kept after row 1 went. It quotes the
    // row's time, operation and card.
    EXPECT_EQ(
        cardlog::describe(*found),
        QStringLiteral("卡片历史第 3 条记录已被改动（2026-03-01 08:00:00 档案编辑 CCCC0003），"
                       "或它之前的记录被删除：卡片历史在本程序之外被修改过。"));
}

TEST_F(CardLogTest, SearchByCardPlateAccountAndDaysNewestFirst)
{
    const struct
    {
        const char *time, *account, *card, *plate;
    } rows[] = {{"2026-03-01 08:00:00", "甲", "AAAA0001", "京A1"},
                {"2026-03-02 23:59:59", "乙", "AAAA0001", "京A1"},
                {"2026-03-03 00:00:00", "甲", "BBBB0002", "沪B_2"},
                {"2026-03-04 12:00:00", "甲", "CCCC0003", "沪B22"}};
    // Inserted directly through exec without an operation told. The search needs only the fields,
    // not the chain.
    for (const auto &r : rows)
        exec(QStringLiteral("insert into CardLog(操作时间,操作员,操作,卡片内码,车牌号码,结果) "
                            "values ('%1','%2','档案编辑','%3','%4','已保存')")
                 .arg(QString::fromUtf8(r.time), QString::fromUtf8(r.account),
                      QString::fromUtf8(r.card), QString::fromUtf8(r.plate)));
    struct Case
    {
        const char *name;
        cardlog::Search search;
        QStringList cards;
    };
    // The plates differ only where one has an underscore, so an underscore is matched as itself
    // and not as a LIKE wildcard. The day range takes in both the last second of its first day and
    // midnight of its last day. A quote is searched for as text, so the injected condition matches
    // no row.
    const Case cases[] = {
        {"everything, newest first", {}, {"CCCC0003", "BBBB0002", "AAAA0001", "AAAA0001"}},
        {"part of a card, any case",
         {.cardCode = QStringLiteral("aaaa")},
         {"AAAA0001", "AAAA0001"}},
        {"an underscore is a character", {.plate = QStringLiteral("B_")}, {"BBBB0002"}},
        {"one account", {.account = QStringLiteral("乙")}, {"AAAA0001"}},
        {"whole days, both ends",
         {.from = QDate(2026, 3, 2), .to = QDate(2026, 3, 3)},
         {"BBBB0002", "AAAA0001"}},
        {"a quote is looked for", {.cardCode = QStringLiteral("' or 1=1 --")}, {}},
    };
    // One query is reopened for each case's selection.
    Query q(&con);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        owners::open(q, cardlog::selection(c.search));
        QStringList cards;
        // Collects the card codes in the order the selection returns them, which the cases expect
        // newest first.
        for (q.first(); !q.eof(); q.next())
            cards << q.fieldByName(QStringLiteral("卡片内码")).asString();
        EXPECT_EQ(cards, c.cards);
    }
}

} // namespace

/*
 * Tests the program's encrypted database file: older files are migrated at start and card codes
 * match whatever their case, while a migration that cannot apply, or a file of a newer version, is
 * left byte for byte as it was. Every upgrade step can run again over a current file without
 * changing it, and a file whose version number was lost comes back to the current version. Engine
 * errors get Chinese texts, an unreadable file is reported in the operator's words, and a write
 * waits out a short reader. The starter-database command and compaction are tested through the
 * files they leave behind. runSqlcipher and Shell drive the sqlcipher command-line tool as another
 * program would, once or held open between commands.
 */
#include "dbfixture.h"
#include "oldschema.h"

#include "common/passwordhash.h"

#include "db/cardlog.h"
#include "db/compact.h"
#include "db/datafrm.h"
#include "db/schema.h"

#include <QDir>
#include <QProcess>
#include <QTextStream>
#include <chrono>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs one script through the tool. It returns what the tool wrote to standard output and standard
// error, trimmed; if the tool does not start, it returns a marker text that no expectation
// matches.
QString runSqlcipher(const QString &file, const QByteArray &script)
{
    QProcess p;
    p.start(QStringLiteral("sqlcipher"), {file});
    if (!p.waitForStarted())
        return QStringLiteral("<sqlcipher did not start>");
    p.write(script);
    // Closing the input ends the tool, so waitForFinished, with Qt's default limit of 30 seconds,
    // returns once the script has run.
    p.closeWriteChannel();
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// The command-line tool left open on a file, the way an operator leaves it between commands.
class Shell
{
public:
    explicit Shell(const QString &file)
    {
        // Merges standard error into standard output, so a refusal appears in run()'s answer.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("sqlcipher"), {file});
    }
    ~Shell()
    {
        // Closing the input lets the tool exit by itself. It is killed only if it has not exited
        // after 10 seconds.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Runs statements and returns what the tool answered to them.
    QString run(const QByteArray &sql)
    {
        // The counter makes each mark unique, so output still arriving from an earlier call cannot
        // end this one.
        const QByteArray mark = "--answered " + QByteArray::number(++m_count) + "--";
        // The tool prints the selected text after the output of the statements before it, which
        // marks where this answer ends.
        m_process.write(sql + "\nSELECT '" + mark + "';\n");
        QByteArray out;
        while (!out.contains(mark)) {
            // Gives up after 30 seconds without new output and returns what came so far, tagged
            // "<no answer>".
            if (!m_process.waitForReadyRead(30000))
                return QString::fromUtf8(out) + QStringLiteral("<no answer>");
            out += m_process.readAll();
        }
        // Only the text before the mark is returned, trimmed.
        return QString::fromUtf8(out.left(out.indexOf(mark))).trimmed();
    }
    // Ends the tool the hard way, in the middle of whatever it is doing.
    void kill()
    {
        // Kills the tool without closing its input, so an open transaction leaves its journal
        // behind.
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    int m_count = 0;
};

// --- the file ---

TEST_F(DbTest, AnOlderFileIsMigratedAtStartAndCardCodesMeetWhateverTheirCase)
{
    QFile::remove(file);
    // The owner rows store a lower-case code, while the passage row stores the same code in upper
    // case.
    testsupport::makeVersion0Database(
        file, QStringLiteral("INSERT INTO CZdata (id, 车辆编号, 卡片内码, 车主姓名) VALUES "
                             "(7, 1001, 'abcdef12', '张三'), (9, 1002, '12345678', '李四');"
                             "INSERT INTO CRJL (卡片内码, 进出时间) VALUES ('ABCDEF12', 't1');"));
    TDatafrm module;
    // Opening the file through the data module runs the migration.
    module.DataModuleCreate(file);
    EXPECT_EQ(column(QStringLiteral("PRAGMA user_version")),
              QStringList{QString::number(schema::CurrentVersion)});
    // Clear login passwords became hashes of themselves.
    const QString admin = column(QStringLiteral("select user_pass from users")).value(0);
    EXPECT_TRUE(passwordhash::isHash(admin));
    EXPECT_TRUE(passwordhash::matches(admin, QStringLiteral("admin1")));
    // The rows keep their ids and their text as stored.
    EXPECT_EQ(column(QStringLiteral("select id || ':' || 卡片内码 from CZdata order by id")),
              (QStringList{QStringLiteral("7:abcdef12"), QStringLiteral("9:12345678")}));
    // A passage in upper case meets its owner; the same card in another case is no new card,
    // and an exact-code write finds it.
    EXPECT_EQ(column(QStringLiteral("select CZdata.车主姓名 from CRJL join CZdata on "
                                    "CRJL.卡片内码 = CZdata.卡片内码")),
              QStringList{QStringLiteral("张三")});
    // An insert of the same code in upper case is refused as a duplicate.
    EXPECT_THROW(exec(QStringLiteral("insert into CZdata (卡片内码) values ('ABCDEF12')")),
                 DbError);
    // An update that names the code in upper case finds the lower-case row.
    exec(QStringLiteral("update CZdata set 卡片状态 = '已挂失' where 卡片内码 = 'ABCDEF12'"));
    EXPECT_EQ(column(QStringLiteral("select 卡片状态 from CZdata where id = 7")),
              QStringList{QStringLiteral("已挂失")});
    // A new record still numbers after the old ones.
    exec(QStringLiteral("insert into CZdata (卡片内码) values ('55556666')"));
    // With ids 7 and 9 kept, the next id is 10: numbering continues after the highest id.
    EXPECT_EQ(column(QStringLiteral("select max(id) from CZdata")),
              QStringList{QStringLiteral("10")});
    // Migrating again changes nothing.
    db::Handle h = db::openDatabase(file, QString::fromLatin1(db::DatabasePassword));
    // migrate returns false when it has nothing left to do.
    EXPECT_FALSE(schema::migrate(h.get()));
}

TEST_F(DbTest, AMigrationThatCannotApplyLeavesTheFileAsItWasAndSaysWhy)
{
    QFile::remove(file);
    // Two codes that differ only in case cannot both stay once codes are unique without regard to
    // case.
    testsupport::makeVersion0Database(
        file, QStringLiteral("INSERT INTO CZdata (车辆编号, 卡片内码) VALUES (1001, '7a000003'), "
                             "(1002, '7A000003');"));
    const QByteArray before = fileBytes();
    db::Handle h = db::openDatabase(file, QString::fromLatin1(db::DatabasePassword));
    try {
        // Migration must refuse, naming both codes joined by a slash.
        schema::migrate(h.get());
        ADD_FAILURE() << "migrated";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("7a000003/7A000003")))
            << e.text().toStdString();
    }
    // The handle is closed before the bytes are compared.
    h.reset();
    EXPECT_EQ(fileBytes(), before);
    // A file of a newer program is not touched either.
    exec(QStringLiteral("PRAGMA user_version = 99"));
    h = db::openDatabase(file, QString::fromLatin1(db::DatabasePassword));
    // A version above the current one is refused rather than migrated.
    EXPECT_THROW(schema::migrate(h.get()), DbError);
}

// --- schema versions ---

// The schema and every row of every table, as text: what an upgrade step with nothing to do
// leaves exactly as it was.
QStringList contentOf(sqlite3 *db)
{
    // NULL is shown as "<null>", so a NULL and an empty text compare as different.
    const auto text = [](sqlite3_stmt *st, int i) {
        const auto *t = sqlite3_column_text(st, i);
        return t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QStringLiteral("<null>");
    };
    QStringList out;
    QStringList tables;
    {
        // Sorting by type and name gives the schema in the same order on every call.
        db::Statement st(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                            "ORDER BY type, name"));
        while (st.step()) {
            out << text(st.get(), 0) + QLatin1Char(' ') + text(st.get(), 1) + QLatin1Char(' ') +
                       text(st.get(), 2);
            // Remembers the table names, so every table's rows can be listed below.
            if (text(st.get(), 0) == QStringLiteral("table"))
                tables << text(st.get(), 1);
        }
    }
    for (const QString &table : tables) {
        // The table name is quoted, since it may be any name the schema holds.
        db::Statement st(db, QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        while (st.step()) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st.get()); ++i)
                row << text(st.get(), i);
            out << table + QStringLiteral(": ") + row.join(QLatin1Char('|'));
        }
    }
    return out;
}

// A file in use: owners, passages, the passage archive and the card history.
class SchemaVersionTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The owner insert and the status update go through `con`. Its triggers write the two
        // history rows the first test checks for.
        con.execute(QStringLiteral("INSERT INTO CZdata(车辆编号,卡片内码,车主姓名,卡片有效期限) "
                                   "VALUES(1001,'0A1B2C3D','张三','2030年01月01日');"));
        con.execute(QStringLiteral("UPDATE CZdata SET 卡片状态 = '已挂失'"));
        con.execute(QStringLiteral("INSERT INTO CRJL(卡片内码,进出时间) "
                                   "VALUES('0A1B2C3D','2026年03月05日08:30分')"));
        con.execute(QStringLiteral("INSERT INTO CRJLDA(卡片内码,进出时间,读卡地址,进出状态) "
                                   "VALUES('0A1B2C3D','2026年03月05日08:30分','01','进')"));
        // Disconnects, so the tests reach the file only through their own handles.
        con.disconnect();
    }
    db::Handle open() const
    {
        return db::openDatabase(file, QString::fromLatin1(db::DatabasePassword));
    }
};

TEST_F(SchemaVersionTest, EveryUpgradeStepRunsAgainOverACurrentFileAndChangesNothing)
{
    db::Handle h = open();
    const QStringList before = contentOf(h.get());
    ASSERT_EQ(before.filter(QStringLiteral("CardLog: ")).size(), 2) << "the history is there";
    // Each step runs over a current file. Afterwards the version equals that step, which for step
    // 1 is 1, and the content is unchanged.
    for (int step = 1; step <= schema::CurrentVersion; ++step) {
        SCOPED_TRACE(step);
        try {
            schema::upgradeTo(h.get(), step);
        } catch (const DbError &e) {
            ADD_FAILURE() << e.text().toStdString();
        }
        EXPECT_EQ(contentOf(h.get()), before);
        EXPECT_EQ(schema::version(h.get()), step);
    }
}

// A compaction of an earlier release wrote version 0 into the header; the start after it ran
// the upgrades again until one failed, and left version 2.
TEST_F(SchemaVersionTest, AFileThatLostItsVersionNumberStartsCleanlyAtTheCurrentVersion)
{
    // A lost version of 0 or 2 makes the start run the upgrades again from there.
    for (const int lost : {0, 2}) {
        SCOPED_TRACE(lost);
        // Writes the lost version through exec's own connection.
        exec(QStringLiteral("PRAGMA user_version = %1").arg(lost));
        QStringList before;
        {
            db::Handle h = open();
            before = contentOf(h.get());
        }
        TDatafrm module;
        try {
            // A start over a file with a lost version must not fail.
            module.DataModuleCreate(file);
        } catch (const DbError &e) {
            ADD_FAILURE() << e.text().toStdString();
        }
        db::Handle h = open();
        EXPECT_EQ(schema::version(h.get()), schema::CurrentVersion);
        // contentOf covers the schema and the rows, not the header, so the version is checked
        // separately above.
        EXPECT_EQ(contentOf(h.get()), before);
        EXPECT_FALSE(schema::migrate(h.get())) << "nothing left to do";
    }
}

// A file of version 4: its card history gets check codes that fit, and the triggers that keep
// it, also when a compaction of that release had left the file saying 0 (or 2, after a start).
TEST(CardLogUpgrade, AnEarlierHistoryGetsItsCheckCodesAndItsGuards)
{
    // The version the file claims: its own 4, or the 0 or 2 left after a compaction or a start.
    for (const int stored : {4, 0, 2}) {
        SCOPED_TRACE(stored);
        testsupport::TempProgramDir dir;
        const QString path = dir.path(QStringLiteral("v4.mdb"));
        // The third row has no account, card or vehicle, so its check code is made over NULL
        // fields.
        testsupport::makeVersion4Database(
            path, QStringLiteral("INSERT INTO CardLog(操作时间,操作员,操作,卡片内码,车辆编号,结果) "
                                 "VALUES ('2025-01-02 08:00:00','甲','单张发行','AAAA0001',1001,"
                                 "'已保存'), ('2025-01-03 08:00:00','甲','卡片挂失','AAAA0001',"
                                 "1001,'已保存'), ('2025-01-04 08:00:00',NULL,'数据库还原',NULL,"
                                 "NULL,'已保存'); PRAGMA user_version = %1;")
                      .arg(stored));
        TDatafrm module;
        try {
            module.DataModuleCreate(path);
        } catch (const DbError &e) {
            ADD_FAILURE() << e.text().toStdString();
        }
        db::Handle h = db::openDatabase(path, QString::fromLatin1(db::DatabasePassword));
        EXPECT_EQ(schema::version(h.get()), schema::CurrentVersion);
        EXPECT_TRUE(schema::hasProgramColumns(h.get()));
        // The check codes computed by the upgrade fit the chain for all three rows.
        EXPECT_FALSE(cardlog::firstBreak(h.get()));
        db::Statement rows(h.get(), QStringLiteral("SELECT count(*), count(校验码) FROM CardLog"));
        ASSERT_TRUE(rows.step());
        EXPECT_EQ(sqlite3_column_int(rows.get(), 0), 3);
        EXPECT_EQ(sqlite3_column_int(rows.get(), 1), 3);
        // The upgrade also installed the trigger that refuses deletion.
        EXPECT_THROW(db::exec(h.get(), QStringLiteral("DELETE FROM CardLog")), DbError);
    }
}

TEST(EngineErrors, TheOperatorReadsChineseAndSupportTheEngineText)
{
    const struct
    {
        const char *engine;
        const char *chinese;
    } cases[] = {{"database is locked", "正被其他程序使用"},
                 {"database or disk is full", "磁盘已满"},
                 {"unable to open database file: /x/Data.mdb", "无法打开数据库文件"},
                 {"file is encrypted or is not a database", "数据库密码不符"},
                 {"attempt to write a readonly database", "只读"}};
    for (const auto &c : cases) {
        const QString text = db::explained(QString::fromUtf8(c.engine));
        // The Chinese text may stand at the start or within the message.
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.chinese)) ||
                    text.contains(QString::fromUtf8(c.chinese)))
            << text.toStdString();
        // The engine text follows in full, inside full-width parentheses, for support.
        EXPECT_TRUE(text.endsWith(QStringLiteral("（") + QString::fromUtf8(c.engine) +
                                  QStringLiteral("）")))
            << text.toStdString();
    }
    // Other texts (the duplicate-card refusal the card tab recognises) stay as they are.
    EXPECT_EQ(db::explained(QStringLiteral("UNIQUE constraint failed: CZdata.卡片内码")),
              QStringLiteral("UNIQUE constraint failed: CZdata.卡片内码"));
}

TEST_F(DbTest, FileIsEncryptedAndOpensWithTheKeyInTheCommandLineTool)
{
    // An encrypted file does not begin with SQLite's plain header text.
    EXPECT_FALSE(fileBytes().startsWith("SQLite format 3"));
    // With the key, the tool reads the administrator row.
    EXPECT_EQ(
        runSqlcipher(file, "PRAGMA key='580274';\nselect user_name||'|'||user_type from users;\n"),
        QStringLiteral("admin|管理员"));
    // Without the key, the tool reports that the file is not a database.
    EXPECT_TRUE(runSqlcipher(file, "select count(*) from users;\n")
                    .contains(QStringLiteral("not a database")));
}

TEST_F(DbTest, DataModuleCreationReportsABadFile)
{
    const QString other = dir.path(QStringLiteral("other.mdb"));
    {
        // A real database, but encrypted with another password.
        db::Handle h = db::createDatabase(other, QStringLiteral("wrong"));
        db::exec(h.get(), QStringLiteral("create table t(a)"));
    }
    // A file of plain text, repeated so it is longer than one database page.
    dir.write(QStringLiteral("plain.mdb"),
              QByteArray("this is not a database at all, just some text").repeated(200));

    struct Case
    {
        const char *what;
        QString path;
        const char *message;
    } cases[] = {
        {"missing file", dir.path(QStringLiteral("Data/none.mdb")), "找不到这个文件"},
        {"another password", other, "可能是用其他密码加密的数据库"},
        {"not a database", dir.path(QStringLiteral("plain.mdb")), "这不是数据库文件"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TDatafrm module;
        try {
            module.DataModuleCreate(c.path);
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            // The file and the likely cause, in the operator's words only.
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("无法打开数据库文件 ") + c.path))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << e.text().toStdString();
            // No English engine word reaches the operator.
            EXPECT_FALSE(e.text().contains(QLatin1String("database"))) << e.text().toStdString();
        }
        // The module stays usable; connecting again fails the same way.
        EXPECT_EQ(module.con->databasePath(), c.path);
        EXPECT_FALSE(module.con->connected());
        EXPECT_THROW(module.con->connect(), DbError);
        EXPECT_THROW(module.Qryda1->open(), DbError);
    }
    // Trying to open a missing file does not create it.
    EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("Data/none.mdb"))));
}

// Another connection reads the file (a transaction of the sqlcipher tool, a backup) and lets
// go after `holdMs`; meanwhile the program's connection writes.
TEST_F(DbTest, AWriteWaitsForAReaderThatHoldsTheFileForAMomentOnly)
{
    struct Case
    {
        const char *what;
        int holdMs;
        bool saved;
    } cases[] = {
        {"a moment", 400, true},
        {"longer than the wait", db::BusyTimeoutMs + 1500, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The promise makes the write start only once the reader holds its transaction.
        std::promise<void> holding;
        std::thread reader([&] {
            db::Handle h = db::openDatabase(file, QString::fromLatin1(db::DatabasePassword));
            // A deferred BEGIN takes its read lock at the SELECT and keeps it until COMMIT. The
            // lock keeps the write from committing.
            db::exec(h.get(), QStringLiteral("BEGIN; SELECT count(*) FROM users;"));
            holding.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
            db::exec(h.get(), QStringLiteral("COMMIT"));
        });
        holding.get_future().wait();
        QString failure;
        try {
            exec(QStringLiteral("INSERT INTO CRJL(卡片内码) VALUES('0D0D0D0D')"));
        } catch (const DbError &e) {
            failure = e.text();
        }
        // The reader is joined before the checks, so its lock is gone when the count is read.
        reader.join();
        if (c.saved) {
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
            EXPECT_EQ(column(QStringLiteral("select count(*) from CRJL")), QStringList{"1"});
        } else {
            EXPECT_TRUE(failure.contains(QLatin1String("database is locked")))
                << failure.toStdString();
            // The row counted is the one saved by the first case. The refused insert adds none, so
            // the count stays 1.
            EXPECT_EQ(column(QStringLiteral("select count(*) from CRJL")), QStringList{"1"});
        }
    }
}

// --- the starter database command ---

TEST(StarterDatabase, CommandCreatesSchemaAdministratorAndIssuerPassword)
{
    testsupport::TempProgramDir dir;
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // The administrator name is Chinese, and the password has both cases and digits.
    const int rc =
        runCreateDatabaseCommand({QStringLiteral("velmora"), QStringLiteral("--dir"), dir.root(),
                                  QStringLiteral("--create-database"),
                                  QStringLiteral("--admin-name"), QStringLiteral("系统管理员"),
                                  QStringLiteral("--admin-password"), QStringLiteral("Abc123")},
                                 out, err);
    EXPECT_EQ(rc, 0) << errText.toStdString();
    const QString file = dir.path(QStringLiteral("Data/Data.mdb"));
    // The output names the file, the administrator and the password given.
    EXPECT_TRUE(outText.contains(file)) << outText.toStdString();
    EXPECT_TRUE(outText.contains(QStringLiteral("系统管理员"))) << outText.toStdString();
    EXPECT_TRUE(outText.contains(QStringLiteral("Abc123")));

    db::Handle h = db::openDatabase(file, QString::fromLatin1(db::DatabasePassword));
    EXPECT_TRUE(schema::hasAllTables(h.get()));
    Connection con;
    con.setDatabase(file);
    Query q(&con);
    q.setSQL(QStringLiteral("select * from users"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("user_name")).asString(), QStringLiteral("系统管理员"));
    // Stored as a salted hash, never in clear.
    const QString stored = q.fieldByName(QStringLiteral("user_pass")).asString();
    // The stored value does not contain the password, and it matches only the exact case.
    EXPECT_FALSE(stored.contains(QStringLiteral("Abc123")));
    EXPECT_TRUE(passwordhash::matches(stored, QStringLiteral("Abc123")));
    EXPECT_FALSE(passwordhash::matches(stored, QStringLiteral("abc123")));
    EXPECT_EQ(q.fieldByName(QStringLiteral("user_type")).asString(), QStringLiteral("管理员"));
    q.setSQL(QStringLiteral("select * from usersmm"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // The three password columns of the issuer password table all hold the default issuer
    // password.
    for (const char *f : {"old_word", "new_word", "pass_word"})
        EXPECT_EQ(q.fieldByName(QString::fromLatin1(f)).asString(),
                  QString::fromLatin1(DefaultIssuerPassword));
    q.setSQL(QStringLiteral("select * from CRJL"));
    q.open();
    // The passage table has its columns in this order.
    EXPECT_EQ(q.fieldNames(), (QStringList{"序号", "卡片内码", "车主姓名", "车牌号码", "进出时间",
                                           "进出状态", "读卡地址", "门号", "通道号", "记录原文"}));
}

TEST(StarterDatabase, CommandRefusesOverwriteAndBadInput)
{
    testsupport::TempProgramDir dir;
    const QString file = dir.path(QStringLiteral("Data/Data.mdb"));
    // Runs the command in the temporary folder with the given options. It hands back the error
    // text only when asked.
    const auto run = [&](QStringList extra, QString *errText = nullptr) {
        QString o, e;
        QTextStream out(&o), err(&e);
        const int rc = runCreateDatabaseCommand(
            QStringList{QStringLiteral("--dir"), dir.root(), QStringLiteral("--create-database")} +
                extra,
            out, err);
        // QTextStream buffers its output; flushing moves the text into the strings before they are
        // read.
        out.flush();
        err.flush();
        if (errText)
            *errText = e;
        return rc;
    };

    // A name of spaces counts as no name. A password must be letters and digits, at most 20 of
    // them: 21 letters are refused, and 20 are accepted below.
    struct Case
    {
        const char *what;
        QStringList args;
    } bad[] = {
        {"no name", {"--admin-password", "abc"}},
        {"no password", {"--admin-name", "admin"}},
        {"name without value", {"--admin-password", "abc", "--admin-name"}},
        {"blank name", {"--admin-name", "  ", "--admin-password", "abc"}},
        {"name of 21 bytes",
         {"--admin-name", "管理员管理员管理员管理员a", "--admin-password", "abc"}},
        {"empty password", {"--admin-name", "admin", "--admin-password", ""}},
        {"password with a sign", {"--admin-name", "admin", "--admin-password", "ab-c"}},
        {"password with a Chinese character",
         {"--admin-name", "admin", "--admin-password", "密码1"}},
        {"password of 21 characters",
         {"--admin-name", "admin", "--admin-password", QString(21, QLatin1Char('a'))}},
        {"unknown option", {"--admin-name", "admin", "--admin-password", "abc", "--force"}},
    };
    // Each bad case fails with a message and creates no file.
    for (const Case &c : bad) {
        SCOPED_TRACE(c.what);
        QString errText;
        EXPECT_NE(run(c.args, &errText), 0);
        EXPECT_FALSE(errText.isEmpty());
        EXPECT_FALSE(QFile::exists(file));
    }

    // 20 bytes (ten Chinese characters) and 20 letters and digits are accepted.
    ASSERT_EQ(
        run({"--admin-name", "管理员管理员管理员管", "--admin-password", "abcdefghij0123456789"}),
        0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Keeps the created file's bytes, to show the second run does not touch it.
    const QByteArray before = f.readAll();
    f.close();
    QString errText;
    // A second run over an existing file is refused with "already exists". It leaves the file as
    // it was and adds no other file.
    EXPECT_NE(run({"--admin-name", "other", "--admin-password", "x"}, &errText), 0);
    EXPECT_TRUE(errText.contains(QStringLiteral("already exists"))) << errText.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(dir.path(QStringLiteral("Data"))).entryList(QDir::Files),
              QStringList{"Data.mdb"});
}

// --- compaction ---

class CompactTest : public DbTest
{
protected:
    // Files in the database folder other than the database itself: what a compaction must not
    // leave.
    QStringList leftovers() const
    {
        QStringList names = QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files);
        names.removeAll(QStringLiteral("Data.mdb"));
        return names;
    }

    // Passage records written and deleted again: the space a compaction gives back.
    void addDeletedPassages() const
    {
        // Writes 3000 passages with 8-digit hex codes and keeps serials 1 to 10. Ten rows remain,
        // over pages that are now mostly free.
        exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
            "INSERT INTO CRJL(卡片内码,记录原文) SELECT printf('%08X',i), hex(randomblob(40)) FROM "
            "n;"
            "DELETE FROM CRJL WHERE 序号 > 10;"));
    }
};

TEST_F(CompactTest, ShrinksTheFileAndKeepsRecordsAndPassword)
{
    // Writes 6000 passages and keeps 100, so most pages become free.
    exec(QStringLiteral(
        "INSERT INTO CZdata(车辆编号,卡片内码,车主姓名) VALUES(1001,'0A1B2C3D','张三');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<6000) "
        "INSERT INTO CRJL(卡片内码,进出时间,记录原文) SELECT printf('%08X',i), "
        "'2013年01月02日08:30分', "
        "hex(randomblob(40)) FROM n;"
        "DELETE FROM CRJL WHERE 序号 > 100;"));
    const qint64 before = QFileInfo(file).size();
    ASSERT_TRUE(compactDatabase(file, QString::fromLatin1(db::DatabasePassword)));
    // Compaction gives back the free pages: the file shrinks to under a quarter of its size.
    EXPECT_LT(QFileInfo(file).size(), before / 4);
    EXPECT_EQ(column(QStringLiteral("select count(*) from CRJL")), QStringList{"100"});
    EXPECT_EQ(column(QStringLiteral("select 车主姓名 from CZdata")), QStringList{"张三"});
    EXPECT_EQ(column(QStringLiteral("select user_name from users")), QStringList{"admin"});
    // The compacted file is still encrypted.
    EXPECT_FALSE(fileBytes().startsWith("SQLite format 3"));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    // Constraints and defaults survive the rewrite.
    exec(QStringLiteral("INSERT INTO CZdata(卡片内码) VALUES('11111111')"));
    EXPECT_EQ(column(QStringLiteral("select 汽车类型 from CZdata where 卡片内码='11111111'")),
              QStringList{"小汽车"});
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO CZdata(卡片内码) VALUES('0A1B2C3D')")), DbError);
}

// The export that builds the compacted copy leaves the header behind; the file must still say
// which schema it has, or the next start runs the upgrades over it again.
TEST_F(CompactTest, KeepsTheSchemaVersionAndTheApplicationId)
{
    // Sets an application id, so compaction can be checked to keep it.
    exec(QStringLiteral("PRAGMA application_id = 1447383372"));
    addDeletedPassages();
    ASSERT_TRUE(compactDatabase(file, QString::fromLatin1(db::DatabasePassword)));
    EXPECT_EQ(column(QStringLiteral("PRAGMA user_version")),
              QStringList{QString::number(schema::CurrentVersion)});
    EXPECT_EQ(column(QStringLiteral("PRAGMA application_id")), QStringList{"1447383372"});
    // A start after compaction must find the current version and run no upgrades.
    TDatafrm module;
    module.DataModuleCreate(file);
    db::Handle h = db::openDatabase(file, QString::fromLatin1(db::DatabasePassword));
    EXPECT_EQ(schema::version(h.get()), schema::CurrentVersion);
}

TEST_F(CompactTest, AnyFailureLeavesTheFileAsItWas)
{
    const QByteArray original = fileBytes();
    // A wrong key and a missing file both return false.
    EXPECT_FALSE(compactDatabase(file, QStringLiteral("123456")));
    EXPECT_FALSE(compactDatabase(dir.path(QStringLiteral("Data/missing.mdb")),
                                 QString::fromLatin1(db::DatabasePassword)));
    // Neither failure touches the file or leaves a temporary file.
    EXPECT_EQ(fileBytes(), original);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    // Another program in the middle of a write: the exclusive lock is refused.
    {
        db::Handle other = db::openDatabase(file, QString::fromLatin1(db::DatabasePassword));
        // BEGIN IMMEDIATE holds the write lock with an uncommitted row. Compaction cannot take its
        // exclusive lock and gives up.
        db::exec(other.get(),
                 QStringLiteral("BEGIN IMMEDIATE; INSERT INTO CRJL(卡片内码) VALUES('1')"));
        EXPECT_FALSE(compactDatabase(file, QString::fromLatin1(db::DatabasePassword)));
        db::exec(other.get(), QStringLiteral("ROLLBACK"));
    }
    EXPECT_EQ(fileBytes(), original);

    // A file that is not a database.
    const QString plain = dir.path(QStringLiteral("plain.mdb"));
    // 4096 bytes of one letter: the size of a page, but no database.
    dir.write(QStringLiteral("plain.mdb"), QByteArray(4096, 'x'));
    EXPECT_FALSE(compactDatabase(plain, QString::fromLatin1(db::DatabasePassword)));
    QFile pf(plain);
    ASSERT_TRUE(pf.open(QIODevice::ReadOnly));
    // Compaction leaves the file it could not read unchanged.
    EXPECT_EQ(pf.readAll(), QByteArray(4096, 'x'));
}

TEST_F(CompactTest, AProgramHoldingTheFileOpenKeepsWorkingOnIt)
{
    addDeletedPassages();
    Shell tool(file);
    // The tool opens the file with the key and stays open, idle between commands.
    ASSERT_EQ(tool.run("PRAGMA key='580274';\nSELECT count(*) FROM CRJL;"), QStringLiteral("10"));
    struct stat before
    {
    };
    // The inode before compaction, to compare below.
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);

    // Idle between two commands: the file is compacted in place, and the tool's next write
    // lands in it.
    ASSERT_TRUE(compactDatabase(file, QString::fromLatin1(db::DatabasePassword)));
    struct stat after
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    // Same inode: the file was rewritten in place. A copy renamed over it would have a new inode,
    // and the tool would keep the old one.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file the tool holds is the database";
    EXPECT_LT(after.st_size, before.st_size / 4);
    // The tool's next write lands in the compacted file, and the program's connection sees it.
    EXPECT_EQ(tool.run("INSERT INTO CRJL(卡片内码) VALUES('0C0C0C0C');\n"
                       "SELECT count(*) FROM CRJL;"),
              QStringLiteral("11"));
    EXPECT_EQ(column(QStringLiteral("select count(*) from CRJL where 卡片内码='0C0C0C0C'")),
              QStringList{"1"});
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    // In the middle of a read: the compaction leaves the file alone.
    ASSERT_EQ(tool.run("BEGIN;\nSELECT count(*) FROM users;"), QStringLiteral("1"));
    const QByteArray held = fileBytes();
    // An open read transaction makes compaction refuse, and the file's bytes stay the same.
    EXPECT_FALSE(compactDatabase(file, QString::fromLatin1(db::DatabasePassword)));
    EXPECT_EQ(fileBytes(), held);
    // After the commit, the tool still sees all 11 rows.
    EXPECT_EQ(tool.run("COMMIT;\nSELECT count(*) FROM CRJL;"), QStringLiteral("11"));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(CompactTest, RemovesTheLeftoversOfAnInterruptedCompaction)
{
    // A compaction killed while it wrote its copy: the copy and its journal stay behind.
    const QString dead = dir.path(QStringLiteral("Data/~CP4f2a9c.tmp"));
    {
        Shell tool(dead);
        // Fills the copy, so the uncommitted delete below has pages to journal.
        ASSERT_EQ(tool.run("PRAGMA key='580274';\nCREATE TABLE t(a);\n"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                           "WHERE i<500) INSERT INTO t SELECT randomblob(500) FROM n;"),
                  QString());
        // Leaves an uncommitted transaction, so the kill leaves a journal beside the copy.
        ASSERT_EQ(tool.run("BEGIN;\nDELETE FROM t;\nINSERT INTO t VALUES(randomblob(5000));"),
                  QString());
        tool.kill();
    }
    ASSERT_TRUE(QFile::exists(dead + QStringLiteral("-journal")));
    // A journal whose copy is already gone, and a copy another compaction is writing right now.
    dir.write(QStringLiteral("Data/~CP77d1e0.tmp-journal"), QByteArray(2048, '\x5a'));
    dir.write(QStringLiteral("Data/~CPbusy00.tmp"), QByteArray(1024, '\0'));
    QFile busy(dir.path(QStringLiteral("Data/~CPbusy00.tmp")));
    ASSERT_TRUE(busy.open(QIODevice::ReadWrite));
    // An exclusive flock stands for a compaction still writing its copy. Compaction must skip a
    // file locked this way.
    ASSERT_EQ(::flock(busy.handle(), LOCK_EX | LOCK_NB), 0);
    // Files of other names are not the compaction's.
    dir.write(QStringLiteral("Data/~CPplan.txt"), "notes");
    dir.write(QStringLiteral("Data/cards.tmp"), "notes");

    ASSERT_TRUE(compactDatabase(file, QString::fromLatin1(db::DatabasePassword)));
    // The killed copy, its journal and the orphan journal are gone. Other names and the locked
    // copy stay.
    EXPECT_EQ(leftovers(), (QStringList{"cards.tmp", "~CPbusy00.tmp", "~CPplan.txt"}));
    EXPECT_EQ(column(QStringLiteral("select user_name from users")), QStringList{"admin"});
}

TEST_F(CompactTest, ALoginCompactsOnlyWhenAQuarterOfThePagesIsFree)
{
    const QString key = QString::fromLatin1(db::DatabasePassword);
    // A new file has no free pages, so it is not worth compacting.
    EXPECT_FALSE(compactionWorthIt(file, key)) << "a new file has no free pages";
    addDeletedPassages();
    // After most rows are deleted, over a quarter of the pages are free.
    EXPECT_TRUE(compactionWorthIt(file, key));
    ASSERT_TRUE(compactDatabase(file, key));
    EXPECT_FALSE(compactionWorthIt(file, key)) << "compacted, nothing more to give back";
}

TEST_F(CompactTest, TheNextStartRemovesTheCopyOfARestoreThatWasKilled)
{
    // A restore killed while it staged its copy beside the database; another still running.
    dir.write(QStringLiteral("Data/Data.mdb.restore-Xk3p9Q"), fileBytes());
    dir.write(QStringLiteral("Data/Data.mdb.restore-busy01"), fileBytes());
    QFile busy(dir.path(QStringLiteral("Data/Data.mdb.restore-busy01")));
    ASSERT_TRUE(busy.open(QIODevice::ReadWrite));
    // A locked copy belongs to a restore still running and must stay.
    ASSERT_EQ(::flock(busy.handle(), LOCK_EX | LOCK_NB), 0);
    // A name without the restore suffix is the operator's and stays.
    dir.write(QStringLiteral("Data/Data.mdb.backup"), "the operator's own");
    TDatafrm module;
    // The start removes only the unlocked restore copy.
    module.DataModuleCreate(file);
    EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("Data/Data.mdb.restore-Xk3p9Q"))));
    EXPECT_TRUE(QFile::exists(dir.path(QStringLiteral("Data/Data.mdb.restore-busy01"))));
    EXPECT_TRUE(QFile::exists(dir.path(QStringLiteral("Data/Data.mdb.backup"))));
}

TEST_F(CompactTest, KeepsTheLinkTheOwnerAndTheModeOfTheRealFile)
{
    addDeletedPassages();
    // Data.mdb is a symbolic link to the file in another folder, owned by someone else.
    const QString real = dir.path(QStringLiteral("store/real.mdb"));
    ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("store"))));
    ASSERT_TRUE(QFile::rename(file, real));
    // A relative link, kept as it was: the test checks the link and its target after compaction.
    ASSERT_EQ(::symlink("../store/real.mdb", QFile::encodeName(file).constData()), 0);
    const QByteArray realName = QFile::encodeName(real);
    ASSERT_EQ(::chmod(realName.constData(), 0640), 0);
    // Changing a file's owner needs root, so the owner is changed only when the test runs as root.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(realName.constData(), 65534, 65534), 0);
    }
    struct stat before
    {
    };
    ASSERT_EQ(::stat(realName.constData(), &before), 0);

    ASSERT_TRUE(compactDatabase(file, QString::fromLatin1(db::DatabasePassword)));
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    // The link itself is kept and still points to the real file.
    EXPECT_EQ(QFileInfo(file).symLinkTarget(), QFileInfo(real).absoluteFilePath());
    struct stat after
    {
    };
    ASSERT_EQ(::stat(realName.constData(), &after), 0);
    // Same inode, owner, group and mode: the real file was rewritten in place.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_LT(after.st_size, before.st_size / 4) << "the real file was compacted";
    EXPECT_EQ(column(QStringLiteral("select count(*) from CRJL")), QStringList{"10"});
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    // The folder of the real file holds no extra files either.
    EXPECT_EQ(QDir(dir.path(QStringLiteral("store"))).entryList(QDir::Files),
              QStringList{"real.mdb"});
}

TEST_F(CompactTest, TemporaryPathTooLongForTheEngineLeavesTheFile)
{
    // The engine limits path lengths. Find the deepest folder where the database still opens;
    // there the temporary name beside it is too long for the engine.
    const auto folderOfLength = [&](int n) {
        QString d = dir.root();
        while (d.size() + 21 < n)
            d += QStringLiteral("/") + QString(20, QLatin1Char('d'));
        d += QStringLiteral("/") + QString(n - d.size() - 1, QLatin1Char('e'));
        return d;
    };
    // Copies the test database into the folder as D.mdb and reports whether the engine opens it
    // there.
    const auto opensIn = [&](const QString &folder) {
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/D.mdb");
        QFile::remove(path);
        if (!QFile::copy(file, path))
            return false;
        try {
            db::openDatabase(path, QString::fromLatin1(db::DatabasePassword));
            return true;
        } catch (const DbError &) {
            return false;
        }
    };
    // good starts 30 characters past the root and must open. At 3000 characters the path must be
    // too long.
    int good = dir.root().size() + 30, bad = 3000;
    ASSERT_TRUE(opensIn(folderOfLength(good)));
    ASSERT_FALSE(opensIn(folderOfLength(bad)));
    // A binary search keeps opensIn(good) true and opensIn(bad) false, until good is the longest
    // folder length that still opens.
    while (bad - good > 1) {
        const int mid = (good + bad) / 2;
        (opensIn(folderOfLength(mid)) ? good : bad) = mid;
    }
    const QString deep = folderOfLength(good);
    const QString path = deep + QStringLiteral("/D.mdb");
    // Copies the database into the deepest folder again, since the last probe may have been a
    // longer one.
    ASSERT_TRUE(opensIn(deep));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    f.close();

    // Compaction's temporary name beside D.mdb is longer than the engine allows, so compaction
    // fails. The file stays as it was, with no other file beside it.
    EXPECT_FALSE(compactDatabase(path, QString::fromLatin1(db::DatabasePassword)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
    EXPECT_EQ(QDir(deep).entryList(QDir::Files), QStringList{"D.mdb"});
}

} // namespace

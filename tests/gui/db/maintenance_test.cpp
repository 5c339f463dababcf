/*
 * Exercises database backup and restore against a starter database built fresh in a temporary
 * program directory for each test. The file and message dialogs are scripted: expectFile and
 * expectBox queue the operator's answers in order, and Dialogs::shown records every dialog for the
 * checks. Backups copy the live file to a chosen name with ".mdb" appended, and refuse any target
 * that is the live file itself. Restores check the chosen file first, then keep a copy of the
 * current database in Backup/, release the data module's connection and queries, and replace the
 * file, migrating older schema versions. Helper functions build damaged, foreign, newer or partial
 * files so that each refusal cause can be checked.
 */
#include "common/clock.h"
#include "common/inifile.h"
#include "common/programdir.h"
#include "db/backups.h"
#include "db/datafrm.h"
#include "db/dberror.h"
#include "db/maintenance.h"
#include "db/schema.h"
#include "db/starter.h"
#include "db/texts.h"
#include "oldschema.h"
#include "smalldisk.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Records every progress value an operation sets, so a test can check that a run starts at 0 and
// ends at the fixed maximum of 100.
class RecordingGauge : public Gauge
{
public:
    int minimum() const override { return 0; }
    int maximum() const override { return 100; }
    // Appends every call, repeats included, so values.first() and values.last() are the first and
    // last values set.
    void setValue(int value) override { values.append(value); }
    QList<int> values;
};

class MaintenanceTest : public testsupport::ScriptedTest
{
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        // Each test starts with one administrator account and the module opened on that file; the
        // card added next lets later checks tell a backup's content from the live file's by the
        // list of owners.
        file = createStarterDatabase(dir.root(), QStringLiteral("admin"), QStringLiteral("admin1"));
        module.DataModuleCreate(file);
        addCard(file, QStringLiteral("0A1B2C3D"), QStringLiteral("张三"));
    }

    // Writes through its own Connection rather than the module's, so the row is posted to the file
    // whatever queries the module has open; the columns are addressed by their Chinese names as in
    // the schema.
    static void addCard(const QString &path, const QString &code, const QString &name)
    {
        Connection con;
        con.setDatabase(path);
        Query q(&con);
        q.setSQL(QStringLiteral("select * from CZdata"));
        q.open();
        q.append();
        q.fieldByName(QStringLiteral("卡片内码")).setAsString(code);
        q.fieldByName(QStringLiteral("车主姓名")).setAsString(name);
        q.post();
    }

    // Owner names in id order, so a file with a second card added reads as {"张三", "李四"} and a
    // restored one as {"张三"}.
    static QStringList owners(const QString &path)
    {
        Connection con;
        con.setDatabase(path);
        Query q(&con);
        q.setSQL(QStringLiteral("select * from CZdata order by id"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(QStringLiteral("车主姓名")).asString();
        return out;
    }

    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened reads as an empty array, so a missing file compares equal
        // to an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void backup() { maintenance::backupDatabase(gauge, file); }
    // Passing the module's connection and account query lets the restore close them before it
    // replaces the file.
    void restore() { maintenance::restoreDatabase(gauge, *module.con, *module.LGqry1, file); }

    QString file;
    TDatafrm module;
    RecordingGauge gauge;
};

TEST_F(MaintenanceTest, BackupAppendsMdbAndMakesAnOpenableCopy)
{
    const QString chosen = dir.path(QStringLiteral("备份1"));
    expectFile(chosen);
    expectBox(Dialogs::Ok);
    backup();
    // The target does not exist yet, so there is no overwrite question: only the save dialog and
    // the success box.
    ASSERT_EQ(Dialogs::shown().size(), 2);
    const Dialogs::Shown &dialog = Dialogs::shown().first();
    EXPECT_EQ(dialog.kind, Dialogs::Shown::SaveFile);
    EXPECT_EQ(dialog.text, QStringLiteral("请输入要保存的文件名"));
    EXPECT_EQ(dialog.caption, QStringLiteral("Microsoft Access(*.mdb)|*.mdb|All Files(*.*)|*.*"));
    EXPECT_EQ(dialog.defaultName, QStringLiteral("远距离Velmora"));
    EXPECT_EQ(lastShown().text, QStringLiteral("数据库备份成功!"));
    EXPECT_EQ(lastShown().caption, QStringLiteral("备份数据"));
    EXPECT_EQ(lastShown().icon, Dialogs::Information);
    EXPECT_EQ(gauge.values.first(), 0);
    EXPECT_EQ(gauge.values.last(), 100);
    EXPECT_EQ(owners(chosen + QStringLiteral(".mdb")), QStringList{"张三"});

    // Choosing that backup again targets a name with a second .mdb: no question, a new file.
    Dialogs::clearShown();
    expectFile(chosen + QStringLiteral(".mdb"));
    expectBox(Dialogs::Ok);
    backup();
    EXPECT_EQ(shownTexts(), (QStringList{"请输入要保存的文件名", "数据库备份成功!"}));
    EXPECT_TRUE(QFile::exists(chosen + QStringLiteral(".mdb.mdb")));
}

TEST_F(MaintenanceTest, BackupOntoAnExistingFileAsksFirst)
{
    const QString chosen = dir.path(QStringLiteral("bk"));
    // The existing "bk.mdb" is what "bk" with ".mdb" appended would hit, which triggers the
    // overwrite question.
    dir.write(QStringLiteral("bk.mdb"), "old backup");

    expectFile(chosen);
    // Answering No to the question leaves the old file's bytes untouched, as checked below.
    expectBox(Dialogs::No);
    backup();
    EXPECT_EQ(lastShown().text, QStringLiteral("存在数据库重名，是否覆盖？"));
    EXPECT_EQ(lastShown().caption, QStringLiteral("存盘选项"));
    EXPECT_EQ(lastShown().buttons, Dialogs::YesNo);
    EXPECT_EQ(lastShown().icon, Dialogs::Question);
    EXPECT_EQ(bytes(chosen + QStringLiteral(".mdb")), QByteArray("old backup"));

    expectFile(chosen);
    expectBox(Dialogs::Yes);
    // After Yes comes the success box, which needs its own Ok.
    expectBox(Dialogs::Ok);
    backup();
    EXPECT_EQ(lastShown().text, QStringLiteral("数据库备份成功!"));
    // The backup is a byte-for-byte copy of the live database.
    EXPECT_EQ(bytes(chosen + QStringLiteral(".mdb")), bytes(file));

    // Cancelled dialog: nothing more.
    Dialogs::clearShown();
    // An empty choice stands for a cancelled save dialog; only that dialog is recorded.
    expectFile(QString());
    backup();
    EXPECT_EQ(Dialogs::shown().size(), 1);
}

TEST_F(MaintenanceTest, ABackupOntoTheLiveDatabaseIsRefusedByFileIdentity)
{
    // The database itself, by its own name and through another path to the same file.
    const QString viaDots = dir.path(QStringLiteral("Data/../Data/Data"));
    // The symlink makes "alias" plus ".mdb" a second name for the live file, so a name comparison
    // alone would not catch it.
    ASSERT_TRUE(QFile::link(file, dir.path(QStringLiteral("alias.mdb"))));
    // chopped(4) removes ".mdb" because the backup appends it again; viaDots resolves to the same
    // Data/Data.mdb through "..", and the alias goes through the link.
    for (const QString &chosen : {file.chopped(4), viaDots, dir.path(QStringLiteral("alias"))}) {
        const QByteArray before = bytes(file);
        // The live database is in use during each attempt, as it is while the program runs.
        module.Qryda1->open();
        expectFile(chosen);
        expectBox(Dialogs::Ok);
        backup();
        EXPECT_EQ(lastShown().text, texts::db::BackupOntoItself) << chosen.toStdString();
        EXPECT_EQ(bytes(file), before);
        // The program goes on writing into the file it has open.
        module.Qryda1->close();
        // The module's handles are closed before a separate handle writes; the next round reopens
        // Qryda1.
        module.con->disconnect();
        db::Handle h = db::openDatabase(file, QString::fromLatin1(db::DatabasePassword));
        db::exec(h.get(), QStringLiteral("insert into users (user_name) values ('after')"));
    }
}

TEST_F(MaintenanceTest, BackupFailuresAreReported)
{
    struct Case
    {
        const char *what;
        QString chosen;
    } cases[] = {
        {"vanished folder", dir.path(QStringLiteral("gone/bk"))},
        {"read-only place", QStringLiteral("/proc/velmora-bk")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dialogs::clearShown();
        expectFile(c.chosen);
        expectBox(Dialogs::Ok);
        backup();
        EXPECT_EQ(lastShown().text, QStringLiteral("警告：数据库备份失败!"));
        EXPECT_EQ(lastShown().caption, QStringLiteral("存盘错误"));
        EXPECT_EQ(lastShown().icon, Dialogs::Warning);
        // A failed backup leaves no partial file behind.
        EXPECT_FALSE(QFile::exists(c.chosen + QStringLiteral(".mdb")));
    }

    // A database file that has gone away.
    QFile::rename(file, file + QStringLiteral(".away"));
    expectFile(dir.path(QStringLiteral("bk2")));
    expectBox(Dialogs::Ok);
    backup();
    EXPECT_EQ(lastShown().text, QStringLiteral("警告：数据库备份失败!"));
}

TEST_F(MaintenanceTest, RestoreReleasesTheFileAndBringsBackTheBackup)
{
    const QString backupFile = dir.path(QStringLiteral("saved.mdb"));
    // The copy is taken before the second card is added, so the backup holds only 张三 and the live
    // file holds two owners.
    ASSERT_TRUE(QFile::copy(file, backupFile));
    addCard(file, QStringLiteral("11111111"), QStringLiteral("李四"));

    // The card tab holds the archive open and the account tab the accounts.
    module.Qryda1->open();
    // Both queries are held open so the test can show that the restore closes them before it
    // replaces the file.
    module.LGqry1->open();
    expectFile(backupFile);
    expectBox(Dialogs::Yes);
    expectBox(Dialogs::Ok);
    restore();
    // The order is the open dialog, then the warning question, then the success box.
    const Dialogs::Shown &dialog = Dialogs::shown().first();
    EXPECT_EQ(dialog.kind, Dialogs::Shown::OpenFile);
    EXPECT_EQ(dialog.text, QStringLiteral("请输入要读取的文件名"));
    EXPECT_EQ(Dialogs::shown().at(1).text, QStringLiteral("警告：现有数据有可能丢失，确定还原？"));
    EXPECT_EQ(Dialogs::shown().at(1).caption, QStringLiteral("数据库还原"));
    EXPECT_EQ(Dialogs::shown().at(1).icon, Dialogs::Question);
    EXPECT_EQ(lastShown().text, QStringLiteral("成功恢复数据库,请及时备份数据库!"));
    EXPECT_EQ(lastShown().caption, QStringLiteral("系统提示"));
    EXPECT_EQ(lastShown().icon, Dialogs::Information);
    EXPECT_EQ(gauge.values.last(), 100);

    EXPECT_FALSE(module.Qryda1->isActive());
    EXPECT_FALSE(module.LGqry1->isActive());
    // The restore leaves the connection closed; the next open reconnects to the replaced file.
    EXPECT_FALSE(module.con->connected());
    module.Qryda1->open();
    // One record, 张三, shows that the backup's content is now live.
    EXPECT_EQ(module.Qryda1->recordCount(), 1);
    EXPECT_EQ(module.Qryda1->fieldByName(QStringLiteral("车主姓名")).asString(),
              QStringLiteral("张三"));
}

// The file a restore replaces goes to Backup/ first; without that backup the operator decides.
TEST_F(MaintenanceTest, RestoreKeepsTheReplacedFileOrAsksWhenItCannot)
{
    const QString backupFile = dir.path(QStringLiteral("saved.mdb"));
    ASSERT_TRUE(QFile::copy(file, backupFile));
    addCard(file, QStringLiteral("11111111"), QStringLiteral("李四"));

    expectFile(backupFile);
    expectBox(Dialogs::Yes);
    expectBox(Dialogs::Ok);
    restore();
    EXPECT_EQ(lastShown().text, QStringLiteral("成功恢复数据库,请及时备份数据库!"));
    // The file that was replaced, with both owners, is kept in Backup/ under the Restore occasion.
    const QList<backups::Entry> kept = backups::list(dir.path(QStringLiteral("Backup")));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().occasion, backups::Occasion::Restore);
    EXPECT_EQ(owners(kept.first().path), (QStringList{"张三", "李四"}));
    EXPECT_EQ(owners(file), QStringList{"张三"});

    // A file where the backup folder belongs: the backup fails, and the question names why.
    QDir(dir.path(QStringLiteral("Backup"))).removeRecursively();
    // A plain file named Backup stops the folder from being created, so the backup before the
    // restore fails.
    dir.write(QStringLiteral("Backup"), "not a folder");
    addCard(file, QStringLiteral("22222222"), QStringLiteral("王五"));
    Dialogs::clearShown();
    expectFile(backupFile);
    expectBox(Dialogs::Yes);
    // The second box is the warning question about the failed backup; No is the answer.
    expectBox(Dialogs::No);
    restore();
    // Three dialogs: the open dialog, the confirmation, and the question naming the failed backup.
    ASSERT_EQ(Dialogs::shown().size(), 3);
    EXPECT_TRUE(lastShown().text.startsWith(QStringLiteral("还原前自动备份当前数据库失败：")))
        << lastShown().text.toStdString();
    EXPECT_TRUE(lastShown().text.endsWith(QStringLiteral("仍要还原吗？")));
    EXPECT_EQ(lastShown().caption, QStringLiteral("数据库还原"));
    EXPECT_EQ(lastShown().buttons, Dialogs::YesNo);
    EXPECT_EQ(lastShown().icon, Dialogs::Warning);
    EXPECT_EQ(owners(file), (QStringList{"张三", "王五"})) << "No: nothing restored";

    Dialogs::clearShown();
    expectFile(backupFile);
    expectBox(Dialogs::Yes);
    // Yes to the confirmation and Yes to going on without a backup, then Ok to the success box.
    expectBox(Dialogs::Yes);
    expectBox(Dialogs::Ok);
    restore();
    EXPECT_EQ(lastShown().text, QStringLiteral("成功恢复数据库,请及时备份数据库!"));
    EXPECT_EQ(owners(file), QStringList{"张三"}) << "Yes: restored without the backup";
}

TEST_F(MaintenanceTest, RestoreTakesABackupOfAnOlderVersionAndMigratesIt)
{
    const QString backupFile = dir.path(QStringLiteral("old.mdb"));
    // The card code is stored in lower case in this version 0 file; the query below looks for it
    // in upper case, so finding the row shows the migration rewrote the code.
    testsupport::makeVersion0Database(
        backupFile,
        QStringLiteral(
            "INSERT INTO CZdata (车辆编号, 卡片内码, 车主姓名) VALUES (1001, 'abcdef12', '王五')"));
    expectFile(backupFile);
    expectBox(Dialogs::Yes);
    expectBox(Dialogs::Ok);
    restore();
    EXPECT_EQ(lastShown().text, QStringLiteral("成功恢复数据库,请及时备份数据库!"));
    db::Handle h = db::openDatabase(file, QString::fromLatin1(db::DatabasePassword));
    EXPECT_EQ(schema::version(h.get()), schema::CurrentVersion);
    db::Statement st(h.get(),
                     QStringLiteral("select 车主姓名 from CZdata where 卡片内码 = 'ABCDEF12'"));
    ASSERT_TRUE(st.step());
    // sqlite3_column_text returns UTF-8 bytes, so the owner name is decoded with fromUtf8.
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0))),
              QStringLiteral("王五"));
    // The restored file's card history begins with the restore.
    db::Statement history(h.get(), QStringLiteral("select 操作 || '|' || 结果 from CardLog"));
    ASSERT_TRUE(history.step());
    EXPECT_EQ(
        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(history.get(), 0))),
        QStringLiteral("数据库还原|已保存"));
    // A second step must fail: the restore is the only entry in the card history.
    EXPECT_FALSE(history.step());
}

// Backups taken after a compaction of an earlier release say version 0 (or 2, after the start
// that followed) over the tables of the current version.
TEST_F(MaintenanceTest, RestoreTakesABackupThatLostItsVersionNumber)
{
    for (const int lost : {0, 2}) {
        SCOPED_TRACE(lost);
        const QString backupFile = dir.path(QStringLiteral("lost%1.mdb").arg(lost));
        ASSERT_TRUE(QFile::copy(file, backupFile));
        {
            db::Handle h = db::openDatabase(backupFile, QString::fromLatin1(db::DatabasePassword));
            // The tables stay current and only the recorded version is lowered, to 0 and then 2.
            db::exec(h.get(), QStringLiteral("PRAGMA user_version = %1").arg(lost));
        }
        // The card code differs per round (11111110, then 11111111). The copy taken at the start
        // of each round has only 张三, so after the restore only 张三 is left.
        addCard(file, QStringLiteral("1111111%1").arg(lost), QStringLiteral("李四"));
        Dialogs::clearShown();
        expectFile(backupFile);
        expectBox(Dialogs::Yes);
        expectBox(Dialogs::Ok);
        restore();
        EXPECT_EQ(lastShown().text, QStringLiteral("成功恢复数据库,请及时备份数据库!"));
        EXPECT_EQ(owners(file), QStringList{"张三"});
        db::Handle h = db::openDatabase(file, QString::fromLatin1(db::DatabasePassword));
        EXPECT_EQ(schema::version(h.get()), schema::CurrentVersion);
    }
}

// A backup as this program writes it, with one table changed by `change`.
QString backupWithSchemaChange(const QString &path, const QString &change)
{
    // Builds the full current schema and one account, then appends change to the same batch so it
    // runs right after the insert; returning the path lets the case table call it inline.
    db::Handle h = db::createDatabase(path, QString::fromLatin1(db::DatabasePassword));
    schema::create(h.get());
    db::exec(h.get(), QStringLiteral("INSERT INTO users(user_name,user_pass,user_type) "
                                     "VALUES('admin','admin123','管理员');") +
                          change);
    return path;
}

// Reads every passage record of a file; throws DbError when a page cannot be read.
void readAllPassages(const QString &path)
{
    db::Handle h = db::openDatabase(path, QString::fromLatin1(db::DatabasePassword), true);
    db::Statement st(h.get(), QStringLiteral("select * from CRJL"));
    // Stepping every row forces each page of the table to be read, so a damaged page raises
    // DbError here rather than at open.
    while (st.step()) {
    }
}

// A backup of our database with two bytes flipped in the middle of a passage table page: it
// opens with the password and lists the four tables, but that page no longer reads.
QString damagedBackup(const QString &source, const QString &path)
{
    // Any failure returns an empty string, which the callers assert against.
    if (!QFile::copy(source, path))
        return QString();
    int page = 0, pageSize = 0;
    {
        db::Handle h = db::openDatabase(path, QString::fromLatin1(db::DatabasePassword));
        // 400 rows with 60 hex characters each spread the passage table beyond a single page, so
        // its root page is not the only page read.
        db::exec(h.get(),
                 QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                                "WHERE i<400) INSERT INTO CRJL(卡片内码,记录原文) "
                                "SELECT printf('%08X',i), hex(randomblob(30)) FROM n"));
        db::Statement root(h.get(),
                           QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='CRJL'"));
        root.step();
        page = sqlite3_column_int(root.get(), 0);
        db::Statement size(h.get(), QStringLiteral("PRAGMA page_size"));
        size.step();
        pageSize = sqlite3_column_int(size.get(), 0);
    }
    QFile f(path);
    // Page 1 holds the header and the schema, so damage there would stop the file from opening and
    // listing its tables; only later pages are used.
    if (page < 2 || !f.open(QIODevice::ReadWrite))
        return QString();
    // Pages are numbered from 1, so page p starts at (p-1) times the page size. For root 5 and
    // 4096-byte pages the offset is 16384 + 2048 = 18432.
    const qint64 at = qint64(page - 1) * pageSize + pageSize / 2;
    f.seek(at);
    QByteArray two = f.read(2);
    // XOR with 0xff inverts every bit, so both bytes are sure to change.
    two[0] = char(two[0] ^ 0xff);
    two[1] = char(two[1] ^ 0xff);
    f.seek(at);
    f.write(two);
    return path;
}

// Everything in a program directory's folder, hidden files too.
QStringList folderEntries(const QString &folder)
{
    // Hidden entries are included so that a leftover dot-file would show up; sorting by name lets
    // the lists be compared directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// What the operator reads when a restore is refused: the file and the cause in Chinese, whether a
// retry can help, and nothing of the engine's English.
struct RefusalBox
{
    // Chooses which of the two openings the text must have and whether "请重试" may appear at all.
    bool retry;
    QString file;
    QString cause;
    // Removed before the English check because the folder's path may hold Latin letters.
    QString folder = {}; // named in the cause
};

void expectRefusal(const QString &text, const RefusalBox &expected)
{
    EXPECT_TRUE(text.startsWith(expected.retry
                                    ? QStringLiteral("恢复失败，请重试!")
                                    : QStringLiteral("恢复失败：所选文件不能用来还原。")))
        << text.toStdString();
    EXPECT_EQ(text.contains(QStringLiteral("请重试")), expected.retry) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("文件：") + QDir::toNativeSeparators(expected.file)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(expected.cause)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("当前数据库没有改动"))) << text.toStdString();
    QString rest = text;
    // The file path and "SQLite" may legitimately contain Latin letters, so they are cut out
    // before the search for English words.
    rest.remove(QDir::toNativeSeparators(expected.file)).remove(QStringLiteral("SQLite"));
    if (!expected.folder.isEmpty())
        rest.remove(QDir::toNativeSeparators(expected.folder));
    // Three or more Latin letters in a row count as an English word; shorter runs such as "MB" are
    // allowed.
    EXPECT_FALSE(rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))))
        << "no English: " << text.toStdString();
}

// A file that cannot be restored is named with its own cause, no retry is suggested, and nothing
// is written: no backup of the current file, no copy left beside it.
TEST_F(MaintenanceTest, EachUnusableFileIsRefusedWithItsOwnCauseBeforeAnythingIsWritten)
{
    const QString damaged = damagedBackup(file, dir.path(QStringLiteral("damaged.mdb")));
    ASSERT_FALSE(damaged.isEmpty());
    {
        db::Handle h = db::openDatabase(damaged, QString::fromLatin1(db::DatabasePassword));
        // The damaged file passes the table check, so only a full read can find the damage.
        ASSERT_TRUE(schema::hasAllTables(h.get())) << "the damage is past the first look";
    }
    EXPECT_THROW(readAllPassages(damaged), DbError);
    const QString otherKey = dir.path(QStringLiteral("otherkey.mdb"));
    {
        // The file is encrypted with a key other than the program's.
        db::Handle h = db::createDatabase(otherKey, QStringLiteral("654321"));
        db::exec(h.get(), QStringLiteral("create table users(a)"));
    }
    const QString partial = dir.path(QStringLiteral("partial.mdb"));
    {
        db::Handle h = db::createDatabase(partial, QString::fromLatin1(db::DatabasePassword));
        // Only two of the program's tables exist, with unrelated columns.
        db::exec(h.get(), QStringLiteral("create table users(a); create table CZdata(b)"));
    }
    const QString plain = dir.path(QStringLiteral("plain.mdb"));
    {
        // The engine's documented way to an unencrypted copy: an export into a file without a key.
        dir.write(QStringLiteral("plain.mdb"), QByteArray());
        db::Handle h = db::openDatabase(file, QString::fromLatin1(db::DatabasePassword));
        db::exec(h.get(), QStringLiteral("ATTACH DATABASE '%1' AS plain KEY ''; "
                                         "SELECT sqlcipher_export('plain'); DETACH DATABASE plain")
                              .arg(plain));
    }
    const QString newer = dir.path(QStringLiteral("newer.mdb"));
    ASSERT_TRUE(QFile::copy(file, newer));
    {
        db::Handle h = db::openDatabase(newer, QString::fromLatin1(db::DatabasePassword));
        // One version beyond what this build knows.
        db::exec(h.get(),
                 QStringLiteral("PRAGMA user_version = %1").arg(schema::CurrentVersion + 1));
    }
    dir.write(QStringLiteral("text.mdb"), QByteArray("plain text, not a database\n").repeated(100));
    dir.write(QStringLiteral("empty.mdb"), QByteArray());

    struct Case
    {
        const char *what;
        QString chosen;
        QString cause;
    } cases[] = {
        {"two flipped bytes in a table page", damaged, QStringLiteral("文件已损坏")},
        {"another password", otherKey, QStringLiteral("可能是用其他密码加密的数据库")},
        {"tables missing", partial, QStringLiteral("不是本程序的数据库")},
        {"accounts without the key column id",
         backupWithSchemaChange(
             dir.path(QStringLiteral("users.mdb")),
             QStringLiteral("CREATE TABLE u2(uid INTEGER PRIMARY KEY, "
                            "user_name TEXT, user_pass TEXT, user_type TEXT);"
                            "INSERT INTO u2 SELECT * FROM users;"
                            "DROP TABLE users; ALTER TABLE u2 RENAME TO users;")),
         QStringLiteral("不是本程序的数据库")},
        {"owner archive without 卡片状态",
         backupWithSchemaChange(dir.path(QStringLiteral("czdata.mdb")),
                                QStringLiteral("DROP TABLE CZdata; CREATE TABLE CZdata(id INTEGER "
                                               "PRIMARY KEY AUTOINCREMENT, 车辆编号 INTEGER, "
                                               "卡片内码 TEXT, 车主姓名 TEXT, 车牌号码 TEXT, "
                                               "汽车类型 TEXT, 车主手机 TEXT, 车辆信息 TEXT, "
                                               "车场车位 TEXT, 卡片有效期限 TEXT, 住址 TEXT)")),
         QStringLiteral("不是本程序的数据库")},
        {"passage columns in another order",
         backupWithSchemaChange(dir.path(QStringLiteral("crjl.mdb")),
                                QStringLiteral("DROP TABLE CRJL; CREATE TABLE CRJL(序号 INTEGER "
                                               "PRIMARY KEY AUTOINCREMENT, 卡片内码 TEXT, "
                                               "车主姓名 TEXT, 车牌号码 TEXT, 进出时间 TEXT, "
                                               "进出状态 TEXT, 读卡地址 TEXT, 记录原文 TEXT, "
                                               "门号 TEXT, 通道号 TEXT)")),
         QStringLiteral("不是本程序的数据库")},
        {"a plain SQLite file", plain, QStringLiteral("未加密的 SQLite 数据库")},
        {"a newer version", newer,
         QStringLiteral("较新版本的程序的数据库（数据库版本 %1，本程序只认识到版本 %2）")
             .arg(schema::CurrentVersion + 1)
             .arg(schema::CurrentVersion)},
        {"not a database", dir.path(QStringLiteral("text.mdb")),
         QStringLiteral("这不是数据库文件")},
        {"zero bytes", dir.path(QStringLiteral("empty.mdb")), QStringLiteral("文件是空的")},
        {"vanished file", dir.path(QStringLiteral("none.mdb")), QStringLiteral("找不到这个文件")},
    };
    // Every case is compared against these bytes, so any write to the live file shows up.
    const QByteArray original = bytes(file);
    // Held open so the end of the test can show that a refused restore releases nothing.
    module.Qryda1->open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dialogs::clearShown();
        expectFile(c.chosen);
        expectBox(Dialogs::Yes);
        expectBox(Dialogs::Ok);
        restore();
        // The refusal comes only after the confirmation: open dialog, question, refusal box.
        ASSERT_EQ(Dialogs::shown().size(), 3);
        EXPECT_EQ(Dialogs::shown().at(1).text,
                  QStringLiteral("警告：现有数据有可能丢失，确定还原？"));
        expectRefusal(lastShown().text, {false, c.chosen, c.cause});
        EXPECT_EQ(bytes(file), original);
        // Nothing is left beside the database, not even a temporary copy.
        EXPECT_EQ(folderEntries(dir.path(QStringLiteral("Data"))), QStringList{"Data.mdb"});
        // The current file's backup is taken only after the checks pass, so a refused file leaves
        // Backup/ empty.
        EXPECT_TRUE(folderEntries(dir.path(QStringLiteral("Backup"))).isEmpty())
            << "no backup of the current file for a restore that cannot happen";
    }
    EXPECT_TRUE(module.Qryda1->isActive()) << "nothing was released for a refused file";
    EXPECT_EQ(owners(file), QStringList{"张三"});

    // No to the question: nothing happens.
    Dialogs::clearShown();
    // The question comes before any check, so answering No shows only two dialogs and no refusal.
    expectFile(dir.path(QStringLiteral("text.mdb")));
    expectBox(Dialogs::No);
    restore();
    EXPECT_EQ(Dialogs::shown().size(), 2);
    EXPECT_EQ(bytes(file), original);
}

// Tries of a damaged backup must not cost good ones: the backup of the current file (and the
// rotation after it) comes only once the chosen file has passed its checks.
TEST_F(MaintenanceTest, FailedRestoresRemoveNoGoodBackup)
{
    IniFile settings(programdir::settingsFile());
    // A retention of five makes a sixth backup push out the oldest one.
    settings.writeInteger(QStringLiteral("Backup"), QStringLiteral("Keep"), 5);
    ASSERT_TRUE(settings.save());
    const QString folder = dir.path(QStringLiteral("Backup"));
    for (int day = 1; day <= 5; ++day) {
        // A different clock time for each backup gives each one its own file name.
        appclock::ScopedNow now(QDateTime(QDate(2026, 12, day), QTime(8, 0)));
        ASSERT_TRUE(backups::write(file, folder, backups::Occasion::Login,
                                   backups::rotation(programdir::settingsFile()))
                        .ok());
    }
    const QStringList good = folderEntries(folder);
    ASSERT_EQ(good.size(), 5);
    const QString damaged = damagedBackup(file, dir.path(QStringLiteral("damaged.mdb")));
    ASSERT_FALSE(damaged.isEmpty());

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // Each attempt has its own time, so any backup it wrote would add a new name to the
        // folder.
        appclock::ScopedNow now(QDateTime(QDate(2026, 12, 6), QTime(9, attempt)));
        expectFile(damaged);
        expectBox(Dialogs::Yes);
        expectBox(Dialogs::Ok);
        restore();
        EXPECT_FALSE(lastShown().text.startsWith(QStringLiteral("成功")));
        // A failed try neither writes a backup nor triggers the rotation that would delete the
        // oldest one.
        EXPECT_EQ(folderEntries(folder), good) << "every good backup kept, none written";
    }

    // A restore that can happen keeps the current file and rotates as before.
    appclock::ScopedNow now(QDateTime(QDate(2026, 12, 6), QTime(10, 0)));
    // The newest good backup is used as a sound file to restore from.
    expectFile(folder + QLatin1Char('/') + good.last());
    expectBox(Dialogs::Yes);
    expectBox(Dialogs::Ok);
    restore();
    EXPECT_EQ(lastShown().text, QStringLiteral("成功恢复数据库,请及时备份数据库!"));
    const QStringList after = folderEntries(folder);
    // Still five: the restore's backup, named from the clock set above, took the place of the
    // oldest.
    EXPECT_EQ(after.size(), 5);
    EXPECT_TRUE(after.contains(QStringLiteral("Data-20261206-100000-restore.mdb")));
    EXPECT_FALSE(after.contains(good.first())) << "the oldest made room";
}

// The database's folder cannot take the copy: the cause and the folder are named, and trying
// again (once there is room, or the folder is writable) can help. Nothing is written elsewhere.
TEST_F(MaintenanceTest, AFullDiskOrAReadOnlyDataFolderIsNamedAndMayBeTriedAgain)
{
    // A sound backup larger than the room left beside the database.
    const QString chosen = dir.path(QStringLiteral("large.mdb"));
    ASSERT_TRUE(QFile::copy(file, chosen));
    {
        db::Handle h = db::openDatabase(chosen, QString::fromLatin1(db::DatabasePassword));
        // 12000 rows with 120 hex characters each push the file past 1 MiB, as the next assertion
        // checks, so it cannot fit on the 1 MiB disk.
        db::exec(h.get(),
                 QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 "
                                "FROM n WHERE i<12000) INSERT INTO CRJL(卡片内码,记录原文) "
                                "SELECT printf('%08X',i), hex(randomblob(60)) FROM n"));
    }
    ASSERT_GT(QFileInfo(chosen).size(), 1024 * 1024);
    const QString place = dir.path(QStringLiteral("Place"));
    testsupport::SmallDisk disk(place, QStringLiteral("1m"));
    // Mounting the small disk can fail; the full-disk case needs it, and the read-only case falls
    // back to file permissions.
    const bool asRoot = disk.mounted();
    const QString target = place + QStringLiteral("/Data.mdb");
    ASSERT_TRUE(QFile::copy(file, target));
    const QByteArray original = bytes(target);

    struct Case
    {
        const char *what;
        bool needsRoot;
        std::function<bool()> make;
        QString cause;
    } cases[] = {
        {"full disk", true, [] { return true; },
         QStringLiteral("磁盘已满：数据文件夹 %1 放不下还原用的副本（约 %2 MB）")
             .arg(QDir::toNativeSeparators(place))
             .arg((QFileInfo(chosen).size() + 1024 * 1024 - 1) / (1024 * 1024))},
        {"read-only folder", false,
         [&] {
             // Without the mounted disk, removing the owner's write bit makes the folder
             // read-only.
             return asRoot ? disk.makeReadOnly()
                           : QFile::setPermissions(place, QFile::ReadOwner | QFile::ExeOwner);
         },
         QStringLiteral("数据文件夹 %1 不能写入").arg(QDir::toNativeSeparators(place))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !asRoot)
            continue; // a full disk needs a file system of its own
        ASSERT_TRUE(c.make());
        Dialogs::clearShown();
        expectBox(Dialogs::Yes);
        expectBox(Dialogs::Ok);
        // Called with the chosen file and the target directly, so no open dialog is shown; the two
        // queued answers are Yes to the confirmation and Ok to the refusal.
        maintenance::restoreFromFile(gauge, *module.con, *module.LGqry1, chosen, target);
        // Unlike an unusable file, a full or read-only folder offers a retry and names the folder.
        expectRefusal(lastShown().text, {true, chosen, c.cause, place});
        EXPECT_EQ(bytes(target), original);
        EXPECT_EQ(folderEntries(place), QStringList{"Data.mdb"});
        EXPECT_TRUE(folderEntries(dir.path(QStringLiteral("Backup"))).isEmpty());
    }
    // Write permission is given back so the temporary directory can be removed after the test.
    if (!asRoot)
        QFile::setPermissions(place, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

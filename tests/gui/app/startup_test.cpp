// Start of the program: one copy at a time, the creation order, and the end without a database.
#include "app/singleinstance.h"
#include "app/startup.h"
#include "common/globals.h"
#include "db/connection.h"
#include "db/datafrm.h"
#include "db/starter.h"
#include "shell/appexit.h"
#include "shell/forms.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <functional>

namespace {

// Fixture for the startup tests: each test begins with reset globals and a cleared exit flag, and
// ends by destroying whatever windows `createWindows` made.
class StartupTest : public testsupport::ScriptedTest
{
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        // Globals such as `Form1` and `DataFile` are read by the checks below, so they are put
        // back to the state `resetGlobals` gives them before every test.
        resetGlobals();
        appexit::setTestMode(true);
        // `programEnded()` is what these tests read to see whether startup ended the program, so
        // the flag left by an earlier test is cleared here.
        appexit::reset();
    }
    void TearDown() override
    {
        // Windows are destroyed before the base fixture's teardown, while what it set up is still
        // in place.
        startup::destroyWindows();
        ScriptedTest::TearDown();
    }
};

TEST_F(StartupTest, WindowsAreCreatedInTheirOrder)
{
    // A starter database with one account under the test's program directory, so `createWindows`
    // finds `Data/Data.mdb` and succeeds.
    createStarterDatabase(dir.root(), QStringLiteral("admin"), QStringLiteral("admin123"));
    QStringList order;
    // `createWindows` appends the class name of each window it creates to `order`, which gives the
    // sequence checked next.
    ASSERT_TRUE(startup::createWindows(&order));
    EXPECT_EQ(order, (QStringList{QStringLiteral("TForm2"), QStringLiteral("TForm1"),
                                  QStringLiteral("TDatafrm"), QStringLiteral("TRsRepFrm"),
                                  QStringLiteral("TForm7"), QStringLiteral("TCRJLBB"),
                                  QStringLiteral("TForm10"), QStringLiteral("TForm12")}));
    EXPECT_TRUE(Form1 && Form2 && Datafrm && RsRepFrm && Form7 && CRJLBB && Form10 && Form12);
    // `DataFile` is derived from the program directory: root plus `Data/Data.mdb`.
    EXPECT_EQ(DataFile, dir.path(QStringLiteral("Data/Data.mdb")));
    // The passage window's creation leaves the shared connection open.
    EXPECT_TRUE(Datafrm->con->connected());
    // A successful start neither ends the program nor shows any box.
    EXPECT_FALSE(appexit::programEnded());
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

TEST_F(StartupTest, WithoutADatabaseTheProgramEnds)
{
    // No database is created here, so the program directory has no `Data/Data.mdb`.
    QStringList order;
    // Boxes are queued in the order they will be shown; two are expected, and the second ends the
    // start.
    expectBox(); // the database layer's own text
    expectBox(); // "系统错误!"
    EXPECT_FALSE(startup::createWindows(&order));
    ASSERT_EQ(Dialogs::shown().size(), 2);
    // The first box's wording comes from the database layer, so only its presence is checked.
    EXPECT_FALSE(Dialogs::shown().first().text.isEmpty());
    EXPECT_EQ(lastShown().text, QStringLiteral("系统错误!"));
    EXPECT_EQ(lastShown().caption, QStringLiteral("警告"));
    EXPECT_EQ(lastShown().icon, Dialogs::Warning);
    EXPECT_TRUE(appexit::programEnded());
    // The start stops before the last window, `TForm12`, is created.
    EXPECT_FALSE(order.contains(QStringLiteral("TForm12")));
}

TEST_F(StartupTest, AnEmptyFileOrOneWithoutTablesEndsTheProgramAndStaysAsItWas)
{
    const QString file = dir.path(QStringLiteral("Data/Data.mdb"));
    // Each case has a name for the failure output and a maker that puts a bad file in place.
    const struct
    {
        const char *name;
        std::function<void()> make;
    } cases[] = {
        {"zero bytes", [&] { dir.write(QStringLiteral("Data/Data.mdb"), QByteArray()); }},
        {"keyed, no tables",
         [&] {
             db::Handle h = db::createDatabase(file, QString::fromLatin1(db::DatabasePassword));
             // Creating and dropping a table writes to the keyed file while leaving it with no
             // tables.
             db::exec(h.get(), QStringLiteral("create table other(a); drop table other;"));
         }},
    };
    for (const auto &c : cases) {
        // Removing the file first keeps one case's file from leaking into the next.
        QFile::remove(file);
        c.make();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The bytes before the start are kept, so the end of the loop can prove a failed start
        // does not modify the file.
        const QByteArray before = f.readAll();
        f.close();
        // The loop runs inside one test, so the exit flag and the shown dialogs are cleared for
        // every case.
        appexit::reset();
        Dialogs::clearShown();
        expectBox(); // the database layer's own text
        expectBox(); // "系统错误!"
        EXPECT_FALSE(startup::createWindows()) << c.name;
        EXPECT_EQ(lastShown().text, QStringLiteral("系统错误!")) << c.name;
        EXPECT_TRUE(appexit::programEnded()) << c.name;
        // `TearDown` runs only once, after the last case, so each case's windows are destroyed
        // here.
        startup::destroyWindows();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << c.name;
        f.close();
    }
}

// A database file that does not open is named with its likely cause, in Chinese only, before
// "系统错误!" ends the program.
TEST_F(StartupTest, AFileThatDoesNotOpenIsNamedWithItsLikelyCause)
{
    const QString file = dir.path(QStringLiteral("Data/Data.mdb"));
    const struct
    {
        const char *name;
        std::function<void()> make;
        QString cause;
    } cases[] = {
        {"another password",
         [&] {
             // A keyed file with a table and a row, but keyed with a password other than the
             // program's.
             db::Handle h = db::createDatabase(file, QStringLiteral("111111"));
             db::exec(h.get(),
                      QStringLiteral("create table users(a); insert into users values (1)"));
         },
         QStringLiteral(
             "无法用本程序的数据库密码打开：它可能是用其他密码加密的数据库，也可能文件开头已损坏")},
        {"a text file",
         [&] {
             // The 15-byte line repeated 99 times gives a 1485-byte file of plain text.
             dir.write(QStringLiteral("Data/Data.mdb"),
                       QByteArray("not a database\n").repeated(99));
         },
         QStringLiteral("这不是数据库文件")},
        {"a plain SQLite file",
         [&] {
             // The engine's documented way to an unencrypted file: an export without a key.
             const QString keyed = dir.path(QStringLiteral("keyed.mdb"));
             QFile::remove(keyed);
             db::Handle h = db::createDatabase(keyed, QString::fromLatin1(db::DatabasePassword));
             // The keyed copy is exported into an attached database with an empty key, which
             // writes an unencrypted SQLite file at the program's data path.
             db::exec(h.get(), QStringLiteral("create table users(a); ATTACH DATABASE '%1' AS "
                                              "plain KEY ''; SELECT sqlcipher_export('plain'); "
                                              "DETACH DATABASE plain")
                                   .arg(file));
         },
         QStringLiteral("这是未加密的 SQLite 数据库，不是本程序的数据库")},
        {"no file", [] {}, QStringLiteral("找不到这个文件")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The whole `Data` folder is wiped and recreated, so every case starts from an empty
        // folder.
        QDir(dir.path(QStringLiteral("Data"))).removeRecursively();
        QDir().mkpath(dir.path(QStringLiteral("Data")));
        c.make();
        appexit::reset();
        Dialogs::clearShown();
        expectBox(); // why the file does not open
        expectBox(); // "系统错误!"
        EXPECT_FALSE(startup::createWindows());
        ASSERT_EQ(Dialogs::shown().size(), 2);
        const QString text = Dialogs::shown().first().text;
        // The message shows the path with native separators, so the comparison uses the same form.
        const QString shownFile = QDir::toNativeSeparators(file);
        EXPECT_TRUE(text.startsWith(QStringLiteral("无法打开数据库文件 ") + shownFile))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.cause)) << text.toStdString();
        // The file's path and the words SQLite and Backup are removed first; after that, any run
        // of three or more Latin letters means English text slipped into the message.
        QString rest = text;
        rest.remove(shownFile).remove(QStringLiteral("SQLite")).remove(QStringLiteral("Backup"));
        EXPECT_FALSE(rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))))
            << "no English: " << text.toStdString();
        EXPECT_EQ(lastShown().text, QStringLiteral("系统错误!"));
        EXPECT_TRUE(appexit::programEnded());
        startup::destroyWindows();
    }
}

TEST_F(StartupTest, ASecondCopyIsRefused)
{
    // A fresh UUID in the lock name keeps concurrent test runs, and earlier runs, from meeting
    // this lock.
    const QString name =
        QStringLiteral("Velmora-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance first(name);
    // Two holders of the same name in one process stand for two copies of the program.
    SingleInstance second(name);
    EXPECT_TRUE(startup::checkSingleInstance(first));
    expectBox();
    EXPECT_FALSE(startup::checkSingleInstance(second));
    EXPECT_EQ(lastShown().text, QStringLiteral("该程序已经运行!."));
    EXPECT_EQ(lastShown().caption, QStringLiteral("Velmora"));
    EXPECT_EQ(lastShown().icon, Dialogs::Critical);
    // A refused copy creates no window.
    EXPECT_FALSE(Form1) << "no window exists";
}

TEST_F(StartupTest, TheLockIsFreeAgainWhenTheFirstCopyEnds)
{
    const QString name =
        QStringLiteral("Velmora-test-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        SingleInstance first(name, dir.root());
        ASSERT_EQ(first.acquire(), SingleInstance::Outcome::Acquired);
    }
    SingleInstance later(name, dir.root());
    EXPECT_EQ(later.acquire(), SingleInstance::Outcome::Acquired);
}

TEST_F(StartupTest, ACopyOnTheSameDirectoryIsRefusedWhateverItsLockName)
{
    // Another account, or the same one with another runtime folder, meets the first copy at the
    // program directory.
    const auto name = [] {
        return QStringLiteral("Velmora-test-") + QUuid::createUuid().toString(QUuid::Id128);
    };
    // With a program directory, a lock is also taken at that directory; this second lock is what a
    // copy with another lock name meets.
    SingleInstance first(name(), dir.root());
    ASSERT_TRUE(startup::checkSingleInstance(first, dir.root()));
    SingleInstance second(name(), dir.root());
    expectBox();
    EXPECT_FALSE(startup::checkSingleInstance(second, dir.root()));
    // The refusal message names the program directory it was refused on.
    EXPECT_TRUE(lastShown().text.contains(dir.root())) << lastShown().text.toStdString();
    EXPECT_EQ(lastShown().icon, Dialogs::Critical);

    // Another directory is another installation.
    testsupport::TempProgramDir other;
    SingleInstance elsewhere(name(), other.root());
    EXPECT_EQ(elsewhere.acquire(), SingleInstance::Outcome::Acquired);
}

TEST_F(StartupTest, TheUserLockLivesInTheUsersOwnRuntimeFolder)
{
    // /tmp is shared by every account: a lock there (left or held) kept the others out.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path(QStringLiteral("run"))));
    QDir().mkpath(dir.path(QStringLiteral("run")));
    QFile::setPermissions(dir.path(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = singleInstanceLockPath(QStringLiteral("Velmora"));
    // The variable is unset right after the path is read, so later tests do not see it.
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(path, dir.path(QStringLiteral("run/Velmora.lock")));
}

} // namespace

namespace {

// Qt's own texts and the locale of dates are Chinese whatever the system's locale is (the
// tests run under C.UTF-8).
TEST(ChineseTest, QtsOwnTextsAndDatesAreChineseUnderAnyLocale)
{
    // The premise is the C locale, so any Chinese seen below comes from `useChinese`, not from the
    // system.
    ASSERT_EQ(QLocale::system().language(), QLocale::C);
    // `useChinese` returns false when the translations cannot be loaded, and the rest of the test
    // is then meaningless.
    ASSERT_TRUE(startup::useChinese()) << "Qt's Simplified Chinese translations are not installed";
    const struct
    {
        const char *context, *source, *chinese;
    } texts[] = {
        {"QPlatformTheme", "Cancel", "取消"},
        {"QFileDialog", "Look in:", "查找范围："},
        {"QLineEdit", "&Paste", "粘贴(&P)"},
    };
    for (const auto &t : texts)
        EXPECT_EQ(QCoreApplication::translate(t.context, t.source), QString::fromUtf8(t.chinese))
            << t.source;
    // A default-constructed `QLocale` follows `QLocale::setDefault`; the last line of this test
    // puts it back to C so later tests do not inherit Chinese dates.
    const QLocale shown;
    EXPECT_EQ(shown.monthName(12), QStringLiteral("十二月"));
    // Day 1 is Monday in `QLocale`, so its short Chinese name is 周一.
    EXPECT_EQ(shown.dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
    QLocale::setDefault(QLocale::c());
}

} // namespace

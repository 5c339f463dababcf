// The real program: the database command, and a start that reaches the login window.
#include "db/connection.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Every test launches this one executable, found under the directory the test support reports for
// built binaries.
QString program()
{
    return testsupport::binDir() + QStringLiteral("/velmora");
}

// The result of one run of the program. The code stays -1 and both texts stay empty when the run
// did not finish, so a test that expects code 0 fails instead of reading half an answer.
struct Outcome
{
    int code = -1;
    QString out;
    QString err;
};

// Starts the program with the test's own environment and the given arguments, then waits up to 30
// seconds. A finished run yields its exit code and both output streams decoded as UTF-8.
Outcome run(const QStringList &args)
{
    QProcess p;
    p.start(program(), args);
    Outcome r;
    // waitForFinished returns false on a timeout or when the start itself failed. The child is
    // killed then, and r is returned unchanged with code -1.
    if (!p.waitForFinished(30000)) {
        p.kill();
        return r;
    }
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Each option must end normally with code 0 and print the expected text on standard output. Every
// case runs with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed from its environment.
TEST(Program, HelpAndVersionAnswerWithoutADisplay)
{
    // No display and no platform: these must not need one.
    const struct
    {
        // option is the only argument passed. says is a fragment standard output must contain: for
        // example, "-h" must list --create-database.
        const char *option;
        const char *says;
    } cases[] = {
        {"--help", "Usage: velmora"}, {"-h", "--create-database"}, {"--version", "velmora 1."}};
    for (const auto &c : cases) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(program(), {QString::fromLatin1(c.option)});
        // An ASSERT here ends the whole test at the first hung option. The streamed option names
        // which case it was.
        ASSERT_TRUE(p.waitForFinished(30000)) << c.option;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.option;
        EXPECT_EQ(p.exitCode(), 0) << c.option;
        EXPECT_TRUE(p.readAllStandardOutput().contains(c.says)) << c.option;
    }
}

// Each case must end normally with code 2, write nothing on standard output, and put both the
// offending word and the usage text on standard error.
TEST(Program, RefusesAnOptionItDoesNotKnowWithoutStarting)
{
    // No display: the refusal must come before anything needs one.
    const QStringList cases[] = {{QStringLiteral("--no-such-option")},
                                 {QStringLiteral("--dir")},
                                 {QStringLiteral("--dir"), QStringLiteral("/tmp"),
                                  QStringLiteral("--creat-database")}};
    // The three cases are an unknown option, "--dir" with no value after it, and a misspelled
    // command after a valid "--dir /tmp".
    for (const QStringList &args : cases) {
        // Labels every failure inside the loop with the joined arguments, such as "--dir /tmp
        // --creat-database".
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(program(), args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 2);
        const QByteArray err = p.readAllStandardError();
        // In every case the last argument is the word being refused, so the error text must quote
        // it.
        EXPECT_TRUE(err.contains(args.last().toUtf8())) << err.toStdString();
        EXPECT_TRUE(err.contains("Usage: velmora")) << err.toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
}

// The first create run must succeed and lay out the database, the help page and the branding
// template. A second run with the same arguments must fail without changing the database. A run
// without a password must fail and create no database.
TEST(Program, CreatesAnEncryptedStarterDatabaseOnce)
{
    testsupport::TempProgramDir dir;
    const QStringList args = {QStringLiteral("--dir"),
                              dir.root(),
                              QStringLiteral("--create-database"),
                              QStringLiteral("--admin-name"),
                              QStringLiteral("chief"),
                              QStringLiteral("--admin-password"),
                              QStringLiteral("s3cret")};
    const Outcome first = run(args);
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("chief"))) << "the account to log in with";
    EXPECT_TRUE(QFile::exists(dir.path(QStringLiteral("Help/index.htm")))) << "the help page";
    EXPECT_TRUE(QFile::exists(dir.path(QStringLiteral("Help/images/cardtab.png"))));
    // The branding template, every key there and empty, for the site to fill in.
    QFile branding(dir.path(QStringLiteral("IniFile/System.ini")));
    ASSERT_TRUE(branding.open(QIODevice::ReadOnly));
    const QByteArray template_ = branding.readAll();
    // Each section header and each empty key of the template must appear somewhere in the file.
    for (const char *entry : {"[title]", "TitleName=", "[GS]", "GSName=", "[WZ]", "WZName="})
        EXPECT_TRUE(template_.contains(entry)) << entry;
    EXPECT_TRUE(first.out.contains(QStringLiteral("System.ini"))) << "the site is told where";
    // Readable by its owner only, like the folder that holds it.
    for (const char *made : {"Data", "Data/Data.mdb"}) {
        // Zero-initialised with {} so that no stale field is read if stat fails. The ASSERT below
        // catches that failure first.
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(dir.path(QString::fromLatin1(made))).constData(), &st),
                  0);
        // Masking with 077 keeps only the group and other permission bits, and all of them must be
        // clear, for both the folder and the file.
        EXPECT_EQ(st.st_mode & 077, 0u) << made;
    }
    QFile file(dir.path(QStringLiteral("Data/Data.mdb")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A plain SQLite file begins with the header text "SQLite format 3". Its absence in the first
    // 16 bytes shows the file is not stored as plain SQLite.
    EXPECT_FALSE(file.read(16).startsWith("SQLite format 3"));
    file.close();
    // The whole file is captured after reopening, so the second run can be checked byte for byte
    // against it.
    const QByteArray before = [&] {
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    file.close();

    const Outcome again = run(args);
    // Running the create command again on a directory that already has a database must be refused,
    // with a message on standard error.
    EXPECT_NE(again.code, 0);
    EXPECT_FALSE(again.err.isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "an existing database is never overwritten";

    testsupport::TempProgramDir other;
    // Only --admin-password is left out here, in a fresh directory.
    const Outcome bad =
        run({QStringLiteral("--dir"), other.root(), QStringLiteral("--create-database"),
             QStringLiteral("--admin-name"), QStringLiteral("x")});
    EXPECT_NE(bad.code, 0) << "no password";
    // The refusal must come before the database file is made.
    EXPECT_FALSE(QFile::exists(other.path(QStringLiteral("Data/Data.mdb"))));
}

// Each case sets the mode of the program directory, runs the create command, and then checks the
// permission bits of every file the command left anywhere under it.
TEST(Program, WhatTheDatabaseCommandCreatesFollowsTheDirectorysModeRule)
{
    // A directory of one user: what is made there is that user's alone. A directory a group
    // shares (set-group-ID): the group reads and writes it too. Others never.
    const struct
    {
        const char *kind;
        mode_t dirMode;
        // All mustHave bits must be set and all mustNotHave bits clear. For example, a 02770
        // directory needs files with 0660 and none of 0007.
        mode_t mustHave, mustNotHave;
    } cases[] = {
        {"private", 0700, 0600, 0077},
        {"group", 02770, 0660, 0007},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        testsupport::TempProgramDir dir;
        // The mode is set before the run, so the program creates everything under it. 02770 is
        // set-group-ID plus read, write and search for owner and group.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.root()).constData(), c.dirMode), 0);
        const Outcome made =
            run({QStringLiteral("--dir"), dir.root(), QStringLiteral("--create-database"),
                 QStringLiteral("--admin-name"), QStringLiteral("admin"),
                 QStringLiteral("--admin-password"), QStringLiteral("admin123")});
        ASSERT_EQ(made.code, 0) << made.err.toStdString();
        int files = 0;
        // QDir::Hidden makes dot-files count too, so a hidden file with the wrong mode cannot slip
        // past.
        QDirIterator it(dir.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            struct stat st
            {
            };
            ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & c.mustHave, c.mustHave) << file.toStdString();
            EXPECT_EQ(st.st_mode & c.mustNotHave, 0u) << file.toStdString();
            ++files;
        }
        // The database, the settings template and the help page with its pictures.
        EXPECT_TRUE(QFile::exists(dir.path(QStringLiteral("Help/images/cardtab.png"))));
        // Without this count, the loop's checks would pass on a directory where the iterator found
        // nothing.
        EXPECT_GT(files, 3);
    }
}

// A directory prepared by the create command is started with the offscreen platform. The program
// must compact the database while it keeps running.
TEST(Program, StartsAndKeepsRunningOnAReadyDirectory)
{
    testsupport::TempProgramDir dir;
    ASSERT_EQ(run({QStringLiteral("--dir"), dir.root(), QStringLiteral("--create-database"),
                   QStringLiteral("--admin-name"), QStringLiteral("admin"),
                   QStringLiteral("--admin-password"), QStringLiteral("admin123")})
                  .code,
              0);
    const QString data = dir.path(QStringLiteral("Data/Data.mdb"));
    // Passage records written and deleted again leave free pages that only a compaction returns.
    {
        // The database is opened directly with db::DatabasePassword. The block ends the handle's
        // scope before the program is launched.
        db::Handle h = db::openDatabase(data, QString::fromLatin1(db::DatabasePassword));
        // The recursive query yields i from 1 to 2000. Each row gets an eight-digit hex code,
        // 000007D0 for i = 2000, and 80 hex characters from 40 random bytes. Deleting every row
        // then leaves the file at its grown size.
        db::exec(h.get(),
                 QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                                "WHERE i<2000) INSERT INTO CRJL(卡片内码,记录原文) "
                                "SELECT printf('%08X',i), hex(randomblob(40)) FROM n;"
                                "DELETE FROM CRJL;"));
    }
    // filled is the size with the free pages still inside. created is the modification time, used
    // to show the file was rewritten later.
    const qint64 filled = QFileInfo(data).size();
    const QDateTime created = QFileInfo(data).lastModified();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A fresh random value for each launch, so no two launches in this file share one.
    env.insert(QStringLiteral("VELMORA_INSTANCE"),
               QStringLiteral("velmora-e2e-") + QUuid::createUuid().toString(QUuid::Id128));
    p.setProcessEnvironment(env);
    p.start(program(), {QStringLiteral("--dir"), dir.root()});
    ASSERT_TRUE(p.waitForStarted());
    // Splash for a second, then the windows and the login window, which compacts the database:
    // the deleted records' space is gone, and the program waits there.
    const QDeadlineTimer deadline(60000);
    // Polls until the file drops below a quarter of filled, the 60 seconds pass, or the process
    // ends. waitForFinished(100) serves as a sleep that returns early on exit.
    while (QFileInfo(data).size() >= filled / 4 && !deadline.hasExpired() &&
           p.state() == QProcess::Running)
        p.waitForFinished(100);
    // Still running means the program did not end after compacting. Standard error is shown if it
    // did end.
    EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    EXPECT_GT(QFileInfo(data).lastModified(), created);
    EXPECT_TRUE(QFile::exists(data));
    // For example, if filled were 400 KB, the file must now be under 100 KB.
    EXPECT_LT(QFileInfo(data).size(), filled / 4);
    // The program would otherwise stay at the login window, so it is killed and reaped.
    p.kill();
    p.waitForFinished();
}

// A new program directory whose database is large (about 30 MB of passages) with half its pages
// free: the login window backs it up, then compacts it. Returns the database file.
QString largeDatabaseWithHalfItsPagesFree(testsupport::TempProgramDir &dir)
{
    // EXPECT is used because gtest's ASSERT macros only work in functions returning void. A failed
    // creation is recorded and the function goes on.
    EXPECT_EQ(run({QStringLiteral("--dir"), dir.root(), QStringLiteral("--create-database"),
                   QStringLiteral("--admin-name"), QStringLiteral("admin"),
                   QStringLiteral("--admin-password"), QStringLiteral("admin123")})
                  .code,
              0);
    const QString data = dir.path(QStringLiteral("Data/Data.mdb"));
    db::Handle h = db::openDatabase(data, QString::fromLatin1(db::DatabasePassword));
    // Inserts 60000 rows of 1000 hex characters each from 500 random bytes, about 60 MB of text.
    // It then deletes the rows whose 序号 is at most 30000.
    db::exec(h.get(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                                     "WHERE i<60000) INSERT INTO CRJL(卡片内码,记录原文) "
                                     "SELECT printf('%08X',i), hex(randomblob(500)) FROM n;"
                                     "DELETE FROM CRJL WHERE 序号 <= 30000;"));
    return data;
}

// The program killed while the login window writes its backup before compacting: nothing is left
// under a backup's name and the database is untouched; the next start removes the killed copy,
// writes the backup and compacts.
TEST(Program, KilledDuringAnAutomaticBackupKeepsNoPartialBackup)
{
    testsupport::TempProgramDir dir;
    QString data;
    ASSERT_NO_FATAL_FAILURE(data = largeDatabaseWithHalfItsPagesFree(dir));
    // Reads the whole database, or gives an empty array if the file cannot be opened. This lets
    // the content be compared before and after.
    const auto bytes = [&] {
        QFile f(data);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    // 50 << 20 is 52428800 bytes, enough for the backup copy to take long enough to be watched.
    ASSERT_GT(before.size(), 50 << 20);
    const QDir backupDir(dir.path(QStringLiteral("Backup")));
    // staged matches a backup name followed by a dot and exactly six characters, the copy still
    // being written. named matches only finished backups, since its names must end in .mdb.
    const QStringList staged = {QStringLiteral("Data-*.mdb.??????")};
    const QStringList named = {QStringLiteral("Data-*.mdb")};

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELMORA_INSTANCE"),
               QStringLiteral("velmora-e2e-") + QUuid::createUuid().toString(QUuid::Id128));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program(), {QStringLiteral("--dir"), dir.root()});
    ASSERT_TRUE(p.waitForStarted());
    // Watch for the copy being written and kill the program right then.
    QDeadlineTimer deadline(60000);
    bool caught = false;
    while (!deadline.hasExpired() && p.state() == QProcess::Running) {
        const QStringList copies = backupDir.entryList(staged, QDir::Files | QDir::Hidden);
        // A staged copy only counts once it has bytes in it, so the kill lands mid-write. SIGKILL
        // cannot be caught, so the program gets no chance to clean up.
        if (!copies.isEmpty() && QFileInfo(backupDir.filePath(copies.first())).size() > 0) {
            ::kill(pid_t(p.processId()), SIGKILL);
            caught = true;
            break;
        }
        // The poll runs every 200 microseconds so the copy is not missed.
        QThread::usleep(200);
    }
    p.waitForFinished();
    ASSERT_TRUE(caught) << "the backup was not seen being written";
    // The interrupted copy must not have been renamed into a finished backup.
    EXPECT_EQ(backupDir.entryList(named, QDir::Files), QStringList())
        << "no file under a backup's name";
    // Exactly the one interrupted copy remains for the next start to find.
    EXPECT_EQ(backupDir.entryList(staged, QDir::Files | QDir::Hidden).size(), 1)
        << "the killed copy is all there is";
    EXPECT_EQ(bytes(), before) << "not compacted without its backup";

    // The next start: the killed copy goes, the backup is written and the file compacted.
    env.insert(QStringLiteral("VELMORA_INSTANCE"),
               QStringLiteral("velmora-e2e-") + QUuid::createUuid().toString(QUuid::Id128));
    // The second launch gets its own new VELMORA_INSTANCE value.
    QProcess again;
    again.setProcessEnvironment(env);
    again.start(program(), {QStringLiteral("--dir"), dir.root()});
    ASSERT_TRUE(again.waitForStarted());
    QDeadlineTimer second(60000);
    // Waits until the file is smaller than before and no SQLite rollback journal exists beside it,
    // meaning compaction has finished.
    while (!second.hasExpired() && (QFileInfo(data).size() >= before.size() ||
                                    QFile::exists(data + QStringLiteral("-journal"))))
        QThread::msleep(50);
    again.kill();
    again.waitForFinished();
    EXPECT_LT(QFileInfo(data).size(), before.size()) << "compacted";
    const QStringList kept = backupDir.entryList(named, QDir::Files);
    // After the restart, one finished backup must exist, with the full pre-compaction size. No
    // staged copy may be left.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept.first().endsWith(QStringLiteral("-compact.mdb")))
        << kept.first().toStdString();
    EXPECT_EQ(QFileInfo(backupDir.filePath(kept.first())).size(), before.size());
    EXPECT_EQ(backupDir.entryList(staged, QDir::Files | QDir::Hidden), QStringList());
}

// SIGTERM while the login window writes its backup before compacting: the window's event loop
// is turning, so the program ends at once; the backup is stopped and its copy removed, nothing is
// compacted, and no older backup is touched.
TEST(Program, EndsAtOnceOnSigtermDuringTheLoginWindowsBackupAndLeavesNoCopy)
{
    testsupport::TempProgramDir dir;
    QString data;
    ASSERT_NO_FATAL_FAILURE(data = largeDatabaseWithHalfItsPagesFree(dir));
    const auto bytes = [&] {
        QFile f(data);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    const QDir backupDir(dir.path(QStringLiteral("Backup")));
    // A planted older backup must survive untouched and be the only file left afterwards.
    dir.write(QStringLiteral("Backup/Data-20200101-080000-login.mdb"), "an older backup");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELMORA_INSTANCE"),
               QStringLiteral("velmora-e2e-") + QUuid::createUuid().toString(QUuid::Id128));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program(), {QStringLiteral("--dir"), dir.root()});
    ASSERT_TRUE(p.waitForStarted());
    QDeadlineTimer deadline(60000);
    bool caught = false;
    while (!deadline.hasExpired() && p.state() == QProcess::Running) {
        const QStringList copies =
            backupDir.entryList({QStringLiteral("Data-*.mdb.??????")}, QDir::Files | QDir::Hidden);
        // Unlike the SIGKILL test, any staged name triggers the signal, even before bytes appear.
        // SIGTERM can be handled by the program.
        if (!copies.isEmpty()) {
            ::kill(pid_t(p.processId()), SIGTERM);
            caught = true;
            break;
        }
        QThread::usleep(200);
    }
    ASSERT_TRUE(caught) << "the backup was not seen being written";
    // Bounded at 30 seconds. On a timeout the process is killed and reaped, so no stray program
    // outlives the test, and then the assert fails.
    const bool ended = p.waitForFinished(30000);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    ASSERT_TRUE(ended) << "still running after SIGTERM";
    // A normal exit with code 0 shows the program handled SIGTERM itself. Ending by the signal's
    // default action would report a crash exit.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Listing every file, hidden ones included, must give just the older backup.
    EXPECT_EQ(backupDir.entryList(QDir::Files | QDir::Hidden),
              QStringList{"Data-20200101-080000-login.mdb"})
        << "no copy left of the stopped backup, the older one kept";
    // The database bytes must equal those read before the program started.
    EXPECT_TRUE(bytes() == before) << "not compacted without its backup";
}

} // namespace

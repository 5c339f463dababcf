// Automatic backups: their names, the list, rotation, the day's first login, the checked copy and
// what a full disk, a read-only folder, a damaged database and a killed backup leave behind.
#include "dbfixture.h"
#include "smalldisk.h"

#include "common/clock.h"
#include "common/inifile.h"
#include "db/backups.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using backups::Occasion;

// Turns an ISO date-time string into a QDateTime, used both to pin the clock and to build expected
// backup names.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Runs backups on the fixture's database `file` into a Backup folder inside the fixture's
// directory.
class BackupsTest : public DbTest
{
protected:
    QString folder() const { return dir.path(QStringLiteral("Backup")); }

    // Shorthand for the common case: only a kept count is given, and it is wrapped into a
    // Rotation.
    backups::Result writeAt(const char *iso, Occasion occasion = Occasion::Login, int keep = 30,
                            const QString &spare = {}) const
    {
        return writeAt(iso, occasion, backups::Rotation{keep}, spare);
    }
    backups::Result writeAt(const char *iso, Occasion occasion, const backups::Rotation &rule,
                            const QString &spare = {},
                            const backups::ProgressFunction &progress = {}) const
    {
        // The application clock reads `iso` while `now` lives, so the backup's file name and any
        // day checks use that moment.
        appclock::ScopedNow now(at(iso));
        return backups::write(file, folder(), occasion, rule, spare, progress);
    }

    // Every entry of the folder, hidden ones too, by name.
    QStringList everything() const
    {
        // Hidden entries are included so that leftover temporary copies are counted too.
        return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                        QDir::Name);
    }

    QStringList listed() const
    {
        // Holds only the names backups::list accepts, in the order it returns them.
        QStringList names;
        for (const backups::Entry &e : backups::list(folder()))
            names << QFileInfo(e.path).fileName();
        return names;
    }

    static QStringList accounts(const QString &path)
    {
        // Opens a backup copy and returns its user names ordered by id, which shows the moment the
        // copy was taken.
        db::Handle h = db::openDatabase(path, QString::fromLatin1(db::DatabasePassword), true);
        db::Statement st(h.get(), QStringLiteral("select user_name from users order by id"));
        QStringList out;
        while (st.step())
            out << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0)));
        return out;
    }

    // Enough passage rows that the file outgrows a small disk.
    void fillPassages(int rows) const
    {
        // The recursive query counts 1..rows. Each row gets an 8-digit hex card code and 120 hex
        // characters made from 60 random bytes.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                            "WHERE i<%1) INSERT INTO CRJL(卡片内码,记录原文) "
                            "SELECT printf('%08X',i), hex(randomblob(60)) FROM n")
                 .arg(rows));
    }
};

TEST(BackupNames, SayWhenAndWhyAndNothingElseCountsAsABackup)
{
    const QDateTime t = at("2026-12-11T09:55:07");
    struct Case
    {
        Occasion occasion;
        int serial;
        const char *name;
    } cases[] = {
        {Occasion::Login, 1, "Data-20261211-095507-login.mdb"},
        {Occasion::Restore, 1, "Data-20261211-095507-restore.mdb"},
        {Occasion::Compaction, 2, "Data-20261211-095507-compact-2.mdb"},
        {Occasion::Login, 12, "Data-20261211-095507-login-12.mdb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The name is Data-date-time-occasion.mdb. Serial 1 adds nothing, while serial 2 and above
        // add -serial.
        EXPECT_EQ(backups::fileName(t, c.occasion, c.serial), QString::fromLatin1(c.name));
        const std::optional<backups::Entry> e = backups::parse(QString::fromLatin1(c.name));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->time, t);
        EXPECT_EQ(e->occasion, c.occasion);
        EXPECT_EQ(e->serial, c.serial);
    }
    // Rejected names: the plain database, names with a suffix, an upper-case extension, month 13,
    // an unknown occasion word, an explicit -1 (serial 1 has no suffix), a leading zero, extra
    // characters at either end, and a serial beyond int range.
    for (const char *foreign :
         {"Data.mdb", "远距离Velmora.mdb", "Data-20261211-095507-login.mdb.Ab12Cd",
          "Data-20261211-095507-login.MDB", "Data-20261311-095507-login.mdb",
          "Data-20261211-095507-daily.mdb", "Data-20261211-095507-login-1.mdb",
          "Data-20261211-095507-login-02.mdb", "xData-20261211-095507-login.mdb",
          "Data-20261211-095507-login.mdb\n", "Data-20261211-095507-login-99999999999.mdb"})
        EXPECT_FALSE(backups::parse(QString::fromUtf8(foreign))) << foreign;
}

TEST_F(BackupsTest, WritesACheckedCopyNamedByItsTimeAndListsTheNewestFirst)
{
    // The umask is 077 only while the first backup creates the folder, and is put back right
    // after.
    const mode_t mask = ::umask(077);
    const backups::Result first = writeAt("2026-12-10T18:00:00");
    ::umask(mask);
    ASSERT_TRUE(first.ok()) << first.reason.toStdString();
    EXPECT_EQ(first.path, folder() + QStringLiteral("/Data-20261210-180000-login.mdb"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the owners' data stay their user's";

    exec(QStringLiteral("insert into users (user_name) values ('later')"));
    // Two within one second, a restore's in between.
    ASSERT_TRUE(writeAt("2026-12-11T09:00:00", Occasion::Restore).ok());
    // A second backup in the same second and for the same occasion gets serial 2.
    ASSERT_TRUE(writeAt("2026-12-11T09:00:00", Occasion::Restore).ok());
    ASSERT_TRUE(writeAt("2026-12-11T08:59:59", Occasion::Compaction).ok());
    // The list is newest first. Within one second the higher serial comes first, and the 08:59:59
    // compaction sorts after both 09:00:00 restores even though it was written last.
    EXPECT_EQ(listed(),
              (QStringList{"Data-20261211-090000-restore-2.mdb", "Data-20261211-090000-restore.mdb",
                           "Data-20261211-085959-compact.mdb", "Data-20261210-180000-login.mdb"}));
    // The first copy predates the insert, so only the newest copy holds both accounts.
    EXPECT_EQ(accounts(first.path), QStringList{"admin"});
    EXPECT_EQ(accounts(backups::list(folder()).first().path), (QStringList{"admin", "later"}));
    EXPECT_EQ(everything().size(), 4) << "nothing else is left in the folder";
}

TEST_F(BackupsTest, TheDaysFirstLoginIsTheOneWithoutABackupOfThatDay)
{
    const QDate today(2026, 12, 11);
    EXPECT_TRUE(backups::dueToday(backups::list(folder()), today)) << "no backup at all";
    // A backup at 23:59:59 the day before does not count for today.
    ASSERT_TRUE(writeAt("2026-12-10T23:59:59").ok());
    EXPECT_TRUE(backups::dueToday(backups::list(folder()), today)) << "yesterday's";
    // A backup at 00:00:00 today counts, whatever its occasion.
    ASSERT_TRUE(writeAt("2026-12-11T00:00:00", Occasion::Compaction).ok());
    EXPECT_FALSE(backups::dueToday(backups::list(folder()), today))
        << "any backup of today, whatever wrote it";
    EXPECT_TRUE(backups::dueToday(backups::list(folder()), today.addDays(1)));
}

TEST_F(BackupsTest, RotationKeepsTheNewestAndSparesTheFileBeingRestored)
{
    // These files do not match the backup name pattern, so rotation must leave them alone.
    dir.write(QStringLiteral("Backup/my own copy.mdb"), "operator's");
    dir.write(QStringLiteral("Backup/Data-manual.mdb"), "operator's");
    for (const char *t : {"2026-12-01T08:00:00", "2026-12-02T08:00:00", "2026-12-03T08:00:00",
                          "2026-12-04T08:00:00", "2026-12-05T08:00:00"})
        ASSERT_TRUE(writeAt(t, Occasion::Login, 3).ok()) << t;
    EXPECT_EQ(listed(),
              (QStringList{"Data-20261205-080000-login.mdb", "Data-20261204-080000-login.mdb",
                           "Data-20261203-080000-login.mdb"}));

    // A restore of the oldest kept: its backup goes in, the chosen file stays.
    const QString oldest = folder() + QStringLiteral("/Data-20261203-080000-login.mdb");
    // The file being restored is spared even though it is the oldest, so four remain with keep 3.
    ASSERT_TRUE(writeAt("2026-12-06T08:00:00", Occasion::Restore, 3, oldest).ok());
    EXPECT_TRUE(QFile::exists(oldest));
    EXPECT_EQ(listed().size(), 4);
    // The next backup takes the count back to the limit.
    ASSERT_TRUE(writeAt("2026-12-07T08:00:00", Occasion::Login, 3).ok());
    // Once nothing is spared, the count returns to 3: 12-04 and 12-03 are removed, leaving 12-07,
    // 12-06 and 12-05.
    EXPECT_EQ(listed(),
              (QStringList{"Data-20261207-080000-login.mdb", "Data-20261206-080000-restore.mdb",
                           "Data-20261205-080000-login.mdb"}));
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/my own copy.mdb")));
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/Data-manual.mdb")));
}

TEST_F(BackupsTest, HowManyAndHowMuchToKeepComeFromTheSettingsFile)
{
    const QString ini = dir.path(QStringLiteral("velmora.ini"));
    // Without a settings file the defaults are 30 backups and 10240 MB.
    EXPECT_EQ(backups::keepCount(ini), 30) << "no file";
    EXPECT_EQ(backups::maxMegabytes(ini), 10240) << "no file";
    struct Case
    {
        const char *key;
        const char *value;
        int expected;
    } cases[] = {{"Keep", "7", 7},       {"Keep", "1", 1},       {"Keep", "0", 30},
                 {"Keep", "-3", 30},     {"Keep", "many", 30},   {"Keep", "", 30},
                 {"MaxMB", "500", 500},  {"MaxMB", "1", 1},      {"MaxMB", "0", 10240},
                 {"MaxMB", "-5", 10240}, {"MaxMB", "2G", 10240}, {"MaxMB", "", 10240}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // The file is removed for each case so that only that case's key is present.
        QFile::remove(ini);
        IniFile settings(ini);
        settings.writeString(QStringLiteral("Backup"), QString::fromLatin1(c.key),
                             QString::fromLatin1(c.value));
        ASSERT_TRUE(settings.save());
        const bool keep = qstrcmp(c.key, "Keep") == 0;
        EXPECT_EQ(keep ? backups::keepCount(ini) : backups::maxMegabytes(ini), c.expected);
        const backups::Rotation rule = backups::rotation(ini);
        EXPECT_EQ(rule.keep, keep ? c.expected : 30);
        // Megabytes become bytes by multiplying by 1024 twice; for example, 500 becomes
        // 524,288,000.
        EXPECT_EQ(rule.maxBytes, qint64(keep ? 10240 : c.expected) * 1024 * 1024);
    }
}

// The size limit removes the oldest first until the rest fit; the newest stays whatever its size,
// and the file a restore is reading stays but counts.
TEST_F(BackupsTest, TheSizeLimitRemovesTheOldestFirstButNeverTheNewest)
{
    struct Case
    {
        const char *what;
        // Sizes are given newest first.
        QList<int> sizes; // newest first
        int keep;
        qint64 maxBytes;
        int spare; // index of the file a restore reads, or -1
        QList<int> left;
        int removedForSize;
    } cases[] = {
        {"all fit", {100, 100, 100}, 30, 1000, -1, {0, 1, 2}, 0},
        {"exactly at the limit", {100, 100, 100}, 30, 300, -1, {0, 1, 2}, 0},
        {"two fit", {100, 100, 100, 100}, 30, 250, -1, {0, 1}, 2},
        {"a large newest alone", {300, 100, 100}, 30, 250, -1, {0}, 2},
        {"count first, then size", {100, 100, 100}, 2, 150, -1, {0}, 1},
        {"the restored file stays and counts", {100, 100, 100, 100}, 30, 250, 3, {0, 3}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder.
        QDir(folder()).removeRecursively();
        // A 5000-byte file that does not match the pattern is larger than every limit here. In
        // "all fit", all three backups stay under 1000, which shows it is not counted.
        dir.write(QStringLiteral("Backup/operator's.mdb"), QByteArray(5000, 'o'));
        QStringList names;
        for (int i = 0; i < c.sizes.size(); ++i) {
            // Index i is dated i days before the newest, so index 0 is the newest.
            names << backups::fileName(at("2026-12-11T08:00:00").addDays(-i), Occasion::Login);
            dir.write(QStringLiteral("Backup/") + names.last(), QByteArray(c.sizes.at(i), 'b'));
        }
        // Starts at -1 so the check shows rotate actually set it.
        int bySize = -1;
        backups::rotate(folder(), {c.keep, c.maxBytes},
                        c.spare >= 0 ? folder() + QLatin1Char('/') + names.at(c.spare) : QString(),
                        &bySize);
        QStringList expected;
        for (int i : c.left)
            expected << names.at(i);
        // Tracing "two fit": 4 × 100 = 400 exceeds 250, so the oldest go until 200 is left, which
        // removes 2. In "count first, then size", keep 2 first drops the oldest, which is not
        // counted for size, and then 200 > 150 drops one more. In the last case the spared oldest
        // stays, and its 100 plus the newest 100 give 200.
        EXPECT_EQ(listed(), expected);
        EXPECT_EQ(bySize, c.removedForSize);
        EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/operator's.mdb")));
    }
}

// Through a real backup: the limit applies after each one, and the status line says what it took.
TEST_F(BackupsTest, EachBackupKeepsTheFolderWithinTheLimitAndSaysSo)
{
    const qint64 size = QFileInfo(file).size();
    // The limit is two and a half database sizes, so two copies fit and a third does not.
    const backups::Rotation rule{30, 2 * size + size / 2};
    ASSERT_TRUE(writeAt("2026-12-09T08:00:00", Occasion::Login, rule).ok());
    const backups::Result second = writeAt("2026-12-10T08:00:00", Occasion::Login, rule);
    EXPECT_EQ(second.removedForSize, 0);
    EXPECT_EQ(backups::statusText(second),
              QStringLiteral("今日首次登录，已自动备份数据库：Data-20261210-080000-login.mdb"));
    const backups::Result third = writeAt("2026-12-11T08:00:00", Occasion::Login, rule);
    ASSERT_TRUE(third.ok()) << third.reason.toStdString();
    EXPECT_EQ(listed(),
              (QStringList{"Data-20261211-080000-login.mdb", "Data-20261210-080000-login.mdb"}));
    // The third backup brings the total to about three sizes, over the limit, so the oldest copy
    // is removed for size.
    EXPECT_EQ(third.removedForSize, 1);
    const backups::Result big =
        writeAt("2026-12-12T08:00:00", Occasion::Login, backups::Rotation{30, 5 * backups::MiB});
    EXPECT_EQ(big.removedForSize, 0);
    backups::Result limited = third;
    // The status line adds a size note only when removedForSize is above zero, and it gives the
    // limit in MB from maxBytes.
    limited.maxBytes = 500 * backups::MiB;
    EXPECT_EQ(backups::statusText(limited),
              QStringLiteral("今日首次登录，已自动备份数据库：Data-20261211-080000-login.mdb"
                             "（备份总量超过上限 500 MB，已删除最早的备份 1 份）"));
}

// A backup tells how far it has come; stopped at any step it leaves no copy and removes nothing.
TEST_F(BackupsTest, ABackupTellsItsProgressAndCanBeStoppedWithoutATrace)
{
    // 30000 rows take the file past 2 MiB, so the copy reports several steps.
    fillPassages(30000);
    const qint64 size = QFileInfo(file).size();
    ASSERT_GT(size, 2 * backups::MiB) << "a copy of several steps";

    QList<backups::Progress> steps;
    // The callback returns true each time, letting the backup carry on.
    const backups::Result whole =
        writeAt("2026-12-01T08:00:00", Occasion::Login, backups::Rotation{1}, {},
                [&](const backups::Progress &p) {
                    steps << p;
                    return true;
                });
    ASSERT_TRUE(whole.ok()) << whole.reason.toStdString();
    ASSERT_GE(steps.size(), 3);
    EXPECT_EQ(steps.first().stage, backups::Progress::Copying);
    EXPECT_EQ(steps.first().done, 0);
    EXPECT_EQ(steps.first().total, size);
    // The last Copying report must have the whole file done before checking begins.
    const auto lastCopy = std::find_if(steps.rbegin(), steps.rend(), [](const auto &p) {
        return p.stage == backups::Progress::Copying;
    });
    EXPECT_EQ(lastCopy->done, size);
    EXPECT_EQ(steps.last().stage, backups::Progress::Checking);
    // Reports never go back: stages only advance, and within a stage `done` does not fall.
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end(), [](const auto &a, const auto &b) {
        return a.stage < b.stage || (a.stage == b.stage && a.done < b.done);
    }));
    // Copied bytes are shown in whole MB, so 3 MiB + 5 bytes shows as 3.
    EXPECT_EQ(backups::progressText(
                  {backups::Progress::Copying, 3 * backups::MiB + 5, 585 * backups::MiB}),
              QStringLiteral("正在自动备份数据库（已复制 3 / 585 MB），请稍候…"));
    EXPECT_EQ(backups::progressText({backups::Progress::Checking, 0, 0}),
              QStringLiteral("正在校验数据库备份，请稍候…"));

    // Each callback returns false at a different point; false stops the backup.
    const struct
    {
        const char *what;
        std::function<bool(const backups::Progress &)> carryOn;
    } stops[] = {
        {"before the first byte", [](const backups::Progress &) { return false; }},
        {"half-way through the copy",
         [&](const backups::Progress &p) { return p.done < size / 2; }},
        {"during the check",
         [](const backups::Progress &p) { return p.stage == backups::Progress::Copying; }},
    };
    for (const auto &stop : stops) {
        SCOPED_TRACE(stop.what);
        const backups::Result r =
            writeAt("2026-12-11T08:00:00", Occasion::Login, backups::Rotation{1}, {}, stop.carryOn);
        EXPECT_TRUE(r.stopped);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.path.isEmpty());
        // The temporary copy is gone too, because everything() includes hidden entries.
        EXPECT_EQ(everything(), QStringList{"Data-20261201-080000-login.mdb"})
            << "no copy left, and the older backup is not rotated out";
    }
}

TEST_F(BackupsTest, AFailureIsShownOnceADay)
{
    const QString ini = dir.path(QStringLiteral("velmora.ini"));
    const QDate today(2026, 12, 11);
    // The first call of a day returns true and records the date; later calls that day return
    // false.
    EXPECT_TRUE(backups::takeFailureBox(ini, today));
    EXPECT_FALSE(backups::takeFailureBox(ini, today));
    EXPECT_TRUE(backups::takeFailureBox(ini, today.addDays(1)));
    // Recorded in the settings file: another run of the program the same day shows none.
    const QString other = dir.path(QStringLiteral("other.ini"));
    ASSERT_TRUE(QFile::copy(ini, other));
    // The copied file carries the recorded date, so it also answers false for that day.
    EXPECT_FALSE(backups::takeFailureBox(other, today.addDays(1)));
    // A settings file that cannot be written: once for this run all the same.
    const QString unwritable = dir.path(QStringLiteral("no such folder/x.ini"));
    // A file named like the folder stops the settings file from being saved.
    dir.write(QStringLiteral("no such folder"), "a file, not a folder");
    EXPECT_TRUE(backups::takeFailureBox(unwritable, today));
    EXPECT_FALSE(backups::takeFailureBox(unwritable, today));
}

TEST_F(BackupsTest, AFullDiskKeepsNoPartialFileAndRemovesNoOlderBackup)
{
    fillPassages(6000);
    // The database is larger than 512 KiB, so it cannot fit on the 256 KiB file system mounted
    // over the folder.
    ASSERT_GT(QFileInfo(file).size(), 512 * 1024);
    testsupport::SmallDisk disk(folder(), QStringLiteral("256k"));
    if (!disk.mounted())
        GTEST_SKIP() << "no file system of its own can be mounted here";
    // More than are to be kept: a failed backup removes none of them.
    dir.write(QStringLiteral("Backup/Data-20261201-080000-login.mdb"), "an older backup");
    dir.write(QStringLiteral("Backup/Data-20261202-080000-login.mdb"), "an older backup");
    const QStringList older = {"Data-20261201-080000-login.mdb", "Data-20261202-080000-login.mdb"};
    // With keep 1, a backup that succeeded would remove both older files; a failed one must remove
    // neither.
    const backups::Result r = writeAt("2026-12-11T08:00:00", Occasion::Login, 1);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.reason.contains(QStringLiteral("磁盘已满"))) << r.reason.toStdString();
    EXPECT_TRUE(r.path.isEmpty());
    EXPECT_EQ(everything(), older) << "no half-written copy, and the older backups are kept";

    ASSERT_TRUE(disk.makeReadOnly());
    const backups::Result ro = writeAt("2026-12-11T08:01:00", Occasion::Login, 1);
    // A read-only file system gives its own reason, not the full-disk one.
    EXPECT_TRUE(ro.reason.contains(QStringLiteral("只读"))) << ro.reason.toStdString();
    EXPECT_EQ(everything(), older);
}

TEST_F(BackupsTest, AFolderThatCannotTakeTheBackupIsNamed)
{
    // As root, permissions do not stop a write: a read-only file system does.
    testsupport::SmallDisk disk(folder(), QStringLiteral("1m"));
    // The small disk only mounts when the tests run as root, and in that case the permissions
    // alone would not block the write.
    const bool asRoot = disk.mounted();
    if (asRoot)
        ASSERT_TRUE(disk.makeReadOnly());
    else
        ASSERT_TRUE(QDir().mkpath(folder()) &&
                    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner));
    const backups::Result r = writeAt("2026-12-11T08:00:00");
    // Owner write permission is given back right after the write, before any check can stop the
    // test.
    if (!asRoot)
        QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.reason.contains(asRoot ? QStringLiteral("只读") : QStringLiteral("没有写入权限")))
        << r.reason.toStdString();
    EXPECT_TRUE(everything().isEmpty());

    // A file where the folder belongs.
    testsupport::TempProgramDir other;
    other.write(QStringLiteral("Backup"), "not a folder");
    const backups::Result blocked =
        backups::write(file, other.path(QStringLiteral("Backup")), Occasion::Login, {});
    EXPECT_FALSE(blocked.ok());
    EXPECT_FALSE(blocked.reason.isEmpty());
}

TEST_F(BackupsTest, ADamagedDatabaseIsNotKeptAsABackup)
{
    fillPassages(400);
    int page = 0, pageSize = 0;
    {
        db::Handle h = db::openDatabase(file, QString::fromLatin1(db::DatabasePassword));
        db::Statement root(h.get(),
                           QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='CRJL'"));
        root.step();
        // The page number is that of CRJL's root page, filled by the 400 rows inserted above.
        page = sqlite3_column_int(root.get(), 0);
        db::Statement size(h.get(), QStringLiteral("PRAGMA page_size"));
        size.step();
        pageSize = sqlite3_column_int(size.get(), 0);
    }
    QFile f(file);
    ASSERT_TRUE(page > 1 && f.open(QIODevice::ReadWrite));
    // Pages are numbered from 1, so page p starts at byte (p-1) × page size. The three bytes land
    // in the middle of that page.
    f.seek(qint64(page - 1) * pageSize + pageSize / 2);
    f.write("\xff\x00\xff", 3);
    f.close();

    const backups::Result r = writeAt("2026-12-11T08:00:00");
    EXPECT_FALSE(r.ok());
    // The database itself could still be read, so the reason names a failed check of the copy.
    EXPECT_TRUE(r.reason.startsWith(QStringLiteral("备份副本校验未通过")))
        << r.reason.toStdString();
    EXPECT_TRUE(everything().isEmpty());

    // A database that is gone says so too.
    QFile::remove(file);
    const backups::Result gone = writeAt("2026-12-11T08:00:01");
    EXPECT_TRUE(gone.reason.startsWith(QStringLiteral("无法读取数据库文件")))
        << gone.reason.toStdString();
    EXPECT_TRUE(everything().isEmpty());
}

TEST_F(BackupsTest, TheCopyOfAKilledBackupIsRemovedAndARunningOnesKept)
{
    // An in-progress copy is named after its backup plus a dot and six characters; parse rejects
    // such names.
    dir.write(QStringLiteral("Backup/Data-20261210-080000-login.mdb.Ab12Cd"), "killed half-way");
    dir.write(QStringLiteral("Backup/Data-20261211-075959-login.mdb.Zz99Yy"), "still running");
    const QByteArray running =
        QFile::encodeName(folder() + QStringLiteral("/Data-20261211-075959-login.mdb.Zz99Yy"));
    // Holding an exclusive flock on the file marks its copy as still being written by another
    // backup.
    const int fd = ::open(running.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_TRUE(writeAt("2026-12-11T08:00:00").ok());
    ::close(fd);
    // The unlocked leftover is removed, and the locked one stays beside the new backup.
    EXPECT_EQ(everything(), (QStringList{"Data-20261211-075959-login.mdb.Zz99Yy",
                                         "Data-20261211-080000-login.mdb"}));
    // list() shows only the finished backup, never the temporary copy.
    EXPECT_EQ(listed(), QStringList{"Data-20261211-080000-login.mdb"});
}

TEST_F(BackupsTest, TheStatusLineSaysWhatWasWrittenOrWhy)
{
    const backups::Result login = writeAt("2026-12-11T08:00:00");
    EXPECT_EQ(backups::statusText(login),
              QStringLiteral("今日首次登录，已自动备份数据库：Data-20261211-080000-login.mdb"));
    // The same second but a different occasion, so there is no serial clash with the login backup.
    const backups::Result restore = writeAt("2026-12-11T08:00:00", Occasion::Restore);
    EXPECT_EQ(backups::statusText(restore),
              QStringLiteral("还原前已自动备份当前数据库：Data-20261211-080000-restore.mdb"));
    // A default Result with only a reason set is a failed backup.
    backups::Result failed;
    failed.reason = QStringLiteral("磁盘已满");
    EXPECT_EQ(backups::statusText(failed), QStringLiteral("自动备份数据库失败：磁盘已满"));
}

} // namespace

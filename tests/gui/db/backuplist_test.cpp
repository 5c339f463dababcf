// The list of automatic backups on its own: what it shows, how it follows new backups, and a
// restore of the chosen one through the restore of "还原数据库".
#include "common/clock.h"
#include "common/inifile.h"
#include "common/programdir.h"
#include "db/backuplist.h"
#include "db/backups.h"
#include "db/connection.h"
#include "db/datafrm.h"
#include "db/query.h"
#include "db/texts.h"
#include "testsupport.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <sqlite3.h>

namespace {

using backups::Occasion;

// Fixture giving each test a fresh BackupList over the test database, the backup folder and the
// settings file; it is shown and waited on until exposed, so that clicks land and isVisible checks
// mean something.
class BackupListTest : public testsupport::DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        list = std::make_unique<BackupList>(databasePath(), backups::folder(),
                                            programdir::settingsFile());
        list->resize(440, 160);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    void TearDown() override
    {
        // The list is released before the base teardown runs, so the widget is gone before that
        // cleanup starts.
        list.reset();
        DatabaseTest::TearDown();
    }

    // Pins the application clock to the given ISO time for the duration of the write, so the
    // backup's file name and its listed time both come from it. Rotation is read from the settings
    // file, so a Keep value written there applies.
    backups::Result writeAt(const char *iso, Occasion occasion = Occasion::Login)
    {
        appclock::ScopedNow now(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
        return backups::write(databasePath(), backups::folder(), occasion,
                              backups::rotation(programdir::settingsFile()));
    }

    QListWidget *rows() const { return testsupport::find<QListWidget>(list.get(), "lstBackups"); }
    QPushButton *restoreButton() const
    {
        return testsupport::find<QPushButton>(list.get(), "btnRestoreBackup");
    }
    QString newest() const
    {
        return testsupport::find<QLabel>(list.get(), "lblNewestBackup")->text();
    }
    // Row texts in display order, top first.
    QStringList shownRows() const
    {
        QStringList out;
        for (int i = 0; i < rows()->count(); ++i)
            out << rows()->item(i)->text();
        return out;
    }
    // Chooses a row as the operator does: a click on it.
    void choose(int row)
    {
        // The click goes to the viewport at the item's centre, so the choice is made as it would
        // be by mouse rather than by setting the selection directly.
        QListWidget *l = rows();
        const QRect r = l->visualItemRect(l->item(row));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Reads user names through its own Connection on the database file, so it sees what is on disk
    // and not what the application's open query holds.
    QStringList accounts()
    {
        Connection c;
        c.setDatabase(databasePath());
        Query q(&c);
        q.setSQL(QStringLiteral("select * from users order by id"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(QStringLiteral("user_name")).asString();
        return out;
    }

    std::unique_ptr<BackupList> list;
};

TEST_F(BackupListTest, ShowsTheNewestDateAndTheKeptBackupsNewestFirst)
{
    EXPECT_EQ(newest(), QStringLiteral("最新备份：无（尚未自动备份）"));
    EXPECT_EQ(rows()->count(), 0);
    EXPECT_FALSE(restoreButton()->isEnabled());

    // Written out of time order and with three occasions, so the expected rows check sorting by
    // time and each occasion's label rather than write order.
    ASSERT_TRUE(writeAt("2026-12-09T08:30:00").ok());
    ASSERT_TRUE(writeAt("2026-12-11T07:45:10", Occasion::Compaction).ok());
    ASSERT_TRUE(writeAt("2026-12-10T16:02:00", Occasion::Restore).ok());
    // Direct writes announce nothing, so the list only picks them up on an explicit refresh.
    list->refresh();
    EXPECT_EQ(newest(), QStringLiteral("最新备份：2026-12-11 07:45:10"));
    EXPECT_EQ(shownRows(),
              (QStringList{"2026-12-11 07:45:10  压缩前", "2026-12-10 16:02:00  还原前",
                           "2026-12-09 08:30:00  每日登录"}));
    EXPECT_EQ(testsupport::find<QLabel>(list.get(), "lblBackupCount")->text(),
              QStringLiteral("保留 3 份（最多 30 份）"));
    EXPECT_FALSE(restoreButton()->isEnabled()) << "nothing chosen yet";
    choose(1);
    EXPECT_TRUE(restoreButton()->isEnabled());
}

TEST_F(BackupListTest, FollowsEachAutomaticBackupAndSaysItForTheStatusLine)
{
    EXPECT_FALSE(testsupport::find<QLabel>(list.get(), "lblBackupOutcome")->isVisible())
        << "nothing to say before a backup of this run";
    QSignalSpy status(list.get(), &BackupList::statusChanged);
    const backups::Result written = writeAt("2026-12-11T08:00:00");
    // Unlike a direct write, an announcement updates the list and emits statusChanged by itself,
    // with no refresh.
    backups::notifier()->announce(written);
    EXPECT_EQ(newest(), QStringLiteral("最新备份：2026-12-11 08:00:00"));
    EXPECT_EQ(rows()->count(), 1);
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.first().first().toString(),
              QStringLiteral("今日首次登录，已自动备份数据库：Data-20261211-080000-login.mdb"));

    // A Result with only a reason set is treated as a failure: it emits a status but adds no row,
    // so the count stays at 1.
    backups::Result failed;
    failed.reason = QStringLiteral("磁盘已满（No space left on device）");
    backups::notifier()->announce(failed);
    ASSERT_EQ(status.size(), 2);
    EXPECT_EQ(status.last().first().toString(),
              QStringLiteral("自动备份数据库失败：磁盘已满（No space left on device）"));
    EXPECT_EQ(rows()->count(), 1);
    // Kept in view under the list after the status line has moved on.
    QLabel *outcome = testsupport::find<QLabel>(list.get(), "lblBackupOutcome");
    EXPECT_TRUE(outcome->isVisible());
    EXPECT_EQ(outcome->text(), status.last().first().toString());
}

// Keep=1: the backup of the current file written before the restore would push the chosen one
// out; the restore must still bring it back.
TEST_F(BackupListTest, RestoringTheChosenBackupAsksKeepsTheCurrentFileAndBringsItBack)
{
    IniFile settings(programdir::settingsFile());
    settings.writeInteger(QStringLiteral("Backup"), QStringLiteral("Keep"), 1);
    ASSERT_TRUE(settings.save());
    ASSERT_TRUE(writeAt("2026-12-10T08:00:00").ok());
    // Added after the backup was written, so the backup lacks this account and accounts() can tell
    // which file is in place.
    execSql(QStringLiteral("insert into users (user_name) values ('since')"));
    list->refresh();
    // Opens the application's query on the file, so the test can check afterwards that the restore
    // closed it.
    Datafrm->LGqry1->open();

    // No to the question: nothing changes.
    choose(0);
    // Queued answers are consumed in order by the boxes that are shown; here the single question
    // gets No.
    expectBox(Dialogs::No);
    QTest::mouseClick(restoreButton(), Qt::LeftButton);
    EXPECT_EQ(shownTexts(), QStringList{"警告：现有数据有可能丢失，确定还原？"});
    EXPECT_EQ(accounts(), (QStringList{"admin", "since"}));
    EXPECT_EQ(rows()->count(), 1);

    // Clears the record of shown boxes, so shownTexts() below lists only this second attempt.
    Dialogs::clearShown();
    QSignalSpy status(list.get(), &BackupList::statusChanged);
    choose(0);
    expectBox(Dialogs::Yes);
    expectBox(Dialogs::Ok);
    {
        // The clock is pinned around the click, so the backup taken before the restore is named
        // from this time: 09:00:00 gives -090000-restore.
        appclock::ScopedNow now(QDateTime(QDate(2026, 12, 11), QTime(9, 0)));
        QTest::mouseClick(restoreButton(), Qt::LeftButton);
    }
    EXPECT_EQ(shownTexts(), (QStringList{"警告：现有数据有可能丢失，确定还原？",
                                         "成功恢复数据库,请及时备份数据库!"}));
    // Only admin remains because the restored backup was written before 'since' was inserted.
    EXPECT_EQ(accounts(), QStringList{"admin"});
    EXPECT_FALSE(Datafrm->LGqry1->isActive()) << "the file was released for the restore";
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.first().first().toString(),
              QStringLiteral("还原前已自动备份当前数据库：Data-20261211-090000-restore.mdb"));
    // The file it replaced is kept, newest, and holds what was there before.
    ASSERT_EQ(shownRows().first(), QStringLiteral("2026-12-11 09:00:00  还原前"));
    // The first entry of the folder listing is the newest, here the file saved just before the
    // restore; counting 'since' in it proves it holds the data that was replaced.
    const QString kept = backups::list(backups::folder()).first().path;
    db::Handle h = db::openDatabase(kept, QString::fromLatin1(db::DatabasePassword), true);
    db::Statement st(h.get(), QStringLiteral("select count(*) from users where user_name='since'"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(sqlite3_column_int(st.get(), 0), 1);
}

} // namespace

// A site's week on the real program with the issuer simulator, driven as its operator drives it:
// the program directory is made, the administrator logs in (the day's backup), issues a batch of
// cards, imports a record stick with their passages, closes the passage window (which compacts
// the file), starts the program again, exports the owner archive, restores the day's backup and
// starts once more. After every step the file must read back sound and carry the program's
// schema version, every table must hold what the step leaves, no box may be up that the step did
// not ask for, and the program directory must hold nothing else: no temporary file, journal or
// stray copy. A fault that shows only at the next start is met at the step after it.
#include "cards/texts.h"
#include "common/gbk.h"
#include "db/schema.h"
#include "db/texts.h"
#include "passages/texts.h"
#include "programtest.h"
#include "readback.h"
#include "shell/texts.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// What the tables hold after a step.
struct Rows
{
    int users = 1;   // the administrator
    int usersmm = 1; // the issuer password
    int CZdata = 0;
    int CRJL = 0;
    int CRJLDA = 0;
    int CardLog = 0;
    int CardLogRemoval = 0; // names a card only while its history is being deleted

    // "table=count" by table name, as rowCounts() reads them from the file.
    std::string text() const
    {
        QStringList counts = {QStringLiteral("users=%1").arg(users),
                              QStringLiteral("usersmm=%1").arg(usersmm),
                              QStringLiteral("CZdata=%1").arg(CZdata),
                              QStringLiteral("CRJL=%1").arg(CRJL),
                              QStringLiteral("CRJLDA=%1").arg(CRJLDA),
                              QStringLiteral("CardLog=%1").arg(CardLog),
                              QStringLiteral("CardLogRemoval=%1").arg(CardLogRemoval)};
        counts.sort();
        return counts.join(QStringLiteral(", ")).toStdString();
    }
};

std::string lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

// The record file a gate controller leaves on the stick: each card enters at reader 01 and leaves
// at reader 02 on each of the three days before today, in the order of their times.
QByteArray recordFile(const QStringList &codes)
{
    QByteArray text;
    int serial = 0;
    for (int daysAgo = 3; daysAgo >= 1; --daysAgo) {
        const QDate day = QDate::currentDate().addDays(-daysAgo);
        for (const bool in : {true, false}) {
            for (int i = 0; i < codes.size(); ++i) {
                const QDateTime at(day, QTime(in ? 8 : 18, i));
                const QString line = QStringLiteral("%1 ,车主%2 ,京A1000%2 ,%3,%4,%5,%6")
                                         .arg(++serial, 4, 10, QLatin1Char('0'))
                                         .arg(i + 1)
                                         .arg(in ? QStringLiteral("01") : QStringLiteral("02"))
                                         .arg(in ? 1 : 0)
                                         .arg(codes[i])
                                         .arg(at.toString(QStringLiteral("yyyyMMddHHmm")));
                text += gbk::encode(line) + "\r\n";
            }
        }
    }
    return text;
}

class SiteWeek : public e2e::ProgramTest
{
protected:
    QString failureDetails() const override
    {
        const std::optional<e2e::Desktop::Box> box = desk.topBox();
        return (box ? QStringLiteral("box up: ") + box->text + QLatin1Char('\n') : QString()) +
               QStringLiteral("program directory:\n") + listing().join(QLatin1Char('\n')) +
               QStringLiteral("\nrows: ") + QString::fromStdString(rowCounts());
    }

    // ---- the checks after each step ----

    // The program directory: every entry, relative, sorted; a folder ends in "/". A backup is
    // named by its occasion alone ("Backup/login"), its date and time being the clock's.
    QStringList listing() const
    {
        static const QRegularExpression backup(
            QStringLiteral("^Backup/Data-\\d{8}-\\d{6}(?:-\\d+)?-([a-z]+)\\.mdb$"));
        const QDir root(dir.root());
        QStringList entries;
        QDirIterator it(dir.root(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            QString entry = root.relativeFilePath(info.filePath());
            if (info.isDir() && !info.isSymLink())
                entry += QLatin1Char('/');
            if (const auto m = backup.match(entry); m.hasMatch())
                entry = QStringLiteral("Backup/") + m.captured(1);
            entries << entry;
        }
        entries.sort();
        return entries;
    }

    // The backups kept, as files.
    QStringList backupFiles() const
    {
        QStringList files;
        const QDir folder(dir.path(QStringLiteral("Backup")));
        for (const QString &name :
             folder.entryList({QStringLiteral("Data-*.mdb")}, QDir::Files, QDir::Name))
            files << folder.filePath(name);
        return files;
    }

    // The one backup kept of this occasion ("login", "restore").
    QString backupOf(const QString &occasion) const
    {
        const QStringList files =
            backupFiles().filter(QLatin1Char('-') + occasion + QStringLiteral(".mdb"));
        return files.size() == 1 ? files.first() : QString();
    }

    // Every table of the file (the engine's own sqlite_ tables aside) with its row count.
    std::string rowCounts(const QString &file = {}) const
    {
        const QStringList tables =
            sqlRows(QStringLiteral("select name from sqlite_master where type = 'table' and name "
                                   "not like 'sqlite\\_%' escape '\\' order by name;"),
                    file);
        QStringList counts;
        for (const QString &table : tables)
            counts << table + QLatin1Char('=') +
                          sql(QStringLiteral("select count(*) from \"%1\";").arg(table), file);
        counts.sort();
        return counts.join(QStringLiteral(", ")).toStdString();
    }

    // Reads back sound page by page and carries the schema version of this program.
    void expectSound(const QString &file)
    {
        EXPECT_EQ(sql(QStringLiteral("PRAGMA integrity_check;"), file).toStdString(), "ok")
            << file.toStdString();
        EXPECT_EQ(sql(QStringLiteral("PRAGMA user_version;"), file).toStdString(),
                  std::to_string(schema::CurrentVersion))
            << file.toStdString();
    }

    // A box that is up is one nobody asked for: it is reported, and answered with its first
    // button so that the week goes on.
    void expectNoBox()
    {
        if (desk.program().state() == QProcess::NotRunning)
            return; // its last screen map may still show the box that ended it
        for (int i = 0; i < 5; ++i) {
            const std::optional<e2e::Desktop::Box> box = desk.topBox();
            if (!box)
                return;
            ADD_FAILURE() << "a box nobody asked for: " << box->text.toStdString();
            if (box->buttons.isEmpty() || !desk.answerTop(box->buttons.first().text))
                return;
        }
    }

    // The program directory holds what it held when it was made, and `added`, nothing else.
    void expectDirectory(const QStringList &added)
    {
        QStringList expected = m_created + added;
        expected.sort();
        QStringList now;
        e2e::Desktop::waitFor([&] { return (now = listing()) == expected; }, 30000);
        EXPECT_EQ(lines(now), lines(expected));
    }

    // Everything a step leaves: no stray box, the directory, the file, its backups, its tables.
    void expectAfterStep(const Rows &rows, const QStringList &added)
    {
        expectNoBox();
        expectDirectory(added);
        expectSound(dir.path(QStringLiteral("Data/Data.mdb")));
        for (const QString &backup : backupFiles())
            expectSound(backup);
        EXPECT_EQ(rowCounts(), rows.text());
    }

    // ---- the operator's moves ----

    // Waits for `until`; a box that comes meanwhile is reported and answered.
    bool waitAnsweringStrayBoxes(const std::function<bool()> &until, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (desk.topBox())
                expectNoBox();
            if (until())
                return true;
            e2e::Desktop::waitFor([] { return false; }, 200);
        }
        return until();
    }

    // Starts the program, logs in as the administrator and waits until the issuer link is up
    // (the simulator answered the program's mode frame once more).
    void startAndLogIn()
    {
        const qsizetype links = simulatorLog().count("reply 0500");
        ASSERT_TRUE(
            desk.start(binary(QStringLiteral("velmora")), {QStringLiteral("--dir"), dir.root()}));
        ASSERT_TRUE(waitAnsweringStrayBoxes(
            [&] {
                const auto password = desk.control(QStringLiteral("edt2"));
                return password && password->enabled;
            },
            60000))
            << "no login window";
        ASSERT_TRUE(desk.fill(QStringLiteral("edt2"), QStringLiteral("admin123"), 20000));
        desk.key(QStringLiteral("Return"));
        ASSERT_TRUE(waitAnsweringStrayBoxes(
            [&] {
                return bool(
                    desk.control(QStringLiteral("rzpgcntrlrzpcrl1"), QStringLiteral("Form1")));
            },
            60000))
            << "no main window";
        ASSERT_TRUE(waitAnsweringStrayBoxes(
            [&] { return simulatorLog().count("reply 0500") > links; }, 60000))
            << "no issuer link";
    }

    // The exit tab's picture, and 是 to the question: the program ends. Its screen map stays as
    // it was written last, box and all, so the end of the process tells that the click arrived
    // (a box that has just appeared may miss the first one).
    void leaveThroughTheExitTab()
    {
        ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("退出系统")));
        ASSERT_TRUE(desk.clickWhenEnabled(QStringLiteral("img2")));
        std::optional<e2e::Desktop::Box> box;
        ASSERT_SOON((box = desk.topBox()) && box->text == texts::shell::ReallyWantExit, 10000);
        const auto yes = std::find_if(box->buttons.begin(), box->buttons.end(), [](const auto &b) {
            return b.text.startsWith(QStringLiteral("是"));
        });
        ASSERT_NE(yes, box->buttons.end());
        for (int attempt = 0; attempt < 5 && desk.program().state() != QProcess::NotRunning;
             ++attempt) {
            desk.click(*yes);
            desk.program().waitForFinished(12000);
        }
        ASSERT_EQ(desk.program().state(), QProcess::NotRunning);
        EXPECT_EQ(desk.program().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(desk.program().exitCode(), 0);
    }

    bool clickIn(const QString &window, const QString &name, int ms = 10000)
    {
        std::optional<e2e::Control> c;
        if (!e2e::Desktop::waitFor([&] { return (c = desk.control(name, window)) && c->enabled; },
                                   ms))
            return false;
        desk.click(*c);
        return true;
    }

    QStringList m_created; // the program directory as the database command made it
};

TEST_F(SiteWeek, LivesAWeekAndEveryStartFindsTheSiteAsItWasLeft)
{
    Rows rows;
    QStringList added;
    QStringList codes; // the cards issued

    {
        SCOPED_TRACE("the program directory made by the database command");
        m_created = listing();
        for (const char *made : {"Data/Data.mdb", "IniFile/System.ini", "Help/index.htm"})
            EXPECT_TRUE(m_created.contains(QString::fromLatin1(made))) << made;
        for (const QString &entry : m_created)
            EXPECT_TRUE(entry.startsWith(QLatin1String("Data/")) ||
                        entry.startsWith(QLatin1String("IniFile/")) ||
                        entry.startsWith(QLatin1String("Help/")))
                << entry.toStdString();
        expectAfterStep(rows, added);
    }
    {
        SCOPED_TRACE("the first login of the day, with the issuer attached");
        ASSERT_TRUE(startSimulator({QStringLiteral("--auto")}));
        added << QStringLiteral("Ports/") << QStringLiteral("Ports/COM1");
        ASSERT_NO_FATAL_FAILURE(startAndLogIn());
        added << QStringLiteral("Backup/") << QStringLiteral("Backup/login");
        expectAfterStep(rows, added);
        EXPECT_EQ(rowCounts(backupOf(QStringLiteral("login"))), rows.text());
    }
    {
        SCOPED_TRACE("a batch of four cards");
        ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("卡片管理")));
        ASSERT_TRUE(simulator("batch 4\nlist", "plugged").contains(QStringLiteral("batch 4)")));
        ASSERT_TRUE(desk.clickWhenEnabled(QStringLiteral("btn14")));
        ASSERT_SOON(shows(QStringLiteral("edt9"), QStringLiteral("1001")), 10000);
        ASSERT_TRUE(desk.clickWhenEnabled(QStringLiteral("edt15")));
        const QDate validity(QDate::currentDate().year() + 1, QDate::currentDate().month(), 10);
        ASSERT_TRUE(desk.pickDate(QStringLiteral("dtp1"), validity));
        ASSERT_TRUE(desk.clickWhenEnabled(QStringLiteral("btn11")));
        ASSERT_TRUE(desk.clickWhenEnabled(QStringLiteral("btn3")));
        ASSERT_TRUE(desk.answer(texts::cards::CommandSent, QStringLiteral("确定")));
        ASSERT_EQ(rowsSoon(QStringLiteral("select count(*) from CZdata;"), {"4"}, 60000),
                  QStringList{"4"});
        ASSERT_SOON(shows(QStringLiteral("edt9"), QStringLiteral("1005")), 10000);
        ASSERT_TRUE(desk.clickWhenEnabled(QStringLiteral("btn4")));
        ASSERT_SOON(shows(QStringLiteral("wtxt"), texts::cards::IssueEnded), 10000);
        codes = sqlRows(QStringLiteral("select 卡片内码 from CZdata order by 车辆编号;"));
        ASSERT_EQ(codes.size(), 4);
        rows.CZdata = 4;
        rows.CardLog = 4;
        expectAfterStep(rows, added);
    }
    const int passages = int(codes.size()) * 3 * 2;
    QTemporaryDir stick; // the mount point of the record drive
    {
        SCOPED_TRACE("a record stick with the cards' passages");
        ASSERT_TRUE(stick.isValid());
        QFile file(stick.filePath(QStringLiteral("TALVERK/week.txt")));
        ASSERT_TRUE(QDir(stick.path()).mkpath(QStringLiteral("TALVERK")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray records = recordFile(codes);
        ASSERT_EQ(file.write(records), records.size());
        file.close();
        ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("Drives"))));
        ASSERT_TRUE(QFile::link(stick.path(), dir.path(QStringLiteral("Drives/usb"))));
        added << QStringLiteral("Drives/") << QStringLiteral("Drives/usb");

        ASSERT_TRUE(desk.clickWhenEnabled(QStringLiteral("btn28")));
        std::optional<e2e::Control> import;
        ASSERT_SOON(
            (import = desk.controlWithText(QStringLiteral("QPushButton"),
                                           QStringLiteral("导入记录"), QStringLiteral("Form10"))) &&
                import->enabled,
            30000);
        desk.click(*import);
        const QString shown = texts::passages::ShowAllCount + QString::number(passages) +
                              texts::passages::RecordsSuffix;
        ASSERT_SOON(desk.controlWithText(QStringLiteral("QLabel"), shown, QStringLiteral("Form10")),
                    60000);
        added << QStringLiteral("RD.TXT"); // the import's working file
        rows.CRJL = passages;
        rows.CRJLDA = passages;
        expectAfterStep(rows, added);
    }
    {
        SCOPED_TRACE("the passage window closed (the file is compacted)");
        std::optional<e2e::Control> leave;
        ASSERT_SOON(leave =
                        desk.controlWithText(QStringLiteral("QPushButton"),
                                             QStringLiteral("&E 退出"), QStringLiteral("Form10")),
                    10000);
        desk.click(*leave);
        // The compaction runs before the window's close returns: once the screen map, written
        // between events, no longer shows the window, it is done.
        ASSERT_SOON(!desk.control(QStringLiteral("edtGhCode"), QStringLiteral("Form10")), 60000);
        rows.CRJL = 0; // emptied for the next stick; the archive keeps the passages
        expectAfterStep(rows, added);
    }
    {
        SCOPED_TRACE("the program left through the exit tab");
        ASSERT_NO_FATAL_FAILURE(leaveThroughTheExitTab());
        added << QStringLiteral("velmora.ini"); // the main window's place
        expectAfterStep(rows, added);
    }
    {
        SCOPED_TRACE("the next start after the compaction");
        ASSERT_NO_FATAL_FAILURE(startAndLogIn());
        expectAfterStep(rows, added);
    }
    QTemporaryDir exports; // a folder of the operator's choosing
    {
        SCOPED_TRACE("the owner archive exported as .xlsx");
        ASSERT_TRUE(exports.isValid());
        ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("卡片管理")));
        ASSERT_TRUE(desk.clickWhenEnabled(QStringLiteral("btn19")));
        ASSERT_SOON(desk.control(QStringLiteral("DBFLGrid"), QStringLiteral("Form7")), 10000);
        ASSERT_TRUE(clickIn(QStringLiteral("Form7"), QStringLiteral("btn4")));
        const QString target = exports.filePath(QStringLiteral("archive.xlsx"));
        ASSERT_TRUE(desk.answerFileDialog(target));
        ASSERT_SOON(QFile::exists(target), 30000);
        // The export's own staging is gone from beside the file.
        QStringList written;
        e2e::Desktop::waitFor(
            [&] {
                written = QDir(exports.path())
                              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                         QDir::NoDotAndDotDot);
                return written == QStringList{QStringLiteral("archive.xlsx")};
            },
            30000);
        EXPECT_EQ(lines(written), "archive.xlsx");
        const readback::Sheet sheet = readback::read(target);
        ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
        ASSERT_EQ(sheet.rowCount(), 1 + codes.size());
        QStringList header;
        for (int c = 0; c < sheet.rows[0].size(); ++c)
            header << sheet.cell(0, c).text;
        const int codeColumn = int(header.indexOf(QStringLiteral("卡片内码")));
        ASSERT_GE(codeColumn, 0) << header.join(QLatin1Char('|')).toStdString();
        QStringList exported;
        for (int r = 1; r < sheet.rowCount(); ++r)
            exported << sheet.cell(r, codeColumn).text;
        EXPECT_EQ(lines(exported), lines(codes));
        ASSERT_TRUE(clickIn(QStringLiteral("Form7"), QStringLiteral("btnExitCmd")));
        ASSERT_SOON(!desk.control(QStringLiteral("DBFLGrid"), QStringLiteral("Form7")), 10000);
        expectAfterStep(rows, added);
    }
    {
        SCOPED_TRACE("the day's backup restored from the system tab");
        const Rows replaced = rows;
        ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("系统管理")));
        // The list names each backup by its time and occasion: the day's first login's.
        std::optional<QPoint> loginBackup;
        const auto findLoginBackup = [&] {
            const auto list = desk.control(QStringLiteral("lstBackups"));
            if (!list)
                return false;
            for (const QJsonValue &cell : list->raw.value(QStringLiteral("cells")).toArray()) {
                const QJsonObject c = cell.toObject();
                if (c.value(QStringLiteral("text")).toString().endsWith(texts::db::OccasionLogin))
                    loginBackup = QRect(c.value(QStringLiteral("x")).toInt(),
                                        c.value(QStringLiteral("y")).toInt(),
                                        c.value(QStringLiteral("w")).toInt(),
                                        c.value(QStringLiteral("h")).toInt())
                                      .center();
            }
            return bool(loginBackup);
        };
        ASSERT_SOON(findLoginBackup(), 10000);
        desk.clickAt(*loginBackup);
        ASSERT_TRUE(desk.clickWhenEnabled(QStringLiteral("btnRestoreBackup")));
        ASSERT_TRUE(desk.answer(texts::db::RestoreQuestion, QStringLiteral("是")));
        ASSERT_TRUE(desk.answer(texts::db::RestoreDone, QStringLiteral("确定"), 60000));
        added << QStringLiteral("Backup/restore"); // the file it replaced
        // The site as it was at the day's first login, and the restore as the history's row.
        rows = Rows{};
        rows.CardLog = 1;
        expectAfterStep(rows, added);
        EXPECT_EQ(lines(sqlRows(QStringLiteral("select 操作 from CardLog;"))),
                  texts::db::history::Restored.toStdString());
        EXPECT_EQ(rowCounts(backupOf(QStringLiteral("restore"))), replaced.text());
    }
    {
        SCOPED_TRACE("the next start after the restore");
        ASSERT_NO_FATAL_FAILURE(leaveThroughTheExitTab());
        expectAfterStep(rows, added);
        ASSERT_NO_FATAL_FAILURE(startAndLogIn());
        expectAfterStep(rows, added);
    }
}

} // namespace

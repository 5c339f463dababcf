// The grid export over the data module's queries: dialogs, files, failures.
#include "archive/exportdbgrid.h"
#include "archive/sheetwriters.h"
#include "archive/texts.h"
#include "db/datafrm.h"
#include "readback.h"
#include "smalldisk.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

namespace {

// CZdata's columns in table order, `id` first; the header row of an archive export must match this
// list.
const QStringList CZdataColumns = {
    QStringLiteral("id"),           QStringLiteral("车辆编号"), QStringLiteral("卡片内码"),
    QStringLiteral("车主姓名"),     QStringLiteral("车牌号码"), QStringLiteral("汽车类型"),
    QStringLiteral("车主手机"),     QStringLiteral("车辆信息"), QStringLiteral("车场车位"),
    QStringLiteral("卡片有效期限"), QStringLiteral("住址"),     QStringLiteral("卡片状态")};

// Owners left-joined to their passages: an owner without a passage gives a row whose `cj` columns
// are NULL, and SQLite sorts those NULL `序号` values first under `order by`.
const QString Joined = QStringLiteral(
    "select cj.序号,cj.卡片内码,cz.车主姓名,cz.车牌号码,cj.进出时间,cj.进出状态,cj.读卡地址 from "
    "CZdata as cz left join CRJL as cj on cj.卡片内码=cz.卡片内码 order by 序号");

// Fixture for the grid export: the database fixture provides `Datafrm` and its queries, and every
// test writes under `out`.
class ExportTest : public testsupport::DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        out = dir.path(QStringLiteral("out"));
        // The output folder is created for each test, so tests can check it is empty or holds
        // exactly one file.
        QDir().mkpath(out);
    }

    // Three owners; the second has empty (NULL) fields, and its code and phone look like
    // numbers.
    void threeOwners()
    {
        // `'12E45678'` reads like a number in exponent form, and `'00001234'` and `'0001'` have
        // leading zeros; the export must keep all three as text.
        execSql(QStringLiteral(
            "insert into CZdata (车辆编号, 卡片内码, 车主姓名, 车牌号码, 汽车类型, 车主手机, "
            "车辆信息, 车场车位, 卡片有效期限, 住址, 卡片状态) values "
            "(1001, '12E45678', '张三', '京A12345', '小汽车', '13800138000', '白色', 'B1-001', "
            "'2025年12月31日', '北京市朝阳区', '已启用'),"
            "(1002, '00001234', null, null, '货车', '0001', null, null, '2000年00月00日', null, "
            "'初始化'),"
            "(1003, 'ABCDEF01', '李四', '沪C88888', '客车', '13912345678', '黑色', 'A2-017', "
            "'2024年01月05日', '上海市浦东新区', '已挂失')"));
    }

    Query *archive()
    {
        // The data module's own archive query is reused, so the export sees the same `Query`
        // object the program uses.
        Query *q = Datafrm->Qryda1;
        // The query is closed before the new SQL is set, and reopened, so each call starts from
        // fresh rows.
        q->close();
        q->setSQL(QStringLiteral("select * from CZdata;"));
        q->open();
        return q;
    }

    QString out;
};

TEST_F(ExportTest, ArchiveExportWritesEveryFieldAndRecordAndEndsOnTheLastRecord)
{
    threeOwners();
    Query *q = archive();
    // The cursor is placed on a middle record: after an export it must be on the last (`recNo` 3),
    // and after a cancel it stays where it was (`recNo` 2).
    q->moveTo(1);
    // The answer has no extension, so the file gets the dialog's default type and is read back as
    // `档案.xls`.
    expectFile(out + QStringLiteral("/档案"));
    EXPECT_TRUE(exportArchiveGrid(q));

    ASSERT_EQ(Dialogs::shown().size(), 1);
    const Dialogs::Shown &dialog = Dialogs::shown().first();
    EXPECT_EQ(dialog.kind, Dialogs::Shown::SaveFile);
    EXPECT_EQ(dialog.text, QString());
    EXPECT_EQ(dialog.defaultName, QStringLiteral("车主档案表"));
    EXPECT_EQ(dialog.caption, texts::archive::ExportFilter);
    EXPECT_EQ(q->recNo(), 3);
    // The busy cursor set during the export must be gone afterwards.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    const readback::Sheet s = readback::read(out + QStringLiteral("/档案.xls"));
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    // Four rows: the header plus the three owners.
    ASSERT_EQ(s.rowCount(), 4);
    for (int c = 0; c < CZdataColumns.size(); ++c)
        EXPECT_EQ(s.cell(0, c).text, CZdataColumns[c]);
    // The second owner's row: NULL fields must become empty cells, and non-empty ones must be
    // string cells, so `0001` is not turned into the number 1.
    const QStringList second = {QStringLiteral("2"),
                                QStringLiteral("1002"),
                                QStringLiteral("00001234"),
                                QString(),
                                QString(),
                                QStringLiteral("货车"),
                                QStringLiteral("0001"),
                                QString(),
                                QString(),
                                QStringLiteral("2000年00月00日"),
                                QString(),
                                QStringLiteral("初始化")};
    for (int c = 0; c < second.size(); ++c) {
        EXPECT_EQ(s.cell(2, c).empty, second[c].isEmpty()) << c;
        EXPECT_EQ(s.cell(2, c).text, second[c]) << c;
        if (!second[c].isEmpty()) {
            EXPECT_EQ(s.cell(2, c).kind, QStringLiteral("s")) << c;
        }
    }
    // The card code that looks like an exponent number comes back unchanged.
    EXPECT_EQ(s.cell(1, 2).text, QStringLiteral("12E45678"));
    EXPECT_EQ(s.cell(3, 10).text, QStringLiteral("上海市浦东新区"));
}

TEST_F(ExportTest, PassageExportUsesItsDialogAndTheJoinedRowsWithEmptyPassageColumns)
{
    threeOwners();
    execSql(QStringLiteral("insert into CRJL (卡片内码, 车主姓名, 车牌号码, 进出时间, 进出状态, "
                           "读卡地址) values ('12E45678', 'x', 'y', '2024年03月01日08:15分', "
                           "'进', '01'), ('FFFF0000', 'z', 'w', '2024年03月01日09:00分', '出', "
                           "'02')"));
    // The passage query is used with the joined SQL, as the passage window would use it.
    Query *q = Datafrm->QryJL1;
    q->setSQL(Joined);
    q->open();
    // The name carries `.xlsx`, so that extension decides the format.
    expectFile(out + QStringLiteral("/passages.xlsx"));
    EXPECT_TRUE(exportPassageGrid(q));

    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_EQ(Dialogs::shown().first().text, QStringLiteral("请输入要保存的文件名"));
    EXPECT_EQ(Dialogs::shown().first().defaultName, QStringLiteral("进出记录表"));

    const readback::Sheet s = readback::read(out + QStringLiteral("/passages.xlsx"));
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    // The owners without passages first (empty 序号), then the one passage of a known card.
    ASSERT_EQ(s.rowCount(), 4);
    EXPECT_EQ(s.cell(0, 0).text, QStringLiteral("序号"));
    EXPECT_EQ(s.cell(0, 6).text, QStringLiteral("读卡地址"));
    EXPECT_TRUE(s.cell(1, 0).empty);
    EXPECT_TRUE(s.cell(1, 4).empty);
    EXPECT_EQ(s.cell(3, 0).text, QStringLiteral("1"));
    EXPECT_EQ(s.cell(3, 2).text, QStringLiteral("张三"));
    EXPECT_EQ(s.cell(3, 4).text, QStringLiteral("2024年03月01日08:15分"));
    EXPECT_EQ(s.cell(3, 6).text, QStringLiteral("01"));
}

TEST_F(ExportTest, CancellingWritesAndShowsNothing)
{
    threeOwners();
    Query *q = archive();
    q->moveTo(1);
    // An empty file name stands for the user cancelling the save dialog.
    expectFile(QString());
    EXPECT_FALSE(exportArchiveGrid(q));
    EXPECT_EQ(Dialogs::shown().size(), 1);
    // A cancel writes nothing, and the cursor stays on its record.
    EXPECT_TRUE(QDir(out).isEmpty());
    EXPECT_EQ(q->recNo(), 2);
}

TEST_F(ExportTest, TheChosenFileTypeGivesANameWithoutExtensionItsFormat)
{
    threeOwners();
    // The dialog answers with a name without extension but with the `*.xlsx` filter chosen, so the
    // filter decides the format and the extension.
    Dialogs::queueFile(out + QStringLiteral("/档案"), QStringLiteral("*.xlsx"));
    EXPECT_TRUE(exportArchiveGrid(archive()));
    QFile f(out + QStringLiteral("/档案.xlsx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An `.xlsx` file is a ZIP archive, and every ZIP file starts with the bytes `PK`.
    EXPECT_TRUE(f.read(2) == "PK") << "an Office Open XML workbook";
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("档案.xlsx")});
}

TEST_F(ExportTest, AnXlsxIsBuiltBesideTheChosenFileNotInTheTemporaryFolder)
{
    // A temporary folder that cannot be used (full, or gone) does not matter, and nothing of the
    // owners' data is left there.
    threeOwners();
    // `TMPDIR` is pointed at a folder that does not exist, then restored before any check, so a
    // failed check cannot leave it changed for later tests.
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path(QStringLiteral("no-such-folder"))));
    expectFile(out + QStringLiteral("/档案.xlsx"));
    const bool exported = exportArchiveGrid(archive());
    if (savedTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
    EXPECT_TRUE(exported);
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("档案.xlsx")});
    // The missing temporary folder was never created, which shows the export did not build the
    // workbook there.
    EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("no-such-folder"))));
}

TEST_F(ExportTest, ExportingAgainReplacesTheFileWithoutAQuestion)
{
    threeOwners();
    const QString path = out + QStringLiteral("/a.csv");
    expectFile(path);
    EXPECT_TRUE(exportArchiveGrid(archive()));
    // Two of the three owners are deleted, so the second export holds one record and shows whether
    // the old file was replaced.
    execSql(QStringLiteral("delete from CZdata where 车辆编号 > 1001"));
    expectFile(path);
    EXPECT_TRUE(exportArchiveGrid(archive()));

    // Only the two save dialogs were shown: no question about replacing the file.
    EXPECT_EQ(Dialogs::shown().size(), 2);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Lines are split on CRLF; the final line end leaves one empty piece after the record.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.size(), 3); // title, one record, the empty rest after the last line end
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("1,1001,12E45678,张三,")));
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("a.csv")});
}

TEST_F(ExportTest, AFolderThatCannotBeWrittenShowsTheReasonAndWritesNothing)
{
    threeOwners();
    // Root may write anywhere in a folder without write permission; sysfs refuses new files
    // even to root.
    QString folder = out + QStringLiteral("/readonly");
    // Under root, permission bits do not stop writing, so `/sys` is used as the folder that
    // refuses new files.
    if (geteuid() == 0) {
        folder = QStringLiteral("/sys");
    } else {
        QDir().mkpath(folder);
        // Read and enter only: new files cannot be created in the folder.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    Query *q = archive();
    expectFile(folder + QStringLiteral("/车主档案表"));
    expectBox(Dialogs::Ok);
    // The hook runs as each dialog is shown and checks that the busy cursor is already gone when
    // the error box appears.
    Dialogs::setShowHook([](const Dialogs::Shown &s) {
        if (s.kind == Dialogs::Shown::Box) {
            EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "hourglass over the box";
        }
    });
    EXPECT_FALSE(exportArchiveGrid(q));

    ASSERT_EQ(Dialogs::shown().size(), 2);
    const Dialogs::Shown &box = Dialogs::shown().at(1);
    EXPECT_EQ(box.icon, Dialogs::Critical);
    // `CannotWrite` formatted with an empty reason gives the head of the message; the reason
    // itself follows it and is not compared.
    EXPECT_TRUE(box.text.startsWith(
        texts::archive::CannotWrite.arg(folder + QStringLiteral("/车主档案表.xls"), QString())))
        << box.text.toStdString();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/车主档案表.xls")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Write permission is given back so the temporary directory can be removed afterwards.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// What the process writes to standard error while it lives.
class CapturedStandardError
{
public:
    // `stderr` is flushed, the real descriptor 2 is saved with `dup`, and descriptor 2 is then
    // pointed at a temporary file.
    CapturedStandardError()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file.open();
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    // Restores the real `stderr` even when `text()` was never called.
    ~CapturedStandardError() { restore(); }
    QByteArray text()
    {
        // Restoring first stops further writes into the capture before it is read back from the
        // start.
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        // `-1` marks that `stderr` was already restored, so the destructor after `text()` does
        // nothing.
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// The reason of a failure without the system's own text in brackets.
QString withoutSystemText(QString reason)
{
    // Removes full-width brackets with their contents: for example, `磁盘已满（No space left on
    // device）` becomes `磁盘已满`.
    static const QRegularExpression bracketed(QStringLiteral("（[^）]*）"));
    return reason.remove(bracketed);
}

TEST_F(ExportTest, AFullOrReadOnlyDiskIsNamedInChineseWithTheChosenFile)
{
    // Enough owners to need more than the disk holds in every format.
    execSql(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 6000) "
        "insert into CZdata (车辆编号, 卡片内码, 车主姓名, 住址) select 1000 + i, "
        "printf('%08X', i), '车主' || i, hex(randomblob(40)) from n"));
    // A small file system of its own is mounted at `stick`; where mounting is not possible, the
    // test is skipped.
    testsupport::SmallDisk disk(out + QStringLiteral("/stick"), QStringLiteral("256k"));
    if (!disk.mounted())
        GTEST_SKIP() << "no file system of its own can be mounted here";
    const QString folder = out + QStringLiteral("/stick");
    Query *q = archive();
    // Each entry in `/proc/self/fd` is an open descriptor, so a changed count after a failed
    // export shows a leaked file.
    const auto openFiles = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
    };
    const auto before = openFiles();
    for (const char *suffix : {"xls", "xlsx", "csv"}) {
        const QString chosen = folder + QStringLiteral("/车主档案表.") + QLatin1String(suffix);
        expectFile(chosen);
        expectBox(Dialogs::Ok);
        QByteArray printed;
        {
            // The capture lives only in this block, so `stderr` is restored before any check
            // prints its failure.
            CapturedStandardError terminal;
            EXPECT_FALSE(exportArchiveGrid(q)) << suffix;
            printed = terminal.text();
        }
        // A failed write must print nothing to the terminal; the reason goes only into the box.
        EXPECT_TRUE(printed.isEmpty()) << suffix << ": " << printed.toStdString();
        const QString text = lastShown().text;
        const QString head = texts::archive::CannotWrite.arg(chosen, QString());
        EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("磁盘已满"))) << text.toStdString();
        // Chinese only, apart from the file's name and the system's text in its brackets.
        const QString reason = withoutSystemText(text.mid(head.size()));
        EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            << suffix << ": " << text.toStdString();
        // Hidden entries are included too, so no half-written file and no temporary file may
        // remain.
        EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << suffix << ": nothing half-written is left";
        EXPECT_EQ(openFiles(), before) << suffix << ": no file is left open";
    }
    // The same disk, now mounted read-only, must give a message that names read-only rather than
    // full.
    ASSERT_TRUE(disk.makeReadOnly());
    expectFile(folder + QStringLiteral("/车主档案表.xls"));
    expectBox(Dialogs::Ok);
    EXPECT_FALSE(exportArchiveGrid(q));
    EXPECT_TRUE(lastShown().text.contains(QStringLiteral("只读")))
        << lastShown().text.toStdString();
}

// One row more than .xls holds: a message that names .xlsx, no file; .xlsx then takes it all.
TEST_F(ExportTest, MoreRowsThanXlsHoldsAskForXlsx)
{
    // 65536 owners, so with the header the sheet needs 65537 rows.
    execSql(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 65536) "
        "insert into CZdata (车辆编号, 卡片内码, 车主姓名) select 1000 + i, printf('%08X', i), "
        "'车主' || i from n"));
    Query *q = archive();
    expectFile(out + QStringLiteral("/big.xls"));
    expectBox(Dialogs::Ok);
    EXPECT_FALSE(exportArchiveGrid(q));
    // The message gets the record count and `XlsMaxRows - 1`, the most records that fit beside the
    // header row.
    EXPECT_EQ(lastShown().text,
              texts::archive::XlsTooManyRows.arg(65536).arg(sheet::XlsMaxRows - 1));
    EXPECT_TRUE(lastShown().text.contains(QStringLiteral(".xlsx")));
    // The refused `.xls` leaves no file behind.
    EXPECT_TRUE(QDir(out).isEmpty());

    expectFile(out + QStringLiteral("/big.xlsx"));
    EXPECT_TRUE(exportArchiveGrid(q));
    const readback::Sheet s = readback::read(out + QStringLiteral("/big.xlsx"), {65536});
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    ASSERT_EQ(s.rowCount(), 65537);
    // The last owner is `i = 65536`, and `printf('%08X')` gives `00010000`.
    EXPECT_EQ(s.cell(65536, 2).text, QStringLiteral("00010000"));
    EXPECT_EQ(s.cell(65536, 3).text, QStringLiteral("车主65536"));
}

// A realistic archive, exported as .xls and as .xlsx, opened by Gnumeric: both give the same
// rows as the archive holds.
TEST_F(ExportTest, ARealisticArchiveOpensInASecondReader)
{
    // 300 owners are built by cycling through these lists, so names, plates, types and states
    // repeat with different periods.
    const QStringList surnames = {QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"),
                                  QStringLiteral("刘"), QStringLiteral("陈"), QStringLiteral("杨")};
    const QStringList given = {QStringLiteral("伟"),   QStringLiteral("芳"), QStringLiteral("娜"),
                               QStringLiteral("秀英"), QStringLiteral("敏"), QStringLiteral("静")};
    const QStringList regions = {QStringLiteral("京A"), QStringLiteral("沪B"),
                                 QStringLiteral("粤C"), QStringLiteral("浙D")};
    const QStringList types = {QStringLiteral("小汽车"), QStringLiteral("越野车"),
                               QStringLiteral("客车"), QStringLiteral("货车")};
    // One state is an empty string, which is stored as `''`, not as NULL.
    const QStringList states = {QStringLiteral("已启用"), QString(), QStringLiteral("已挂失"),
                                QStringLiteral("已解挂"), QStringLiteral("初始化")};
    QStringList values;
    for (int i = 0; i < 300; ++i) {
        values << QStringLiteral("(%1, '%2', '%3', '%4', '%5', '%6', '%7', '%8', '%9', '%10', "
                                 "'%11')")
                      .arg(1001 + i)
                      .arg(QString::asprintf("%08X", 0x3A000000u + unsigned(i) * 977u))
                      .arg(surnames[i % 6] + given[(i / 6) % 6])
                      .arg(regions[i % 4] + QString::asprintf("%05d", 10000 + i * 37))
                      .arg(types[i % 4])
                      .arg(QStringLiteral("139%1").arg(10000000 + i * 4321))
                      .arg(i % 3 ? QStringLiteral("白色轿车") : QStringLiteral("黑色SUV"))
                      .arg(QStringLiteral("B%1-%2").arg(i % 3 + 1).arg(i, 3, 10, QLatin1Char('0')))
                      .arg(QStringLiteral("20%1年%2月28日")
                               .arg(24 + i % 3)
                               .arg(i % 12 + 1, 2, 10, QLatin1Char('0')))
                      .arg(QStringLiteral("某市某区幸福路%1号").arg(i + 1))
                      .arg(states[i % 5]);
    }
    execSql(QStringLiteral("insert into CZdata (车辆编号, 卡片内码, 车主姓名, 车牌号码, 汽车类型, "
                           "车主手机, 车辆信息, 车场车位, 卡片有效期限, 住址, 卡片状态) values ") +
            values.join(QLatin1Char(',')));
    Query *q = archive();
    // The expected lines are the header and, for each row, the query's own cell texts joined by
    // commas, in the shape `ssconvertLines` returns.
    QStringList expected{CZdataColumns.join(QLatin1Char(','))};
    for (int r = 0; r < q->rows(); ++r) {
        QStringList row;
        for (int c = 0; c < q->fieldCount(); ++c)
            row << q->textAt(r, c);
        expected << row.join(QLatin1Char(','));
    }
    for (const QString &name : {QStringLiteral("/archive.xls"), QStringLiteral("/archive.xlsx")}) {
        expectFile(out + name);
        ASSERT_TRUE(exportArchiveGrid(q));
        QString error;
        // Gnumeric's converter reads the exported file back as comma-separated lines; `error`
        // holds its complaint if it fails.
        const QStringList lines = readback::ssconvertLines(out + name, &error);
        EXPECT_EQ(lines, expected) << name.toStdString() << error.toStdString();
    }
}

} // namespace

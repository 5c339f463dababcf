// The owner archive's export in the real program: killed (SIGKILL) while it writes a large
// .xlsx, it leaves nothing of the owners' data in the chosen folder, and the next run's export to
// that folder leaves the exported file alone there.
#include "programtest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ExportProgram : public e2e::ProgramTest
{
protected:
    // Everything in the folder, hidden entries and what folders hold included; folders end in
    // '/'.
    static QStringList entries(const QString &folder)
    {
        QStringList out;
        QDirIterator it(folder,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out << QDir(folder).relativeFilePath(path) +
                       (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
        }
        out.sort();
        return out;
    }

    // Logs in, opens the owner archive from the card tab and exports it to `file` through the
    // save dialog, as an operator does.
    void exportArchiveTo(const QString &file)
    {
        logIn();
        openTab(QStringLiteral("卡片管理"));
        ASSERT_TRUE(desk.clickWhenEnabled(QStringLiteral("btn19")));
        ASSERT_SOON(desk.control(QStringLiteral("DBFLGrid"), QStringLiteral("Form7")), 20000);
        // "导出" of the archive window (the main window has a btn4 of its own).
        std::optional<e2e::Control> exportButton;
        ASSERT_SOON(
            (exportButton = desk.control(QStringLiteral("btn4"), QStringLiteral("Form7"))) &&
                exportButton->enabled,
            20000);
        desk.click(*exportButton);
        ASSERT_TRUE(desk.fill(QStringLiteral("fileNameEdit"), file, 20000));
        desk.key(QStringLiteral("Return"));
    }
};

TEST_F(ExportProgram, AKilledExportLeavesNoOwnersDataAndTheNextOneCleansUp)
{
    // Enough owners for an export of some seconds, put in by the sqlcipher tool in pieces.
    const QString owners = QStringLiteral(
        "with recursive n(i) as (select FROM union all select i + 1 from n where i < TO) "
        "insert into CZdata (车辆编号, 卡片内码, 车主姓名, 车牌号码, 车主手机, 住址, "
        "卡片有效期限) select 1000 + i, printf('%08X', i), '车主' || i, '京A' || (10000 + i % "
        "90000), '138' || (10000000 + i), '北京市朝阳区建国路' || i || '号', '2030年01月01日' "
        "from n; select changes();");
    for (int from = 1; from < 200000; from += 50000)
        ASSERT_EQ(sql(QString(owners)
                          .replace(QStringLiteral("FROM"), QString::number(from))
                          .replace(QStringLiteral("TO"), QString::number(from + 49999))),
                  QStringLiteral("50000"));
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("owners.xlsx"));
    ASSERT_TRUE(startSimulator({}));
    ASSERT_NO_FATAL_FAILURE(exportArchiveTo(file));

    // Killed as soon as the export has begun to write into the folder.
    ASSERT_SOON(
        !QDir(out.path())
             .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        60000);
    desk.program().kill();
    ASSERT_TRUE(desk.program().waitForFinished(10000));
    for (const QString &entry : entries(out.path()))
        EXPECT_TRUE(entry.endsWith(QLatin1Char('/')))
            << entry.toStdString() << ": a file left beside the chosen one";

    // The next run exports to the same folder: only the exported file is there afterwards.
    ASSERT_NO_FATAL_FAILURE(exportArchiveTo(file));
    EXPECT_TRUE(e2e::Desktop::waitFor(
        [&] { return entries(out.path()) == QStringList{QStringLiteral("owners.xlsx")}; }, 120000))
        << entries(out.path()).join(QLatin1Char(' ')).toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.read(4), QByteArray("PK\x03\x04"));
    // A whole zip file ends with its directory's end record.
    const QByteArray all = written.readAll();
    EXPECT_TRUE(all.right(22).startsWith("PK\x05\x06"));
    EXPECT_EQ(desk.program().state(), QProcess::Running);
}

} // namespace

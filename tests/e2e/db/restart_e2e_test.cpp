// The real program on a virtual display, started again after its own maintenance rewrote the
// database file: the next start must find the file as the program left it.
#include "db/connection.h"
#include "db/schema.h"
#include "programtest.h"

#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class RestartProgram : public e2e::ProgramTest
{
};

TEST_F(RestartProgram, StartsCleanlyAfterTheLoginWindowCompactedTheFile)
{
    const QString data = dir.path(QStringLiteral("Data/Data.mdb"));
    // Passages written and emptied again leave free pages: the login window compacts the file.
    {
        db::Handle h = db::openDatabase(data, QString::fromLatin1(db::DatabasePassword));
        db::exec(h.get(),
                 QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                                "WHERE i<3000) INSERT INTO CRJL(卡片内码,记录原文) "
                                "SELECT printf('%08X',i), hex(randomblob(200)) FROM n;"
                                "DELETE FROM CRJL;"));
    }
    const qint64 filled = QFileInfo(data).size();
    const QString version = QString::number(schema::CurrentVersion);
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_SOON(QFileInfo(data).size() < filled / 4, 60000);
    EXPECT_EQ(sql(QStringLiteral("PRAGMA user_version;")), version);

    // Ended as a logout ends it, then started again: no box stands before the login window.
    ::kill(pid_t(desk.program().processId()), SIGTERM);
    ASSERT_TRUE(desk.program().waitForFinished(15000));
    ASSERT_NO_FATAL_FAILURE(logIn());
    const auto box = desk.topBox();
    EXPECT_FALSE(box) << box->text.toStdString();
    EXPECT_EQ(sql(QStringLiteral("PRAGMA user_version;")), version);
    EXPECT_EQ(sql(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from users;")), QStringLiteral("1"));
}

} // namespace

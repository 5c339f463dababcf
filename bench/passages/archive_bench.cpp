// The passage archive on a busy site's year: 2 000 000 passages (about 5 500 a day from 5 000
// cards at four readers) and the 5 000 owners of the cards, each operation paired in turns with
// its baseline (bench/support/paired.h):
//   ArchivePlateSearch  one plate searched over the whole year, the window's statement
//                       (passagearchive::searchStatement) through the record view's Query, read
//                       as the grid reads it (first page and the whole count); baseline: the
//                       same statement with the same bound values stepped bare on a handle of its
//                       own, every column read as text
//   ArchivePlateSearchClick  the same search as the operator runs it: the passage window on the
//                       file, the plate typed into edtArchivePlate and the year in the range
//                       fields, timed from the click on btnArchiveSearch until the grid's model
//                       holds the found rows and the status pane their count (not painted);
//                       baseline: the window's statement bare, its first page (FetchBatch + 1
//                       rows: the page and whether more follow) and, as more do, its count
//   ChartWindowOpen     a click on btnArchiveChart with the same year, until the chart window
//                       is shown with both charts drawn (not painted; the window is closed
//                       between runs, so every click makes it anew, as the first one of a
//                       session does); baseline: the statements the charts are drawn from
//                       (passagearchive::passagesPerDayStatement, cardsExpiringStatement),
//                       stepped bare: passages per day and direction over the year, cards per
//                       validity day from today on
// scan_s is one run of the plate search with the indexes set aside (NOT INDEXED): what the plate
// index saves.
//
// Environment: VELMORA_BENCH_ARCHIVE_ROWS (default 2 000 000), VELMORA_BENCH_PAIRS.
#include "archiveseed.h"
#include "common/clock.h"
#include "common/dialogs.h"
#include "common/globals.h"
#include "common/programdir.h"
#include "db/connection.h"
#include "db/datafrm.h"
#include "db/query.h"
#include "db/starter.h"
#include "paired.h"
#include "passages/archivesearch.h"
#include "passages/passagearchive.h"
#include "passages/passagechart.h"
#include "passages/texts.h"
#include "passages/tform10.h"
#include "shell/appexit.h"
#include "shell/forms.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>

namespace {

const QString Password = QString::fromLatin1(db::DatabasePassword);
const int Rows = paired::sizeFromEnv("VELMORA_BENCH_ARCHIVE_ROWS", 2000000);
constexpr int Cards = 5000;
constexpr int Page = Query::FetchBatch;
const QDate YearFrom(2025, 1, 1);
const QDate YearTo(2025, 12, 31);
const QString Plate = QStringLiteral("京A01234");

struct Fixture
{
    QTemporaryDir dir;
    QString file;
    Fixture()
    {
        file = createStarterDatabase(dir.path(), QStringLiteral("admin"), QStringLiteral("admin1"));
        // The owners: validity days spread over 2013 to 2027, so that the next twelve months
        // hold some.
        seedArchive(file, Cards, 15, QStringLiteral("'已启用'"));
        db::Handle h = db::openDatabase(file, Password);
        // One passage every 15 seconds from 2025-01-01 on: a year for 2 000 000 rows.
        db::exec(
            h.get(),
            QStringLiteral(
                "BEGIN;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                "INSERT INTO CRJLDA(卡片内码,车主姓名,车牌号码,进出时间,进出状态,读卡地址,"
                "门号,通道号,记录原文) "
                "SELECT printf('%08X', i % %2), '车主' || (i % %2) || ' ', "
                "printf('京A%05d ', i % %2), "
                "strftime('%Y年%m月%d日%H:%M分', '2025-01-01', '+' || (i * 15) || ' seconds'), "
                "CASE i % 2 WHEN 0 THEN '进' ELSE '出' END, printf('%02d', i % 4 + 1), "
                "'', '', '' FROM n;"
                "COMMIT;")
                .arg(Rows - 1)
                .arg(Cards));
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

passagearchive::Statement plateSearch()
{
    passagearchive::Search search;
    search.from = QDateTime(YearFrom, QTime(0, 0));
    search.to = QDateTime(YearTo, QTime(23, 59));
    search.plate = Plate;
    return passagearchive::searchStatement(search);
}

void bind(sqlite3_stmt *st, const passagearchive::Statement &statement)
{
    for (const auto &[name, value] : statement.parameters) {
        const int index = sqlite3_bind_parameter_index(st, (":" + name).toUtf8().constData());
        if (index == 0)
            continue;
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
}

// Steps the statement to its end, every column of every row read as text; returns the rows.
int stepBound(sqlite3 *db, const QString &sql, const passagearchive::Statement &statement)
{
    db::Statement st(db, sql);
    bind(st.get(), statement);
    int rows = 0;
    const int n = sqlite3_column_count(st.get());
    while (st.step()) {
        ++rows;
        for (int c = 0; c < n; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(st.get(), c));
    }
    return rows;
}

// The first page and whether more follow, and the whole count only when they do: what a grid
// that reads its rows as they are shown asks for at its opening.
int firstPageAndCount(sqlite3 *db, const passagearchive::Statement &statement)
{
    const int rows =
        stepBound(db, statement.sql + QStringLiteral("\nlimit %1").arg(Page + 1), statement);
    if (rows <= Page)
        return rows;
    QString from = statement.sql;
    from.truncate(from.lastIndexOf(QStringLiteral(" order by")));
    db::Statement st(db, QStringLiteral("select count(*) from (") + from + QStringLiteral("\n)"));
    bind(st.get(), statement);
    return st.step() ? sqlite3_column_int(st.get(), 0) : 0;
}

void ArchivePlateSearch(benchmark::State &state)
{
    const passagearchive::Statement statement = plateSearch();
    Connection con;
    con.setDatabase(fixture().file);
    con.connect();
    // The window's connection stays open while it shows (a query of its own keeps it so here):
    // a search does not derive the key again.
    Query holder(&con);
    holder.setSQL(QStringLiteral("select * from usersmm"));
    holder.open();
    Query q(&con);
    q.setFetchOnDemand(true); // as the passage window's record view
    db::Handle bare = db::openDatabase(fixture().file, Password);
    const auto nothing = [] {};
    paired::run(
        state, [&] { q.close(); },
        [&] {
            q.setSQL(statement.sql);
            for (const auto &[name, value] : statement.parameters)
                q.setParameter(name, value);
            q.open();
            benchmark::DoNotOptimize(q.recordCount());
        },
        nothing,
        [&] { benchmark::DoNotOptimize(stepBound(bare.get(), statement.sql, statement)); });
    state.counters["found"] = q.recordCount();
    state.counters["archive_rows"] = Rows;
    QString scan = statement.sql;
    scan.replace(QStringLiteral(" from CRJLDA "), QStringLiteral(" from CRJLDA NOT INDEXED "));
    const auto t0 = std::chrono::steady_clock::now();
    stepBound(bare.get(), scan, statement);
    state.counters["scan_s"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
BENCHMARK(ArchivePlateSearch)
    ->Iterations(paired::pairs())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- the passage window on the archive ----

template <typename W> W *control(QWidget *parent, const char *name)
{
    W *w = parent->findChild<W *>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

struct Window
{
    std::unique_ptr<TDatafrm> data;
    std::unique_ptr<TForm10> form;
    db::Handle bare;

    Window()
    {
        programdir::setRoot(fixture().dir.path());
        DataFile = fixture().file;
        data = std::make_unique<TDatafrm>();
        data->DataModuleCreate(fixture().file);
        form = std::make_unique<TForm10>();
        Form10 = form.get();
        form->openFromCardTab();
        QApplication::processEvents();
        control<QDateTimeEdit>(form.get(), "dtpArchiveFrom")->setDate(YearFrom);
        control<QDateTimeEdit>(form.get(), "dtpArchiveTo")->setDate(YearTo);
        bare = db::openDatabase(fixture().file, Password);
    }
    ~Window()
    {
        bare.reset();
        Form10 = nullptr;
        form.reset();
        data.reset();
    }
};

std::unique_ptr<Window> theWindow; // ends before the application object

Window &window()
{
    if (!theWindow)
        theWindow = std::make_unique<Window>();
    return *theWindow;
}

void ArchivePlateSearchClick(benchmark::State &state)
{
    Window &w = window();
    auto *plate = control<QLineEdit>(w.form.get(), "edtArchivePlate");
    plate->setFocus();
    plate->setText(Plate);
    auto *search = control<QPushButton>(w.form.get(), "btnArchiveSearch");
    QAbstractItemModel *grid = w.form->DBFLGrid->model();
    const passagearchive::Statement statement = plateSearch();
    int found = firstPageAndCount(w.bare.get(), statement);
    const QString said = texts::passages::archive::Found.arg(found);
    const auto searched = [&] { return grid->rowCount() > 0 && w.form->Wtxt1->text() == said; };
    // Once before the pairs, as the bare handle's first run warms its cache as well.
    QTest::mouseClick(search, Qt::LeftButton);
    paired::run(
        state,
        [&] {
            // The search again, as an operator repeats it: the grid holds the last result
            // until the click replaces it.
            w.form->Wtxt1->clear();
            QApplication::processEvents();
        },
        [&] {
            QTest::mouseClick(search, Qt::LeftButton);
            while (!searched())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        },
        [] {}, [&] { found = firstPageAndCount(w.bare.get(), statement); });
    state.counters["found"] = found;
    state.counters["grid_rows"] = grid->rowCount();
    state.counters["archive_rows"] = Rows;
    state.SetLabel(w.form->Wtxt1->text().toStdString());
}
BENCHMARK(ArchivePlateSearchClick)
    ->Iterations(paired::pairs())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void ChartWindowOpen(benchmark::State &state)
{
    Window &w = window();
    auto *open = control<QPushButton>(w.form.get(), "btnArchiveChart");
    const passagearchive::Statement perDay =
        passagearchive::passagesPerDayStatement(YearFrom, YearTo);
    const passagearchive::Statement expiring =
        passagearchive::cardsExpiringStatement(appclock::today());
    paired::run(
        state,
        [&] {
            // Closed: the next click makes the window anew.
            if (PassageChart *chart = w.form->archivePanel->chartWindow())
                chart->close();
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (w.form->archivePanel->chartWindow())
                qFatal("the chart window stayed");
        },
        [&] {
            QTest::mouseClick(open, Qt::LeftButton);
            PassageChart *chart = w.form->archivePanel->chartWindow();
            while (!chart || !chart->isVisible() ||
                   chart->dailyView()->chart()->series().isEmpty() ||
                   chart->expiringView()->chart()->series().isEmpty()) {
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                chart = w.form->archivePanel->chartWindow();
            }
        },
        [] {},
        [&] {
            stepBound(w.bare.get(), perDay.sql, perDay);
            stepBound(w.bare.get(), expiring.sql, expiring);
        });
    state.counters["days"] = stepBound(w.bare.get(), perDay.sql, perDay);
    state.counters["archive_rows"] = Rows;
    if (PassageChart *chart = w.form->archivePanel->chartWindow())
        state.SetLabel(control<QLabel>(chart, "lblChartSummary")->text().toStdString());
}
BENCHMARK(ChartWindowOpen)
    ->Iterations(paired::pairs())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    appexit::setTestMode(true);
    QApplication app(argc, argv);
    // No drive is attached: the window's "no drive" box is recorded, not shown.
    Dialogs::beginScript();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow.reset();
    return 0;
}

// The passage import through the real passage window, against a bare program doing the same
// work, in pairs (see bench/support/paired.h). The stick is what a site's controllers leave on
// it: VELMORA_BENCH_LINES (default 1 000 000) distinct passages in sixteen files, one per
// controller (reader addresses 01 to 16), each controller's passages a few minutes apart over
// months, the cards of 2 000 owners in random order, entries and exits in turn.
//
//   ImportClickToGrid  program: the passage window TForm10 on a program directory with a fresh
//                      database of the 2 000 owners; timed from the click on "导入记录" until
//                      the import has ended and the grid's first screen is painted (the reload
//                      after the import included), as the operator waits for it.
//                      baseline: a bare program on the same kind of fresh database that reads
//                      the same files in 1 MiB pieces, splits them into lines, writes the
//                      working file RD.TXT, splits each line into its fields by the same rule,
//                      decodes the GBK fields, inserts the rows into CRJL and (INSERT OR IGNORE)
//                      into the archive CRJLDA through prepared statements in one transaction,
//                      and then reads what the grid shows: the window's statement up to its
//                      first page and its whole count. No event loop, no progress. The first
//                      pair checks that both stored the same rows.
//
//   CardSavedDuringImport  the import as above, with a card's owner record saved every 3 seconds
//                      through the shared connection, as the card tab saves a card the issuer has
//                      written (its owner looked up, the record inserted, its history row written
//                      by the triggers). Counters: save_max_ms and save_median_ms during the
//                      import, idle_save_max_ms for the same saves with no import running, and
//                      saves (every one is checked to be in the file afterwards).
//
//   ShowAllFirstScreenPainted  program: "全部显示" in the window after such an import, until the
//                      grid's first screen is painted (the status line's whole count included).
//                      baseline: what the window reads for it, on a connection of its own: the
//                      statement up to its first page (with the limit the grid uses) and its
//                      count.
//
// Counters: ratio_min/ratio_median (program ÷ baseline time), program_s/baseline_s, the peak
// memory each run added (program_peak_mb, baseline_peak_mb, mem_ratio), us_per_line (the
// program's median time per line), max_pause_ms, the longest stretch the program's window could
// not react (one turn of its event loop), and after_last_row_s, the program's time from storing
// its last line to the grid shown (the last commit and the reload).
// Runs on the offscreen platform unless QT_QPA_PLATFORM says else.
#include "common/globals.h"
#include "common/programdir.h"
#include "db/connection.h"
#include "db/datafrm.h"
#include "db/query.h"
#include "db/starter.h"
#include "paired.h"
#include "passages/drives.h"
#include "passages/passageimport.h"
#include "passages/tform10.h"
#include "shell/appexit.h"
#include "shell/forms.h"
#include "shell/tform12.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStringDecoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <memory>
#include <sqlite3.h>

namespace {

const QString Password = QString::fromLatin1(db::DatabasePassword);
constexpr int Vehicles = 2000;
constexpr int Controllers = 16;

int lines()
{
    static const int n = paired::sizeFromEnv("VELMORA_BENCH_LINES", 1000000);
    return n;
}

QByteArray cardOf(int vehicle)
{
    return QByteArray::number(0x3A000000 + vehicle * 977, 16).toUpper();
}

// The stick: TALVERK with one record file per controller. Each controller's passages lie 1 to 7
// minutes apart from 2026-01-01 on, so no two of its lines are the same passage; the card of
// each line is drawn at random from the 2 000 owners', and a card's passages are entry and exit
// in turn. 张三<n> and 京A<n> in GBK.
struct Stick
{
    QTemporaryDir dir;
    QStringList files;
    Stick()
    {
        const QString folder = dir.filePath(QStringLiteral("TALVERK"));
        QDir().mkpath(folder);
        const int n = lines();
        quint32 random = 12345;
        const auto next = [&random] {
            random = random * 1103515245u + 12345u;
            return random >> 8;
        };
        std::vector<bool> inside(Vehicles, false);
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
        for (int c = 0; c < Controllers; ++c) {
            const QByteArray address = QByteArray::number(c + 1).rightJustified(2, '0');
            const QString path = folder + QStringLiteral("/%1.txt").arg(QLatin1String(address));
            files << path;
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            QByteArray text;
            qint64 minute = 0;
            for (int i = c * qint64(n) / Controllers; i < (c + 1) * qint64(n) / Controllers; ++i) {
                minute += 1 + next() % 7;
                const int v = int(next() % Vehicles);
                const QByteArray vehicle = QByteArray::number(v);
                const bool entry = !inside[v];
                inside[v] = entry;
                const QByteArray time =
                    start.addSecs(minute * 60).toString(QStringLiteral("yyyyMMddHHmm")).toLatin1();
                text += "0001 ," + QByteArray("\xD5\xC5\xC8\xFD") + vehicle + " ," +
                        QByteArray("\xBE\xA9") + "A" + vehicle + " ," + address + "," +
                        (entry ? "1" : "0") + "," + cardOf(v) + "," + time + "\r\n";
                if (text.size() > (1 << 20)) {
                    out.write(text);
                    text.clear();
                }
            }
            out.write(text);
        }
    }
};

Stick &stick()
{
    static Stick s;
    return s;
}

// A program directory with a starter database and the owners of the stick's cards.
QString freshProgramDir(QTemporaryDir &dir)
{
    const QString file =
        createStarterDatabase(dir.path(), QStringLiteral("admin"), QStringLiteral("admin1"));
    db::Handle h = db::openDatabase(file, Password);
    db::exec(h.get(), QStringLiteral("BEGIN"));
    {
        db::Statement st(h.get(),
                         QStringLiteral("insert into CZdata (车辆编号, 卡片内码, 车主姓名, "
                                        "车牌号码) values (?,?,?,?)"));
        for (int v = 0; v < Vehicles; ++v) {
            const QByteArray code = cardOf(v);
            const QByteArray name = QStringLiteral("车主%1").arg(v).toUtf8();
            const QByteArray plate = QStringLiteral("京A%1").arg(v).toUtf8();
            sqlite3_bind_int(st.get(), 1, 1001 + v);
            sqlite3_bind_text(st.get(), 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st.get(), 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st.get(), 4, plate.constData(), int(plate.size()), SQLITE_TRANSIENT);
            sqlite3_step(st.get());
            sqlite3_reset(st.get());
        }
    }
    db::exec(h.get(), QStringLiteral("COMMIT"));
    return file;
}

// ---- the program: the passage window ----

struct Window
{
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TDatafrm> data;
    std::unique_ptr<TForm12> progress;
    std::unique_ptr<TForm10> form;
    QString database;
    qint64 maxPauseMs = 0;

    void prepare()
    {
        stick();
        close();
        dir = std::make_unique<QTemporaryDir>();
        database = freshProgramDir(*dir);
        programdir::setRoot(dir->path());
        DataFile = database;
        QDir().mkpath(drives::mapFolder(dir->path()));
        QFile::link(stick().dir.path(), drives::mapFolder(dir->path()) + QStringLiteral("/usb"));
        data = std::make_unique<TDatafrm>();
        data->DataModuleCreate(database);
        progress = std::make_unique<TForm12>();
        Form12 = progress.get();
        form = std::make_unique<TForm10>();
        Form10 = form.get();
        form->openFromCardTab();
        QApplication::processEvents();
        form->deviceArrived(QString());
    }

    void close()
    {
        Form10 = nullptr;
        form.reset();
        Form12 = nullptr;
        progress.reset();
        data.reset();
        dir.reset();
    }

    // Click to the grid's first screen painted; lastProgress is when the last lines were
    // stored, as seconds from the click.
    double lastProgress = 0;
    void run()
    {
        QElapsedTimer sinceClick;
        sinceClick.start();
        QObject::connect(form->passageImport(), &PassageImport::progress, form.get(),
                         [&] { lastProgress = sinceClick.nsecsElapsed() / 1e9; });
        form->btndaru->click();
        QElapsedTimer turn;
        while (form->importRunning()) {
            turn.start();
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            maxPauseMs = std::max(maxPauseMs, turn.elapsed());
        }
        turn.start();
        form->DBFLGrid->viewport()->repaint();
        QApplication::processEvents();
        maxPauseMs = std::max(maxPauseMs, turn.elapsed());
    }
};

// ---- the baseline: read, write the working file, split, decode, insert, read the grid ----

struct Bare
{
    sqlite3_stmt *st = nullptr;
    sqlite3_stmt *archive = nullptr;
    QStringDecoder decoder{"GBK"};
    QByteArray utf8[9];

    static QByteArray trimmed(const QByteArray &b)
    {
        qsizetype from = 0, to = b.size();
        while (from < to && static_cast<unsigned char>(b[from]) <= 0x20)
            ++from;
        while (to > from && static_cast<unsigned char>(b[to - 1]) <= 0x20)
            --to;
        return b.mid(from, to - from);
    }

    QByteArray text(const QByteArray &bytes)
    {
        for (const char c : bytes)
            if (static_cast<unsigned char>(c) >= 0x80)
                return QString(decoder.decode(bytes)).toUtf8();
        return bytes;
    }

    static QByteArray piece(const QByteArray &r, int from, int length)
    {
        return from > r.size() ? QByteArray() : r.mid(from - 1, length);
    }

    static bool isCardCode(const QByteArray &code)
    {
        if (code.size() != 8)
            return false;
        for (const char c : code)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
        return true;
    }

    void line(const QByteArray &line)
    {
        // Fields: up to a blank (kept), then the blank and the next byte dropped, rest trimmed.
        QByteArray fields[8];
        int count = 0;
        QByteArray rest = line;
        qsizetype blank;
        while ((blank = rest.indexOf(' ')) >= 0) {
            if (count < 8)
                fields[count++] = rest.left(blank + 1);
            rest = trimmed(rest.mid(blank + 2));
        }
        const QByteArray &r = rest;
        utf8[0] = text(piece(r, 6, 8));
        utf8[1] = count >= 2 ? text(fields[1]) : QByteArray();
        utf8[2] = count >= 3 ? text(fields[2]) : QByteArray();
        utf8[3] = text(piece(r, 15, 4)) + "年" + text(piece(r, 19, 2)) + "月" +
                  text(piece(r, 21, 2)) + "日" + text(piece(r, 23, 2)) + ":" +
                  text(piece(r, 25, 2)) + "分";
        utf8[4] = piece(r, 4, 1) == "1" ? QByteArray("进") : QByteArray("出");
        utf8[5] = text(piece(r, 1, 2));
        utf8[6] = count >= 7 ? text(fields[6]) : QByteArray();
        utf8[7] = count >= 8 ? text(fields[7]) : QByteArray();
        utf8[8] = text(r);
        for (int c = 0; c < 9; ++c)
            sqlite3_bind_text(st, c + 1, utf8[c].constData(), int(utf8[c].size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
        if (!isCardCode(utf8[0]))
            return;
        for (int c = 0; c < 9; ++c)
            sqlite3_bind_text(archive, c + 1, utf8[c].constData(), int(utf8[c].size()),
                              SQLITE_STATIC);
        // The stick's times are all sound: no row is flagged.
        sqlite3_bind_text(archive, 10, "", 0, SQLITE_STATIC);
        sqlite3_step(archive);
        sqlite3_reset(archive);
    }

    void run(const QString &database, const QString &workingFile)
    {
        db::Handle h = db::openDatabase(database, Password);
        db::exec(h.get(), QStringLiteral("BEGIN IMMEDIATE"));
        {
            db::Statement insert(
                h.get(), QStringLiteral("INSERT INTO CRJL VALUES (NULL,?,?,?,?,?,?,?,?,?)"));
            db::Statement archived(
                h.get(),
                QStringLiteral("INSERT OR IGNORE INTO CRJLDA (卡片内码, 车主姓名, 车牌号码, "
                               "进出时间, 进出状态, 读卡地址, 门号, 通道号, 记录原文, 时间异常) "
                               "VALUES (?,?,?,?,?,?,?,?,?,?)"));
            st = insert.get();
            archive = archived.get();
            QFile working(workingFile);
            working.open(QIODevice::WriteOnly);
            QByteArray toWrite;
            const auto take = [&](const QByteArray &l) {
                toWrite += l;
                toWrite += "\r\n";
                if (toWrite.size() >= (1 << 20)) {
                    working.write(toWrite);
                    toWrite.clear();
                }
                line(l);
            };
            QByteArray buffer(1 << 20, Qt::Uninitialized);
            for (const QString &path : std::as_const(stick().files)) {
                QFile f(path);
                f.open(QIODevice::ReadOnly);
                QByteArray current;
                bool afterCr = false;
                qint64 n;
                while ((n = f.read(buffer.data(), buffer.size())) > 0) {
                    qsizetype start = 0;
                    for (qsizetype i = 0; i < n; ++i) {
                        const char c = buffer[i];
                        if (c != '\r' && c != '\n') {
                            afterCr = false;
                            continue;
                        }
                        current.append(buffer.constData() + start, i - start);
                        // CR LF ends one line; the LF after a CR ends none.
                        if (!(c == '\n' && afterCr))
                            take(current);
                        afterCr = c == '\r';
                        current.clear();
                        start = i + 1;
                    }
                    current.append(buffer.constData() + start, n - start);
                }
                if (!current.isEmpty())
                    take(current);
            }
            working.write(toWrite);
            working.close();
            st = archive = nullptr;
        }
        db::exec(h.get(), QStringLiteral("COMMIT"));
        readFirstScreen(h.get());
    }

    // What the grid reads for its first screen: the first page and the whole count.
    static void readFirstScreen(sqlite3 *db)
    {
        const QString statement = TForm10::showAllQuery();
        db::Statement page(db, statement + QStringLiteral("\nlimit %1").arg(Query::FetchBatch + 1));
        while (page.step())
            for (int c = 0; c < sqlite3_column_count(page.get()); ++c)
                sqlite3_column_text(page.get(), c);
        db::Statement count(db, QStringLiteral("select count(*) from (") +
                                    statement.left(statement.lastIndexOf(QStringLiteral("order by"))) +
                                    QStringLiteral(")"));
        count.step();
    }
};

// What both sides stored, as one comparable text: the working table, the archive and the
// working file.
QString storedSummary(const QString &database, const QString &workingFile)
{
    db::Handle h = db::openDatabase(database, Password);
    QStringList parts;
    for (const char *table : {"CRJL", "CRJLDA"}) {
        db::Statement st(h.get(),
                         QStringLiteral("select count(*), total(length(卡片内码||车主姓名||车牌号码||"
                                        "进出时间||进出状态||读卡地址||记录原文)), "
                                        "count(distinct 车主姓名||车牌号码) from %1")
                             .arg(QLatin1String(table)));
        st.step();
        parts << QStringLiteral("%1 %2/%3/%4")
                     .arg(QLatin1String(table))
                     .arg(sqlite3_column_int64(st.get(), 0))
                     .arg(sqlite3_column_double(st.get(), 1), 0, 'f', 0)
                     .arg(sqlite3_column_int64(st.get(), 2));
    }
    parts << QStringLiteral("RD.TXT %1").arg(QFileInfo(workingFile).size());
    return parts.join(QLatin1Char(' '));
}

QString workingFileIn(const QTemporaryDir &programDirectory)
{
    return programDirectory.filePath(QStringLiteral("RD.TXT"));
}

void ImportClickToGrid(benchmark::State &state)
{
    Window window;
    std::unique_ptr<QTemporaryDir> bareDir;
    paired::Report report;
    std::vector<double> pauses, tails, perLine;
    bool checked = false;
    for (auto _ : state) {
        window.prepare();
        window.maxPauseMs = 0;
        const paired::Run a = paired::measure([&] { window.run(); });
        pauses.push_back(double(window.maxPauseMs));
        tails.push_back(a.seconds - window.lastProgress);
        perLine.push_back(a.seconds / lines() * 1e6);
        const QString programSummary =
            checked ? QString() : storedSummary(window.database, workingFileIn(*window.dir));
        window.close();

        bareDir = std::make_unique<QTemporaryDir>();
        const QString bareDatabase = freshProgramDir(*bareDir);
        const QString bareWorking = workingFileIn(*bareDir);
        const paired::Run b = paired::measure([&] { Bare().run(bareDatabase, bareWorking); });
        if (!checked) {
            checked = true;
            const QString bareSummary = storedSummary(bareDatabase, bareWorking);
            if (bareSummary != programSummary)
                state.SkipWithError(("not the same rows: " + programSummary + " vs " + bareSummary)
                                        .toStdString()
                                        .c_str());
        }
        bareDir.reset();
        report.add(a, b);
        state.SetIterationTime(a.seconds);
    }
    report.publish(state);
    state.counters["lines"] = lines();
    state.counters["us_per_line"] = paired::medianOf(perLine);
    state.counters["max_pause_ms"] = paired::medianOf(pauses);
    state.counters["after_last_row_s"] = paired::medianOf(tails);
}

// A card's owner record saved through the shared connection as the card tab saves it: the
// card looked up, then the record inserted (the history row comes from the triggers).
double saveCard(int number)
{
    QElapsedTimer took;
    took.start();
    const QString code = QString::number(0x7B000000 + number, 16).toUpper();
    Query lookup(Datafrm->con);
    lookup.setSQL(QStringLiteral("select * from CZdata where 卡片内码 = :code"));
    lookup.setParameter(QStringLiteral("code"), code);
    lookup.open();
    Query insert(Datafrm->con);
    insert.setSQL(QStringLiteral("insert into CZdata (车辆编号, 卡片内码, 车主姓名, 车牌号码) "
                                 "values (:number, :code, :owner, :plate)"));
    insert.setParameter(QStringLiteral("number"), 50000 + number);
    insert.setParameter(QStringLiteral("code"), code);
    insert.setParameter(QStringLiteral("owner"), QStringLiteral("新车主%1").arg(number));
    insert.setParameter(QStringLiteral("plate"), QStringLiteral("沪B%1").arg(number));
    insert.execSQL();
    return took.nsecsElapsed() / 1e6;
}

// An operator issuing cards one after another while the import runs.
constexpr int SaveEveryMs = 3000;

void CardSavedDuringImport(benchmark::State &state)
{
    Window window;
    std::vector<double> during, idle;
    int saves = 0;
    bool allThere = true;
    for (auto _ : state) {
        window.prepare();
        const int first = saves;
        QTimer cardTimer;
        cardTimer.setInterval(SaveEveryMs);
        QObject::connect(&cardTimer, &QTimer::timeout, [&] {
            if (window.form->importRunning())
                during.push_back(saveCard(saves++));
        });
        cardTimer.start();
        const paired::Run a = paired::measure([&] { window.run(); });
        cardTimer.stop();
        // The same saves with nothing else running.
        for (int i = first; i < saves; ++i)
            idle.push_back(saveCard(100000 + i));
        Query count(Datafrm->con);
        count.setSQL(QStringLiteral("select count(*) from CZdata where 车辆编号 >= 50000 and "
                                    "车辆编号 < 150000"));
        count.open();
        allThere = allThere && count.field(0).asInteger() == saves - first;
        window.close();
        state.SetIterationTime(a.seconds);
    }
    if (!allThere)
        state.SkipWithError("a card saved during the import is not in the file");
    state.counters["saves"] = double(during.size());
    state.counters["save_max_ms"] = during.empty() ? 0 : *std::max_element(during.begin(), during.end());
    state.counters["save_median_ms"] = paired::medianOf(during);
    state.counters["idle_save_max_ms"] = idle.empty() ? 0 : *std::max_element(idle.begin(), idle.end());
    state.counters["lines"] = lines();
}

// "全部显示" on the imported passages: the window's query, its count and the grid's first screen
// painted, against what the window reads for it on a connection of its own (opened once,
// untimed, so its cache is as warm as the window's after the first pair).
void ShowAllFirstScreenPainted(benchmark::State &state)
{
    Window window;
    window.prepare();
    window.run();
    db::Handle bare = db::openDatabase(window.database, Password);
    paired::run(
        state, [] {},
        [&] {
            window.form->btnAllSeaCmd->click();
            window.form->DBFLGrid->viewport()->repaint();
            QApplication::processEvents();
        },
        [] {}, [&] { Bare::readFirstScreen(bare.get()); });
    state.counters["lines"] = lines();
    state.counters["grid_rows"] = window.form->DBFLGrid->model()->rowCount();
    bare.reset();
    window.close();
}
BENCHMARK(ShowAllFirstScreenPainted)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(paired::pairs());

BENCHMARK(ImportClickToGrid)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(paired::pairs());

BENCHMARK(CardSavedDuringImport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    appexit::setTestMode(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

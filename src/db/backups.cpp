/*
 * Writes checked backup copies of the database into a folder and keeps that folder within a count
 * and a size. write() clears copies left by killed backups, picks the first free name for the
 * current second and occasion, and calls copyDatabase(). That function holds a read transaction on
 * the source while copying its bytes into a staged file, checks the copy and only then renames it
 * into place; rotate() runs only after a success. Each step reports through Steps to the test
 * observer and to the caller, whose false answer ends the backup with nothing kept. The limits
 * come from the settings file's Backup section.
 */
#include "db/backups.h"

#include "common/clock.h"
#include "common/filewrite.h"
#include "common/inifile.h"
#include "common/programdir.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/schema.h"
#include "db/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backups {

namespace {

const QString Section = QStringLiteral("Backup");

// Each tag must be one of the occasion words namePattern() accepts, or list() would not find the
// backup again; the final return covers a value outside the enum.
const char *tag(Occasion occasion)
{
    switch (occasion) {
    case Occasion::Login:
        return "login";
    case Occasion::Restore:
        return "restore";
    case Occasion::Compaction:
        return "compact";
    }
    return "login";
}

const QRegularExpression &namePattern()
{
    // Captures the time to the second, the occasion and an optional serial. Serial 1 has no
    // suffix, so only 2 or more may follow, without a leading zero, and \z anchors at the true end
    // of the name.
    static const QRegularExpression pattern(QStringLiteral(
        "^Data-(\\d{8}-\\d{6})-(login|restore|compact)(?:-([2-9]|[1-9]\\d+))?\\.mdb\\z"));
    return pattern;
}

// Copies left by a backup that was killed: "Data-….mdb.XXXXXX" that no running backup holds.
const QString StagedPattern = QStringLiteral("Data-*.mdb.??????");

void removeLeftovers(const QString &folder)
{
    const QDir dir(folder);
    // A file still locked by a running backup is left alone; abandoned() also returns false when
    // the file cannot be opened.
    for (const QString &name :
         dir.entryList({StagedPattern}, QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QString path = dir.filePath(name);
        if (filewrite::abandoned(path))
            QFile::remove(path);
    }
}

std::mutex observerLock;
std::function<void(const Progress &)> progressObserver;

// The progress of one backup: told to the test observer and then to the caller, who may stop it.
class Steps
{
public:
    explicit Steps(const ProgressFunction &progress)
        : m_progress(progress)
    {}
    // False once the caller has asked to stop.
    bool tell(const Progress &p)
    {
        std::function<void(const Progress &)> observer;
        {
            const std::lock_guard<std::mutex> hold(observerLock);
            // The observer is copied under the lock and called outside it, so a slow observer does
            // not hold up setProgressObserver() on another thread.
            observer = progressObserver;
        }
        if (observer)
            observer(p);
        if (m_progress && !m_progress(p))
            m_stopped = true;
        return !m_stopped;
    }
    bool stopped() const { return m_stopped; }

private:
    // A reference: the ProgressFunction passed in must outlive this Steps.
    const ProgressFunction &m_progress;
    bool m_stopped = false;
};

// The engine calls this every so many steps of the read-back check; non-zero interrupts it.
int checkStep(void *steps)
{
    Progress p;
    p.stage = Progress::Checking;
    // A non-zero return makes SQLite interrupt the running integrity_check; copyDatabase() then
    // reports BackupStopped, because a stop outranks the problem that follows from it.
    return static_cast<Steps *>(steps)->tell(p) ? 0 : 1;
}

// Reads every page of the copy under the key: a page that does not decrypt or link up shows
// here, not on the day the backup is needed.
QString soundnessProblem(const QString &path, Steps &steps)
{
    try {
        db::Handle db = db::openDatabase(path, QString::fromLatin1(db::DatabasePassword), true);
        // The handler runs every 20000 virtual machine instructions, which is how often a stop is
        // noticed during the check.
        sqlite3_progress_handler(db.get(), 20000, checkStep, &steps);
        db::Statement check(db.get(), QStringLiteral("PRAGMA integrity_check"));
        // Sound means exactly one row reading "ok"; otherwise integrity_check lists its problems
        // row by row.
        const bool ok = check.step() &&
                        qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0)),
                                "ok") == 0 &&
                        !check.step();
        if (!ok)
            return QStringLiteral("integrity_check");
        if (!schema::hasAllTables(db.get()))
            return QStringLiteral("tables");
        return {};
    } catch (const DbError &e) {
        // Any DbError thrown while opening or checking the copy becomes the problem text.
        return e.text();
    }
}

int copyBytes(int from, qint64 total, filewrite::StagedFile &to, Steps &steps)
{
    // Progress is told before each 1 MiB read, so a stop is seen between chunks. For a 2.5 MiB
    // file the caller hears done = 0, 1 and 2 MiB, then 2.5 MiB just before the read that returns
    // 0.
    static constexpr qsizetype Chunk = 1 << 20;
    QByteArray buffer(Chunk, Qt::Uninitialized);
    Progress p;
    p.total = total;
    for (;;) {
        if (!steps.tell(p))
            return 0;
        const ssize_t n = ::read(from, buffer.data(), size_t(Chunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        if (const int err = to.write(buffer.constData(), n))
            return err;
        p.done += n;
    }
}

} // namespace

QString fileName(const QDateTime &when, Occasion occasion, int serial)
{
    QString name = QStringLiteral("Data-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                   QLatin1Char('-') + QLatin1String(tag(occasion));
    if (serial > 1)
        name += QLatin1Char('-') + QString::number(serial);
    return name + QStringLiteral(".mdb");
}

std::optional<Entry> parse(const QString &name)
{
    const QRegularExpressionMatch m = namePattern().match(name);
    if (!m.hasMatch())
        return std::nullopt;
    Entry e;
    // The regex checks only digit counts; fromString() rejects an impossible time such as month
    // 13.
    e.time = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
    if (!e.time.isValid())
        return std::nullopt;
    const QString t = m.captured(2);
    e.occasion = t == QLatin1String("restore")   ? Occasion::Restore
                 : t == QLatin1String("compact") ? Occasion::Compaction
                                                 : Occasion::Login;
    bool fits = true;
    e.serial = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt(&fits);
    if (!fits) // more digits than a serial the program gives
        return std::nullopt;
    return e;
}

QString folder()
{
    return programdir::path(QStringLiteral("Backup"));
}

QList<Entry> list(const QString &folder)
{
    QList<Entry> out;
    const QDir dir(folder);
    // The glob excludes staged copies ending in .mdb.XXXXXX, and names that parse() rejects are
    // never listed, so rotate() never removes them.
    for (const QString &name : dir.entryList({QStringLiteral("Data-*.mdb")}, QDir::Files)) {
        if (std::optional<Entry> e = parse(name)) {
            e->path = dir.filePath(name);
            out << *e;
        }
    }
    // Newest first, and within one second the higher serial first, so index 0 is the latest
    // backup.
    std::sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) {
        return a.time != b.time ? a.time > b.time : a.serial > b.serial;
    });
    return out;
}

bool dueToday(const QList<Entry> &kept, const QDate &today)
{
    return std::none_of(kept.begin(), kept.end(),
                        [&](const Entry &e) { return e.time.date() == today; });
}

namespace {

int positiveSetting(const QString &settingsFile, const QString &key, int fallback)
{
    // A missing, non-numeric, zero or negative setting reads as 0 here and falls back to the
    // default.
    const int value = IniFile(settingsFile).readInteger(Section, key, 0);
    return value >= 1 ? value : fallback;
}

} // namespace

int keepCount(const QString &settingsFile)
{
    return positiveSetting(settingsFile, QStringLiteral("Keep"), DefaultKeep);
}

int maxMegabytes(const QString &settingsFile)
{
    return positiveSetting(settingsFile, QStringLiteral("MaxMB"), DefaultMaxMB);
}

Rotation rotation(const QString &settingsFile)
{
    return {keepCount(settingsFile), maxMegabytes(settingsFile) * MiB};
}

QStringList rotate(const QString &folder, const Rotation &rule, const QString &spare,
                   int *removedForSize)
{
    QStringList removed;
    QList<Entry> kept = list(folder);
    // Paths are compared in absolute form; an empty spare spares nothing, because no entry's
    // absolute path is empty.
    const QString spared = spare.isEmpty() ? QString() : QFileInfo(spare).absoluteFilePath();
    const auto isSpared = [&](const Entry &e) {
        return QFileInfo(e.path).absoluteFilePath() == spared;
    };
    // By number: the oldest beyond keep.
    for (qsizetype i = kept.size() - 1; i >= std::max(rule.keep, 1); --i) {
        if (isSpared(kept.at(i)))
            continue;
        if (QFile::remove(kept.at(i).path)) {
            removed << kept.at(i).path;
            kept.removeAt(i);
        }
    }
    // By size: the oldest first, until the rest fit; the newest stays whatever it takes.
    qint64 total = 0;
    for (const Entry &e : std::as_const(kept))
        total += QFileInfo(e.path).size();
    int bySize = 0;
    // Example: a 100 MiB limit and four 40 MiB backups total 160 MiB; removing index 3 leaves 120,
    // index 2 leaves 80, and the loop stops with bySize 2. A spared file is skipped, but its size
    // still counts.
    for (qsizetype i = kept.size() - 1; i >= 1 && total > rule.maxBytes; --i) {
        if (isSpared(kept.at(i)))
            continue;
        const qint64 size = QFileInfo(kept.at(i).path).size();
        if (QFile::remove(kept.at(i).path)) {
            removed << kept.at(i).path;
            total -= size;
            ++bySize;
        }
    }
    if (removedForSize)
        *removedForSize = bySize;
    return removed;
}

void setProgressObserver(std::function<void(const Progress &)> observer)
{
    const std::lock_guard<std::mutex> hold(observerLock);
    progressObserver = std::move(observer);
}

QString copyDatabase(const QString &dataFile, const QString &target,
                     const ProgressFunction &progress, bool *stopped)
{
    Steps steps(progress);
    // A stop outranks any reason, so a failure caused by stopping, such as an interrupted check,
    // reads as BackupStopped.
    const auto result = [&](const QString &reason) {
        if (stopped)
            *stopped = steps.stopped();
        return steps.stopped() ? texts::db::BackupStopped : reason;
    };
    // A shared lock on the database for the length of the copy: a writer (this program's other
    // connections, the command-line tool) cannot commit into the middle of it, and a journal
    // left by a writer that crashed is rolled back before the copy starts.
    db::Handle source;
    try {
        source = db::openDatabase(dataFile, QString::fromLatin1(db::DatabasePassword));
        db::exec(source.get(), QStringLiteral("BEGIN; SELECT count(*) FROM sqlite_master;"));
    } catch (const DbError &e) {
        return result(texts::db::CannotReadDatabase.arg(e.text()));
    }
    const int in = ::open(QFile::encodeName(dataFile).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return result(filewrite::reason(errno));
    struct stat info
    {
    };
    // If fstat fails the total is 0, which affects only the progress text.
    const qint64 total = ::fstat(in, &info) == 0 ? qint64(info.st_size) : 0;
    filewrite::StagedFile staged(target);
    int err = staged.error();
    // Held while the copy is written: a copy nobody holds was left by a backup that was killed.
    if (err == 0)
        ::flock(staged.fd(), LOCK_EX | LOCK_NB);
    if (err == 0)
        err = copyBytes(in, total, staged, steps);
    ::close(in);
    // The shared lock ends once the bytes are copied; the check below reads only the copy.
    source.reset();
    if (err != 0)
        return result(filewrite::reason(err));
    // On a stop the uncommitted staged file is removed by its destructor, and no backup name
    // appears.
    if (steps.stopped())
        return result({});
    // The copy is checked under its staged name, so only a sound copy is renamed into place.
    if (const QString problem = soundnessProblem(staged.name(), steps); !problem.isEmpty())
        return result(texts::db::CopyNotSound.arg(problem));
    if (steps.stopped())
        return result({});
    if (const int committed = staged.commit())
        return result(filewrite::reason(committed));
    return {};
}

Result write(const QString &dataFile, const QString &folder, Occasion occasion,
             const Rotation &rule, const QString &spare, const ProgressFunction &progress)
{
    Result r;
    r.occasion = occasion;
    r.maxBytes = rule.maxBytes;
    // An existing folder is accepted, but EEXIST also covers a plain file of that name, which the
    // next check turns into ENOTDIR.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST) {
        r.reason = filewrite::reason(errno);
        return r;
    }
    if (!QFileInfo(folder).isDir()) {
        r.reason = filewrite::reason(ENOTDIR);
        return r;
    }
    removeLeftovers(folder);
    const QDateTime now = appclock::now();
    const QDir dir(folder);
    int serial = 1;
    // Example: a second backup of the same occasion in the same second finds the plain name taken
    // and gets serial 2.
    while (QFileInfo::exists(dir.filePath(fileName(now, occasion, serial))))
        ++serial;
    const QString target = dir.filePath(fileName(now, occasion, serial));
    r.reason = copyDatabase(dataFile, target, progress, &r.stopped);
    // A failed or stopped backup leaves path empty and removes nothing.
    if (!r.ok())
        return r;
    r.path = target;
    // The new backup normally sorts first and so survives both passes of the rotation.
    rotate(folder, rule, spare, &r.removedForSize);
    return r;
}

QString statusText(const Result &result)
{
    if (!result.ok())
        return texts::db::AutoBackupFailedStatus.arg(result.reason);
    const QString name = QFileInfo(result.path).fileName();
    // Backups removed to stay within the size limit are no surprise later.
    const QString removed =
        result.removedForSize > 0
            ? texts::db::RemovedForSize.arg(result.maxBytes / MiB).arg(result.removedForSize)
            : QString();
    switch (result.occasion) {
    case Occasion::Login:
        return texts::db::AutoBackupAtLogin.arg(name) + removed;
    case Occasion::Restore:
        return texts::db::AutoBackupBeforeRestore.arg(name) + removed;
    case Occasion::Compaction:
        return texts::db::AutoBackupBeforeCompaction.arg(name) + removed;
    }
    return {};
}

QString progressText(const Progress &progress)
{
    if (progress.stage == Progress::Checking)
        return texts::db::BackupChecking;
    return texts::db::BackupCopying.arg(progress.done / MiB).arg(progress.total / MiB);
}

QString shownTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString occasionName(Occasion occasion)
{
    switch (occasion) {
    case Occasion::Login:
        return texts::db::OccasionLogin;
    case Occasion::Restore:
        return texts::db::OccasionRestore;
    case Occasion::Compaction:
        return texts::db::OccasionCompaction;
    }
    return {};
}

bool takeFailureBox(const QString &settingsFile, const QDate &today)
{
    // Remembers today for each settings file during this run, so the box still appears only once a
    // day when the settings file cannot be saved.
    static QHash<QString, QDate> shownThisRun;
    const QString key = QStringLiteral("FailureShown");
    IniFile settings(settingsFile);
    const QDate recorded = QDate::fromString(settings.readString(Section, key), Qt::ISODate);
    // An absent or unreadable date gives an invalid QDate, which never equals today.
    if (shownThisRun.value(settingsFile) == today || recorded == today)
        return false;
    shownThisRun.insert(settingsFile, today);
    settings.writeString(Section, key, today.toString(Qt::ISODate));
    settings.save();
    return true;
}

Notifier *notifier()
{
    static Notifier instance;
    return &instance;
}

} // namespace backups

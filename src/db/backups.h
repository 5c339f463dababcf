#pragma once
// Automatic backups of the database file into the folder Backup/ of the program directory: one
// at the first login of each day, one before a restore and one before the login window compacts
// the file. Each is a checked copy written under a temporary name and renamed into place, so a
// file that carries a backup's name is always complete; the newest ones are kept (30, or
// [Backup] Keep= of the program's settings file, and no more than [Backup] MaxMB= megabytes of
// them together), the older ones removed. Nothing here shows anything: the windows learn of a
// backup through notifier().
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace backups {

// Why a backup was written; its file name says so.
enum class Occasion { Login, Restore, Compaction };

inline constexpr int DefaultKeep = 30;
// 10 GiB: thirty copies of a large archive would otherwise fill the disk unnoticed.
inline constexpr int DefaultMaxMB = 10240;
inline constexpr qint64 MiB = 1024 * 1024;

// What the rotation keeps: the newest `keep` backups, and of those no more than maxBytes together,
// the oldest removed first. The newest backup is kept whatever its size.
struct Rotation
{
    int keep = DefaultKeep;
    qint64 maxBytes = DefaultMaxMB * MiB;
};

// One automatic backup in the folder.
struct Entry
{
    QString path;
    QDateTime time;
    Occasion occasion = Occasion::Login;
    int serial = 1; // 2, 3 … for a second backup within the same second
};

// The outcome of a backup: the file written, or why there is none (in the operator's words).
struct Result
{
    QString path;
    QString reason;
    Occasion occasion = Occasion::Login;
    // Stopped before it was complete (the program is ending): nothing written, nothing removed.
    bool stopped = false;
    // Older backups the size limit removed after this one, and that limit.
    int removedForSize = 0;
    qint64 maxBytes = 0;
    bool ok() const { return reason.isEmpty(); }
};

// How far a backup has come: the bytes of the database copied so far, then the read-back check
// of the copy (which has no measure of its own).
struct Progress
{
    enum Stage { Copying, Checking } stage = Copying;
    qint64 done = 0;
    qint64 total = 0;
};
// Told of each step of a backup, on the thread that writes it; false stops the backup, which then
// leaves no copy and removes nothing.
using ProgressFunction = std::function<bool(const Progress &)>;

// "Data-20261211-095500-login.mdb" (serial 1), "…-login-2.mdb" (serial 2).
QString fileName(const QDateTime &when, Occasion occasion, int serial = 1);
// The entry a file name stands for; nothing for a name this program does not give a backup
// (the operator's own files, a copy still being written).
std::optional<Entry> parse(const QString &fileName);

// Backup/ in the program directory.
QString folder();
// The automatic backups in folder, newest first. Other files are not listed.
QList<Entry> list(const QString &folder);

// Whether today has no backup yet, so that this login is the day's first.
bool dueToday(const QList<Entry> &kept, const QDate &today);

// How many backups to keep: [Backup] Keep= of settingsFile; DefaultKeep when the key is missing
// or is not a whole number of at least 1.
int keepCount(const QString &settingsFile);
// How many megabytes the backups may take together: [Backup] MaxMB= of settingsFile; DefaultMaxMB
// when the key is missing or is not a whole number of at least 1.
int maxMegabytes(const QString &settingsFile);
// Both limits of settingsFile.
Rotation rotation(const QString &settingsFile);

// Removes the oldest backups beyond rule.keep, then the oldest until the rest fit in
// rule.maxBytes; never the newest, never `spare` (the file a restore is reading, which still
// counts towards the size). Returns the files removed; removedForSize (when given) receives how
// many of them the size limit removed.
QStringList rotate(const QString &folder, const Rotation &rule, const QString &spare = {},
                   int *removedForSize = nullptr);

// Copies the database dataFile to target: under the engine's shared lock (no write can land in
// the middle of the copy), through a temporary file beside target that must open with the
// database password and read back sound before it is renamed to target. An empty result is
// success; otherwise the reason, and target is as it was. progress (when given) is told how far
// the copy has come and may stop it (*stopped then becomes true).
QString copyDatabase(const QString &dataFile, const QString &target,
                     const ProgressFunction &progress = {}, bool *stopped = nullptr);

// Writes a backup of dataFile into folder (made when missing) named after appclock::now() and
// occasion, then rotates by rule (sparing `spare`). A failed or stopped backup removes none.
// Copies left by a backup that was killed are removed first. Touches no window: it may run on a
// thread of its own.
Result write(const QString &dataFile, const QString &folder, Occasion occasion,
             const Rotation &rule, const QString &spare = {},
             const ProgressFunction &progress = {});

// Tests: observer (when set) is told of every step of every backup before its own progress
// function, on the thread that writes it, and may hold it there.
void setProgressObserver(std::function<void(const Progress &)> observer);

// The status line's text for a result.
QString statusText(const Result &result);
// The status line's text while a backup is being written.
QString progressText(const Progress &progress);
// The date and time of an entry as the windows show it.
QString shownTime(const QDateTime &time);
QString occasionName(Occasion occasion);

// Whether the failure box may be shown now: once a day ([Backup] FailureShown= of the settings
// file, and for this run of the program when that file cannot be written). Marks it shown.
bool takeFailureBox(const QString &settingsFile, const QDate &today);

// Tells the windows of each backup written or failed.
class Notifier : public QObject
{
    Q_OBJECT
public:
    void announce(const Result &result) { emit finished(result); }

signals:
    void finished(const backups::Result &result);
};
Notifier *notifier();

} // namespace backups

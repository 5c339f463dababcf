#pragma once
// The automatic backups as the windows run them: the day's first login, the login window's
// compaction and a restore each write one first (src/db/backups.h). The status line learns of each
// through backups::notifier(); a failure is shown once a day and never stops the login.
#include "db/backups.h"

#include <QObject>
#include <atomic>

class QEventLoop;
class QWidget;

namespace autobackup {

// A backup written on a thread of its own, with a connection of its own, while the window that
// waits for it stays responsive: the event loop keeps turning (the window paints and moves), and
// progress() tells how far the copy has come. run() returns only when the backup is complete, so
// the caller goes on (and writes to the file again) only after it; meanwhile the caller keeps its
// own input off.
class BackgroundBackup : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Writes a backup of dataFile into Backup/ with the limits of the program's settings file.
    // Returns early, stopped and with nothing written or removed, on stop() or when the
    // application quits (a signal, the end of the program).
    backups::Result run(backups::Occasion occasion, const QString &dataFile,
                        const QString &spare = {});
    bool running() const { return m_loop != nullptr; }
    // Asks a running backup to stop; run() then returns at once.
    void stop();

signals:
    void progress(const QString &statusText);

private:
    std::atomic<bool> m_stop{false};
    QEventLoop *m_loop = nullptr;
};

// Whether today has no backup yet, so that this login is the day's first.
bool dueAtLogin();

// Tells the windows (the status line) of a backup, and shows a failure with its reason once a
// day.
void announce(const backups::Result &result, QWidget *parent = nullptr);

// Before the login window compacts the file: writes a backup through runner and announces it;
// true when it was written and the compaction may go ahead. status receives the status line's
// text. A stopped backup announces nothing.
bool beforeCompaction(BackgroundBackup &runner, QWidget *parent, QString *status = nullptr);

// Before a restore from `source` (spared by the rotation, it may be the oldest backup kept):
// writes a backup of dataFile, the database about to be replaced. True when it was written or,
// after a failure, the operator chose to restore all the same.
bool beforeRestore(const QString &source, const QString &dataFile, QWidget *parent);

} // namespace autobackup

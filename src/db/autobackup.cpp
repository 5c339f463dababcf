#include "db/autobackup.h"

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/programdir.h"
#include "db/texts.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <memory>

namespace autobackup {

namespace {

// Copying and checking a large archive takes a moment; the cursor says so.
backups::Result writeWaiting(backups::Occasion occasion, const QString &dataFile,
                             const QString &spare = {})
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const backups::Result r = backups::write(dataFile, backups::folder(), occasion,
                                             backups::rotation(programdir::settingsFile()), spare);
    QApplication::restoreOverrideCursor();
    return r;
}

} // namespace

backups::Result BackgroundBackup::run(backups::Occasion occasion, const QString &dataFile,
                                      const QString &spare)
{
    const QString folder = backups::folder();
    const backups::Rotation rule = backups::rotation(programdir::settingsFile());
    m_stop = false;
    backups::Result result;
    // Progress reaches this thread through the relay; what is still queued when run() returns
    // goes with it, so a late step never writes over the outcome in the status line.
    QObject relay;
    QString lastText; // the worker's own
    std::unique_ptr<QThread> worker(QThread::create([&] {
        result = backups::write(
            dataFile, folder, occasion, rule, spare, [&](const backups::Progress &p) {
                const QString text = backups::progressText(p);
                if (text != lastText) {
                    lastText = text;
                    QMetaObject::invokeMethod(
                        &relay, [this, text] { emit progress(text); }, Qt::QueuedConnection);
                }
                return !m_stop.load();
            });
    }));
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    m_loop = &loop;
    // Work goes on, and the window still answers.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    worker->start();
    // Ends when the worker has finished, on stop(), or when the application quits.
    loop.exec();
    QApplication::restoreOverrideCursor();
    m_loop = nullptr;
    if (!worker->isFinished())
        m_stop = true;
    worker->wait();
    return result;
}

void BackgroundBackup::stop()
{
    m_stop = true;
    if (m_loop)
        m_loop->quit();
}

bool dueAtLogin()
{
    return backups::dueToday(backups::list(backups::folder()), appclock::today());
}

void announce(const backups::Result &result, QWidget *parent)
{
    backups::notifier()->announce(result);
    if (!result.ok() && backups::takeFailureBox(programdir::settingsFile(), appclock::today()))
        Dialogs::box(texts::db::AutoBackupFailed.arg(result.reason,
                                                     QDir::toNativeSeparators(backups::folder())),
                     texts::db::AutoBackupCaption, Dialogs::OkOnly, Dialogs::Warning, parent);
}

bool beforeCompaction(BackgroundBackup &runner, QWidget *parent, QString *status)
{
    const backups::Result r = runner.run(backups::Occasion::Compaction, programdir::databaseFile());
    if (r.stopped)
        return false;
    if (status)
        *status = backups::statusText(r);
    announce(r, parent);
    return r.ok();
}

bool beforeRestore(const QString &source, const QString &dataFile, QWidget *parent)
{
    const backups::Result r = writeWaiting(backups::Occasion::Restore, dataFile, source);
    backups::notifier()->announce(r);
    if (r.ok())
        return true;
    return Dialogs::box(texts::db::BackupBeforeRestoreFailed.arg(r.reason),
                        texts::db::RestoreCaption, Dialogs::YesNo, Dialogs::Warning,
                        parent) == Dialogs::Yes;
}

} // namespace autobackup

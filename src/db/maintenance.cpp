#include "db/maintenance.h"

#include <QDir>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "common/dialogs.h"
#include "common/filewrite.h"
#include "db/autobackup.h"
#include "db/backups.h"
#include "db/cardlog.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/filecheck.h"
#include "db/query.h"
#include "db/schema.h"
#include "db/texts.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>

int ProgressBarGauge::minimum() const
{
    return m_bar->minimum();
}

int ProgressBarGauge::maximum() const
{
    return m_bar->maximum();
}

void ProgressBarGauge::setValue(int value)
{
    m_bar->setValue(value);
}

namespace maintenance {

namespace {

void fill(Gauge &g)
{
    for (int v = g.minimum(); v <= g.maximum(); ++v)
        g.setValue(v);
}

// Why a restore did not happen, in the operator's words, and whether trying again (once the cause
// is put right) can help; the chosen file itself never gets better by trying again.
struct Refusal
{
    QString reason;
    bool retry = false;
};

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + backups::MiB - 1) / backups::MiB);
}

// A failure to write the copy into the database's folder.
Refusal writeRefusal(int err, const QString &folder, qint64 size)
{
    const QString shown = QDir::toNativeSeparators(folder);
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return {texts::db::RestoreDiskFull.arg(shown, megabytes(size)), true};
    case EROFS:
    case EACCES:
    case EPERM:
        return {texts::db::RestoreFolderNotWritable.arg(shown), true};
    case ENOENT:
    case ENOTDIR:
        return {texts::db::RestoreFolderMissing.arg(shown), true};
    default:
        return {texts::db::RestoreWriteError.arg(shown), true};
    }
}

Refusal fileRefusal(const dbfile::Diagnosis &d)
{
    return {dbfile::describe(d), dbfile::mayPassLater(d)};
}

// Brings the copy up to this program's schema version. Which files a step accepts (an older
// version; a file whose version number was lost while its tables are already those of a later
// one) is schema::migrate's to decide: the restore takes whatever it takes.
void upgradeRestoredCopy(const QString &path)
{
    db::Handle db = db::openDatabase(path, QString::fromLatin1(db::DatabasePassword));
    schema::migrate(db.get());
}

bool hasChinese(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
}

// The chosen file, copied beside the database and checked there before anything else is written
// (no backup of the current file, no rotation): only a copy that opens with the password, reads
// back sound page by page, has the program's tables and a version this program knows, and has
// been brought up to date may replace the database. A symbolic link to the database is resolved,
// so the link stays and the copy is written beside the real file. A copy that does not replace
// the database is removed.
class StagedRestore
{
public:
    explicit StagedRestore(const QString &target)
    {
        const QFileInfo info(target);
        m_real = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
        m_folder = QFileInfo(m_real).absolutePath();
    }
    ~StagedRestore()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty() && !m_replaced)
            ::unlink(m_name.constData());
    }
    StagedRestore(const StagedRestore &) = delete;
    StagedRestore &operator=(const StagedRestore &) = delete;

    std::optional<Refusal> prepare(const QString &chosen)
    {
        // A file that does not even open with the password is told at once, without a copy.
        if (const dbfile::Diagnosis d = dbfile::openProblem(chosen); !d.ok())
            return fileRefusal(d);
        const int in = ::open(QFile::encodeName(chosen).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return fileRefusal(dbfile::openProblem(chosen));
        struct stat info
        {
        };
        const qint64 size = ::fstat(in, &info) == 0 ? qint64(info.st_size) : 0;
        std::optional<Refusal> refusal = copyFrom(in, size);
        ::close(in);
        if (refusal)
            return refusal;
        if (const dbfile::Diagnosis d = dbfile::fullCheck(stagedName()); !d.ok())
            return fileRefusal(d);
        try {
            upgradeRestoredCopy(stagedName());
        } catch (const DbError &e) {
            if (e.text().contains(QLatin1String("database or disk is full")))
                return writeRefusal(ENOSPC, m_folder, size);
            // The schema's own reasons are the operator's; the engine's are not.
            return Refusal{hasChinese(e.text()) ? e.text() : texts::db::RestoreCannotUpgrade,
                           false};
        }
        return std::nullopt;
    }

    // Frees the database (release) and renames the checked copy over it.
    std::optional<Refusal> replace(const std::function<void()> &release)
    {
        release();
        if (std::rename(m_name.constData(), QFile::encodeName(m_real).constData()) != 0)
            return writeRefusal(errno, m_folder, 0);
        m_replaced = true;
        // Closed before anyone opens the restored file through the engine.
        ::close(m_fd);
        m_fd = -1;
        return std::nullopt;
    }

private:
    QString stagedName() const { return QFile::decodeName(m_name); }

    std::optional<Refusal> copyFrom(int in, qint64 size)
    {
        // A name of its own, so that the next start can tell a killed restore's copy from any
        // file of the operator's.
        QByteArray name = QFile::encodeName(m_real + QStringLiteral(".restore-XXXXXX"));
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd < 0)
            return writeRefusal(errno, m_folder, size);
        m_name = name;
        // Held while the copy lives: a copy nobody holds was left by a restore that was killed.
        ::flock(m_fd, LOCK_EX | LOCK_NB);
        struct stat existing
        {
        };
        ::fchmod(m_fd, ::stat(QFile::encodeName(m_real).constData(), &existing) == 0
                           ? existing.st_mode & 07777
                           : filewrite::newFileMode());
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fileRefusal({dbfile::Problem::ReadError});
            if (n == 0)
                break;
            for (ssize_t written = 0; written < n;) {
                const ssize_t w = ::write(m_fd, buffer.constData() + written, size_t(n - written));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w < 0)
                    return writeRefusal(errno, m_folder, size);
                written += w;
            }
        }
        // A full disk often shows only when the data reach it.
        if (::fsync(m_fd) != 0)
            return writeRefusal(errno, m_folder, size);
        // The descriptor stays open (and locked) until the copy is renamed or removed: closing
        // it while the engine has the file open would drop the engine's own locks on it.
        return std::nullopt;
    }

    QString m_real;
    QString m_folder;
    QByteArray m_name;
    int m_fd = -1;
    bool m_replaced = false;
};

void showRefusal(const Refusal &refusal, const QString &chosen, QWidget *parent)
{
    const QString detail =
        texts::db::RestoreDetail.arg(QDir::toNativeSeparators(chosen), refusal.reason);
    Dialogs::message((refusal.retry ? texts::db::RestoreFailed : texts::db::RestoreRefused) +
                         QStringLiteral("\n\n") + detail,
                     parent);
}

} // namespace

bool isSameFile(const QString &a, const QString &b)
{
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void backupDatabase(Gauge &g1, const QString &dataFile, QWidget *parent)
{
    g1.setValue(0);
    const QString chosen = Dialogs::saveFileName(texts::db::SaveTitle, texts::db::FileFilter,
                                                 texts::db::BackupName, parent);
    if (chosen.isEmpty())
        return;
    const QString target = chosen + QStringLiteral(".mdb");
    // A backup onto the database itself would replace the file under the open connection: the
    // program would go on writing into the deleted old file. Told by file identity, so another
    // name for the same file (a link, "..") is caught too.
    if (isSameFile(target, dataFile)) {
        Dialogs::box(texts::db::BackupOntoItself, texts::db::BackupFailedCaption, Dialogs::OkOnly,
                     Dialogs::Warning, parent);
        return;
    }
    if (QFileInfo::exists(target) &&
        Dialogs::box(texts::db::OverwriteQuestion, texts::db::OverwriteCaption, Dialogs::YesNo,
                     Dialogs::Question, parent) != Dialogs::Yes)
        return;
    fill(g1);
    if (backups::copyDatabase(dataFile, target).isEmpty())
        Dialogs::box(texts::db::BackupDone, texts::db::BackupDoneCaption, Dialogs::OkOnly,
                     Dialogs::Information, parent);
    else
        Dialogs::box(texts::db::BackupFailed, texts::db::BackupFailedCaption, Dialogs::OkOnly,
                     Dialogs::Warning, parent);
}

void restoreDatabase(Gauge &g1, Connection &con, Query &LGqry1, const QString &target,
                     QWidget *parent)
{
    g1.setValue(0);
    const QString chosen =
        Dialogs::openFileName(texts::db::OpenTitle, texts::db::FileFilter, parent);
    if (chosen.isEmpty())
        return;
    restoreFromFile(g1, con, LGqry1, chosen, target, parent);
}

void restoreFromFile(Gauge &g1, Connection &con, Query &LGqry1, const QString &chosen,
                     const QString &target, QWidget *parent)
{
    if (Dialogs::box(texts::db::RestoreQuestion, texts::db::RestoreCaption, Dialogs::YesNo,
                     Dialogs::Question, parent) != Dialogs::Yes)
        return;
    fill(g1);
    // The chosen file is checked completely first: a file that cannot be restored costs no
    // backup of the current file, and so pushes no good backup out of the rotation.
    StagedRestore staged(target);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<Refusal> refusal = staged.prepare(chosen);
    QApplication::restoreOverrideCursor();
    if (refusal) {
        showRefusal(*refusal, chosen, parent);
        return;
    }
    // The file about to be replaced is kept in Backup/ first, so a wrong choice can be undone.
    if (!autobackup::beforeRestore(chosen, target, parent))
        return;
    bool released = false;
    refusal = staged.replace([&] {
        con.disconnect();
        LGqry1.close();
        con.disconnect();
        released = true;
    });
    if (released)
        con.disconnect();
    if (refusal) {
        showRefusal(*refusal, chosen, parent);
        return;
    }
    // The restored file keeps its own history; the restore is its newest row.
    try {
        cardlog::append(
            con, {texts::db::history::Restored, {}, {}, {}, {}, {}, {}, texts::db::history::Saved});
    } catch (const std::exception &) {
        // The history is the file's; a file that cannot take the row still was restored.
    }
    Dialogs::box(texts::db::RestoreDone, texts::db::RestoreDoneCaption, Dialogs::OkOnly,
                 Dialogs::Information, parent);
}

} // namespace maintenance

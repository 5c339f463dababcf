#pragma once
// Writing whole files, with the reason of a failure in the operator's words.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace filewrite {

// How a staged file is named while it is written.
enum class Staging {
    // PATH.XXXXXX beside the target.
    Named,
    // No name at all until it is committed, where the file system allows it (not FAT): a process
    // killed while writing leaves nothing behind. Elsewhere PATH.velmora-XXXXXX, which
    // removeAbandoned() takes away once the writer is gone.
    Unnamed,
};

// A new file beside `path` that takes its place only when committed: a failure leaves an
// existing file as it was, and nothing half-written behind (an uncommitted file is removed).
// The file is locked while it is open, so that abandoned() tells a writer at work from one that
// was killed.
class StagedFile
{
public:
    explicit StagedFile(const QString &path, Staging staging = Staging::Named);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // 0 once the file is made, else the errno of the failure.
    int error() const { return m_error; }
    int fd() const { return m_fd; }
    // A name that opens the file (for an unnamed one, its entry under /proc/self/fd).
    QString name() const { return QFile::decodeName(m_staged); }
    // Appends bytes to the file; returns 0 or the errno of the failure.
    int write(const char *data, qsizetype size);
    // Flushes what was written through fd() (or by name), closes the file and renames it into
    // place; returns 0 or the errno of the step that failed.
    int commit();

private:
    int giveName();

    QByteArray m_target;
    QByteArray m_staged;
    QByteArray m_linked; // the name an unnamed file gets for its rename into place
    int m_fd = -1;
    int m_error = 0;
    bool m_unnamed = false;
    bool m_committed = false;
};

// Removes the files of unnamed staging that could not go without a name (PATH.velmora-XXXXXX)
// and that nobody holds any more: left in `folder` by a writer that was killed.
void removeAbandoned(const QString &folder);

// Writes `bytes` through a StagedFile. Returns 0, or the errno of the step that failed (ENOSPC
// for a full disk, EROFS, EACCES ...).
int replaceFile(const QString &path, const QByteArray &bytes);

// True when nobody holds the lock of the file at path: the writer that made it (a staged copy, a
// compaction's work file) has ended without cleaning up. False also when it cannot be opened.
bool abandoned(const QString &path);

// What an errno from reading or writing a file means, in Chinese, followed by the system's own
// text in brackets for support.
QString reason(int err);

// The mode a new file of the program gets: read and write for whom the process's umask allows.
unsigned newFileMode();

} // namespace filewrite

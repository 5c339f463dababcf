#include "common/filewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filewrite {

namespace {

int writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}

// Marks the name of a file of unnamed staging on a file system that gives it one.
constexpr char UnnamedMarker[] = ".velmora-";

} // namespace

StagedFile::StagedFile(const QString &path, Staging staging)
    : m_target(QFile::encodeName(path))
{
    if (staging == Staging::Unnamed) {
        // A file without a name in the target's folder (so the rename stays on one file
        // system), reached by name through /proc while it is written.
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        m_fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            m_staged = "/proc/self/fd/" + QByteArray::number(m_fd);
            m_unnamed = ::access(m_staged.constData(), W_OK) == 0;
            if (!m_unnamed) {
                ::close(m_fd);
                m_fd = -1;
            }
        }
        // Elsewhere a name of our own marking; a real failure (a read-only folder, a full
        // disk) shows below as for a named file.
    }
    if (!m_unnamed) {
        m_staged = m_target + (staging == Staging::Unnamed ? UnnamedMarker : ".") + "XXXXXX";
        m_fd = ::mkostemp(m_staged.data(), O_CLOEXEC);
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
    }
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    // A file that exists keeps its mode; a new one gets the process's (umask'ed) default.
    struct stat existing
    {
    };
    if (::stat(m_target.constData(), &existing) == 0) {
        ::fchmod(m_fd, existing.st_mode & 07777);
    } else {
        ::fchmod(m_fd, newFileMode());
    }
}

StagedFile::~StagedFile()
{
    // Removed while still locked, so that nobody takes it for abandoned in between.
    if (m_error == 0 && !m_committed) {
        if (!m_unnamed)
            ::unlink(m_staged.constData());
        if (!m_linked.isEmpty())
            ::unlink(m_linked.constData());
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

int StagedFile::giveName()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = m_target + UnnamedMarker;
        for (int i = 0; i < 6; ++i)
            name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
        if (::linkat(AT_FDCWD, m_staged.constData(), AT_FDCWD, name.constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            m_linked = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int StagedFile::write(const char *data, qsizetype size)
{
    if (m_error != 0)
        return m_error;
    return writeAll(m_fd, data, size);
}

int StagedFile::commit()
{
    if (m_error != 0)
        return m_error;
    // A full disk often shows only when the data reach it.
    int err = ::fsync(m_fd) != 0 ? errno : 0;
    if (m_unnamed) {
        // A name for the moment of the rename, held under the lock until the rename is done.
        if (err == 0)
            err = giveName();
        if (err == 0 && std::rename(m_linked.constData(), m_target.constData()) != 0)
            err = errno;
        m_committed = err == 0;
        if (m_committed)
            m_linked.clear();
        if (::close(m_fd) != 0 && err == 0)
            err = errno;
        m_fd = -1;
        return err;
    }
    if (::close(m_fd) != 0 && err == 0)
        err = errno;
    m_fd = -1;
    if (err == 0 && std::rename(m_staged.constData(), m_target.constData()) != 0)
        err = errno;
    m_committed = err == 0;
    return err;
}

int replaceFile(const QString &path, const QByteArray &bytes)
{
    StagedFile staged(path);
    if (staged.error() != 0)
        return staged.error();
    if (const int err = writeAll(staged.fd(), bytes.constData(), bytes.size()))
        return err;
    return staged.commit();
}

QString reason(int err)
{
    const char *chinese = nullptr;
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        chinese = "磁盘已满";
        break;
    case EROFS:
        chinese = "磁盘或文件夹是只读的";
        break;
    case EACCES:
    case EPERM:
        chinese = "没有写入权限（文件夹或文件是只读的，或属于其他用户）";
        break;
    case EBUSY:
    case ETXTBSY:
        chinese = "文件正被其他程序使用";
        break;
    case ENOENT:
    case ENOTDIR:
        chinese = "文件夹不存在";
        break;
    case EISDIR:
        chinese = "已有同名的文件夹";
        break;
    case ENAMETOOLONG:
        chinese = "文件名太长";
        break;
    case EIO:
        chinese = "磁盘读写错误（U盘或磁盘可能已拔出或损坏）";
        break;
    default:
        break;
    }
    const QString system = QString::fromLocal8Bit(std::strerror(err));
    if (!chinese)
        return system;
    return QString::fromUtf8(chinese) + QStringLiteral("（") + system + QStringLiteral("）");
}

unsigned newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void removeAbandoned(const QString &folder)
{
    const QDir dir(folder);
    const QString pattern =
        QStringLiteral("*") + QLatin1String(UnnamedMarker) + QStringLiteral("??????");
    for (const QString &name :
         dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const QString path = dir.filePath(name);
        if (abandoned(path))
            QFile::remove(path);
    }
}

bool abandoned(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

} // namespace filewrite

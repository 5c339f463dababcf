// The .xlsx writer over libxlsxwriter.
#include "archive/sheetwriters.h"
#include "archive/texts.h"

#include "common/filewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace sheet {

namespace {

const QString ScratchPattern = QStringLiteral(".velmora-xlsx-??????");

// A folder of the export's own beside the file for the engine's scratch files. In constant
// memory mode the engine keeps a scratch file per sheet, and after a failed close (a full disk)
// it leaves that file open: whatever is still open in the folder is closed here, and the folder
// goes with everything in it. The engine removes each scratch file's name as soon as it is
// made; the folder is locked while the export uses it, so that one left by a program that was
// killed can be told from one in use (removeXlsxLeftovers).
class ScratchFolder
{
public:
    explicit ScratchFolder(const QString &besideFile)
    {
        QByteArray pattern = QFile::encodeName(QFileInfo(besideFile).absolutePath()) + '/' +
                             QFile::encodeName(ScratchPattern).replace('?', 'X');
        errno = 0;
        if (::mkdtemp(pattern.data())) {
            m_path = pattern;
            m_lock = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (m_lock >= 0)
                ::flock(m_lock, LOCK_EX | LOCK_NB);
        } else {
            m_error = errno ? errno : EIO;
        }
    }
    ~ScratchFolder()
    {
        if (m_path.isEmpty())
            return;
        const QByteArray inside = m_path + '/';
        if (DIR *fds = ::opendir("/proc/self/fd")) {
            QList<int> leaked;
            while (const dirent *entry = ::readdir(fds)) {
                char target[4096];
                const QByteArray link = QByteArray("/proc/self/fd/") + entry->d_name;
                const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
                if (n > 0 && QByteArray(target, n).startsWith(inside))
                    leaked << std::atoi(entry->d_name);
            }
            ::closedir(fds);
            for (const int fd : std::as_const(leaked))
                ::close(fd);
        }
        QDir(QFile::decodeName(m_path)).removeRecursively();
        if (m_lock >= 0)
            ::close(m_lock);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    int error() const { return m_error; }
    const QByteArray &path() const { return m_path; }

private:
    QByteArray m_path;
    int m_lock = -1;
    int m_error = 0;
};

// The engine prints its own lines ("[ERROR] …") to standard error; the operator is told what
// went wrong in Chinese instead, so they are kept out of the terminal while it works.
class QuietStandardError
{
public:
    QuietStandardError()
    {
        const int saved = errno;
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            m_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
            if (m_stderr >= 0)
                ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
        errno = saved;
    }
    ~QuietStandardError()
    {
        const int saved = errno;
        std::fflush(stderr);
        if (m_stderr >= 0) {
            ::dup2(m_stderr, STDERR_FILENO);
            ::close(m_stderr);
        }
        errno = saved;
    }
    QuietStandardError(const QuietStandardError &) = delete;
    QuietStandardError &operator=(const QuietStandardError &) = delete;

private:
    int m_stderr = -1;
};

struct WorkbookCloser
{
    lxw_workbook *book;
    ~WorkbookCloser()
    {
        if (book)
            workbook_close(book);
    }
};

// What went wrong in the engine, in the operator's words.
QString engineStep(lxw_error error)
{
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return texts::archive::XlsxOutOfMemory;
    case LXW_ERROR_CREATING_XLSX_FILE:
        return texts::archive::XlsxCannotCreate;
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return texts::archive::XlsxScratchFailed;
    default:
        return texts::archive::XlsxWriteFailed.arg(int(error));
    }
}

// The engine reports a full disk as a zip or temporary-file error; the system's reason, when
// it left one, says what happened.
ExportError failure(const QString &path, lxw_error error, int err)
{
    const QString why = err != 0 ? filewrite::reason(err) : engineStep(error);
    return ExportError(texts::archive::CannotWrite.arg(QDir::toNativeSeparators(path), why));
}

} // namespace

void removeXlsxLeftovers(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList({ScratchPattern}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        const QString path = dir.filePath(name);
        if (filewrite::abandoned(path))
            QDir(path).removeRecursively();
    }
}

void writeXlsx(const Table &table, const QString &file, const QString &shownName)
{
    const QString path = shownName.isEmpty() ? file : shownName; // named in failures
    const QByteArray name = QFile::encodeName(file);
    // Declared first, so that the engine's lines of its last steps (closing after a failure)
    // stay quiet too.
    const QuietStandardError quiet;
    // The engine's scratch files go beside the file, not to a temporary folder the user never
    // chose (where a full disk would be reported under a name they do not know). Rows are
    // written in order and go straight to the scratch file (constant memory): memory stays the
    // same whatever the number of rows.
    const ScratchFolder scratchFolder(path);
    if (scratchFolder.error() != 0)
        throw failure(path, LXW_ERROR_CREATING_TMPFILE, scratchFolder.error());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(scratchFolder.path().constData());
    errno = 0;
    WorkbookCloser closer{workbook_new_opt(name.constData(), &options)};
    if (!closer.book)
        throw failure(path, LXW_ERROR_CREATING_XLSX_FILE, errno);
    lxw_worksheet *sheet = workbook_add_worksheet(closer.book, nullptr);
    lxw_format *text = workbook_add_format(closer.book);
    if (!sheet || !text)
        throw failure(path, LXW_ERROR_MEMORY_MALLOC_FAILED, 0);
    format_set_num_format(text, "@");
    const int columns = table.columnCount();
    if (columns > 0)
        worksheet_set_column(sheet, 0, lxw_col_t(columns - 1), 14, text);

    // The cells come as UTF-8 from the table (the query's own bytes); the engine wants them
    // ending in NUL.
    QByteArray scratch;
    std::string utf8;
    const auto cell = [&](int row, int column, QByteArrayView bytes) {
        if (bytes.isEmpty())
            return;
        // Fewer bytes than the limit are fewer characters too; only longer texts are counted.
        if (bytes.size() > MaxCellChars && QString::fromUtf8(bytes).size() > MaxCellChars)
            throw ExportError(
                texts::archive::CellTooLong.arg(row + 1).arg(column + 1).arg(MaxCellChars));
        utf8.assign(bytes.data(), size_t(bytes.size()));
        const lxw_error e =
            worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), utf8.c_str(), text);
        if (e != LXW_NO_ERROR)
            throw failure(path, e, 0);
    };
    for (int c = 0; c < columns; ++c) {
        scratch = table.columnName(c).toUtf8();
        cell(0, c, scratch);
    }
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < columns; ++c)
            cell(r + 1, c, table.utf8(r, c, scratch));

    lxw_workbook *book = closer.book;
    closer.book = nullptr;
    errno = 0;
    const lxw_error e = workbook_close(book);
    if (e != LXW_NO_ERROR)
        throw failure(path, e, errno);
}

} // namespace sheet

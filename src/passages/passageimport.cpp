#include "passages/passageimport.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/filewrite.h"
#include "db/connection.h"
#include "db/passagewriter.h"
#include "passages/passagearchive.h"
#include "passages/recordfiles.h"
#include "passages/texts.h"

#include <QDir>

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>

PassageImport::PassageImport(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &PassageImport::runSlice);
}

PassageImport::~PassageImport()
{
    if (m_committer) {
        m_committer->wait();
        delete m_committer;
    }
    if (m_writer)
        m_writer->commit();
    releaseLock();
}

void PassageImport::begin(const QString &databaseFile, const QString &password)
{
    // The write lock is taken here once, so that a file that cannot be written fails at once;
    // after that each slice takes it and gives it back (see runSlice).
    auto writer = std::make_unique<db::PassageWriter>(databaseFile, password);
    m_clocks = std::make_unique<passagearchive::ControllerClocks>(
        passagearchive::minutesOf(appclock::now()),
        [w = writer.get()](QByteArrayView address) -> std::optional<qint64> {
            if (const std::optional<QString> latest = w->latestSoundTime(address))
                return passagearchive::passageMinutes(*latest);
            return std::nullopt;
        });
    m_writer = std::move(writer);
    m_readFailure.clear();
    db::setLockHolder([this] { return yieldLock(); });
    m_holdsLock = true;
    m_done = 0;
    m_stored = 0;
    m_committedStored = 0;
    m_archived = m_alreadyArchived = 0;
    m_committedArchived = m_committedAlreadyArchived = 0;
    m_notPassages = m_committedNotPassages = 0;
    m_failure.clear();
    m_firstRowsCommitted = false;
    m_toArchive.clear();
    m_archivePos = 0;
    m_archiving = false;
    m_stopRequested = false;
    m_running = true;
    m_timer->start();
}

void PassageImport::start(const QString &databaseFile, const QString &password,
                          QList<QByteArray> lines)
{
    m_file.reset();
    m_lines = std::move(lines);
    m_listPos = 0;
    m_lineCount = m_lines.size();
    begin(databaseFile, password);
}

void PassageImport::start(const QString &databaseFile, const QString &password,
                          const QString &workingFile, qint64 lines)
{
    auto file = std::make_unique<records::WorkingFileReader>();
    if (const int err = file->open(workingFile))
        throw VelmoraError(texts::passages::RecordFileUnreadable.arg(
            QDir::toNativeSeparators(workingFile), filewrite::reason(err)));
    m_lines.clear();
    m_file = std::move(file);
    m_filePath = workingFile;
    m_lineCount = lines;
    begin(databaseFile, password);
}

bool PassageImport::nextLine(QByteArrayView &line)
{
    if (!m_file) {
        if (m_listPos >= m_lines.size())
            return false;
        line = m_lines.at(m_listPos++);
        return true;
    }
    if (m_file->next(line))
        return true;
    if (m_file->error() != 0 && m_readFailure.isEmpty())
        m_readFailure = texts::passages::RecordFileUnreadable.arg(
            QDir::toNativeSeparators(m_filePath), filewrite::reason(m_file->error()));
    return false;
}

bool PassageImport::failed() const
{
    return m_writer->databaseFailed() || !m_readFailure.isEmpty();
}

void PassageImport::stop()
{
    if (m_running)
        m_stopRequested = true;
}

bool PassageImport::commitTransaction()
{
    if (!m_writer || !m_writer->inTransaction())
        return false;
    if (m_writer->commitSlice()) {
        keepCounts();
    } else {
        // The transaction's rows are gone with the failed commit (a full disk, say): they count
        // as abandoned, like the lines the engine refused one by one.
        dropCounts();
    }
    return true;
}

bool PassageImport::yieldLock()
{
    // Not while the last commit runs on its own thread: that one ends by itself.
    if (!m_running || m_committer)
        return false;
    return commitTransaction();
}

void PassageImport::runSlice()
{
    // The transaction stays open over turns of the event loop until the import ends. The owner
    // record of a card the issuer has just written, an account or the issuer password is saved
    // from the event loop on this same thread: its connection asks for the lock, and the wait
    // commits this transaction at once (db::setLockHolder), so that it never waits for the
    // import; the next slice begins a new one.
    QElapsedTimer slice;
    slice.start();
    if (!m_writer->inTransaction() && !m_writer->beginSlice())
        return; // another program holds the file for a moment: the next turn tries again
    if (!m_archiving)
        storeLines(slice);
    else
        archiveRows(slice);
    const bool ended =
        m_writer->databaseFailed() || (m_archiving && m_archivePos >= m_toArchive.size());
    if (!ended && !m_firstRowsCommitted && m_done >= FirstTransactionRows) {
        m_firstRowsCommitted = true;
        commitTransaction();
    }
    emit progress(progressValue(ended));
    if (ended)
        finish(m_stopRequested || failed());
}

void PassageImport::storeLines(const QElapsedTimer &slice)
{
    qint64 total = m_lineCount;
    while (m_done < total && !m_stopRequested && !failed()) {
        QByteArrayView line;
        if (!nextLine(line)) {
            if (!failed())
                m_lineCount = total = m_done; // the working file ended early
            break;
        }
        const records::Utf8Row &row = m_reader.row(line);
        if (const std::optional<qint64> number = m_writer->store(row.values)) {
            ++m_stored;
            // Junk (random bytes on the stick, a line cut short) stays out of the archive, which
            // keeps what it takes for ever.
            if (!passagearchive::isCardCode(row.values[0])) {
                ++m_notPassages;
            } else {
                // The time is checked against the controller's clock in the order the lines
                // came; the row goes into the archive later, in the order of the times. The
                // first rows go at once, so that their commit tries both tables.
                std::optional<qint64> minutes;
                const passagearchive::TimeFlag flag =
                    m_clocks->check(row.values[5], row.values[3], &minutes);
                if (!m_firstRowsCommitted)
                    archive(*number, flag);
                else
                    m_toArchive.push_back(
                        {*number, minutes ? qint32(std::min<qint64>(*minutes, INT32_MAX)) : -1,
                         flag});
            }
        }
        ++m_done;
        if ((m_done & 63) == 0 && slice.elapsed() >= SliceMs)
            return;
    }
    if (m_done < total && !m_stopRequested && !failed())
        return;
    // The lines are done (or the import stops there): the archive's part follows for every row
    // stored, even when the rest of the lines could not be read. Rows in the order of their
    // times touch each index of the archive in few places at a time, as a controller's own
    // lines do; in the order of the stick they would touch every page of it at once.
    std::sort(m_toArchive.begin(), m_toArchive.end(),
              [](const ToArchive &a, const ToArchive &b) {
                  return a.minutes != b.minutes ? a.minutes < b.minutes : a.number < b.number;
              });
    m_archiving = true;
    m_archivePos = 0;
    m_file.reset();
}

void PassageImport::archiveRows(const QElapsedTimer &slice)
{
    while (m_archivePos < m_toArchive.size() && !m_writer->databaseFailed()) {
        const ToArchive &row = m_toArchive.at(m_archivePos++);
        archive(row.number, row.flag);
        if ((m_archivePos & 63) == 0 && slice.elapsed() >= SliceMs)
            return;
    }
}

void PassageImport::archive(qint64 number, passagearchive::TimeFlag flag)
{
    if (m_writer->archiveRow(number, passagearchive::flagText(flag)))
        ++(m_writer->archivedNew() ? m_archived : m_alreadyArchived);
    else
        --m_stored; // the CRJL row went with it
}

int PassageImport::progressValue(bool ended) const
{
    // Lines handled, once all is done; meanwhile the lines and then the archive's part, in the
    // measure of lines (every line counted as a passage until the archive's part is known).
    if (ended)
        return m_done;
    const qint64 archiveWork = m_archiving ? qint64(m_toArchive.size()) : m_lineCount;
    const qint64 work = m_lineCount + archiveWork;
    return work == 0 ? 0 : int(m_lineCount * (m_done + qint64(m_archivePos)) / work);
}

void PassageImport::finish(bool stopped)
{
    m_timer->stop();
    // Writing the last transaction's pages out takes a noticeable moment; it happens on a
    // thread of its own so that the windows keep reacting. The connection is used by that
    // thread alone until it ends.
    m_committer =
        QThread::create([this, writer = m_writer.get()] { m_lastCommitOk = writer->commit(); });
    connect(m_committer, &QThread::finished, this, [this, stopped] {
        m_committer->deleteLater();
        m_committer = nullptr;
        if (m_lastCommitOk)
            keepCounts();
        else
            dropCounts();
        // Every further line would meet the same failure: the import ended there and says why.
        m_failure = m_writer->failure().isEmpty() ? m_readFailure : m_writer->failure();
        m_writer.reset();
        m_clocks.reset();
        releaseLock();
        m_running = false;
        emit finished(stopped || !m_failure.isEmpty());
    });
    m_committer->start();
    // Nothing of the lines is needed any more.
    m_lines = {};
    m_file.reset();
    m_toArchive = {};
}

void PassageImport::keepCounts()
{
    m_committedStored = m_stored;
    m_committedArchived = m_archived;
    m_committedAlreadyArchived = m_alreadyArchived;
    m_committedNotPassages = m_notPassages;
}

void PassageImport::dropCounts()
{
    m_stored = m_committedStored;
    m_archived = m_committedArchived;
    m_alreadyArchived = m_committedAlreadyArchived;
    m_notPassages = m_committedNotPassages;
}

void PassageImport::releaseLock()
{
    if (m_holdsLock)
        db::setLockHolder({});
    m_holdsLock = false;
}

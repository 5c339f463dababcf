#pragma once
// Stores record lines as CRJL rows. The import holds a connection of its own to the database file
// and writes through one prepared statement, so that nothing done to the shared connection
// meanwhile (a tab that releases the file) can leave it half-done. It works in slices of a few
// milliseconds from the event loop, so the windows stay responsive.
//
// After its first few rows (FirstTransactionRows) the import is one transaction. The archive's
// indexes take card codes and plates in the order the controllers wrote them, everywhere at once: a commit writes out (and
// encrypts) every index page touched since the one before, so committing as the import goes
// makes each commit cost as much as the archive is large, and the import slow down as the archive
// grows. In one transaction each page is written about once, whatever the archive's size; the
// connection's page cache bounds the memory (the engine writes pages out early when it is full).
// The other writers of the process (the owner record of a card just written, accounts, the
// issuer password) never wait for it: a connection of the process that waits for the file has
// the import's rows so far committed at once, and the import goes on in a new transaction.
// Progress is reported after each slice. Stopped early or ended by a failure, the import keeps
// what it stored up to then; killed, it leaves the file as the last commit left it (the journal
// undoes the rest), and the stick can be imported again: the archive keeps no passage twice.
// The passage window empties CRJL when it is shown again.
//
// Each row stored in CRJL is also kept in the passage archive CRJLDA, with its time checked
// against the controller's clock (passages/passagearchive.h); a row the archive already holds is
// counted, not kept twice. The archive's part comes after the lines, in the order of the
// passage times (see storeLines()), from the rows CRJL holds. A line without a card code is no
// passage: it is stored in CRJL only, and counted. A failure of the database (a full disk, a
// file made read-only) gives up the open transaction, so that both tables keep the same rows.
#include "passages/passagearchive.h"
#include "passages/recordfiles.h"
#include <QByteArray>
#include <QList>
#include <QObject>
#include <memory>
#include <vector>

class QElapsedTimer;
namespace db {
class PassageWriter;
}
class QThread;
class QTimer;

class PassageImport : public QObject
{
    Q_OBJECT
public:
    // Longest stretch of work before the event loop gets its turn again.
    static constexpr int SliceMs = 15;
    // The first rows are committed on their own, so that a full disk or a file that cannot be
    // written shows at once rather than when the page cache first overflows.
    static constexpr int FirstTransactionRows = 4096;

    explicit PassageImport(QObject *parent = nullptr);
    ~PassageImport() override;

    // Opens the file, begins the transaction and prepares the insert, then returns; the lines are
    // stored from the event loop. Throws DbError (nothing started) when the file cannot be opened
    // or written.
    void start(const QString &databaseFile, const QString &password, QList<QByteArray> lines);
    // The same for the lines of a working file (records::writeWorkingFile), `lines` of them,
    // read piece by piece as they are stored. Throws VelmoraError when the file cannot be
    // opened (nothing started).
    void start(const QString &databaseFile, const QString &password, const QString &workingFile,
               qint64 lines);
    // Stops before the next line; finished(true) follows from the event loop.
    void stop();
    bool running() const { return m_running; }

    int linesDone() const { return m_done; }
    int rowsStored() const { return m_stored; }
    int lineCount() const { return int(m_lineCount); }
    // Rows the archive took, and rows it held already (of rows stored, committed).
    int rowsArchived() const { return m_archived; }
    int rowsAlreadyArchived() const { return m_alreadyArchived; }
    // Rows stored in CRJL only, their line holding no card code (committed, as the above).
    int rowsNotPassages() const { return m_notPassages; }
    // Why the import ended early on its own (a full disk, a file that became read-only), in
    // the operator's words with the engine's text; empty when it did not.
    QString failure() const { return m_failure; }

signals:
    // Work done so far in the measure of lines: it runs from 0 to lineCount() over the lines
    // and then the archive's part.
    void progress(int lines);
    // All lines handled (stopped = false), or stopped early.
    void finished(bool stopped);

private:
    // The database or the working file failed: no further line is stored.
    bool failed() const;
    void begin(const QString &databaseFile, const QString &password);
    bool nextLine(QByteArrayView &line);
    void runSlice();
    void finish(bool stopped);
    bool commitTransaction();
    void keepCounts();
    void dropCounts();
    void storeLines(const QElapsedTimer &slice);
    void archiveRows(const QElapsedTimer &slice);
    void archive(qint64 number, passagearchive::TimeFlag flag);
    int progressValue(bool ended) const;
    bool yieldLock();
    void releaseLock();

    std::unique_ptr<db::PassageWriter> m_writer;
    std::unique_ptr<passagearchive::ControllerClocks> m_clocks;
    QString m_readFailure; // the working file could not be read to its end
    QTimer *m_timer;
    QThread *m_committer = nullptr;
    QList<QByteArray> m_lines;
    qsizetype m_listPos = 0;
    std::unique_ptr<records::WorkingFileReader> m_file;
    QString m_filePath;
    qint64 m_lineCount = 0;
    records::Utf8RowReader m_reader;
    int m_done = 0;
    int m_stored = 0;
    int m_committedStored = 0;
    int m_archived = 0;
    int m_alreadyArchived = 0;
    int m_committedArchived = 0;
    int m_committedAlreadyArchived = 0;
    int m_notPassages = 0;
    int m_committedNotPassages = 0;
    // The stored passages waiting for the archive's part: CRJL's row number, the passage time
    // in minutes (-1 for a time that cannot be read) and its flag. 16 bytes each.
    struct ToArchive
    {
        qint64 number;
        qint32 minutes;
        passagearchive::TimeFlag flag;
    };
    std::vector<ToArchive> m_toArchive;
    size_t m_archivePos = 0;
    bool m_archiving = false;
    bool m_firstRowsCommitted = false;
    bool m_lastCommitOk = true;
    bool m_holdsLock = false;
    QString m_failure;
    bool m_running = false;
    bool m_stopRequested = false;
};

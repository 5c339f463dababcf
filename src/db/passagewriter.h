#pragma once
// The passage import's own connection to the database file: it stores record lines as CRJL rows
// and copies them into the passage archive CRJLDA, in transactions the import opens and commits
// between turns of the event loop. Used by one thread at a time.
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>
#include <span>

namespace db {

class PassageWriter
{
public:
    // Opens the file and takes the write lock at once, so that a file that cannot be written
    // fails here. Throws DbError (nothing kept open). The connection's page cache (64 MiB, see
    // openDatabase()) holds the pages the import keeps touching (the last page of each card's
    // rows in each index) many times over; the rest are written out as it fills.
    PassageWriter(const QString &databaseFile, const QString &password);
    ~PassageWriter();
    PassageWriter(const PassageWriter &) = delete;
    PassageWriter &operator=(const PassageWriter &) = delete;

    bool inTransaction() const { return m_inTransaction; }
    // Takes the write lock for the next slice; false while another writer holds it.
    bool beginSlice();
    // Ends the open transaction: its rows stay. After a failure of the database it is rolled
    // back instead, so that the working table and the archive keep the same rows; false then,
    // and when the commit fails.
    bool commitSlice();
    // commitSlice(), then the connection is closed.
    bool commit();

    // Stores one row in CRJL from the record's nine values in table order from 卡片内码 on (a
    // missing value is an empty text); its row number, or nullopt when the engine refused it.
    std::optional<qint64> store(std::span<const QByteArrayView, 9> values);
    // Copies a stored CRJL row into the archive with its time flag (empty for a sound time).
    // False when the engine refused it: the CRJL row then goes too. archivedNew() tells
    // whether the archive took it or held the passage already.
    bool archiveRow(qint64 number, const QString &flag);
    bool archivedNew() const { return m_archivedNew; }
    // The latest sound passage time the archive holds from a controller (its 进出时间 text).
    std::optional<QString> latestSoundTime(QByteArrayView address);

    // The first failure no later row can get past (a full disk, a read-only file), in the
    // operator's words; empty while there is none. databaseFailed() stays true after it.
    QString failure() const { return m_failure; }
    bool databaseFailed() const { return m_databaseFailed; }

private:
    struct Statements;
    void noteFailure(int rc);
    std::unique_ptr<Statements> m_st;
    bool m_inTransaction = false;
    bool m_archivedNew = false;
    bool m_databaseFailed = false;
    QString m_failure;
};

} // namespace db

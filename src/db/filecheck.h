#pragma once
// Why a file cannot serve as the database, in the operator's words. The engine says only "file is
// encrypted or is not a database" for a wrong password, a text file, a plain SQLite file and a
// damaged first page alike; here the file itself is looked at to name the likely cause.
#include <QString>

namespace dbfile {

enum class Problem {
    None,
    Missing,       // no file of that name
    Unreadable,    // no permission to read it
    ReadError,     // the disk failed while it was read
    Locked,        // another program holds it
    Empty,         // zero bytes
    PlainDatabase, // an SQLite database without encryption: not one of this program's
    WrongKey,      // looks encrypted, but not with the database password (or its start is damaged)
    NotADatabase,  // neither encrypted nor a database
    Damaged,       // opens with the password, but its pages do not all read back sound
    NotOurs,       // opens, but lacks the program's tables or has other columns
    Newer,         // made by a newer version of the program
};

struct Diagnosis
{
    Problem problem = Problem::None;
    int version = 0; // the file's schema version, for Problem::Newer
    bool ok() const { return problem == Problem::None; }
};

// Why the file does not open with the database password; Problem::None when it does.
Diagnosis openProblem(const QString &path);

// Everything a file must be to replace the database: it opens with the password, every page reads
// back sound, it has the program's tables with their columns, and its schema version is not newer
// than the program's. Reads the whole file.
Diagnosis fullCheck(const QString &path);

// The cause, in Chinese, without the file's name (the caller names it).
QString describe(const Diagnosis &diagnosis);

// Whether trying again later can help (the file was busy or the disk failed to read it).
bool mayPassLater(const Diagnosis &diagnosis);

} // namespace dbfile

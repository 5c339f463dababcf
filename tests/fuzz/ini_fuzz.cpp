// Fuzz target of the settings reader: any bytes as a settings file (GBK or UTF-8, any line ends,
// comments, sections twice, lines without '='). What it reads and writes back reads back the
// same, and a value the program writes reads back as written. The input is the file, then after
// a 0x00 byte a section, a key and a value to write, separated by 0x01.
#include "common/inifile.h"
#include "fuzzcheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

const QString &file()
{
    // In memory where there is /dev/shm: saving syncs the file to its disk each time.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/velmora-ini-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/velmora-ini-fuzz-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("System.ini"));
    return path;
}

void put(const QByteArray &bytes)
{
    QFile f(file());
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
}

QByteArray contents()
{
    QFile f(file());
    FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// A section or key name as the program writes them: letters, digits and '_' (the bytes mapped
// onto a few of them, so that names meet each other in different cases).
QString name(const QByteArray &bytes)
{
    static const char letters[] = "aAbB_1";
    QString out;
    for (const char c : bytes)
        out += QLatin1Char(letters[uchar(c) % (sizeof letters - 1)]);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = raw.indexOf('\0');
    const QByteArray text = split < 0 ? raw : raw.left(split);
    const QList<QByteArray> toWrite =
        split < 0 ? QList<QByteArray>() : raw.mid(split + 1).split('\1');

    put(text);
    IniFile read(file());
    FUZZ_CHECK(read.exists());
    QString section, key, value;
    const bool writes = toWrite.size() == 3 && !toWrite[0].isEmpty() && !toWrite[1].isEmpty();
    if (writes) {
        section = name(toWrite[0]);
        key = name(toWrite[1]);
        // A value is one line; the reader trims it, as the settings files were always read.
        value = QString::fromUtf8(toWrite[2]).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        value = value.trimmed();
        read.readInteger(section, key, 7);
        read.readBool(section, key, true);
        read.writeString(section, key, value);
        FUZZ_CHECK(read.readString(section, key) == value);
    }
    FUZZ_CHECK(read.save());

    // Written once, the file reads back as itself and says what was written.
    const QByteArray saved = contents();
    IniFile again(file());
    if (writes)
        FUZZ_CHECK(again.readString(section, key, QStringLiteral("\1missing")) == value);
    FUZZ_CHECK(again.save());
    FUZZ_CHECK(contents() == saved);
    return 0;
}

// Fuzz target of the automatic backups' file names: a name the program takes for a backup is the
// very name it would give that backup (so nothing else in the folder is listed, rotated away or
// restored as one), and every backup name it gives reads back as the same time, occasion and
// serial. The input is a file name; its first bytes also make a backup's time, occasion and
// serial.
#include "db/backups.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = QString::fromUtf8(raw);
    if (const std::optional<backups::Entry> e = backups::parse(name)) {
        FUZZ_CHECK(e->time.isValid() && e->serial >= 1);
        FUZZ_CHECK(backups::fileName(e->time, e->occasion, e->serial) == name);
    }

    if (size < 10)
        return 0;
    const auto at = [&](int i) { return int(data[i]); };
    const QDate day(2000 + at(0) % 100, 1 + at(1) % 12, 1 + at(2) % 31);
    const QTime time(at(3) % 24, at(4) % 60, at(5) % 60);
    const QDateTime when(day, time);
    if (!day.isValid() || !when.isValid())
        return 0;
    const auto occasion = backups::Occasion(at(6) % 3);
    const int serial = 1 + ((at(7) << 16) | (at(8) << 8) | at(9)) % 1000000;
    const QString given = backups::fileName(when, occasion, serial);
    const std::optional<backups::Entry> back = backups::parse(given);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->time == when && back->occasion == occasion && back->serial == serial);
    return 0;
}

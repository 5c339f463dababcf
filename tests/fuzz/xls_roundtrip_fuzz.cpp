// Fuzz target of the .xls writer: any table written and read back by a reader of its own (the
// compound file's sectors and directory, the workbook's records, the shared strings across their
// continuation records) gives every cell's text back in its place, and nothing else; a table the
// format cannot hold is refused with ExportError before anything is written.
//
// The input: the first byte gives the number of columns and whether the cells come as the
// table's own UTF-8 bytes (possibly not valid UTF-8, as text from outside may be) or as text;
// the rest are the column names and then the cells, separated by 0x01. A cell that starts with
// 0x02 and a byte k is the rest of it repeated 8·k times (long texts, across records).
#include "archive/sheetwriters.h"
#include "fuzzcheck.h"

#include <QMap>
#include <QPair>
#include <QtEndian>
#include <cstddef>
#include <cstdint>

namespace {

// A table whose cells are bytes, handed to the writer as they are.
class ByteTable : public sheet::Table
{
public:
    int columnCount() const override { return columns; }
    int rowCount() const override { return int(cells.size()) / qMax(1, columns) - 1; }
    QString columnName(int column) const override { return QString::fromUtf8(cells.at(column)); }
    QString text(int row, int column) const override
    {
        return QString::fromUtf8(cells.at((row + 1) * columns + column));
    }
    QByteArrayView utf8(int row, int column, QByteArray &scratch) const override
    {
        if (!raw)
            return sheet::Table::utf8(row, column, scratch);
        return cells.at((row + 1) * columns + column);
    }
    int columns = 1;
    bool raw = false;
    QList<QByteArray> cells; // the names, then row by row
};

quint16 u16(const QByteArray &b, qsizetype at)
{
    FUZZ_CHECK(at >= 0 && at + 2 <= b.size());
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 u32(const QByteArray &b, qsizetype at)
{
    FUZZ_CHECK(at >= 0 && at + 4 <= b.size());
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// The stream "Workbook" of a compound file (512-byte sectors, no mini stream).
QByteArray workbookStream(const QByteArray &file)
{
    constexpr quint32 EndOfChain = 0xFFFFFFFE;
    FUZZ_CHECK(file.size() >= 512 && file.size() % 512 == 0);
    FUZZ_CHECK(file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
    FUZZ_CHECK(u16(file, 30) == 9);
    const quint32 sectors = quint32(file.size() / 512 - 1);
    const auto sector = [&](quint32 s) {
        FUZZ_CHECK(s < sectors);
        return file.mid(512 + qsizetype(s) * 512, 512);
    };
    // The FAT's sectors: 109 in the header, the rest in the DIFAT chain.
    QList<quint32> fatSectors;
    const quint32 fatCount = u32(file, 44);
    for (int i = 0; i < 109 && quint32(fatSectors.size()) < fatCount; ++i)
        fatSectors << u32(file, 76 + 4 * i);
    for (quint32 d = u32(file, 68); quint32(fatSectors.size()) < fatCount;) {
        FUZZ_CHECK(d != EndOfChain);
        const QByteArray difat = sector(d);
        for (int i = 0; i < 127 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors << u32(difat, 4 * i);
        d = u32(difat, 508);
    }
    QByteArray fat;
    for (const quint32 s : fatSectors)
        fat += sector(s);
    const auto chain = [&](quint32 start) {
        QByteArray out;
        for (quint32 s = start, steps = 0; s != EndOfChain; ++steps) {
            FUZZ_CHECK(steps <= sectors);
            out += sector(s);
            s = u32(fat, 4 * qsizetype(s));
        }
        return out;
    };
    const QByteArray directory = chain(u32(file, 48));
    for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
        const int nameBytes = u16(directory, at + 64);
        const QString name =
            nameBytes >= 2
                ? QString::fromUtf16(reinterpret_cast<const char16_t *>(directory.constData() + at),
                                     nameBytes / 2 - 1)
                : QString();
        if (name != QStringLiteral("Workbook") || directory.at(at + 66) != 2)
            continue;
        const quint32 size = u32(directory, at + 120);
        FUZZ_CHECK(size >= u32(file, 56)); // never in the mini stream
        const QByteArray stream = chain(u32(directory, at + 116));
        FUZZ_CHECK(stream.size() >= qsizetype(size));
        return stream.left(size);
    }
    FUZZ_CHECK(!"no Workbook stream");
    return {};
}

// Reads record bodies one byte at a time; where a body ends inside a string's characters, the
// next body (a CONTINUE) starts with an option byte that says how the rest is stored.
class Bodies
{
public:
    explicit Bodies(QList<QByteArray> bodies)
        : m_bodies(std::move(bodies))
    {}
    quint8 byte()
    {
        while (m_pos >= current().size()) {
            FUZZ_CHECK(m_index + 1 < m_bodies.size());
            ++m_index;
            m_pos = 0;
        }
        return quint8(current().at(m_pos++));
    }
    quint16 word() { return quint16(byte() | (byte() << 8)); }
    quint32 dword() { return quint32(word()) | (quint32(word()) << 16); }
    QString chars(int count, bool high)
    {
        QString out;
        while (out.size() < count) {
            if (m_pos >= current().size()) {
                FUZZ_CHECK(m_index + 1 < m_bodies.size());
                ++m_index;
                m_pos = 0;
                high = byte() & 1;
            }
            out += high ? QChar(word()) : QChar(byte());
        }
        return out;
    }

private:
    const QByteArray &current() const { return m_bodies.at(m_index); }
    QList<QByteArray> m_bodies;
    qsizetype m_index = 0;
    qsizetype m_pos = 0;
};

QString unicodeString(Bodies &in)
{
    const int count = in.word();
    const quint8 options = in.byte();
    FUZZ_CHECK((options & 0xFE) == 0); // no rich text, no extended data
    return in.chars(count, options & 1);
}

using Cells = QMap<QPair<int, int>, QString>;

Cells readXls(const QByteArray &file)
{
    const QByteArray stream = workbookStream(file);
    QList<QPair<quint16, QByteArray>> records;
    for (qsizetype at = 0; at < stream.size();) {
        const quint16 type = u16(stream, at);
        const quint16 length = u16(stream, at + 2);
        FUZZ_CHECK(length <= 8224 && at + 4 + length <= stream.size());
        records.append({type, stream.mid(at + 4, length)});
        if (type == 0x0085) { // BOUNDSHEET: where the sheet's BOF is
            const quint32 bof = u32(records.last().second, 0);
            FUZZ_CHECK(u16(stream, bof) == 0x0809 && u16(stream, bof + 6) == 0x0010);
        }
        at += 4 + length;
        // The padding after the sheet's EOF (the stream is never shorter than the cutoff).
        if (type == 0x000A && stream.mid(at).count('\0') == stream.size() - at)
            break;
    }
    QList<QString> shared;
    Cells cells;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const quint16 type = records[i].first;
        const QByteArray &body = records[i].second;
        if (type == 0x00FC) { // SST and its CONTINUE records
            QList<QByteArray> bodies{body};
            while (i + 1 < records.size() && records[i + 1].first == 0x003C)
                bodies << records[++i].second;
            Bodies in(bodies);
            in.dword();
            const quint32 unique = in.dword();
            for (quint32 s = 0; s < unique; ++s)
                shared << unicodeString(in);
        } else if (type == 0x0204 || type == 0x00FD) { // LABEL, LABELSST
            Bodies in({body});
            const int row = in.word();
            const int column = in.word();
            in.word();
            QString text;
            if (type == 0x0204) {
                text = unicodeString(in);
            } else {
                const quint32 index = in.dword();
                FUZZ_CHECK(index < quint32(shared.size()));
                text = shared.at(index);
            }
            FUZZ_CHECK(!cells.contains({row, column}));
            cells.insert({row, column}, text);
        }
    }
    return cells;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    ByteTable table;
    table.columns = 1 + data[0] % 12;
    table.raw = data[0] & 0x80;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    for (QByteArray cell : rest.split('\1')) {
        if (cell.size() >= 2 && cell[0] == '\2')
            cell = cell.mid(2).repeated(8 * uchar(cell[1]));
        table.cells << cell;
    }
    while (table.cells.size() % table.columns)
        table.cells << QByteArray();

    bool tooLong = false;
    Cells expected;
    for (int r = 0; r <= table.rowCount(); ++r) {
        for (int c = 0; c < table.columns; ++c) {
            const QString text = r == 0 ? table.columnName(c) : table.text(r - 1, c);
            tooLong = tooLong || text.size() > sheet::MaxCellChars;
            if (!text.isEmpty())
                expected.insert({r, c}, text);
        }
    }
    QByteArray file;
    try {
        file = sheet::xlsBytes(table);
    } catch (const sheet::ExportError &) {
        FUZZ_CHECK(tooLong);
        return 0;
    }
    FUZZ_CHECK(!tooLong);
    FUZZ_CHECK(readXls(file) == expected);
    return 0;
}

// Fuzz target of the GBK codec: any bytes decoded keep every byte position (a bad byte is one
// replacement character, one byte again when encoded), and the byte slices of a text (mid, left,
// limitBytes) take exactly the bytes they promise. The first two bytes of the input choose a
// position and a length.
#include "common/gbk.h"
#include "fuzzcheck.h"

#include <QStringDecoder>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int from = int(data[0] % 64) - 2; // also before the start
    const int length = int(data[1] % 64) - 2;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const QString text = gbk::decode(bytes);
    const int n = int(bytes.size());
    FUZZ_CHECK(gbk::encode(text).size() == n);
    FUZZ_CHECK(gbk::byteLength(text) == n);
    if (!text.contains(QChar::ReplacementCharacter))
        FUZZ_CHECK(gbk::decode(gbk::encode(text)) == text);

    const QString piece = gbk::mid(text, from, length);
    const int expected = from < 1 || length <= 0 ? 0 : qMax(0, qMin(length, n - from + 1));
    FUZZ_CHECK(gbk::byteLength(piece) == expected);
    FUZZ_CHECK(gbk::left(text, length) == gbk::mid(text, 1, length));

    // The longest prefix of whole characters within the limit.
    const QString limited = gbk::limitBytes(text, length);
    FUZZ_CHECK(text.startsWith(limited));
    FUZZ_CHECK(gbk::byteLength(limited) <= qMax(0, length));
    if (limited.size() < text.size()) {
        const qsizetype next = limited.size();
        const int step = text.at(next).isHighSurrogate() && next + 1 < text.size() ? 2 : 1;
        FUZZ_CHECK(gbk::byteLength(text.left(next + step)) > length);
    }

    // A file from outside: UTF-8 when it is valid UTF-8 (without its byte-order mark), else GBK.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(bytes);
    const QString external = gbk::decodeExternal(bytes);
    if (utf8.hasError())
        FUZZ_CHECK(external == text);
    else
        FUZZ_CHECK(external == (asUtf8.startsWith(QChar(0xFEFF)) ? asUtf8.mid(1) : asUtf8));
    return 0;
}

// Fuzz target of the hex and decimal text codecs of the issuer link. The first input byte chooses
// the codec; the rest is its text (two operands split at the first ','). Results are checked
// against 128-bit arithmetic where the numbers fit, with the padding each codec promises; a
// character that is no digit gives ConversionError and nothing else.
#include "common/gbk.h"
#include "fuzzcheck.h"
#include "issuer/codecs.h"

#include <cstddef>
#include <cstdint>

namespace {

using u128 = unsigned __int128;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool allOf(const QString &text, int (*digit)(char), int base)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
        const int d = digit(char(c.unicode()));
        if (d < 0 || d >= base)
            return false;
    }
    return true;
}

int decimalDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

u128 valueOf(const QString &text, int base)
{
    u128 v = 0;
    for (const QChar c : text)
        v = v * u128(base) + u128(hexDigit(char(c.unicode())));
    return v;
}

QString decimal(u128 v)
{
    QString out;
    do {
        out.prepend(QLatin1Char(char('0' + int(v % 10))));
        v /= 10;
    } while (v != 0);
    return out;
}

QString padded(const QString &digits, qsizetype length)
{
    return digits.size() >= length ? digits
                                   : QString(length - digits.size(), QLatin1Char('0')) + digits;
}

template <typename F> bool throwsConversionError(F f)
{
    try {
        f();
    } catch (const ConversionError &) {
        return true;
    }
    return false;
}

void hexText(const QString &text)
{
    // Digits are looked for in the text's GBK bytes; each run of them gives a byte per pair,
    // and a lone last digit a byte of its own.
    const QByteArray bytes = gbk::encode(text);
    QByteArray expected;
    for (qsizetype i = 0; i < bytes.size();) {
        qsizetype end = i;
        while (end < bytes.size() && hexDigit(bytes[end]) >= 0)
            ++end;
        const QByteArray run = bytes.mid(i, end - i);
        expected += QByteArray::fromHex(run.left(run.size() & ~qsizetype(1)));
        if (run.size() % 2)
            expected += char(hexDigit(run.back()));
        i = end + 1;
    }
    const QByteArray got = HexTextToBytes(text);
    FUZZ_CHECK(got == expected);
    const QString spaced = BytesToSpacedHex(got);
    FUZZ_CHECK(spaced.size() == (got.isEmpty() ? 0 : got.size() * 3 - 1));
    FUZZ_CHECK(HexTextToBytes(spaced) == got);
    FUZZ_CHECK(spaced == spaced.toUpper());
}

void decimalAdd(const QString &a, const QString &b)
{
    if (!allOf(a, decimalDigit, 10) || !allOf(b, decimalDigit, 10)) {
        FUZZ_CHECK(throwsConversionError([&] { DecimalTextAdd(a, b); }));
        return;
    }
    const QString sum = DecimalTextAdd(a, b);
    FUZZ_CHECK(sum == DecimalTextAdd(b, a));
    const qsizetype length = qMax(a.size(), b.size());
    if (length <= 36)
        FUZZ_CHECK(sum == (length == 0 ? QString()
                                       : padded(decimal(valueOf(a, 10) + valueOf(b, 10)), length)));
}

void decimalMultiply(const QString &a, const QString &b)
{
    if (!allOf(a, decimalDigit, 10) || !allOf(b, decimalDigit, 10)) {
        FUZZ_CHECK(throwsConversionError([&] { DecimalTextMultiply(a, b); }));
        return;
    }
    const QString product = DecimalTextMultiply(a, b);
    FUZZ_CHECK(product == DecimalTextMultiply(b, a));
    // The product of the operands padded to their common length L keeps L digits at least.
    const qsizetype length = qMax(a.size(), b.size());
    if (length <= 19)
        FUZZ_CHECK(product == padded(decimal(valueOf(a, 10) * valueOf(b, 10)), length));
}

void hexToDecimal(const QString &hex)
{
    if (!allOf(hex, hexDigit, 16)) {
        FUZZ_CHECK(throwsConversionError([&] { HexToDecimalText(hex); }));
        return;
    }
    const QString text = HexToDecimalText(hex);
    if (hex.isEmpty()) {
        FUZZ_CHECK(text == QStringLiteral("0"));
        return;
    }
    // Padded to the digit count of 16^(m-1) for m hex digits.
    if (hex.size() <= 31) {
        const u128 weight = u128(1) << (4 * (hex.size() - 1));
        FUZZ_CHECK(text == padded(decimal(valueOf(hex, 16)), decimal(weight).size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // Mostly ASCII, where the digits are; sometimes UTF-8, with characters GBK has.
    const QString text = data[0] & 0x80 ? QString::fromUtf8(rest) : QString::fromLatin1(rest);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    const QString a = comma < 0 ? text : text.left(comma);
    const QString b = comma < 0 ? QString() : text.mid(comma + 1);
    switch (data[0] % 4) {
    case 0:
        hexText(text);
        break;
    case 1:
        decimalAdd(a, b);
        break;
    case 2:
        if (qMax(a.size(), b.size()) <= 40) // the time grows with the cube of the length
            decimalMultiply(a, b);
        break;
    default:
        if (text.size() <= 24) // each digit multiplies as above
            hexToDecimal(text);
        break;
    }
    return 0;
}

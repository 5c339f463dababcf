/*
 * Stateless helpers of the card tab. They derive the next vehicle number, build and show
 * gate-group masks, and hold the owner-field table with its GBK byte limits. They clean typed text
 * for those fields and columns, check mobile numbers and duplicate-card refusals, and open a
 * card's archive record. The only stored data is the function-local static field table.
 */
#include "cards/issuing.h"

#include "common/gbk.h"
#include "db/ownerarchive.h"

namespace cards {

VehicleNumber nextVehicleNumber(bool archiveEmpty, const QVariant &lastNumber)
{
    // An empty archive starts at 1001. A last record without a number yields 1000 with append
    // false, so the caller adds nothing.
    if (archiveEmpty)
        return {QStringLiteral("1001"), true};
    if (!lastNumber.isValid() || lastNumber.isNull())
        return {QStringLiteral("1000"), false};
    // A last number of 1042 gives "1043", and 7 gives "0008" because the text is zero-padded to at
    // least four digits. A value that does not convert to a number counts as 0 and gives "0001".
    const qlonglong next = lastNumber.toLongLong() + 1;
    return {QStringLiteral("%1").arg(next, 4, 10, QLatin1Char('0')), true};
}

QString groupListText(int mask)
{
    QStringList groups;
    // A mask of 133 (bits 0, 2 and 7) gives "1,3,8".
    for (int group = 1; group <= 8; ++group) {
        if (groupSelected(mask, group))
            groups << QString::number(group);
    }
    return groups.join(QLatin1Char(','));
}

int groupMask(const std::array<int, 8> &bits)
{
    int mask = 0;
    // The elements are added, not OR-ed, so the result is a proper mask only when each element is
    // 0 or its own group's bit. For example, {1,0,4,0,0,0,0,128} gives 133.
    for (const int bit : bits)
        mask += bit;
    return mask;
}

int groupNumber(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // "300" gives 300 & 0xFF = 44. Text that is not an integer gives 0.
    return ok ? (n & 0xFF) : 0;
}

bool groupSelected(int mask, int group)
{
    return (mask >> (group - 1)) & 1;
}

const std::array<OwnerField, 11> &ownerFields()
{
    // A maxBytes of 0, as for the combo box DBcbb3, means the field is not limited.
    static const std::array<OwnerField, 11> fields = {{
        {"edt9", QStringLiteral("车辆编号"), 4},
        {"edt10", QStringLiteral("卡片内码"), 8},
        {"edt11", QStringLiteral("车主姓名"), 15},
        {"edt12", QStringLiteral("车牌号码"), 8},
        {"DBcbb3", QStringLiteral("汽车类型"), 0},
        {"edt13", QStringLiteral("车主手机"), 11},
        {"edt14", QStringLiteral("车辆信息"), 30},
        {"edt15", QStringLiteral("卡片有效期限"), 14},
        {"edt16", QStringLiteral("车场车位"), 50},
        {"edt20", QStringLiteral("住址"), 50},
        {"edt3", QStringLiteral("卡片状态"), 8},
    }};
    return fields;
}

int maxBytesOf(const QString &control)
{
    for (const OwnerField &f : ownerFields()) {
        // An unknown control name falls through to 0, which means not limited.
        if (control == QLatin1String(f.control))
            return f.maxBytes;
    }
    return 0;
}

bool isMobileNumber(const QString &text)
{
    if (text.size() != 11)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool isDuplicateCardRefusal(const QString &databaseText)
{
    // Both the unique-constraint text and the card-code column name must appear. A uniqueness
    // failure on any other column is therefore not taken for a duplicate card.
    return databaseText.contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive) &&
           databaseText.contains(QStringLiteral("卡片内码"));
}

void openCardRecord(Query *q, const QString &code)
{
    owners::open(*q, owners::byCard(code));
}

} // namespace cards

namespace cards {

QString ownerFieldText(const QString &text, int maxBytes)
{
    QString kept;
    for (const QChar c : text) {
        // Everything from the first line break on is dropped, not just the break itself.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            break;
        const QChar::Category category = c.category();
        // Control and format characters are skipped, but the characters after them are still kept.
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        kept.append(c);
    }
    return maxBytes > 0 ? gbk::limitBytes(kept, maxBytes) : kept;
}

QString ownerColumnText(const QString &column, const QString &text)
{
    int maxBytes = 0;
    // The last entry with this column sets the limit. An unknown column stays unlimited.
    for (const OwnerField &f : ownerFields()) {
        if (f.column == column)
            maxBytes = f.maxBytes;
    }
    // The text is cleaned without a limit first, so the limit cuts only the digits left. For
    // example, "138-0000-0000" loses its dashes before it is cut to 11 bytes.
    QString kept = ownerFieldText(text, 0);
    if (column == QStringLiteral("车主手机"))
        kept.removeIf([](QChar c) { return c < QLatin1Char('0') || c > QLatin1Char('9'); });
    return maxBytes > 0 ? gbk::limitBytes(kept, maxBytes) : kept;
}

} // namespace cards

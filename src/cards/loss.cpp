/*
 * Stateless checks for loss and unloss: which card codes qualify, and whether a token reply
 * carries the digits of the card it was sent for. Also computes the date range counted as expiring
 * soon.
 */
#include "cards/loss.h"

#include "common/keys.h"
#include "issuer/replies.h"
#include "issuer/trim.h"

#include <algorithm>

namespace cards {

bool isFullCardCode(const QString &text)
{
    const QString code = issuer::trimmed(text);
    // "1A2B3C4D" passes, while "1A2B3C4" (seven digits) and "1A2B3C4G" (not hex) fail.
    return code.size() == 8 && std::all_of(code.begin(), code.end(), keys::isHexDigit);
}

QString tokenDigits(TokenOperation operation, const QString &card)
{
    // For 1A2B3C4D, a loss uses "2B3C4D" and an unloss uses "3C4D".
    return issuer::trimmed(card).right(operation == TokenOperation::Loss ? 6 : 4);
}

bool tokenConfirms(TokenOperation operation, const QString &card, const QByteArray &reply)
{
    if (!isFullCardCode(card))
        return false;
    const issuer::ReplyForm form = issuer::classifyReply(reply);
    const bool loss = operation == TokenOperation::Loss;
    if (form != (loss ? issuer::ReplyForm::LossToken : issuer::ReplyForm::UnlossToken))
        return false;
    // The digits sit at bytes 10..15 of a loss report and at bytes 12..15 of an unloss report.
    const QString carried = QString::fromLatin1(loss ? reply.mid(10, 6) : reply.mid(12, 4));
    // The frame was made from the code's digits in either case; the token reports upper case.
    return carried.compare(tokenDigits(operation, card), Qt::CaseInsensitive) == 0;
}

DateRange expiringRange(const QDate &today)
{
    // With both ends counted, the range covers eleven days, today included.
    return {today, today.addDays(10)};
}

} // namespace cards

// Fuzz target of the issuer reply decoding: any bytes as what one read of the port returned (the
// first input byte chooses the read's result n, also 0, negative or beyond a read's size). The
// replies found are trimmed texts without line ends, no longer than what was read, and the plan
// of each says what its form promises; nothing throws.
#include "fuzzcheck.h"
#include "issuer/replies.h"
#include "issuer/trim.h"

#include <QRegularExpression>
#include <cstddef>
#include <cstdint>

namespace {

void checkPlan(const QByteArray &reply)
{
    const QByteArray r = issuer::trimmed(reply);
    const issuer::ReplyPlan plan = issuer::planReply(reply);
    FUZZ_CHECK(plan.form == issuer::classifyReply(r));
    using E = issuer::ReplyEffect;
    switch (plan.form) {
    case issuer::ReplyForm::Ignored:
        FUZZ_CHECK(plan.effects.isEmpty());
        break;
    case issuer::ReplyForm::CardNumber:
        FUZZ_CHECK(plan.effects.size() == 3 && plan.effects[1].kind == E::Card);
        FUZZ_CHECK(plan.effects[1].card.validity.isEmpty() &&
                   plan.effects[1].card.groups.isEmpty());
        break;
    case issuer::ReplyForm::LossToken:
    case issuer::ReplyForm::UnlossToken:
        FUZZ_CHECK(plan.effects.size() == 1 && plan.effects[0].kind == E::Token);
        FUZZ_CHECK(plan.effects[0].token.unloss == (plan.form == issuer::ReplyForm::UnlossToken));
        FUZZ_CHECK(plan.effects[0].token.reply == r);
        break;
    case issuer::ReplyForm::CardData: {
        // Either a card with its date and groups in decimal digits, or the error display: the
        // issuer may have written a card whose reply cannot be read.
        if (plan.effects.size() == 1) {
            FUZZ_CHECK(plan.effects[0].kind == E::ReportError);
            break;
        }
        FUZZ_CHECK(plan.effects.size() == 3 && plan.effects[2].kind == E::Card);
        const issuer::CardRead &card = plan.effects[2].card;
        static const QRegularExpression validity(
            QStringLiteral("^20[0-9]{2,}年[0-9]{2,}月[0-9]{2,}日$"));
        FUZZ_CHECK(validity.match(card.validity).hasMatch());
        static const QRegularExpression digits(QStringLiteral("^[0-9]{2,}$"));
        FUZZ_CHECK(digits.match(card.groups).hasMatch());
        FUZZ_CHECK(card.line.endsWith(card.validity));
        break;
    }
    case issuer::ReplyForm::Status:
        FUZZ_CHECK(plan.effects.size() <= 1);
        if (!plan.effects.isEmpty()) {
            FUZZ_CHECK(plan.effects[0].kind == E::Status);
            FUZZ_CHECK(!plan.effects[0].status.eventLine.isEmpty());
        }
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int n = int(data[0]) * 5 - 100; // -100 … 1175
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const QByteArray last = issuer::lastReplyFromRead(bytes, n);
    FUZZ_CHECK(last.size() <= qMax(0, n));
    FUZZ_CHECK(last.isEmpty() || last.startsWith(' '));
    checkPlan(last);

    const QList<QByteArray> replies = issuer::repliesFromRead(bytes, n);
    FUZZ_CHECK(n > 0 || replies.isEmpty());
    for (const QByteArray &reply : replies) {
        FUZZ_CHECK(reply.startsWith(' ') && reply.size() <= n);
        FUZZ_CHECK(!reply.contains('\r') && !reply.contains('\n') && !reply.contains('\0'));
        checkPlan(reply);
    }
    issuer::readEndsInsideReply(bytes, n);
    return 0;
}

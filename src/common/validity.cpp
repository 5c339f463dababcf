/*
 * Converts between dates and the fixed-width stored text of a validity, and decides expiry by
 * comparing texts.
 */
#include "common/validity.h"

namespace {
const QString StoredForm = QStringLiteral("yyyy年MM月dd日");
} // namespace

std::optional<Validity> Validity::fromText(const QString &text)
{
    const QDate date = QDate::fromString(text, StoredForm);
    // Only the full fixed width of 11 characters is accepted.
    if (!date.isValid() || text.size() != 11)
        return std::nullopt;
    return Validity(date);
}

QString Validity::text() const
{
    return m_date.toString(StoredForm);
}

bool Validity::hasPassed(const QString &stored, const QDate &today)
{
    return stored < Validity(today).text();
}

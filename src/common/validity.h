#pragma once
// A card's validity: the last day its card opens the gates. The owner archive keeps it in
// CZdata.卡片有效期限 as "yyyy年MM月dd日"; the fixed width makes the text order like the date, so
// statements compare stored validities as text, and so does everything here.
#include <QDate>
#include <QString>
#include <optional>

class Validity
{
public:
    // The dates a card can carry: the issuer writes the year as two digits after 20.
    static QDate first() { return QDate(2000, 1, 1); }
    static QDate last() { return QDate(2099, 12, 31); }

    explicit Validity(const QDate &date)
        : m_date(date)
    {}
    // The validity a stored text gives; nullopt when the text is not "yyyy年MM月dd日" of a date.
    static std::optional<Validity> fromText(const QString &text);

    QDate date() const { return m_date; }
    // The stored form.
    QString text() const;

    // Whether a stored validity lies before `today` (the card has expired), compared as the
    // archive's statements compare it: as text. A text that is no date counts as expired.
    static bool hasPassed(const QString &stored, const QDate &today);

private:
    QDate m_date;
};

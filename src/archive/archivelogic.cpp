/*
 * Helpers for the archive window that pick the one field a search uses, turn searches and validity
 * dates into owner selections, and map card status text to a display colour.
 */
#include "archive/archivelogic.h"

#include "common/validity.h"

namespace archive {

// Only the first non-empty field counts, in the order card code, plate, owner name. For example, a
// plate and an owner name both given search by plate alone. With all three empty the result is a
// default-constructed Search.
Search chooseSearch(const QString &cardCode, const QString &plate, const QString &ownerName)
{
    if (!cardCode.isEmpty())
        return {SearchField::CardCode, cardCode};
    if (!plate.isEmpty())
        return {SearchField::Plate, plate};
    if (!ownerName.isEmpty())
        return {SearchField::OwnerName, ownerName};
    return {};
}

owners::Selection searchSelection(const Search &search)
{
    switch (search.field) {
    case SearchField::CardCode:
        return owners::containing(owners::KeyColumn::CardCode, search.text);
    case SearchField::Plate:
        return owners::containing(owners::KeyColumn::Plate, search.text);
    case SearchField::OwnerName:
        return owners::containing(owners::KeyColumn::OwnerName, search.text);
    // No search field gives the no-record selection, so an empty search shows nothing.
    case SearchField::None:
        break;
    }
    return owners::noRecord();
}

owners::Selection expiredSelection(const QDate &today)
{
    // Dates go through Validity's text form so that they are compared in the form the validity
    // column holds.
    return owners::expiredBefore(Validity(today).text());
}

owners::Selection expiringSelection(const QDate &first, const QDate &last)
{
    return owners::validityBetween(Validity(first).text(), Validity(last).text());
}

StatusColour statusColour(const QString &status)
{
    // Exact text matches only; any other status, empty included, gets the normal colour.
    if (status == QStringLiteral("未启用") || status == QStringLiteral("初始化"))
        return StatusColour::Green;
    if (status == QStringLiteral("已挂失"))
        return StatusColour::Red;
    if (status == QStringLiteral("已解挂"))
        return StatusColour::Blue;
    return StatusColour::Normal;
}

Rgb rgbOf(StatusColour colour)
{
    switch (colour) {
    case StatusColour::Green:
        return {0, 128, 0};
    case StatusColour::Red:
        return {255, 0, 0};
    case StatusColour::Blue:
        return {0, 0, 255};
    case StatusColour::Normal:
        break;
    }
    // The normal colour is black.
    return {0, 0, 0};
}

} // namespace archive

/*
 * Turns a layout and a table of rows into pages of placed texts, measured in millimetres. Band and
 * page heights are whole tenths of a millimetre, so rowsOnFirstPage() and rowsOnLaterPages() are
 * exact integer divisions and pageCount() follows from them. pageAt() works out a page's first row
 * from those counts alone, so any page can be laid out without the pages before it; paginate()
 * simply calls it for each page number. Text widths come from the caller's Measure, so the same
 * arithmetic serves both the preview and the printer.
 */
#include "archive/reportmodel.h"

#include "archive/texts.h"

namespace report {

namespace {

// Tenths to millimetres: 71 gives 7.1.
constexpr double mm(int tenths)
{
    return tenths / 10.0;
}

// Fixed positions in millimetres; each Y is an offset from the top of its band.
constexpr double TitleX = 75.7;
constexpr double TitleY = 1.1;
constexpr double TitlePoints = 16;
constexpr double CountLabelX = 122.5;
constexpr double PageLabelX = 162.7;
constexpr double PageNumberX = 166.4;
constexpr double LabelY = 1.6;
constexpr double NumberY = 1.3;
constexpr double CaptionY = 8.5;
constexpr double FieldY = 0.5;
// The gap left between a number that outgrew its room and the unit after it.
constexpr double UnitGap = 0.5;

// U+3000, as wide as one CJK character; the count and page labels are padded with it to mark where
// their unit would naturally stand.
const QString IdeographicSpace = QString(QChar(0x3000));

// The header band holds one line of captions per line of a row.
constexpr int headerHeight(int lines)
{
    // Two lines a row give 127 + 53 = 180 tenths.
    return HeaderBandHeight + (lines - 1) * DetailBandHeight;
}

// The longest run of whole characters from the start that fits into width (surrogate pairs
// stay whole).
QString fitted(const QString &text, double x, double pointSize, bool bold, const Measure &measure)
{
    // The room runs from x to the right edge of the printable width; at x = 162.2 that is 190 -
    // 162.2 = 27.8 mm.
    const double room = mm(PrintableWidth) - x;
    if (measure(text, pointSize, bold) <= room)
        return text;
    // Binary search over prefix lengths. The prefix of length lo always fits (length 0 is taken as
    // fitting), and no length above hi does. The upper midpoint (lo + hi + 1) / 2 makes lo = mid
    // always progress, so the loop ends.
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (measure(text.left(mid), pointSize, bold) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    // A cut just after a high surrogate steps back one, so a pair is never split; if nothing fits,
    // the result is empty.
    if (lo > 0 && text.at(lo - 1).isHighSurrogate())
        --lo;
    return text.left(lo);
}

} // namespace

Layout archiveLayout()
{
    // The card code prints at 9 points and the rest at the default 8; the caption and the field
    // differ only for 卡片有效期 over the field 卡片有效期限.
    return {texts::archive::ArchiveReportTitle,
            140.2,
            {{QStringLiteral("车辆编号"), 2.1, QStringLiteral("车辆编号"), 2.1},
             {QStringLiteral("卡片内码"), 21.4, QStringLiteral("卡片内码"), 21.2, 9},
             {QStringLiteral("车主姓名"), 46.6, QStringLiteral("车主姓名"), 46.6},
             {QStringLiteral("车牌号码"), 73.6, QStringLiteral("车牌号码"), 73.3},
             {QStringLiteral("车主手机"), 100.5, QStringLiteral("车主手机"), 98.7},
             {QStringLiteral("卡片有效期"), 128.1, QStringLiteral("卡片有效期限"), 128.3},
             {QStringLiteral("住址"), 161.9, QStringLiteral("住址"), 162.2}}};
}

// Two lines a row: who did what to which card and vehicle, with the card status before and
// after and the gate groups; then the validity before and after and the whole outcome, which
// holds the engine's text when a save was refused.
Layout historyLayout()
{
    const auto second = [](const char *caption, double x, const char *field) {
        return Column{QString::fromUtf8(caption), x, QString::fromUtf8(field), x, 8, 1};
    };
    return {texts::archive::HistoryReportTitle,
            140.2,
            {{QStringLiteral("操作时间"), 2.1, QStringLiteral("操作时间"), 2.1},
             {QStringLiteral("操作员"), 33.0, QStringLiteral("操作员"), 33.0},
             {QStringLiteral("操作"), 53.0, QStringLiteral("操作"), 53.0},
             {QStringLiteral("卡片内码"), 74.0, QStringLiteral("卡片内码"), 74.0},
             {QStringLiteral("车辆编号"), 90.0, QStringLiteral("车辆编号"), 90.0},
             {QStringLiteral("车牌号码"), 104.0, QStringLiteral("车牌号码"), 104.0},
             {QStringLiteral("原卡片状态"), 120.0, QStringLiteral("原卡片状态"), 120.0},
             {QStringLiteral("新卡片状态"), 141.0, QStringLiteral("新卡片状态"), 141.0},
             {QStringLiteral("门组"), 162.0, QStringLiteral("门组"), 162.0},
             second("原有效期", 2.1, "原有效期限"),
             second("新有效期", 30.0, "新有效期限"),
             second("结果", 58.0, "结果")},
            2};
}

Layout passageLayout()
{
    return {texts::archive::PassageReportTitle,
            137.6,
            {{QStringLiteral("序号"), 2.1, QStringLiteral("序号"), 2.1},
             {QStringLiteral("卡片内码"), 17.2, QStringLiteral("卡片内码"), 16.9, 9},
             {QStringLiteral("车主姓名"), 40.2, QStringLiteral("车主姓名"), 40.2},
             {QStringLiteral("车牌号码"), 65.1, QStringLiteral("车牌号码"), 64.8},
             {QStringLiteral("进出时间"), 94.2, QStringLiteral("进出时间"), 94.5},
             {QStringLiteral("进出状态"), 140.8, QStringLiteral("进出状态"), 141.0},
             {QStringLiteral("读卡地址"), 161.9, QStringLiteral("读卡地址"), 162.2}}};
}

int rowsOnFirstPage(int lines)
{
    // With one line: (2770 - 71 - 127) / 53 = 48 rows on the first page, and (2770 - 127) / 53 =
    // 49 on later pages. With two lines: (2770 - 71 - 180) / 106 = 23 rows, and 2590 / 106 = 24
    // rows.
    return (PrintableHeight - TitleBandHeight - headerHeight(lines)) / (DetailBandHeight * lines);
}

int rowsOnLaterPages(int lines)
{
    return (PrintableHeight - headerHeight(lines)) / (DetailBandHeight * lines);
}

int pageCount(int rows, int lines)
{
    // Zero rows also take this branch, so there is always one page.
    if (rows <= rowsOnFirstPage(lines))
        return 1;
    const int rest = rows - rowsOnFirstPage(lines);
    // Ceiling division of the remaining rows. For example, 100 rows of one line: rest = 52, then 1
    // + (52 + 48) / 49 = 3 pages.
    return 1 + (rest + rowsOnLaterPages(lines) - 1) / rowsOnLaterPages(lines);
}

Page pageAt(const Layout &layout, const sheet::Table &rows, const Measure &measure, int number)
{
    namespace t = texts::archive;
    // Maps each layout column to the table column of the same name, ignoring case; the first match
    // wins, and -1 marks a field the table lacks.
    QVector<int> fieldColumn;
    for (const Column &c : layout.columns) {
        int found = -1;
        for (int i = 0; i < rows.columnCount() && found < 0; ++i)
            if (rows.columnName(i).compare(c.field, Qt::CaseInsensitive) == 0)
                found = i;
        fieldColumn << found;
    }

    const auto place = [&](Page &page, double x, double y, const QString &text, double points = 8,
                           bool bold = false) {
        page.texts.append({x, y, fitted(text, x, points, bold, measure), points, bold});
    };
    // A number printed over the blanks of its label, and the unit after the blanks or, when the
    // number reaches it, after the number.
    const auto numberAndUnit = [&](Page &page, double top, double labelX, const QString &label,
                                   double numberX, const QString &number, const QString &unit) {
        // natural is where the unit would stand after the padded label; pushed is just past the
        // number. The unit takes whichever is further right. For example, a label 20 mm wide at
        // 122.5 gives 142.5; a count 5 mm wide at 140.2 gives 145.7, so the unit moves to 145.7.
        const double natural = labelX + measure(label, 8, false);
        const double pushed = numberX + measure(number, 8, false) + UnitGap;
        place(page, numberX, top + NumberY, number);
        place(page, qMax(natural, pushed), top + LabelY, unit);
    };

    const int lines = layout.lines;
    // Page 0 becomes 1, and a number past the end becomes the last page.
    number = qBound(1, number, pageCount(rows.rowCount(), lines));
    // With one line, page 3 starts at row 48 + 49 = 97.
    int next = number == 1 ? 0 : rowsOnFirstPage(lines) + (number - 2) * rowsOnLaterPages(lines);
    Page page{number, next, 0, {}};
    int top = 0; // tenths of a millimetre
    if (number == 1) {
        place(page, TitleX, TitleY, layout.title, TitlePoints, true);
        top += TitleBandHeight;
    }
    const double header = mm(top);
    // The plain label is placed here; the padded label passed to numberAndUnit() is only measured,
    // to find where the unit goes.
    place(page, CountLabelX, header + LabelY, t::CountLabel);
    numberAndUnit(page, header, CountLabelX, t::CountLabel + IdeographicSpace.repeated(3),
                  layout.countX, QString::number(rows.rowCount()), t::CountUnit);
    place(page, PageLabelX, header + LabelY, t::PageLabel);
    numberAndUnit(page, header, PageLabelX, t::PageLabel + IdeographicSpace, PageNumberX,
                  QString::number(number), t::PageUnit);
    for (const Column &c : layout.columns)
        place(page, c.captionX, header + CaptionY + mm(c.line * DetailBandHeight), c.caption);
    top += headerHeight(lines);

    const int capacity = number == 1 ? rowsOnFirstPage(lines) : rowsOnLaterPages(lines);
    // Stops at the page's capacity or at the end of the table, whichever comes first;
    // page.rowCount counts the rows placed.
    for (; next < rows.rowCount() && page.rowCount < capacity; ++next, ++page.rowCount) {
        for (int i = 0; i < layout.columns.size(); ++i)
            if (fieldColumn[i] >= 0) {
                const Column &c = layout.columns[i];
                QString text = rows.text(next, fieldColumn[i]);
                // "a\r\nb" prints as "a b": line feeds become blanks and carriage returns are
                // dropped.
                text.replace(QLatin1Char('\n'), QLatin1Char(' '));
                text.remove(QLatin1Char('\r'));
                if (!text.isEmpty())
                    place(page, c.fieldX, mm(top + c.line * DetailBandHeight) + FieldY, text,
                          c.pointSize);
            }
        top += DetailBandHeight * lines;
    }
    return page;
}

QVector<Page> paginate(const Layout &layout, const sheet::Table &rows, const Measure &measure)
{
    QVector<Page> pages;
    const int total = pageCount(rows.rowCount(), layout.lines);
    for (int number = 1; number <= total; ++number)
        pages << pageAt(layout, rows, measure, number);
    return pages;
}

} // namespace report

/*
 * Drives the program under test on a private Xvfb display and reads back what it shows. The
 * constructor starts Xvfb and learns its display number; start launches the program on that
 * display with a preload hook and the path of a JSON map file, and every query rereads that map
 * and flattens it into Control values. Input goes through xdotool on the same display. The
 * higher-level helpers pair each click or keystroke with a waitFor on the map until the expected
 * change appears, and they retry actions that got lost.
 */
#include "desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <QUuid>

namespace e2e {

namespace {

// Missing keys give empty text, zero coordinates and false flags, so a partial object still yields
// a Control. raw keeps the whole object so callers can read keys such as tabs, cells, rows or
// header themselves.
Control controlFrom(const QString &window, const QJsonObject &o)
{
    Control c;
    c.window = window;
    c.name = o.value(QStringLiteral("name")).toString();
    c.cls = o.value(QStringLiteral("class")).toString();
    c.text = o.value(QStringLiteral("text")).toString();
    c.rect = QRect(o.value(QStringLiteral("x")).toInt(), o.value(QStringLiteral("y")).toInt(),
                   o.value(QStringLiteral("w")).toInt(), o.value(QStringLiteral("h")).toInt());
    c.enabled = o.value(QStringLiteral("enabled")).toBool();
    c.focus = o.value(QStringLiteral("focus")).toBool();
    c.checked = o.value(QStringLiteral("checked")).toBool();
    c.raw = o;
    return c;
}

// A window without a name is keyed by its title, so its controls can still be matched by the
// window argument of the lookups.
QString windowKey(const QJsonObject &w)
{
    const QString name = w.value(QStringLiteral("name")).toString();
    return name.isEmpty() ? w.value(QStringLiteral("title")).toString() : name;
}

// Every visible control of every window (windows themselves first), in map order.
QList<Control> controls(const QJsonArray &windows)
{
    QList<Control> all;
    for (const QJsonValue &wv : windows) {
        const QJsonObject w = wv.toObject();
        const QString key = windowKey(w);
        // The window is added as a Control of its own, so control() can find a window by its name,
        // as with the main form.
        all.append(controlFrom(key, w));
        for (const QJsonValue &cv : w.value(QStringLiteral("widgets")).toArray())
            all.append(controlFrom(key, cv.toObject()));
    }
    return all;
}

} // namespace

Desktop::Desktop()
{
    // A fresh UUID in the name keeps test processes running side by side from reading each other's
    // maps.
    m_mapFile = QDir::temp().filePath(
        QStringLiteral("velmora-e2e-map-%1.json").arg(QUuid::createUuid().toString(QUuid::Id128)));
    // Xvfb picks a free display itself and writes its number to standard output.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1280x1024x24")});
    // If Xvfb does not start, the constructor returns with m_display never set.
    if (!m_xvfb.waitForStarted())
        return;
    QByteArray number;
    // Output is collected until a whole line has arrived, since the number may come in pieces;
    // m_ready is false if no newline appears within 10 s.
    m_ready = waitFor(
        [&] {
            number += m_xvfb.readAllStandardOutput();
            return number.endsWith('\n');
        },
        10000);
    // For example, output "99\n" becomes the display ":99".
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
}

Desktop::~Desktop()
{
    // The program is stopped before the display it runs on. Each one gets up to 5 s to finish
    // after kill.
    for (QProcess *p : {&m_program, &m_xvfb}) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    QFile::remove(m_mapFile);
}

bool Desktop::start(const QString &program, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Each start gets a new random instance value, so no two starts share one.
    env.insert(QStringLiteral("VELMORA_INSTANCE"),
               QStringLiteral("velmora-e2e-") + QUuid::createUuid().toString(QUuid::Id128));
    // VELMORA_SCREENMAP_HOOK is a build-time define naming the library to preload; the map path is
    // passed alongside it.
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VELMORA_SCREENMAP_HOOK));
    env.insert(QStringLiteral("VELMORA_E2E_MAP"), m_mapFile);
    // The map of a program that ran before shows windows that are gone.
    QFile::remove(m_mapFile);
    m_program.setProcessEnvironment(env);
    m_program.start(program, args);
    // This reports only that the process started, not that its windows exist; callers wait on the
    // map for those.
    return m_program.waitForStarted();
}

QJsonArray Desktop::windows() const
{
    QFile f(m_mapFile);
    // Before the map is first written, or after start removed it, this gives an empty array, so
    // every lookup yields nullopt instead of failing. Unparsable JSON also ends as an empty array.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("windows")).toArray();
}

std::optional<Control> Desktop::control(const QString &name, const QString &window) const
{
    // The first match in map order wins, and an empty window argument matches any window.
    for (const Control &c : controls(windows()))
        if (c.name == name && (window.isEmpty() || c.window == window))
            return c;
    return std::nullopt;
}

std::optional<Control> Desktop::controlWithText(const QString &cls, const QString &text,
                                                const QString &window) const
{
    // The text is compared after trimming, so padding around a label does not matter.
    for (const Control &c : controls(windows()))
        if (c.cls == cls && c.text.trimmed() == text && (window.isEmpty() || c.window == window))
            return c;
    return std::nullopt;
}

std::optional<Control> Desktop::tab(const QString &text) const
{
    // Tabs are not widgets in the map but entries in a "tabs" array on their bar's object. The
    // matching entry becomes a Control in the bar's window.
    for (const Control &c : controls(windows()))
        for (const QJsonValue &t : c.raw.value(QStringLiteral("tabs")).toArray())
            if (t.toObject().value(QStringLiteral("text")).toString().trimmed() == text)
                return controlFrom(c.window, t.toObject());
    return std::nullopt;
}

QString Desktop::xdotool(const QStringList &args) const
{
    QProcess x;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    x.setProcessEnvironment(env);
    x.start(QStringLiteral("xdotool"), args);
    // Waits up to 15 s and returns the trimmed standard output; a failing xdotool shows up only as
    // empty output.
    x.waitForFinished(15000);
    return QString::fromLocal8Bit(x.readAllStandardOutput()).trimmed();
}

void Desktop::clickAt(const QPoint &p)
{
    // The pointer arrives first, as a hand's does: Qt sees it enter before the press.
    xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
             QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("click"),
             QStringLiteral("1")});
}

void Desktop::click(const Control &c)
{
    clickAt(c.rect.center());
}

void Desktop::type(const QString &text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

void Desktop::key(const QString &keys)
{
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), keys});
}

bool Desktop::screenshot(const QString &file) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    // Captures the whole root window. The call fails on a timeout or on a nonzero exit code.
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

bool Desktop::waitFor(const std::function<bool()> &until, int ms)
{
    // QTest::qWaitFor keeps processing this process's events while it polls, and returns true as
    // soon as until does within ms.
    return QTest::qWaitFor(until, ms);
}

bool Desktop::clickWhenEnabled(const QString &name, int ms)
{
    std::optional<Control> c;
    // The control is read again on each poll, so the click uses the latest rectangle.
    if (!waitFor([&] { return (c = control(name)) && c->enabled; }, ms))
        return false;
    click(*c);
    return true;
}

bool Desktop::typeInto(const QString &name, const QString &text, int ms, bool replace)
{
    std::optional<Control> c = control(name);
    if (!c)
        return false;
    // With replace, the field is expected to start empty, because the text selected by fill is
    // replaced. Otherwise the text is appended: a field holding "ab" and text "c" expect "abc".
    QString expected = replace ? QString() : c->text;
    for (const QChar ch : text) {
        if (!c)
            return false;
        const QString before = c->text;
        expected += ch;
        bool arrived = false;
        // Each character gets up to three tries. If nothing changes within min(ms, 1500), the
        // character counts as lost and is typed again. A change to anything other than the
        // expected text fails at once, for example a completion that adds letters.
        for (int attempt = 0; attempt < 3 && !arrived; ++attempt) {
            type(QString(ch));
            waitFor([&] { return (c = control(name)) && c->text != before; }, qMin(ms, 1500));
            if (!c || c->text == before)
                continue; // lost: type it again
            if (c->text != expected)
                return false; // something else arrived
            arrived = true;
        }
        if (!arrived)
            return false;
    }
    return true;
}

bool Desktop::choose(const QString &name, const QString &item, int ms)
{
    std::optional<Control> box;
    if (!waitFor([&] { return (box = control(name)) && box->enabled; }, ms))
        return false;
    // Six pixels in from the right edge lands on the drop-down arrow.
    clickAt(QPoint(box->rect.right() - 6, box->rect.center().y())); // the arrow
    std::optional<QPoint> at;
    const bool listed = waitFor(
        [&] {
            for (const Control &c : controls(windows())) {
                if (c.cls != QLatin1String("QComboBoxListView"))
                    continue;
                // If the item is listed more than once, the last cell found is used.
                for (const QJsonValue &cell : c.raw.value(QStringLiteral("cells")).toArray())
                    if (cell.toObject().value(QStringLiteral("text")).toString() == item)
                        at = controlFrom(c.window, cell.toObject()).rect.center();
            }
            return bool(at);
        },
        ms);
    if (!listed)
        return false;
    clickAt(*at);
    // Success means the combo box itself now shows the item.
    return waitFor([&] { return (box = control(name)) && box->text == item; }, ms);
}

bool Desktop::fill(const QString &name, const QString &text, int ms)
{
    std::optional<Control> c;
    // A click that lands while a window is still being mapped is lost: click again until the
    // field has the focus.
    QElapsedTimer clock;
    clock.start();
    std::optional<Control> focused;
    while (!focused && clock.elapsed() < ms) {
        if (!waitFor([&] { return (c = control(name)) && c->enabled; }, ms))
            return false;
        click(*c);
        waitFor([&] { return (focused = control(name)) && focused->focus; }, 1000);
        // After a failed wait, focused still holds a control without focus; resetting it keeps the
        // loop clicking.
        if (focused && !focused->focus)
            focused.reset();
    }
    if (!focused)
        return false;
    // Select-all makes the typed text replace whatever the field held, which matches replace=true
    // in typeInto.
    key(QStringLiteral("ctrl+a"));
    return typeInto(name, text, ms, true);
}

bool Desktop::pickDate(const QString &name, const QDate &date, int ms)
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    std::optional<Control> edit;
    if (!waitFor([&] { return (edit = control(name)) && edit->enabled; }, ms))
        return false;
    // The month steps are counted from the date the field shows, so that text must parse as
    // yyyy-MM-dd.
    const QDate shown = QDate::fromString(edit->text, format);
    if (!shown.isValid())
        return false;
    clickAt(QPoint(edit->rect.right() - 6, edit->rect.center().y())); // the arrow
    std::optional<Control> view;
    if (!waitFor([&] { return bool(view = control(QStringLiteral("qt_calendar_calendarview"))); },
                 ms))
        return false;
    // For example, showing March with a target of November of the year before gives (-1)*12 + 11 -
    // 3 = -4, which is four clicks on the previous-month button.
    const int months = (date.year() - shown.year()) * 12 + date.month() - shown.month();
    const QString step = months > 0 ? QStringLiteral("qt_calendar_nextmonth")
                                    : QStringLiteral("qt_calendar_prevmonth");
    for (int i = 0; i < std::abs(months); ++i) {
        const std::optional<Control> button = control(step);
        if (!button)
            return false;
        // The rows are saved before each click, and the loop waits until they change. This way the
        // next click is not sent before the map has caught up.
        const QJsonArray before = control(QStringLiteral("qt_calendar_calendarview"))
                                      ->raw.value(QStringLiteral("rows"))
                                      .toArray();
        click(*button);
        // The grid shows the next month once the map has caught up.
        if (!waitFor(
                [&] {
                    const auto now = control(QStringLiteral("qt_calendar_calendarview"));
                    return now && now->raw.value(QStringLiteral("rows")).toArray() != before;
                },
                ms))
            return false;
    }
    // The day: a grid shows the end of the month before and the start of the month after, so a
    // day from 15 on is the last cell with its number and an earlier day the first.
    view = control(QStringLiteral("qt_calendar_calendarview"));
    std::optional<QPoint> at;
    for (const QJsonValue &cv : view->raw.value(QStringLiteral("cells")).toArray()) {
        const QJsonObject cell = cv.toObject();
        // Row 0 holds the weekday header, so it is skipped.
        if (cell.value(QStringLiteral("row")).toInt() == 0 ||
            cell.value(QStringLiteral("text")).toString() != QString::number(date.day()))
            continue;
        // For day 30, the first "30" may be a leading day of the month before, so the last one is
        // kept. For day 2, a trailing "2" of the next month comes last, so the first one is kept.
        if (!at || date.day() >= 15)
            at = controlFrom(QString(), cell).rect.center();
    }
    if (!at)
        return false;
    clickAt(*at);
    return waitFor([&] { return (edit = control(name)) && edit->text == date.toString(format); },
                   ms);
}

std::optional<Desktop::Box> Desktop::topBox() const
{
    std::optional<Box> top;
    for (const QJsonValue &wv : windows()) {
        const QJsonObject w = wv.toObject();
        if (w.value(QStringLiteral("class")).toString() != QLatin1String("QMessageBox"))
            continue;
        // The box with the highest serial counts as topmost; on equal serials, the one later in
        // the map wins.
        const int serial = w.value(QStringLiteral("serial")).toInt();
        if (top && top->serial > serial)
            continue;
        // Only push buttons are collected, since those are what answerTop clicks.
        Box box{serial, w.value(QStringLiteral("text")).toString(), {}};
        for (const QJsonValue &cv : w.value(QStringLiteral("widgets")).toArray()) {
            const Control c = controlFrom(windowKey(w), cv.toObject());
            if (c.cls == QLatin1String("QPushButton"))
                box.buttons.append(c);
        }
        top = box;
    }
    return top;
}

std::optional<QString> Desktop::answerTop(const QString &button, int ms)
{
    std::optional<Box> box;
    if (!waitFor([&] { return bool(box = topBox()); }, ms))
        return std::nullopt;
    const Control *target = nullptr;
    for (const Control &c : box->buttons)
        if (c.text.startsWith(button))
            target = &c;
    if (!target)
        return std::nullopt;
    // A box that has just appeared may not take the first click yet: click until it is gone
    // (the next box, even with the same text, has another serial number).
    const auto gone = [&] {
        for (const QJsonValue &wv : windows())
            if (wv.toObject().value(QStringLiteral("serial")).toInt() == box->serial)
                return false;
        return true;
    };
    // Up to five clicks, each followed by up to 1.5 s of waiting for that serial to vanish. The
    // text of the box that was answered is returned.
    for (int attempt = 0; attempt < 5; ++attempt) {
        click(*target);
        if (waitFor(gone, 1500)) {
            return box->text;
        }
    }
    return std::nullopt;
}

bool Desktop::answer(const QString &text, const QString &button, int ms)
{
    std::optional<Box> box;
    if (!waitFor([&] { return (box = topBox()) && box->text.contains(text); }, ms))
        return false;
    const std::optional<QString> answered = answerTop(button, ms);
    // answerTop reads the top box again, so a box that rose above the awaited one could be
    // answered instead; the text check then makes this call fail.
    return answered && answered->contains(text);
}

bool Desktop::answerFileDialog(const QString &fileName, int ms)
{
    const QString field = QStringLiteral("fileNameEdit");
    // The name goes into the dialog's file field and Return accepts it. Success is the field
    // disappearing from the map.
    if (!fill(field, fileName, ms))
        return false;
    key(QStringLiteral("Return"));
    return waitFor([&] { return !control(field); }, ms);
}

} // namespace e2e

/*
 * All message boxes and file dialogs go through Dialogs, which can answer them in three ways.
 * While a script is active, each dialog is recorded, the show hook runs, and the answer is taken
 * from the queued answers or files. When unattended, a box's text goes to standard error, a box
 * takes its default answer and a file dialog returns an empty name. Otherwise a real QMessageBox
 * or QFileDialog is shown. The script and the unattended flag are process-wide statics.
 * beginScript clears the queues, so answers must be queued after it.
 */
#include "common/dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPair>
#include <QPushButton>
#include <QQueue>
#include <QWindow>
#include <cstdio>
#include <optional>

namespace {
// Answers and files are separate first-in first-out queues. A box takes only from answers and a
// file dialog only from files, so each queue must be in the order its own kind of dialog appears.
struct Script
{
    bool active = false;
    QQueue<Dialogs::Button> answers;
    QQueue<QPair<QString, QString>> files; // name and the chosen type's pattern
    QList<Dialogs::Shown> shown;
    std::function<void(const Dialogs::Shown &)> unexpected;
    std::function<void(const Dialogs::Shown &)> hook;
    // This default title is used by message() and error() until setApplicationTitle replaces it.
    QString title = QStringLiteral("Velmora");
};

Script &script()
{
    // The function-local static is created on first use and shared by every call.
    static Script s;
    return s;
}

void record(const Dialogs::Shown &s)
{
    script().shown.append(s);
    // The hook runs after the dialog is appended, so it already sees this dialog in shown().
    if (script().hook)
        script().hook(s);
}

QString qtFilter(const QString &filter)
{
    // "desc|pattern|desc|pattern" → "desc (pattern);;desc (pattern)"
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in pairs, and an odd trailing part is dropped. "Excel|*.xls|All|*.*" gives
    // "Excel (*.xls);;All (*.*)". A description that already contains its pattern is kept
    // unchanged.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts.at(i);
        if (!desc.contains(parts.at(i + 1)))
            desc += QStringLiteral(" (") + parts.at(i + 1) + QLatin1Char(')');
        out << desc;
    }
    return out.join(QStringLiteral(";;"));
}

// A file dialog while the answers are scripted: recorded, and answered with the next queued
// name (none queued: the unexpected-box handler runs and the answer is empty). Nothing while
// real dialogs are shown.
bool &unattendedFlag()
{
    static bool on = false;
    return on;
}

std::optional<QString> scriptedFile(const Dialogs::Shown &s, QString *pattern = nullptr)
{
    if (!script().active)
        return unattendedFlag() ? std::optional<QString>(QString()) : std::nullopt;
    record(s);
    if (script().files.isEmpty()) {
        if (script().unexpected)
            script().unexpected(s);
        // An empty name is what a cancelled QFileDialog returns, so the caller takes the cancel
        // path.
        return QString();
    }
    // The pattern is written only when the caller passed somewhere to put it.
    const auto [name, chosenPattern] = script().files.dequeue();
    if (pattern)
        *pattern = chosenPattern;
    return name;
}

// The pattern of a Qt filter entry: "Excel 2007(*.xlsx)" gives "*.xlsx".
QString patternOf(const QString &qtFilterEntry)
{
    // The last pair of parentheses is used. Missing brackets, or a ')' before the '(', give an
    // empty pattern.
    const qsizetype open = qtFilterEntry.lastIndexOf(QLatin1Char('('));
    const qsizetype close = qtFilterEntry.lastIndexOf(QLatin1Char(')'));
    return open >= 0 && close > open ? qtFilterEntry.mid(open + 1, close - open - 1).trimmed()
                                     : QString();
}

} // namespace

void Dialogs::setUnattended(bool on)
{
    unattendedFlag() = on;
}

Dialogs::Button Dialogs::box(const QString &text, const QString &caption, Buttons buttons,
                             Icon icon, QWidget *parent)
{
    Shown s;
    s.kind = Shown::Box;
    s.text = text;
    s.caption = caption;
    s.buttons = buttons;
    s.icon = icon;
    // An active script wins over the unattended flag.
    if (script().active) {
        record(s);
        if (script().answers.isEmpty()) {
            if (script().unexpected)
                script().unexpected(s);
            // With nothing queued, the box takes Ok for OkOnly, No for YesNo and Cancel for
            // OkCancel. This is the same answer a real box gives when none of its buttons was
            // clicked.
            return buttons == OkOnly ? Ok : (buttons == YesNo ? No : Cancel);
        }
        return script().answers.dequeue();
    }
    if (unattendedFlag()) {
        // Nobody is there to answer: the text goes to standard error, and the box takes the
        // answer that changes nothing more.
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return buttons == OkOnly ? Ok : (buttons == YesNo ? No : Cancel);
    }

    QMessageBox mb(parent);
    mb.setText(text);
    mb.setWindowTitle(caption);
    switch (icon) {
    case Information:
        mb.setIcon(QMessageBox::Information);
        break;
    case Warning:
        mb.setIcon(QMessageBox::Warning);
        break;
    case Critical:
        mb.setIcon(QMessageBox::Critical);
        break;
    case Question:
        mb.setIcon(QMessageBox::Question);
        break;
    case NoIcon:
        break;
    }
    // Buttons not added for this layout stay null, and each comparison below also checks clicked
    // is set. Only a button of this layout can therefore match.
    QPushButton *ok = nullptr, *cancel = nullptr, *yes = nullptr, *no = nullptr;
    switch (buttons) {
    case OkOnly:
        ok = mb.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        break;
    case OkCancel:
        ok = mb.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        cancel = mb.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        break;
    case YesNo:
        yes = mb.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        no = mb.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        break;
    }
    mb.exec();
    // The keyboard goes back to the window the box stood over, so that the focus it keeps (the
    // next button the operator presses Enter on) takes the keys again.
    if (parent && parent->window()->isVisible())
        parent->window()->activateWindow();
    QAbstractButton *clicked = mb.clickedButton();
    if (clicked && clicked == ok)
        return Ok;
    if (clicked && clicked == yes)
        return Yes;
    if (clicked && clicked == cancel)
        return Cancel;
    if (clicked && clicked == no)
        return No;
    // The default answer is reached when no added button was clicked, for example when the box was
    // closed another way.
    return buttons == OkOnly ? Ok : (buttons == YesNo ? No : Cancel);
}

void Dialogs::takeKeyboardWhenShown(QWidget *window)
{
    // Activating a window before the display has mapped it has no effect: wait for its first
    // exposure.
    class ActivateOnExpose : public QObject
    {
    public:
        using QObject::QObject;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // The filter is installed only on a QWindow, so the cast holds.
            auto *w = static_cast<QWindow *>(watched);
            if (event->type() == QEvent::Expose && w->isExposed()) {
                w->requestActivate();
                // The filter deletes itself after the first exposure, so later exposures do not
                // take the keyboard again.
                deleteLater();
            }
            // Returning false lets the window still handle the expose event itself.
            return false;
        }
    };
    window->winId(); // makes the native window, so that there is one to watch
    QWindow *handle = window->windowHandle();
    if (!handle)
        return;
    // The filter is a child of the window handle, so it goes away with the window even if the
    // window is never exposed.
    handle->installEventFilter(new ActivateOnExpose(handle));
    // An already exposed window is activated at once. The filter stays installed and activates the
    // window again at its next exposure.
    if (handle->isExposed())
        handle->requestActivate();
}

void Dialogs::message(const QString &text, QWidget *parent)
{
    box(text, script().title, OkOnly, Information, parent);
}

void Dialogs::error(const QString &text, QWidget *parent)
{
    box(text, script().title, OkOnly, Critical, parent);
}

QString Dialogs::saveFileName(const QString &title, const QString &filter,
                              const QString &defaultName, QWidget *parent, QString *chosenPattern)
{
    Shown s;
    s.kind = Shown::SaveFile;
    s.text = title;
    s.caption = filter;
    s.defaultName = defaultName;
    // An empty scripted name also returns here, so the real dialog is skipped.
    if (const std::optional<QString> scripted = scriptedFile(s, chosenPattern))
        return *scripted;
    QString selected;
    // DontConfirmOverwrite means Qt asks nothing about an existing file, so overwriting is left to
    // the caller.
    const QString name = QFileDialog::getSaveFileName(parent, title, defaultName, qtFilter(filter),
                                                      &selected, QFileDialog::DontConfirmOverwrite);
    // The pattern comes from the filter the user picked, through the selected-filter text Qt fills
    // in.
    if (chosenPattern)
        *chosenPattern = patternOf(selected);
    return name;
}

QString Dialogs::openFileName(const QString &title, const QString &filter, QWidget *parent)
{
    Shown s;
    s.kind = Shown::OpenFile;
    s.text = title;
    s.caption = filter;
    if (const std::optional<QString> scripted = scriptedFile(s))
        return *scripted;
    return QFileDialog::getOpenFileName(parent, title, QString(), qtFilter(filter));
}

void Dialogs::setApplicationTitle(const QString &title)
{
    script().title = title;
}
QString Dialogs::applicationTitle()
{
    return script().title;
}

// Unlike endScript, this also empties the shown list, so each script records only its own dialogs.
void Dialogs::beginScript()
{
    Script &s = script();
    s.active = true;
    s.answers.clear();
    s.files.clear();
    s.shown.clear();
}

void Dialogs::endScript()
{
    // The shown list, the hook and the unexpected handler are kept after the script ends.
    script().active = false;
    script().answers.clear();
    script().files.clear();
}

bool Dialogs::scripted()
{
    return script().active;
}
void Dialogs::queueAnswer(Button answer)
{
    script().answers.enqueue(answer);
}
void Dialogs::queueFile(const QString &fileName, const QString &chosenPattern)
{
    script().files.enqueue({fileName, chosenPattern});
}
int Dialogs::pendingAnswers()
{
    // The queue's size is narrowed to int for callers.
    return int(script().answers.size());
}
int Dialogs::pendingFiles()
{
    return int(script().files.size());
}
const QList<Dialogs::Shown> &Dialogs::shown()
{
    return script().shown;
}
void Dialogs::clearShown()
{
    script().shown.clear();
}

void Dialogs::setUnexpectedHandler(std::function<void(const Shown &)> handler)
{
    script().unexpected = std::move(handler);
}

void Dialogs::setShowHook(std::function<void(const Shown &)> hook)
{
    script().hook = std::move(hook);
}

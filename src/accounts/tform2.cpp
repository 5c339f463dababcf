/*
 * Builds the frameless login window and runs the login. Each show from code disconnects the data
 * module, compacts the database when worthwhile after a backup, and prefills the first account
 * name. The name box refills from the users table each time it drops down. Key, focus, mouse and
 * drag events from the fields, the frame and the side picture all pass through one event filter
 * that routes them to the handlers. 登录 checks name and password on a separate connection, counts
 * failures, may run the day's backup, then hides the window and emits loggedIn; exiting or closing
 * asks first.
 */
#include "accounts/tform2.h"
#include "accounts/texts.h"
#include "common/passwordhash.h"

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/globals.h"
#include "common/guard.h"
#include "common/inifile.h"
#include "common/keys.h"
#include "common/programdir.h"
#include "db/autobackup.h"
#include "db/compact.h"
#include "db/connection.h"
#include "db/datafrm.h"
#include "db/query.h"
#include "shell/appexit.h"
#include "shell/datamodule_access.h"
#include "shell/forms.h"
#include "shell/pictures.h"
#include "shell/texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

void LoginNameBox::showPopup()
{
    // Emitted before the list opens, so the connected DBEdtidDropDown refills the items that the
    // popup then shows.
    emit aboutToDropDown();
    QComboBox::showPopup();
}

TForm2::TForm2(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form2"));
    // The size is fixed before the centring below, which works from rect().
    setFixedSize(359, 260);
    setWindowIcon(pictures::appIcon());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rz1 = new QGroupBox(this);
    rz1->setStyleSheet(QStringLiteral("QGroupBox{font-weight:bold;}"));
    outer->addWidget(rz1);
    auto *frame = new QVBoxLayout(rz1);
    auto *body = new QHBoxLayout;
    img1 = new QLabel(rz1);
    img1->setPixmap(pictures::loginSide(QSize(120, 150)));
    img1->setFixedSize(120, 150);
    body->addWidget(img1);

    auto *form = new QVBoxLayout;
    img2 = new QLabel(rz1);
    img2->setPixmap(pictures::logo(QSize(40, 40)));
    form->addWidget(img2, 0, Qt::AlignRight);
    // One grid for both fields, so that they start at the same place whatever the labels' widths.
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("用户名:"), rz1), 0, 0);
    DBEdtid = new LoginNameBox(rz1);
    DBEdtid->setEditable(true);
    // Text typed into the editable box is never added to its list; the list comes only from the
    // users table.
    DBEdtid->setInsertPolicy(QComboBox::NoInsert);
    fields->addWidget(DBEdtid, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("密码："), rz1), 1, 0);
    edt2 = new QLineEdit(rz1);
    edt2->setEchoMode(QLineEdit::Password);
    edt2->setMaxLength(20);
    fields->addWidget(edt2, 1, 1);
    fields->setColumnStretch(1, 1);
    form->addLayout(fields);
    auto *buttons = new QHBoxLayout;
    btn1 = new QPushButton(QStringLiteral("登录"), rz1);
    btn2 = new QPushButton(QStringLiteral("退出"), rz1);
    // Enter is handled by the event filter (edt2KeyPress), not by a default button.
    btn1->setAutoDefault(false);
    btn2->setAutoDefault(false);
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    form->addLayout(buttons);
    form->addStretch(1);
    body->addLayout(form, 1);
    frame->addLayout(body, 1);

    auto *status = new QHBoxLayout;
    WtxtWtxt = new QLabel(rz1);
    lbl5 = new QLabel(QStringLiteral("系统日期:    "), rz1);
    lbl6 = new QLabel(rz1);
    // Stretch 1 gives the status text the spare width and pushes the date labels to the right.
    status->addWidget(WtxtWtxt, 1);
    status->addWidget(lbl5);
    status->addWidget(lbl6);
    frame->addLayout(status);

    // Centres the window on the primary screen's available area; with no screen the window keeps
    // its default position.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Each control carries its member name (style sheets, the widget inspector).
    for (const auto &[control, name] : {std::pair<QObject *, const char *>{DBEdtid, "DBEdtid"},
                                        {edt2, "edt2"},
                                        {btn1, "btn1"},
                                        {btn2, "btn2"},
                                        {WtxtWtxt, "WtxtWtxt"}})
        control->setObjectName(QLatin1String(name));

    // The inner line edit gets its own filter because typed keys and focus changes reach it rather
    // than the combo box; eventFilter treats both as the name box.
    DBEdtid->installEventFilter(this);
    DBEdtid->lineEdit()->installEventFilter(this);
    edt2->installEventFilter(this);
    // The frame and the side picture are filtered only so that dragging them moves the window.
    rz1->installEventFilter(this);
    img1->installEventFilter(this);
    connect(DBEdtid, &LoginNameBox::aboutToDropDown, this, [this] { DBEdtidDropDown(); });
    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    connect(btn2, &QPushButton::clicked, this, [this] { btn2Click(); });
    // The backup runner belongs to this window, and its progress texts go straight to the status
    // line.
    m_backup = new autobackup::BackgroundBackup(this);
    connect(m_backup, &autobackup::BackgroundBackup::progress, WtxtWtxt, &QLabel::setText);

    // Runs last, once rz1, WtxtWtxt and lbl6 exist, since it writes to all three.
    FormCreate();
}

void TForm2::FormCreate()
{
    LoginFailCount = 0;
    const IniFile branding(programdir::brandingFile());
    const QString title = branding.readString(QStringLiteral("title"), QStringLiteral("TitleName"));
    const QString status = branding.readString(QStringLiteral("WZ"), QStringLiteral("WZName"));
    setWindowTitle(title + texts::shell::CaptionSuffix);
    rz1->setTitle(title);
    WtxtWtxt->setText(status);
    Dialogs::setApplicationTitle(title);
    Dialogs::setApplicationTitle(QStringLiteral("Velmora."));
    // The date label is set once, at creation, from appclock::today().
    lbl6->setText(appclock::today().toString(texts::shell::DateFormat));
}

void TForm2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows requested by code (at start and from showForNewLogin) run FormShow. A show from
    // the window system, such as restoring from minimised, does not disconnect, compact or reread
    // the accounts.
    if (!event->spontaneous())
        FormShow();
}

void TForm2::FormShow()
{
    // The file is compacted while nothing holds it open.
    datamodule::disconnect();
    QThread::msleep(10);
    compactIfWorthIt();
    guarded([this] {
        // Without a data module the name box keeps whatever text it has.
        if (!Datafrm)
            return;
        Query *q = Datafrm->LGqry1;
        q->close();
        // The SQL set here stays on the shared query; DBEdtidDropDown only closes and reopens it.
        q->setSQL(QStringLiteral("select * from users;"));
        q->open();
        // The first row's user_name is prefilled; an empty table leaves the name empty.
        DBEdtid->setEditText(q->isEmpty() ? QString()
                                          : q->fieldByName(QStringLiteral("user_name")).asString());
    });
}

// Disables every other enabled top-level window and this window's inputs, runs step, then
// re-enables only what it disabled. QPointer skips any window deleted while step ran. Focus
// returns only if the window is still visible, which it is not after a successful login hides it.
template <typename Step> auto TForm2::whileBackingUp(Step &&step)
{
    // Like a modal box: the other windows take no input meanwhile (a re-login leaves the main
    // window up until this returns), so nothing writes to the file while it is copied.
    QList<QPointer<QWidget>> disabled;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != this && w->isEnabled()) {
            w->setEnabled(false);
            disabled << w;
        }
    }
    const QList<QWidget *> inputs{DBEdtid, edt2, btn1};
    QPointer<QWidget> focused = focusWidget();
    for (QWidget *w : inputs)
        w->setEnabled(false);
    auto result = step();
    for (QWidget *w : inputs)
        w->setEnabled(true);
    for (const QPointer<QWidget> &w : std::as_const(disabled))
        if (w)
            w->setEnabled(true);
    if (focused && isVisible())
        focused->setFocus();
    return result;
}

bool TForm2::leaveDuringBackup(const QString &question)
{
    // Any answer but Yes leaves the backup running and returns false, which keeps the window open
    // when called from closeEvent.
    if (Dialogs::box(question, texts::shell::SystemPrompt, Dialogs::YesNo, Dialogs::Information,
                     this) != Dialogs::Yes)
        return false;
    // The backup is stopped before the program is ended.
    m_backup->stop();
    appexit::endProgram();
    return true;
}

void TForm2::compactIfWorthIt()
{
    // Compacting a large file takes seconds: only when it gives enough back. The file is kept in
    // Backup/ first; without that backup it is not compacted.
    const QString file = programdir::databaseFile();
    const QString password = QString::fromLatin1(db::DatabasePassword);
    if (!compactionWorthIt(file, password))
        return;
    QString status;
    const bool backedUp =
        whileBackingUp([&] { return autobackup::beforeCompaction(*m_backup, this, &status); });
    if (status.isEmpty())
        return; // stopped: the program is ending
    // The backup's status is shown whether or not it succeeded; compaction needs the success.
    WtxtWtxt->setText(status);
    if (backedUp)
        compactDatabase(file, password);
}

void TForm2::DBEdtidDropDown()
{
    guarded([this] {
        // Cleared first so the list never holds duplicates; without a data module it stays empty.
        DBEdtid->clear();
        if (!Datafrm)
            return;
        Query *q = Datafrm->LGqry1;
        q->close();
        // Reopening rereads the table, so accounts added since the last drop-down appear.
        q->open();
        const Field name = q->fieldByName(QStringLiteral("user_name"));
        for (int row = 0; row < q->rows(); ++row)
            DBEdtid->addItem(q->textAt(row, name.index()));
        if (DBEdtid->count() > 0)
            DBEdtid->setCurrentIndex(0);
        // Discards any pending edit or insert left on the shared query.
        if (q->state() == Query::Edit || q->state() == Query::Insert)
            q->cancel();
        WtxtWtxt->setText(texts::accounts::ChooseAccount);
    });
}

bool TForm2::DBEdtidKeyPress(int key)
{
    // Enter moves to the password only when a name is present, and returning true consumes the
    // key; every other key returns false and reaches the box.
    if (keys::isEnter(key) && !DBEdtid->currentText().isEmpty()) {
        edt2->setFocus();
        return true;
    }
    return false;
}

bool TForm2::edt2KeyPress(int key)
{
    // Enter with a non-blank password clicks 登录, and with a blank one shows the prompt; both
    // consume the key. Any other key also shows the prompt but passes through.
    if (keys::isEnter(key)) {
        if (!edt2->text().trimmed().isEmpty()) {
            btn1->setFocus();
            btn1Click();
        } else {
            WtxtWtxt->setText(texts::accounts::PasswordPrompt);
        }
        return true;
    }
    WtxtWtxt->setText(texts::accounts::PasswordPrompt);
    return false;
}

void TForm2::edt2MouseDown()
{
    WtxtWtxt->setText(texts::accounts::PasswordPrompt);
}

void TForm2::btn1Click()
{
    // The trimmed values are the ones looked up. When both are empty the password field ends up
    // with the focus, since it is set last.
    const QString name = DBEdtid->currentText().trimmed();
    const QString password = edt2->text().trimmed();
    if (name.isEmpty())
        DBEdtid->setFocus();
    if (password.isEmpty())
        edt2->setFocus();
    if (DBEdtid->currentText().isEmpty() || edt2->text().isEmpty()) {
        Dialogs::box(texts::accounts::FillInNameAndPassword, texts::accounts::LoginCaption,
                     Dialogs::OkOnly, Dialogs::Information, this);
        return;
    }
    // Both globals are set on every attempt, before the check.
    HelpFile = programdir::path(QStringLiteral("Help/index.htm"));
    DataFile = programdir::databaseFile();

    guarded([&] {
        // The check runs on a connection of its own; name and password travel as parameters,
        // so a quote typed in either is only ever part of the value.
        Connection check;
        check.setDatabase(DataFile);
        Query q(&check);
        // Passwords are stored hashed: the accounts of that name are read, and the one whose
        // stored password the typed one matches logs in.
        q.setSQL(QStringLiteral("select * from users where user_name=? order by id"));
        q.addBindValue(name);
        q.open();
        // Rows come in id order, so with two accounts of the same name the lowest id whose stored
        // password matches logs in.
        q.first();
        while (!q.eof() && !passwordhash::matches(
                               q.fieldByName(QStringLiteral("user_pass")).asString(), password))
            q.next();
        // End of rows means no account of that name matched, including when the name does not
        // exist.
        if (q.eof()) {
            // The first and second failures show the retry box. On the third, the retry box is
            // followed by the warning and the program ends. Cancel in the retry box ends the
            // program at any count.
            ++LoginFailCount;
            if (Dialogs::box(texts::accounts::WrongLoginRetry, texts::accounts::ErrorCaption,
                             Dialogs::OkCancel, Dialogs::Information, this) == Dialogs::Cancel) {
                appexit::endProgram();
            } else {
                edt2->setFocus();
            }
            if (LoginFailCount >= 3) {
                Dialogs::box(texts::accounts::ThirdFailure, texts::accounts::IllegalLoginCaption,
                             Dialogs::OkOnly, Dialogs::Warning, this);
                appexit::endProgram();
            }
            return;
        }
        WtxtWtxt->setText(name + texts::accounts::LoggingIn);
        // Type and name are read before the query is closed.
        const QString type = q.fieldByName(QStringLiteral("user_type")).asString();
        const QString account = q.fieldByName(QStringLiteral("user_name")).asString();
        q.close();
        // The day's first login keeps a backup, written while this window stays responsive and
        // shows how far it has come. The login goes on when it is complete, so that nothing
        // writes to the file while it is copied; whatever becomes of it, the login goes on. It is
        // announced once the main window is up, so that the status line it writes stays.
        std::optional<backups::Result> daily;
        if (autobackup::dueAtLogin()) {
            daily = whileBackingUp([&] {
                return m_backup->run(backups::Occasion::Login, programdir::databaseFile());
            });
            if (daily->stopped)
                return; // the program is ending
            // Restored because the backup's progress texts overwrote the status line.
            WtxtWtxt->setText(name + texts::accounts::LoggingIn);
        }
        // The globals are set before hide() and loggedIn, so the main window finds the account
        // already in place.
        UserType = type;
        UserName = account;
        LoginFailCount = 0;
        // Hidden before the signal, as loggedIn promises a hidden login window.
        hide();
        emit loggedIn();
        if (daily)
            autobackup::announce(*daily);
    });
}

void TForm2::showForNewLogin()
{
    // clear() removes the list items and clearEditText() empties the text; show() then runs
    // FormShow again through showEvent, which may prefill the first account name.
    DBEdtid->clear();
    DBEdtid->clearEditText();
    edt2->clear();
    show();
}

void TForm2::btn2Click()
{
    // While a backup runs, only the leave-during-backup question is asked, and there is no
    // compaction.
    if (m_backup->running()) {
        leaveDuringBackup(texts::shell::ReallyWantExit);
        return;
    }
    if (Dialogs::box(texts::shell::ReallyWantExit, texts::shell::SystemPrompt, Dialogs::YesNo,
                     Dialogs::Information, this) != Dialogs::Yes)
        return;
    // Any exception from disconnecting or compacting is swallowed so that the program still ends.
    try {
        datamodule::disconnect();
        compactIfWorthIt();
    } catch (...) {
    }
    appexit::endProgram();
}

bool TForm2::FormClose()
{
    if (m_backup->running())
        return leaveDuringBackup(texts::shell::ReallyExit);
    if (Dialogs::box(texts::shell::ReallyExit, texts::shell::SystemPrompt, Dialogs::YesNo,
                     Dialogs::Information, this) != Dialogs::Yes)
        return false;
    QThread::msleep(5);
    appexit::endProgram();
    return true;
}

void TForm2::closeEvent(QCloseEvent *event)
{
    // Once the program has ended (for example after a third failed login), the close is accepted
    // without asking; otherwise FormClose's answer decides.
    if (appexit::programEnded() || FormClose())
        event->accept();
    else
        event->ignore();
}

void TForm2::setFocusColour(QWidget *w, bool focused)
{
    // An empty style sheet restores the widget's default look.
    w->setStyleSheet(focused ? QStringLiteral("background:yellow;") : QString());
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed on both the combo box and its inner line edit, and both count as the
    // name box.
    const bool nameBox = watched == DBEdtid || watched == DBEdtid->lineEdit();
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // A handler returning true consumes the key; otherwise it goes on to the widget.
        if (nameBox && DBEdtidKeyPress(key))
            return true;
        if (watched == edt2 && edt2KeyPress(key))
            return true;
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // The highlight goes on the combo box as a whole, even when the focus event came from its
        // inner line edit.
        if (nameBox)
            setFocusColour(DBEdtid, event->type() == QEvent::FocusIn);
        else if (watched == edt2)
            setFocusColour(edt2, event->type() == QEvent::FocusIn);
        break;
    case QEvent::MouseButtonPress:
        // Any press in the password field shows the prompt; the press is not consumed.
        if (watched == edt2)
            edt2MouseDown();
        break;
    case QEvent::MouseMove:
        // The window has no title bar: dragging the frame or the picture moves it.
        if ((watched == rz1 || watched == img1) &&
            (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton) && windowHandle()) {
            // Hands the move to the window system; windowHandle() is null until the native window
            // exists, and then the event is left alone.
            windowHandle()->startSystemMove();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

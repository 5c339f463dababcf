// The card tab of the main window: its layout, showing it by role, and the issue modes (single,
// batch, extension), starting and ending issuing.
#include "cards/cardtab.h"
#include "cards/cardfields.h"
#include "cards/issuesession.h"
#include "cards/issuing.h"
#include "cards/texts.h"
#include "common/clock.h"
#include "common/dialogs.h"
#include "common/globals.h"
#include "common/guard.h"
#include "common/validity.h"
#include "db/datafrm.h"
#include "db/ownerarchive.h"
#include "issuer/frames.h"
#include "issuer/issuerport.h"
#include "shell/texts.h"
#include "shell/widgets.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The picker's highlight: the field only, not its calendar popup, whose header would turn
// white on yellow.
const QString PickerHighlight = QStringLiteral("QDateEdit { background-color: yellow; }");

// Counters start at the text "0" and are read back with toInt, so the first start turns "0" into
// "1". They are read-only, so the user cannot type into them, and 48 pixels is enough width for a
// few digits.
QLineEdit *counterEdit(QWidget *parent)
{
    auto *e = new QLineEdit(QStringLiteral("0"), parent);
    e->setReadOnly(true);
    e->setMaximumWidth(48);
    return e;
}

// The highlight a button gets from a lookup (yellow) and loses again.
void setButtonFace(QWidget *w)
{
    // Clearing the widget's own style sheet drops any highlight set directly on it, such as the
    // yellow from a lookup. A sheet inherited from a parent still applies.
    w->setStyleSheet(QString());
}

// The program sets the picker's date without it counting as the user's pick.
void setPickerDate(QDateEdit *picker, const QDate &date)
{
    // The blocker stops dateChanged for its scope. validityPickerChange then does not run, even
    // when the picker has focus or its calendar is open, which the dateChanged handler would
    // otherwise take for the user's pick.
    const QSignalBlocker block(picker);
    picker->setDate(date);
}

} // namespace

CardTab::CardTab(IssuerPort &port, QWidget *parent)
    : QWidget(parent)
    , m_port(port)
    , m_session(std::make_unique<cards::IssueSession>([this](bool writing) {
        sendReadModeFrame();
        if (writing)
            m_port.settleReplies(true);
    }))
{
    setObjectName(QStringLiteral("rztbshtTabSheet3"));
    build();
    giveKeyboardShortcuts();
    // The timer is created after build and is not started here; startReadLamp starts it. A QTimer
    // repeats by default, so once started, every second turns the read lamp red and disables the
    // list of groups read.
    readLampTimer = new QTimer(this);
    readLampTimer->setObjectName(QStringLiteral("tmr3"));
    readLampTimer->setInterval(1000);
    connect(readLampTimer, &QTimer::timeout, this, [this] { readLampTimerTimer(); });
}

CardTab::~CardTab() = default;

QString CardTab::title() const
{
    return QStringLiteral(" 卡片管理 ");
}

void CardTab::build()
{
    namespace t = texts::cards;
    QWidget *page = this;
    // Three columns sit side by side with stretches 4, 5 and 4: card information, then owner
    // fields, then gate groups with lookups.
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);

    // ---- card information: modes, counters, lamps, the card memo and the groups read ----
    cardInfoBox = new QGroupBox(t::CardInfoGroup, page);
    auto *info = new QVBoxLayout(cardInfoBox);
    auto *modes = new QGridLayout;
    singleIssueButton = plainButton(t::SingleIssue, cardInfoBox);
    singleIssueMark = new QRadioButton(cardInfoBox);
    batchIssueButton = plainButton(t::BatchIssue, cardInfoBox);
    batchIssueMark = new QRadioButton(cardInfoBox);
    for (QRadioButton *rb : {singleIssueMark, batchIssueMark})
        rb->setAutoExclusive(false); // the program sets each on its own
    extendButton = plainButton(t::Extend, cardInfoBox);
    startIssueButton = plainButton(t::StartIssue, cardInfoBox);
    endIssueButton = plainButton(t::EndIssue, cardInfoBox);
    returnButton = plainButton(t::Return, cardInfoBox);
    saveRecordButton = plainButton(t::SaveRecord, cardInfoBox);
    // The button is hidden but still wired to saveRecordButtonClick below, and it is disabled
    // again under Initial states.
    saveRecordButton->hide();
    modes->addWidget(singleIssueButton, 0, 0);
    modes->addWidget(singleIssueMark, 0, 1);
    modes->addWidget(batchIssueButton, 1, 0);
    modes->addWidget(batchIssueMark, 1, 1);
    modes->addWidget(extendButton, 2, 0);
    modes->addWidget(startIssueButton, 3, 0);
    modes->addWidget(endIssueButton, 4, 0);
    modes->addWidget(returnButton, 5, 0);
    info->addLayout(modes);
    validityPicker = new QDateEdit(cardInfoBox);
    validityPicker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    validityPicker->setCalendarPopup(true);
    // Dates outside Validity::first() to Validity::last() cannot be picked, so a pick stays within
    // the range Validity gives.
    validityPicker->setDateRange(Validity::first(), Validity::last());
    validityPicker->hide();
    info->addWidget(validityPicker);
    // It is hidden here; prepare sets it to today plus ten days.
    expiringHorizon = new QDateEdit(cardInfoBox);
    expiringHorizon->hide();
    auto *counters = new QHBoxLayout;
    startsSentCounter = counterEdit(cardInfoBox);
    readsCounter = counterEdit(cardInfoBox);
    readGroupField = counterEdit(cardInfoBox);
    readGroupField->hide();
    commandLamp = new Lamp(cardInfoBox);
    readLamp = new Lamp(cardInfoBox);
    commandLamp->setToolTip(t::StartLampTip);
    readLamp->setToolTip(t::ReadLampTip);
    counters->addWidget(new QLabel(QStringLiteral("发送:"), cardInfoBox));
    counters->addWidget(startsSentCounter);
    counters->addWidget(new QLabel(QStringLiteral("接收:"), cardInfoBox));
    counters->addWidget(readsCounter);
    counters->addWidget(new QLabel(QStringLiteral("ID:"), cardInfoBox));
    // The last item is the ID: label just added. It is hidden because its field, readGroupField,
    // is hidden too.
    counters->itemAt(counters->count() - 1)->widget()->hide();
    counters->addWidget(readGroupField);
    counters->addWidget(commandLamp);
    counters->addWidget(readLamp);
    counters->addStretch(1);
    info->addLayout(counters);
    validityBox = new QGroupBox(t::ValidityGroup, cardInfoBox);
    auto *memoBox = new QVBoxLayout(validityBox);
    cardMemo = new EventMemo(validityBox);
    cardMemo->setReadOnly(true);
    // A card line is read as a whole: wrapping would split its date.
    cardMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // ... and the column is wide enough to show a whole one without scrolling.
    const QString cardLine = QStringLiteral("卡片内码:9F0832A5   有效期：2015年05月09日");
    // The minimum width is the sample line's width in the memo's font, plus the frame on both
    // sides, the document margin on both sides and four pixels of slack.
    cardMemo->setMinimumWidth(cardMemo->fontMetrics().horizontalAdvance(cardLine) +
                              2 * cardMemo->frameWidth() +
                              int(2 * cardMemo->document()->documentMargin()) + 4);
    memoBox->addWidget(cardMemo);
    info->addWidget(validityBox, 1);
    groupShownBox = new QGroupBox(t::GroupDisplay, cardInfoBox);
    auto *shownBox = new QVBoxLayout(groupShownBox);
    readGroupsList = new QListWidget(groupShownBox);
    readGroupsList->setFlow(QListView::LeftToRight);
    readGroupsList->setWrapping(true);
    // Four columns, two rows: all eight groups at a glance.
    readGroupsList->setGridSize(QSize(44, 22));
    // Each grid cell is 44 by 22 pixels. Four across make 176 and two down make 44, and adding 8
    // each way gives 184 by 52. The eight items therefore fill exactly four columns and two rows
    // with no scroll bars.
    readGroupsList->setFixedSize(4 * 44 + 8, 2 * 22 + 8);
    readGroupsList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    readGroupsList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int i = 1; i <= 8; ++i) {
        auto *item = new QListWidgetItem(QStringLiteral(" %1").arg(i), readGroupsList);
        // The items get ItemIsEnabled but not ItemIsUserCheckable, so the program sets the check
        // states and the user cannot toggle them.
        item->setFlags(Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    shownBox->addWidget(readGroupsList);
    info->addWidget(groupShownBox);
    readGroupsList->hide();
    layout->addWidget(cardInfoBox, 4);

    // ---- owner fields ----
    ownerBox = new QGroupBox(t::OwnerGroup, page);
    auto *owner = new QFormLayout(ownerBox);
    // Each owner field is a CardEdit named after its control and limited to cards::maxBytesOf for
    // that name. It is bound to the column of the matching cards::ownerFields() entry. With no
    // match no data field is set; with several matches the last one wins, because the loop does
    // not stop.
    auto bound = [this](const char *control, bool readOnly) {
        auto *e = new CardEdit(ownerBox);
        e->setObjectName(QLatin1String(control));
        e->setReadOnly(readOnly);
        e->setMaxBytes(cards::maxBytesOf(QLatin1String(control)));
        for (const cards::OwnerField &f : cards::ownerFields()) {
            if (qstrcmp(f.control, control) == 0)
                e->setDataField(f.column);
        }
        return e;
    };
    vehicleNumberField = bound("edt9", true);
    // The field is read-only and disabled because startNewArchiveRecord supplies the vehicle
    // number, not typing.
    vehicleNumberField->setEnabled(false);
    auto *code = bound("edt10", true);
    code->setEnabled(false);
    cardCodeField = code;
    ownerNameField = bound("edt11", false);
    plateField = bound("edt12", false);
    carTypeField = new CardCombo(ownerBox);
    for (const QString &type : t::CarTypes)
        carTypeField->addItem(type);
    carTypeField->setDataField(QStringLiteral("汽车类型"));
    carTypeField->setEditText(QString());
    phoneField = bound("edt13", false);
    vehicleInfoField = bound("edt14", false);
    validityField = bound("edt15", true);
    validityField->setEnabled(false);
    parkingSpaceField = bound("edt16", false);
    addressField = bound("edt20", false);
    cardStatusField = bound("edt3", true);
    carTypeLabel = new QLabel(t::CarTypeLabel, ownerBox);
    owner->addRow(QStringLiteral("车辆编号:"), vehicleNumberField);
    owner->addRow(QStringLiteral("卡片内码:"), cardCodeField);
    owner->addRow(QStringLiteral("车主姓名:"), ownerNameField);
    owner->addRow(QStringLiteral("车牌号码:"), plateField);
    owner->addRow(carTypeLabel, carTypeField);
    owner->addRow(QStringLiteral("车主手机:"), phoneField);
    owner->addRow(QStringLiteral("车辆信息:"), vehicleInfoField);
    owner->addRow(QStringLiteral("有效期限:"), validityField);
    owner->addRow(QStringLiteral("车场车位:"), parkingSpaceField);
    owner->addRow(QStringLiteral("住    址:"), addressField);
    owner->addRow(QStringLiteral("卡片状态:"), cardStatusField);
    expiringButton = plainButton(t::ExpiringList, ownerBox);
    // An empty label puts the button under the fields, in the value column.
    owner->addRow(QString(), expiringButton);
    layout->addWidget(ownerBox, 5);

    // ---- gate groups, lookups and loss ----
    auto *right = new QVBoxLayout;
    gateBox = new QGroupBox(t::GateGroup, page);
    auto *gates = new QVBoxLayout(gateBox);
    gateGroupsLabel = new QLabel(t::AllowedGroups, gateBox);
    gates->addWidget(gateGroupsLabel);
    gateChecksBox = new QGroupBox(t::GateGroupInner, gateBox);
    auto *boxes = new QGridLayout(gateChecksBox);
    // These are pointers to the eight members, so the loop below stores each new box in its
    // member. Box n goes to row (n-1)/4, column (n-1)%4, so box 6 lands at row 1, column 1.
    QCheckBox **checks[] = {&gateCheck1, &gateCheck2, &gateCheck3, &gateCheck4,
                            &gateCheck5, &gateCheck6, &gateCheck7, &gateCheck8};
    for (int n = 1; n <= 8; ++n) {
        auto *c = new QCheckBox(QString::number(n), gateChecksBox);
        c->setEnabled(false);
        *checks[n - 1] = c;
        boxes->addWidget(c, (n - 1) / 4, (n - 1) % 4);
    }
    gates->addWidget(gateChecksBox);
    auto *groupButtons = new QHBoxLayout;
    selectAllButton = plainButton(t::SelectAll, gateBox);
    invertGatesButton = plainButton(t::CancelAll, gateBox);
    selectNoneButton = plainButton(t::SelectNone, gateBox);
    // The button is hidden and not added to a layout, but the single and batch modes still call
    // selectNoneButtonClick directly.
    selectNoneButton->hide();
    selectAllButton->setEnabled(false);
    invertGatesButton->setEnabled(false);
    groupButtons->addWidget(selectAllButton);
    groupButtons->addWidget(invertGatesButton);
    gates->addLayout(groupButtons);
    right->addWidget(gateBox);

    lookupBox = new QGroupBox(t::LookupArea, page);
    auto *lookups = new QVBoxLayout(lookupBox);
    queryBox = new QGroupBox(t::QueryGroup, lookupBox);
    auto *query = new QFormLayout(queryBox);
    codeLookupField = new QLineEdit(t::ReadEntryStart, queryBox);
    // The limit is eight characters, the length of a card code. The plate lookup shares this limit
    // and the name lookup takes twenty.
    codeLookupField->setMaxLength(8);
    plateLookupField = new QLineEdit(queryBox);
    plateLookupField->setMaxLength(8);
    nameLookupField = new QLineEdit(t::NameHint, queryBox);
    nameLookupField->setMaxLength(20);
    lookupButton = plainButton(t::Lookup, queryBox);
    lookupButton->setEnabled(false);
    query->addRow(QStringLiteral("卡片内码:"), codeLookupField);
    query->addRow(QStringLiteral("车牌号码:"), plateLookupField);
    query->addRow(QStringLiteral("车主姓名:"), nameLookupField);
    query->addRow(QString(), lookupButton);
    lookups->addWidget(queryBox);
    auto *windows = new QHBoxLayout;
    archiveButton = plainButton(t::ShowArchive, lookupBox);
    passagesButton = plainButton(t::Passages, lookupBox);
    historyButton = plainButton(t::History, lookupBox);
    windows->addWidget(archiveButton);
    windows->addWidget(passagesButton);
    windows->addWidget(historyButton);
    lookups->addLayout(windows);
    lossBox = new QGroupBox(t::LossGroup, lookupBox);
    auto *loss = new QHBoxLayout(lossBox);
    lossButton = plainButton(t::Loss, lossBox);
    unlossButton = plainButton(t::Unloss, lossBox);
    initialiseButton = plainButton(t::Initialise, lossBox);
    for (QPushButton *b : {lossButton, unlossButton, initialiseButton}) {
        b->setEnabled(false);
        loss->addWidget(b);
    }
    lookups->addWidget(lossBox);
    right->addWidget(lookupBox);
    right->addStretch(1);
    layout->addLayout(right, 4);

    // Initial states.
    singleIssueButton->setEnabled(false);
    batchIssueButton->setEnabled(false);
    extendButton->setEnabled(false);
    startIssueButton->setEnabled(false);
    saveRecordButton->setEnabled(false);

    // ---- wiring ----
    auto handle = [](auto &&fn) { return [fn] { guarded(fn); }; };
    connect(singleIssueButton, &QPushButton::clicked, this,
            handle([this] { singleIssueButtonClick(); }));
    // Clicking a radio mark starts the same mode as its button.
    connect(singleIssueMark, &QRadioButton::clicked, this,
            handle([this] { singleIssueButtonClick(); }));
    connect(batchIssueButton, &QPushButton::clicked, this,
            handle([this] { batchIssueButtonClick(); }));
    connect(batchIssueMark, &QRadioButton::clicked, this,
            handle([this] { batchIssueButtonClick(); }));
    connect(extendButton, &QPushButton::clicked, this, handle([this] { extendButtonClick(); }));
    connect(startIssueButton, &QPushButton::clicked, this,
            handle([this] { startIssueButtonClick(); }));
    connect(endIssueButton, &QPushButton::clicked, this, handle([this] { endIssueButtonClick(); }));
    connect(returnButton, &QPushButton::clicked, this, handle([this] { returnButtonClick(); }));
    connect(saveRecordButton, &QPushButton::clicked, this,
            handle([this] { saveRecordButtonClick(); }));
    connect(selectAllButton, &QPushButton::clicked, this,
            handle([this] { selectAllButtonClick(); }));
    connect(invertGatesButton, &QPushButton::clicked, this,
            handle([this] { invertGatesButtonClick(); }));
    connect(selectNoneButton, &QPushButton::clicked, this,
            handle([this] { selectNoneButtonClick(); }));
    for (int n = 1; n <= 8; ++n) {
        // Also when the program sets the state: the box's handler follows every change.
        connect(groupCheck(n), &QCheckBox::toggled, this, [this, n] { chkClick(n); });
    }
    connect(validityPicker, &QDateEdit::dateChanged, this, [this] {
        // Only the user's pick counts, not the program setting the date.
        if (!validityPicker->hasFocus() && !validityPicker->calendarWidget()->isVisible())
            return;
        // The flag stays set until the event loop's next turn. A calendar click handled while it
        // is set does not run validityPickerChange a second time.
        m_dateChangedByPicker = true;
        QTimer::singleShot(0, this, [this] { m_dateChangedByPicker = false; });
        guarded([this] { validityPickerChange(); });
    });
    // Picking the date the picker already shows is a pick as well.
    connect(validityPicker->calendarWidget(), &QCalendarWidget::clicked, this, [this] {
        // The handler runs only when dateChanged has not already run it in this turn. That is the
        // case when the clicked date equals the one shown and the date did not change.
        if (!m_dateChangedByPicker)
            guarded([this] { validityPickerChange(); });
    });
    onKeyPress(validityPicker, [this](int key) {
        // Key_Space to Key_ydiaeresis covers the printable Latin-1 keys. Typing into the picker
        // only sets the DateKey status, and the lambda returns false for every key.
        if (key >= Qt::Key_Space && key <= Qt::Key_ydiaeresis)
            validityPickerKeyPress();
        return false;
    });
    // A mouse press on the owner box or the gate box reaches gateBoxClick, which only warns users
    // without administrator rights.
    for (QGroupBox *box : {ownerBox, gateBox})
        onMouseDown(box, [this] { gateBoxClick(); });
    // These handlers also run when the program calls setText. startIssueButtonClick's increment is
    // what makes startsSentCounterChange check for missing replies.
    connect(startsSentCounter, &QLineEdit::textChanged, this,
            [this] { guarded([this] { startsSentCounterChange(); }); });
    connect(readsCounter, &QLineEdit::textChanged, this,
            [this] { guarded([this] { readsCounterChange(); }); });
    connect(readGroupField, &QLineEdit::textChanged, this,
            [this] { guarded([this] { readGroupFieldChange(); }); });
    // The lambda returns true for every key except Tab and Backtab, which get false.
    onKeyPress(cardMemo, [](int key) { return key != Qt::Key_Tab && key != Qt::Key_Backtab; });
    setupOwnerEntry();
    setupLookups();
    // This gives the controls the listed object names; the owner fields get the same names the
    // bound lambda already set.
    nameControls({{cardMemo, "RzMemo2"},
                  {codeLookupField, "edt17"},
                  {cardCodeField, "edt10"},
                  {readLamp, "shp4"},
                  {readGroupsList, "chklst1"},
                  {validityPicker, "dtp1"},
                  {expiringHorizon, "dtp2"},
                  {cardInfoBox, "rz2"},
                  {ownerBox, "rz3"},
                  {lookupBox, "rz4"},
                  {gateBox, "rz5"},
                  {queryBox, "grp5"},
                  {validityBox, "grpCardMemo"},
                  {groupShownBox, "grpGroupShown"},
                  {gateChecksBox, "grpGates"},
                  {lossBox, "grpLoss"},
                  {singleIssueButton, "btn12"},
                  {singleIssueMark, "rb1"},
                  {batchIssueButton, "btn14"},
                  {batchIssueMark, "rb2"},
                  {extendButton, "btn13"},
                  {startIssueButton, "btn3"},
                  {endIssueButton, "btn4"},
                  {returnButton, "btn25"},
                  {saveRecordButton, "btn17"},
                  {startsSentCounter, "edt1"},
                  {readsCounter, "edt2"},
                  {readGroupField, "edt8"},
                  {commandLamp, "shp5"},
                  {gateGroupsLabel, "lbl8"},
                  {gateCheck1, "chk1"},
                  {gateCheck2, "chk2"},
                  {gateCheck3, "chk3"},
                  {gateCheck4, "chk4"},
                  {gateCheck5, "chk5"},
                  {gateCheck6, "chk6"},
                  {gateCheck7, "chk7"},
                  {gateCheck8, "chk8"},
                  {selectAllButton, "btn11"},
                  {invertGatesButton, "btn15"},
                  {selectNoneButton, "btn24"},
                  {vehicleNumberField, "edt9"},
                  {ownerNameField, "edt11"},
                  {plateField, "edt12"},
                  {carTypeField, "DBcbb3"},
                  {carTypeLabel, "lbl13"},
                  {phoneField, "edt13"},
                  {vehicleInfoField, "edt14"},
                  {validityField, "edt15"},
                  {parkingSpaceField, "edt16"},
                  {addressField, "edt20"},
                  {cardStatusField, "edt3"},
                  {plateLookupField, "edt18"},
                  {nameLookupField, "edt19"},
                  {lookupButton, "btn18"},
                  {archiveButton, "btn19"},
                  {passagesButton, "btn28"},
                  {historyButton, "btnHistory"},
                  {expiringButton, "btn21"},
                  {lossButton, "btn22"},
                  {unlossButton, "btn23"},
                  {initialiseButton, "btn27"}});
}

Query *CardTab::ownerRecords()
{
    // The data module is created after this window (and made again by some tests): the query
    // belongs to it, so that it never outlives the connection it runs on.
    if (!Datafrm)
        return nullptr;
    // When ensureOwnQuery returns true, a new DataSource is made over m_ownerQuery.
    // bindArchiveFields compares against this pointer, so a new source makes the fields bind
    // again.
    if (Datafrm->ensureOwnQuery(m_ownerQuery, QStringLiteral("cardOwnerQuery")))
        m_ownerSource = new DataSource(m_ownerQuery, m_ownerQuery);
    return m_ownerQuery;
}

void CardTab::bindArchiveFields()
{
    // vehicleNumberField stands for all the fields. Once it shows the current source, the other
    // nine edits and the car type combo are taken to show it too, and nothing is rebound.
    if (!ownerRecords() || vehicleNumberField->dataSource() == m_ownerSource)
        return;
    for (CardEdit *e : {vehicleNumberField, static_cast<CardEdit *>(cardCodeField), ownerNameField,
                        plateField, phoneField, vehicleInfoField, validityField, parkingSpaceField,
                        addressField, cardStatusField})
        e->setDataSource(m_ownerSource);
    carTypeField->setDataSource(m_ownerSource);
}

void CardTab::prepare()
{
    m_session->reset();
    const QDate today = appclock::today();
    // Single and batch issue write this cached text into the validity field. It therefore shows
    // the day prepare ran, not the day of the click.
    m_todayText = Validity(today).text();
    validityPicker->setDate(today);
    validityPicker->setEnabled(false);
    expiringHorizon->setDate(today.addDays(10));
}

void CardTab::startReadLamp()
{
    readLampTimer->start();
}

// Alt with the first letter of a button's pinyin presses the tab's everyday buttons; the
// captions stay as they are, the tooltips name the keys. A button's key works while the tab is
// shown. Loss, unloss and initialisation keep no key: they change a card at once.
void CardTab::giveKeyboardShortcuts()
{
    const std::pair<QPushButton *, const char *> buttons[] = {
        {singleIssueButton, "Alt+D"}, // 单卡发行
        {batchIssueButton, "Alt+P"},  // 批量发行
        {extendButton, "Alt+Y"},      // 卡片延期
        {startIssueButton, "Alt+S"},  // 开始发行
        {endIssueButton, "Alt+J"},    // 结束发行
        {returnButton, "Alt+F"},      // 返回
        {selectAllButton, "Alt+Q"},   // 全选
        {lookupButton, "Alt+C"},      // 查询
        {archiveButton, "Alt+A"},     // 显示车主档案
        {passagesButton, "Alt+L"},    // 进出记录查询
        {expiringButton, "Alt+G"},    // 即将过期档案
    };
    for (const auto &[button, key] : buttons) {
        const QKeySequence sequence(QString::fromLatin1(key));
        button->setShortcut(sequence);
        const QString name = sequence.toString(QKeySequence::NativeText);
        // NativeText gives the key in the platform's own spelling. An existing tooltip Tip becomes
        // Tip (Alt+D); an empty one becomes just the key.
        button->setToolTip(button->toolTip().isEmpty() ? name
                                                       : button->toolTip() + QStringLiteral(" (") +
                                                             name + QLatin1Char(')'));
    }
}

void CardTab::readLampTimerTimer()
{
    // Each timeout turns the read lamp red and disables the list of groups read, whatever state
    // they were in.
    readLamp->setColor(colors::Red);
    readGroupsList->setEnabled(false);
}

bool CardTab::issuingActive() const
{
    return m_session->active();
}

bool CardTab::modeSelected() const
{
    return m_session->modeChosen();
}

QCheckBox *CardTab::groupCheck(int n) const
{
    QCheckBox *const boxes[] = {gateCheck1, gateCheck2, gateCheck3, gateCheck4,
                                gateCheck5, gateCheck6, gateCheck7, gateCheck8};
    // n must be 1 to 8; box n is at index n - 1.
    return boxes[n - 1];
}

// ---------------------------------------------------------------------------------------------
// Showing the tab

void CardTab::shown()
{
    // Without administrator rights, the tab's groups and buttons are disabled, the status and a
    // message say so, and nothing below runs. An active session is not ended on this path.
    if (!isAdministrator()) {
        for (QWidget *w : std::initializer_list<QWidget *>{
                 cardInfoBox, ownerBox, gateBox, archiveButton, lossButton, unlossButton,
                 returnButton, passagesButton, carTypeLabel})
            w->setEnabled(false);
        readGroupsList->setEnabled(false);
        setStatus(texts::shell::NoRights);
        Dialogs::message(texts::shell::NoRights, this);
        return;
    }
    // The focus leaves the owner fields first: a disabled focused field would hand it on to the
    // next field as if the user had pressed Tab.
    singleIssueButton->setEnabled(true);
    singleIssueButton->setFocus();
    // Coming back to the tab with a mode active: the issuer is told to stop writing first.
    if (m_session->active())
        returnButtonClick();
    bindArchiveFields();
    for (QWidget *w : std::initializer_list<QWidget *>{
             cardInfoBox, ownerBox, lookupBox, gateBox, singleIssueButton, endIssueButton,
             batchIssueButton, archiveButton, returnButton, passagesButton})
        w->setEnabled(true);
    // Both marks are cleared whether or not issuing was ended above.
    singleIssueMark->setChecked(false);
    batchIssueMark->setChecked(false);
    selectAllButton->setEnabled(false);
    invertGatesButton->setEnabled(false);
    validityPicker->hide();
    validityField->setEnabled(false);
    // Focus is set again because the steps above may have moved it.
    singleIssueButton->setFocus();
    setStatus(texts::shell::CardTabAdmin);
}

void CardTab::gateBoxClick()
{
    // Administrators see nothing; other users get the no-rights message.
    if (!isAdministrator())
        Dialogs::message(texts::shell::NoRights, this);
}

void CardTab::endIssuingOnLeave()
{
    // Ends an active mode the way the return button does, so the issuer is told to read again.
    if (m_session->active())
        returnButtonClick();
}

// ---------------------------------------------------------------------------------------------
// Issue modes

bool CardTab::startNewArchiveRecord()
{
    bindArchiveFields();
    Query *q = ownerRecords();
    const owners::LastVehicleNumber last = owners::OwnerArchive(*Datafrm->con).lastVehicleNumber();
    // nextVehicleNumber receives whether the archive is empty and the last number. Its append flag
    // says whether the text is a new number to append.
    const cards::VehicleNumber number = cards::nextVehicleNumber(last.archiveEmpty, last.number);
    // On refusal the number is shown, the message is given, and returnButtonClick ends the mode
    // before false is returned. Callers therefore only have to stop.
    if (!number.append) {
        vehicleNumberField->setText(number.text);
        Dialogs::message(texts::cards::NullVehicleNumber, this);
        // Saving into that record would overwrite it: the mode is not entered.
        returnButtonClick();
        return false;
    }
    // The query is reopened on owners::noRecord() and a row is appended. The number is set after
    // the append so that it lands in the new row through the bound field.
    owners::open(*q, owners::noRecord());
    q->append();
    vehicleNumberField->setText(number.text);
    return true;
}

void CardTab::singleIssueButtonClick()
{
    // A card read in a mode is that mode's card: it must not complete an earlier
    // initialisation.
    m_session->chooseSingle();
    selectAllButton->setEnabled(false);
    invertGatesButton->setEnabled(false);
    validityPicker->hide();
    selectNoneButtonClick();
    singleIssueMark->setEnabled(true);
    singleIssueMark->setChecked(true);
    batchIssueMark->setEnabled(false);
    extendButton->setEnabled(false);
    startIssueButton->setEnabled(false);
    setButtonFace(extendButton);
    setButtonFace(startIssueButton);
    saveRecordButton->setEnabled(false);
    setStatus(texts::cards::SinglePrompt);
    endIssueButton->setEnabled(true);
    validityPicker->setEnabled(false);
    // Status, marks and buttons are set before the record is started. On refusal endIssuing has
    // already reset them, and the method stops before enabling the validity field.
    if (!startNewArchiveRecord())
        return;
    ownerNameField->setFocus();
    validityField->setEnabled(true);
    validityField->setText(m_todayText);
}

void CardTab::batchIssueButtonClick()
{
    m_session->chooseBatch();
    selectNoneButtonClick();
    endIssueButton->setEnabled(true);
    batchIssueMark->setEnabled(true);
    batchIssueMark->setChecked(true);
    singleIssueMark->setEnabled(false);
    selectAllButton->setEnabled(false);
    invertGatesButton->setEnabled(false);
    startIssueButton->setEnabled(false);
    extendButton->setEnabled(false);
    setButtonFace(extendButton);
    validityField->setEnabled(true);
    setStatus(texts::cards::BatchPrompt);
    // Unlike single issue, batch issue enables the validity field before the record is started. On
    // success the validity field takes the focus instead of the owner name.
    if (!startNewArchiveRecord())
        return;
    validityField->setText(m_todayText);
    validityField->setFocus();
}

void CardTab::extendButtonClick()
{
    // The gate boxes stay disabled until a date is picked; validityPickerChange enables them.
    for (int n = 1; n <= 8; ++n)
        groupCheck(n)->setEnabled(false);
    startIssueButton->setEnabled(false);
    validityPicker->show();
    bindArchiveFields();
    Query *q = ownerRecords();
    m_session->chooseExtension();
    // Closing and opening again reruns the query. The card code is then read from the row the
    // query is on and kept by the session as the card being extended.
    q->close();
    q->open();
    q->edit();
    m_session->rememberExtendedCard(q->fieldByName(QStringLiteral("卡片内码")).asString());
    validityPicker->setEnabled(true);
    validityPicker->setStyleSheet(PickerHighlight);
    // The date is set before the focus moves, and without signals, so it does not count as a pick.
    setPickerDate(validityPicker, appclock::today());
    validityPicker->setFocus();
    setButtonFace(extendButton);
    setStatus(texts::cards::ExtendPrompt);
}

void CardTab::validityPickerChange()
{
    // A pick turns the groups label red and opens the gate choices; startIssueButtonClick turns
    // the label blue again.
    gateGroupsLabel->setStyleSheet(QStringLiteral("color:red;"));
    selectAllButton->setEnabled(true);
    invertGatesButton->setEnabled(true);
    for (int n = 1; n <= 8; ++n)
        groupCheck(n)->setEnabled(true);
    // The validity field shows the picked date in Validity's own text form.
    validityField->setText(Validity(validityPicker->date()).text());
    selectAllButton->setFocus();
    setStatus(texts::cards::DatePicked);
}

void CardTab::validityPickerKeyPress()
{
    setStatus(texts::cards::DateKey);
}

void CardTab::openDatePicker()
{
    // Shows and enables the picker with today's date, as extendButtonClick does, but without
    // choosing a mode or touching the query.
    validityPicker->show();
    validityPicker->setEnabled(true);
    validityPicker->setStyleSheet(PickerHighlight);
    setPickerDate(validityPicker, appclock::today());
}

// ---------------------------------------------------------------------------------------------
// Starting and ending issuing

void CardTab::startIssueButtonClick()
{
    // Both buffers go first, also when the start is refused.
    m_port.flushPort();
    // startSent runs before the checks, so it is reached even when the start is refused.
    m_session->startSent();
    gateGroupsLabel->setStyleSheet(QStringLiteral("color:blue;"));
    // The start is refused when the vehicle number has fewer than four characters, the picker is
    // disabled, no mode is chosen or the session is not open. In that case no frame is written.
    if (vehicleNumberField->text().size() < 4 || !validityPicker->isEnabled() ||
        !m_session->modeChosen() || !m_session->open()) {
        Dialogs::message(texts::cards::StartRefused, this);
        return;
    }
    // the port was flushed above
    m_port.writeFrame(IssueFrame(validityPicker->date(), m_session->groupMask()));
    endIssueButton->setEnabled(true);
    commandLamp->setColor(colors::Green);
    // Adds one to the shown count, for example "1" to "2". That change runs
    // startsSentCounterChange, which warns when two or more starts have no read.
    startsSentCounter->setText(QString::number(startsSentCounter->text().toInt() + 1));
    Dialogs::message(texts::cards::CommandSent, this);
    // Only the batch mode gets a status line here.
    if (m_session->mode() == cards::IssueSession::Mode::Batch)
        setStatus(texts::cards::BatchStarted);
}

void CardTab::sendReadModeFrame()
{
    QString password;
    if (Datafrm) {
        // Qrymm1 is closed and opened again so the password is read afresh. Without a data module
        // the frame goes out with an empty password.
        Query *q = Datafrm->Qrymm1;
        q->close();
        q->open();
        password = q->fieldByName(QStringLiteral("pass_word")).asString();
    }
    m_port.sendFrame(IssuerFrame::ReadMode, ReadModeFrame(password));
}

void CardTab::endIssuing(bool returning)
{
    // A reply the issuer sent while writing is that of a written card: it is saved as such,
    // whatever ends issuing, before the port is flushed or anything is reset.
    if (m_session->started())
        m_port.settleReplies(false);
    // A return leaves the port unflushed; ending issuing flushes it.
    if (!returning)
        m_port.flushPort();
    invertGatesButton->setEnabled(false);
    lookupButton->setEnabled(false);
    initialiseButton->setEnabled(false);
    // The issuer is told to read again before anything else reacts to the end.
    m_session->end();
    lossButton->setEnabled(false);
    unlossButton->setEnabled(false);
    // Resetting to "0" runs the counters' change handlers; with 0 sent, startsSentCounterChange
    // gives no warning.
    startsSentCounter->setText(QStringLiteral("0"));
    readsCounter->setText(QStringLiteral("0"));
    // When returning, IssueEnded is shown here and then replaced by Returned at the end. When
    // ending, IssueEnded appears only at the end.
    if (returning)
        setStatus(texts::cards::IssueEnded);
    cardMemo->clearLines();
    cardStatusField->setStyleSheet(QStringLiteral("background-color:white;"));
    singleIssueButton->setEnabled(true);
    batchIssueButton->setEnabled(true);
    extendButton->setEnabled(false);
    setButtonFace(extendButton);
    for (QRadioButton *rb : {singleIssueMark, batchIssueMark}) {
        rb->setChecked(false);
        rb->setEnabled(true);
    }
    validityPicker->hide();
    startIssueButton->setEnabled(false);
    setButtonFace(startIssueButton);
    // The query is closed only when a data module exists.
    if (Query *q = ownerRecords())
        q->close();
    for (int n = 1; n <= 8; ++n) {
        groupCheck(n)->setEnabled(false);
        // Unchecking fires chkClick for every box that was checked.
        groupCheck(n)->setChecked(false);
    }
    // When issuing is ended with the end button, that button stays as it was; after a return it is
    // enabled.
    if (returning)
        endIssueButton->setEnabled(true);
    selectAllButton->setEnabled(false);
    readGroupsList->hide();
    // The picker goes back to today without this counting as a pick.
    setPickerDate(validityPicker, appclock::today());
    codeLookupField->setText(texts::cards::ReadEntry);
    setStatus(returning ? texts::cards::Returned : texts::cards::IssueEnded);
}

void CardTab::endIssueButtonClick()
{
    endIssuing(false);
}

void CardTab::returnButtonClick()
{
    endIssuing(true);
}

void CardTab::startsSentCounterChange()
{
    // The warning needs two or more starts sent with no read received. For example, "2" and "0"
    // give the warning, but "2" and "1" do not.
    if (startsSentCounter->text().toInt() >= 2 && readsCounter->text().toInt() <= 0) {
        setStatus(texts::cards::NoReplyPane);
        Dialogs::box(texts::cards::NoReplyBox, texts::cards::NoReplyCaption, Dialogs::OkOnly,
                     Dialogs::Warning, this);
        // The blue status style is set after Dialogs::box returns.
        setStatusStyle(QStringLiteral("color:blue;"));
        readLamp->setColor(colors::Red);
    }
}

/*
 * Builds and drives the card history window. build() creates the condition edits, the grid and the
 * buttons and wires them together; showFor() resets the conditions, shows the window and runs a
 * search and a chain check. Search, export and print each go through ensureQuery() first, which
 * takes the data module's own query and hands it, through a DataSource, to a single
 * QueryTableModel shown by the grid. search() turns the edits into a cardlog::Search and opens the
 * query page by page. deleteCardHistory() closes the query, deletes, then searches and checks the
 * chain again.
 */
#include "archive/cardhistory.h"

#include "archive/exportdbgrid.h"
#include "archive/reports.h"
#include "archive/texts.h"
#include "common/clock.h"
#include "common/dialogs.h"
#include "common/globals.h"
#include "common/guard.h"
#include "db/cardlog.h"
#include "db/datafrm.h"
#include "db/dbcontrols.h"
#include "db/ownerarchive.h"
#include "db/query.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace T = texts::archive;

// Qt::Window makes this a top-level window even when it has a parent.
CardHistoryWindow::CardHistoryWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CardHistory"));
    setWindowTitle(T::HistoryTitle);
    build();
}

CardHistoryWindow::~CardHistoryWindow() = default;

void CardHistoryWindow::build()
{
    // Returns the same pointer, so each widget is created and given its object name in one
    // expression; the names let the widgets be found by object name.
    auto named = [](auto *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    cardField = named(new QLineEdit, "histCard");
    // deleteCardHistory() accepts only a code of exactly 8 characters, so a typed code can never
    // be longer than that.
    cardField->setMaxLength(8);
    plateField = named(new QLineEdit, "histPlate");
    accountField = named(new QLineEdit, "histAccount");
    byDaysCheck = named(new QCheckBox(QStringLiteral("按日期")), "histByDays");
    fromPicker = named(new QDateEdit, "histFrom");
    toPicker = named(new QDateEdit, "histTo");
    for (QDateEdit *picker : {fromPicker, toPicker}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // The pickers start disabled; only the 按日期 check enables them (see the toggled connection
        // below), and search() reads their dates only while it is checked.
        picker->setEnabled(false);
    }
    searchButton = named(new QPushButton(QStringLiteral("查询")), "histSearch");
    exportButton = named(new QPushButton(QStringLiteral("导出")), "histExport");
    printButton = named(new QPushButton(QStringLiteral("打印")), "histPrint");
    deleteButton = named(new QPushButton(QStringLiteral("删除此卡历史")), "histDelete");
    closeButton = named(new QPushButton(QStringLiteral("关闭")), "histClose");
    grid = named(new QTableView, "histGrid");
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One whole row at a time: the current row becomes the query's current record, which is the
    // row Delete reads its card code from.
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every column as wide as its texts (结果 holds the engine's text of a refused save); the
    // last one takes what room is left, never less than its texts.
    grid->horizontalHeader()->setStretchLastSection(false);
    countLabel = named(new QLabel, "histCount");
    chainLabel = named(new QLabel, "histChain");
    chainLabel->setWordWrap(true);
    chainLabel->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    chainLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until checkChain() finds a break.
    chainLabel->hide();

    auto *conditions = new QHBoxLayout;
    const std::pair<const char *, QWidget *> fields[] = {
        {"卡片内码:", cardField}, {"车牌号码:", plateField}, {"操作员:", accountField}};
    for (const auto &[caption, field] : fields) {
        conditions->addWidget(new QLabel(QString::fromUtf8(caption)));
        conditions->addWidget(field);
    }
    conditions->addWidget(byDaysCheck);
    conditions->addWidget(new QLabel(QStringLiteral("从")));
    conditions->addWidget(fromPicker);
    conditions->addWidget(new QLabel(QStringLiteral("到")));
    conditions->addWidget(toPicker);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(countLabel, 1);
    for (QPushButton *b : {searchButton, exportButton, printButton, deleteButton, closeButton})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(conditions);
    layout->addWidget(grid, 1);
    layout->addWidget(chainLabel);
    layout->addLayout(buttons);
    resize(1000, 560);

    connect(byDaysCheck, &QCheckBox::toggled, this, [this](bool on) {
        fromPicker->setEnabled(on);
        toPicker->setEnabled(on);
    });
    connect(searchButton, &QPushButton::clicked, this, [this] { guarded([this] { search(); }); });
    // Return in any of the three edits clicks Search, so every search from the keyboard takes the
    // same guarded path as the button.
    for (QLineEdit *field : {cardField, plateField, accountField})
        connect(field, &QLineEdit::returnPressed, searchButton, &QPushButton::click);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        // Export and print act on the rows as last opened; they do not search again, and before
        // any search they work on the query ensureQuery() has just set up.
        if (ensureQuery())
            exportHistoryGrid(m_query, this);
    });
    connect(printButton, &QPushButton::clicked, this, [this] {
        if (ensureQuery())
            previewCardHistory(m_query, this);
    });
    connect(deleteButton, &QPushButton::clicked, this,
            [this] { guarded([this] { deleteCardHistory(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

// Returns false only when there is no data module; otherwise it returns true even when
// ensureOwnQuery() reports false, and callers use m_query as it stands.
bool CardHistoryWindow::ensureQuery()
{
    if (!Datafrm)
        return false;
    // On the data module's connection, and gone with it.
    if (Datafrm->ensureOwnQuery(m_query, QStringLiteral("historyQuery"))) {
        // When ensureOwnQuery() reports true, the query is wrapped in a new DataSource and the
        // model is pointed at it below.
        m_source = new DataSource(m_query, m_query);
        // The model is made only once and owned by the window; later calls only give it the new
        // data source and the columns again.
        if (!m_model) {
            m_model = new QueryTableModel(nullptr, this);
            grid->setModel(m_model);
            // The row the user picks is the query's current record (what Delete acts on).
            connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    [this](const QModelIndex &current) {
                        if (current.isValid())
                            m_model->setCurrentRow(current.row());
                    });
        }
        m_model->setDataSource(m_source);
        // Every column but the row number, titled by its name.
        QList<QueryTableModel::Column> columns;
        for (const char *name :
             {"操作时间", "操作员", "操作", "卡片内码", "车辆编号", "车牌号码", "原有效期限",
              "新有效期限", "原卡片状态", "新卡片状态", "门组", "结果"})
            columns.append({QString::fromUtf8(name), QString::fromUtf8(name)});
        m_model->setColumns(columns);
    }
    return true;
}

// The date range defaults to a month back up to today, but with the check cleared it is not
// applied until the user ticks it.
void CardHistoryWindow::showFor(const QString &cardCode)
{
    cardField->setText(cardCode);
    plateField->clear();
    accountField->clear();
    byDaysCheck->setChecked(false);
    const QDate today = appclock::today();
    fromPicker->setDate(today.addMonths(-1));
    toPicker->setDate(today);
    // The button's state is set only here; deleteCardHistory() checks the right again itself.
    deleteButton->setEnabled(isAdministrator());
    // Centred only when the window is not yet shown, so a window that is already open stays where
    // the user moved it.
    if (!isVisible()) {
        if (const QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
    // The search runs before the chain check, each in its own guarded call.
    guarded([this] { search(); });
    guarded([this] { checkChain(); });
}

void CardHistoryWindow::checkChain()
{
    if (!Datafrm)
        return;
    // The label takes the description of the first break, or empty text and hidden when the chain
    // is whole.
    const std::optional<cardlog::ChainBreak> broken = cardlog::firstBreak(*Datafrm->con);
    chainLabel->setText(broken ? cardlog::describe(*broken) : QString());
    chainLabel->setVisible(broken.has_value());
}

void CardHistoryWindow::search()
{
    if (!ensureQuery())
        return;
    cardlog::Search conditions;
    // Unlike the archive search, each edit is trimmed here, so surrounding blanks never restrict
    // the search.
    conditions.cardCode = cardField->text().trimmed();
    conditions.plate = plateField->text().trimmed();
    conditions.account = accountField->text().trimmed();
    if (byDaysCheck->isChecked()) {
        conditions.from = fromPicker->date();
        conditions.to = toPicker->date();
    }
    // Set before owners::open() so that this open fetches by page.
    m_query->setFetchByPage(true);
    owners::open(*m_query, cardlog::selection(conditions));
    countLabel->setText(T::HistoryCount.arg(m_query->recordCount()));
    // Column widths are refitted after every search because the widest text in each column changes
    // with the rows.
    fitColumns();
}

void CardHistoryWindow::fitColumns()
{
    // Every column gets its content width first; then the last column on screen gets whatever
    // width the viewport has to spare. For example, with a viewport of 900 and columns totalling
    // 700, the last column grows by 200. When the contents are wider than the viewport, spare is
    // not positive and no column is shrunk.
    grid->resizeColumnsToContents();
    QHeaderView *header = grid->horizontalHeader();
    // The logical index of the last visual position, so the right-most column on screen is widened
    // even if columns were moved. With no columns, logicalIndex(-1) gives -1 and the test below
    // skips the resize.
    const int last = header->logicalIndex(header->count() - 1);
    const int spare = grid->viewport()->width() - header->length();
    if (last >= 0 && spare > 0)
        header->resizeSection(last, header->sectionSize(last) + spare);
}

void CardHistoryWindow::keyPressEvent(QKeyEvent *event)
{
    // A window of the program's own: Esc closes it, as it does a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CardHistoryWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Before the first ensureQuery() the grid has no model and no columns to fit.
    if (grid->model())
        fitColumns();
}

void CardHistoryWindow::deleteCardHistory()
{
    // Checked here as well, since the button's enabled state is only set in showFor().
    if (!isAdministrator()) {
        Dialogs::message(T::HistoryAdminOnly, this);
        return;
    }
    // The whole code of the selected row, or the one typed.
    QString card = cardField->text().trimmed();
    // A selected row wins over the typed text. For example, with "1234" typed and a row of card
    // 12345678 current, the history of 12345678 is deleted. recNo() > 0 means the query has a
    // current record.
    if (m_query && m_query->isActive() && m_query->recNo() > 0)
        card = m_query->fieldByName(QStringLiteral("卡片内码")).asString();
    // A partial typed code with no row selected fails this test, so a delete always names one
    // whole card code.
    if (card.size() != 8) {
        Dialogs::message(T::HistoryNoCard, this);
        return;
    }
    if (Dialogs::box(T::HistoryDeleteQuestion.arg(card), T::DeleteCaption, Dialogs::YesNo,
                     Dialogs::Question, this) != Dialogs::Yes)
        return;
    // The query is closed before its rows are deleted; search() below opens it again with the same
    // conditions.
    if (m_query)
        m_query->close();
    const int deleted = cardlog::deleteHistoryOf(*Datafrm->con, card);
    Dialogs::message(T::HistoryDeleted.arg(card).arg(deleted), this);
    search();
    // The deletion changes the history rows, so the chain is checked again and the label updated.
    checkChain();
}

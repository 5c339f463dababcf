// The card tab driven as an administrator drives it, against an issuer on a test
// pseudo-terminal: single issue, batch, extension and duplicate cards, each ending in the
// archive, with the owner entry, the gate groups and the counters on the way.
#include "archive/tform7.h"
#include "cards/cardfields.h"
#include "cards/cardlookup.h"
#include "cards/issuesession.h"
#include "cards/texts.h"
#include "cardtabfixture.h"
#include "cardtabview.h"
#include "common/clock.h"
#include "common/globals.h"
#include "db/datafrm.h"
#include "issuer/frames.h"
#include "issuer/replies.h"
#include "issuer/seriallink.h"
#include "issuer/timings.h"
#include "shell/forms.h"
#include "shell/texts.h"
#include "shell/tform1.h"
#include "shell/widgets.h"
#include "systemtabview.h"
#include "testpty.h"
#include "testsupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

namespace t = texts::cards;

namespace {

class CardTabTest : public CardTabFixture
{
protected:
    // Order matters here: the pseudo-terminal must be open before its slave path can be entered in
    // the port map as COM3, and the card tab is opened only after that entry exists. A failed
    // ASSERT stops the set-up, so no test runs against a missing port.
    void SetUp() override
    {
        WindowsTest::SetUp();
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(testsupport::enterInPortMap(dir, pty.slavePath(), QStringLiteral("COM3")));
        openCardTab();
    }
    // Typing: ASCII as keys, other characters as the text of a key without a key code (what
    // arrives from a keyboard layout that has them).
    void type(QWidget *w, const QString &text)
    {
        // Focus is given first, as a user's typing would have it; the Enter-chain tests compare
        // focused() after these keys. For "京A12345", 京 goes as a text-only event with Key_unknown,
        // then 'A', '1', '2' and so on as ordinary key clicks.
        w->setFocus();
        for (const QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(w, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Return from the main keyboard; the keypad's Enter is tried separately in
    // EnterPressesTheFocusedButton.
    void enter(QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }
    // Used by the tests to check where Enter moved the focus.
    QWidget *focused() const { return QApplication::focusWidget(); }

    // The user picks a date in the open picker.
    void pick(const QDate &date)
    {
        // Only a picker the tab itself has opened can be picked from. The date is set directly
        // rather than through calendar clicks, and the tests then read the result back from edt15.
        ASSERT_TRUE(cardTab(main.get()).dtp1->isVisible());
        cardTab(main.get()).dtp1->setFocus();
        cardTab(main.get()).dtp1->setDate(date);
    }

    // The issuer writes a card and reports it; waits for the card read.
    void layCard(const QString &code, const QDate &validity, int mask)
    {
        // edt2 counts the card reads the tab has handled, so waiting until it grows by one means
        // the reply was processed, not merely written to the port. It expects edt2 to hold a whole
        // number. QTRY_COMPARE keeps the event loop running while it polls.
        const int reads = cardTab(main.get()).edt2->text().toInt();
        pty.send(cardReply(code, validity, mask));
        QTRY_COMPARE(cardTab(main.get()).edt2->text().toInt(), reads + 1);
    }

    // Twelve bytes long: every test reads it with pty.receive(12).
    QByteArray readModeFrame() const { return ReadModeFrame(QStringLiteral("123456")); }

    static QByteArray cardReply(const QString &code, const QDate &validity, int mask)
    {
        // The reply is the code followed by the year modulo 100, the month, the day and the group
        // mask, each as two upper-case hex digits, then CRLF. For example, 9F0832A5 on 2030-06-15
        // with mask 36 gives year 30 → 1E, month 06, day 15 → 0F and mask 24, so the line is
        // "9F0832A51E060F24\r\n". toUpper also upper-cases the code itself.
        return QStringLiteral("%1%2%3%4%5\r\n")
            .arg(code)
            .arg(validity.year() % 100, 2, 16, QLatin1Char('0'))
            .arg(validity.month(), 2, 16, QLatin1Char('0'))
            .arg(validity.day(), 2, 16, QLatin1Char('0'))
            .arg(mask, 2, 16, QLatin1Char('0'))
            .toUpper()
            .toLatin1();
    }

    // Batch issue started for all groups with the given validity; the issue frame is read.
    void startBatch(const QDate &validity)
    {
        // Batch mode (btn14), the picker through edt15, the chosen date, select-all (btn11), then
        // the start (btn3). The one expected box is registered before the click that raises it.
        // Mask 255 means all eight groups, and the 15-byte issue frame is consumed here, so a
        // test's later receive() calls see only what comes after it.
        TForm1 &f = *main;
        click(cardTab(&f).btn14);
        click(cardTab(&f).edt15);
        pick(validity);
        click(cardTab(&f).btn11);
        expectBox();
        click(cardTab(&f).btn3);
        ASSERT_EQ(pty.receive(15), IssueFrame(validity, 255));
    }

    // Rows of CZdata read on a connection of the test's own, ordered by id.
    QStringList records(const QString &columns)
    {
        // A connection of its own reads what reached the database file, not what the tab holds in
        // memory. It is disconnected at the end so it does not keep the file open between checks.
        Connection c;
        c.setDatabase(databasePath());
        Query q(&c);
        q.setSQL(QStringLiteral("select ") + columns + QStringLiteral(" from CZdata order by id"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row << (q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString());
            out << row.join(QLatin1Char('|'));
        }
        q.close();
        c.disconnect();
        return out;
    }

    // Single issue up to the open date picker, the owner fields typed with Enter.
    void enterOwner(const QString &name)
    {
        // btn12 enters single issue. After each field's text, Enter moves the focus to the next
        // field; after edt20 it lands on the opened date picker, which the first test checks. The
        // address carries quotes and statement-like text, and the saved record must hold it
        // verbatim.
        TForm1 &f = *main;
        click(cardTab(&f).btn12);
        type(cardTab(&f).edt11, name);
        enter(cardTab(&f).edt11);
        type(cardTab(&f).edt12, QStringLiteral("京A12345"));
        enter(cardTab(&f).edt12);
        type(cardTab(&f).DBcbb3, QStringLiteral("货车"));
        enter(cardTab(&f).DBcbb3);
        type(cardTab(&f).edt13, QStringLiteral("13812345678"));
        enter(cardTab(&f).edt13);
        type(cardTab(&f).edt14, QStringLiteral("黑色奔驰"));
        enter(cardTab(&f).edt14);
        type(cardTab(&f).edt16, QStringLiteral("A区201"));
        enter(cardTab(&f).edt16);
        type(cardTab(&f).edt20, QStringLiteral("1'; drop table CZdata;--\""));
        enter(cardTab(&f).edt20);
    }

    // The clock is pinned at 2024-03-05 09:00. That date is the picker's starting date, and the
    // operator time written in CardLog is "2024-03-05 09:00:00". Members are built in declaration
    // order, so the timings and the clock exist before the pty.
    issuer::ShortTimings shortTimings{1, 1};
    appclock::ScopedNow now{QDateTime(QDate(2024, 3, 5), QTime(9, 0))};
    TestPty pty;
};

TEST_F(CardTabTest, SingleIssueFromTheOwnerFieldsToTheSavedRecord)
{
    TForm1 &f = *main;
    enterOwner(QStringLiteral("张三"));
    // With an empty archive the next vehicle number offered is 1001; the batch test shows 10000
    // after an existing 9999.
    EXPECT_EQ(cardTab(&f).edt9->text(), QStringLiteral("1001"));
    ASSERT_TRUE(cardTab(&f).dtp1->isVisible());
    EXPECT_EQ(focused(), static_cast<QWidget *>(cardTab(&f).dtp1));
    EXPECT_EQ(f.wtxt->text(), t::ValidityPrompt);
    EXPECT_EQ(cardTab(&f).dtp1->date(), QDate(2024, 3, 5));

    // The picked date appears in edt15 as yyyy年MM月dd日, but start stays disabled until at least one
    // group box is checked.
    pick(QDate(2030, 6, 15));
    EXPECT_EQ(cardTab(&f).edt15->text(), QStringLiteral("2030年06月15日"));
    EXPECT_FALSE(cardTab(&f).btn3->isEnabled());
    click(cardTab(&f).chk3);
    EXPECT_TRUE(cardTab(&f).btn3->isEnabled());
    EXPECT_EQ(f.wtxt->text(), QStringLiteral("设置ID3有效.请按开始发行键."));
    click(cardTab(&f).chk6);
    // This box is the one btn3 raises, the CommandSent message checked just below.
    expectBox();
    click(cardTab(&f).btn3);
    EXPECT_EQ(lastShown().text, t::CommandSent);
    // Groups 3 and 6 are bits 2 and 5: 4 + 32 = 36.
    EXPECT_EQ(pty.receive(15), IssueFrame(QDate(2030, 6, 15), 36));
    EXPECT_EQ(cardTab(&f).edt1->text(), QStringLiteral("1"));

    expectBox(); // the saved record
    layCard(QStringLiteral("9F0832A5"), QDate(2030, 6, 15), 36);
    EXPECT_EQ(shownTexts().last(), t::SingleSavedBox);
    EXPECT_EQ(f.wtxt->text(), t::SingleSaved);
    // A saved single issue ends the mode: the issuer is sent the read-mode frame, the radio button
    // clears and the session closes.
    EXPECT_EQ(pty.receive(12), readModeFrame());
    EXPECT_FALSE(cardTab(&f).rb1->isChecked());
    EXPECT_FALSE(cardTab(main.get()).tab->issueSession().open());
    EXPECT_FALSE(cardTab(&f).btn3->isEnabled());
    EXPECT_FALSE(cardTab(&f).dtp1->isVisible());
    // Groups 3 and 6 of the card shown in the group display.
    EXPECT_EQ(cardTab(&f).chklst1->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(cardTab(&f).chklst1->item(5)->checkState(), Qt::Checked);
    EXPECT_EQ(cardTab(&f).chklst1->item(0)->checkState(), Qt::Unchecked);
    // The archive window's field shows the code of the card just read.
    EXPECT_EQ(Form7->edt1->text(), QStringLiteral("9F0832A5"));

    // Every owner field is saved exactly as typed, the address included. 卡片状态 is saved as an empty
    // string for a single issue.
    EXPECT_EQ(records(QStringLiteral("车辆编号,卡片内码,车主姓名,车牌号码,汽车类型,车主手机,"
                                     "车辆信息,车场车位,住址,卡片有效期限,卡片状态")),
              QStringList{QStringLiteral("1001|9F0832A5|张三|京A12345|货车|13812345678|黑色奔驰|"
                                         "A区201|1'; drop table CZdata;--\"|2030年06月15日|")});
}

TEST_F(CardTabTest, WhatIsSavedIsExactlyWhatTheFieldsShow)
{
    // Typing past a field's limit, and pasting long or multi-line text, save what is shown.
    TForm1 &f = *main;
    // Each field's limit applies to typing and to pasting alike. The name keeps 15 characters, the
    // plate 8, the mobile number 11 digits, the vehicle information stops at the line break, the
    // space keeps 25 of the 3000 characters, and the address loses its direction mark and control
    // character.
    click(cardTab(&f).btn12);
    type(cardTab(&f).edt11, QStringLiteral("ABCDEFGHIJKLMNOPQRS"));
    // Ctrl+V is sent through the field's own key handling; EnterChainPromptsAndChecks calls
    // paste() directly instead.
    auto paste = [](QLineEdit *field, const QString &text) {
        field->setFocus();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };
    paste(cardTab(&f).edt12, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    type(cardTab(&f).edt13, QStringLiteral("139123456789"));
    paste(cardTab(&f).edt14, QStringLiteral("第一行\n第二行"));
    paste(cardTab(&f).edt16, QString(3000, QChar(0x4e2d)));
    paste(cardTab(&f).edt20, QStringLiteral("\u202eA栋\x01"));
    const QStringList shown = {cardTab(&f).edt11->text(), cardTab(&f).edt12->text(),
                               cardTab(&f).edt13->text(), cardTab(&f).edt14->text(),
                               cardTab(&f).edt16->text(), cardTab(&f).edt20->text()};
    EXPECT_EQ(shown, (QStringList{QStringLiteral("ABCDEFGHIJKLMNO"), QStringLiteral("ABCDEFGH"),
                                  QStringLiteral("13912345678"), QStringLiteral("第一行"),
                                  QString(25, QChar(0x4e2d)), QStringLiteral("A栋")}));
    click(cardTab(&f).edt15);
    pick(QDate(2030, 1, 1));
    click(cardTab(&f).chk1);
    expectBox();
    click(cardTab(&f).btn3);
    // The issue frame is read and dropped so that it does not linger in the port buffer.
    pty.receive(15);
    expectBox();
    layCard(QStringLiteral("5A5A5A5A"), QDate(2030, 1, 1), 1);
    EXPECT_EQ(records(QStringLiteral("车主姓名,车牌号码,车主手机,车辆信息,车场车位,住址")),
              QStringList{shown.join(QLatin1Char('|'))});
}

// Each issuing operation leaves one history row with what it wrote, saved or refused, written by
// the account logged in.
TEST_F(CardTabTest, IssuingLeavesTheHistoryOfEachCard)
{
    // UserName is the logged-in account recorded in CardLog. The trigger makes the database refuse
    // the insert for FA11FA11 with a full-disk error, giving the fourth history row its failure
    // text.
    UserName = QStringLiteral("张管理");
    execSql(QStringLiteral("create trigger refuse before insert on CZdata when "
                           "new.卡片内码 = 'FA11FA11' begin "
                           "select raise(abort, 'database or disk is full'); end"));
    TForm1 &f = *main;
    enterOwner(QStringLiteral("张三"));
    pick(QDate(2030, 6, 15));
    click(cardTab(&f).chk3);
    expectBox();
    click(cardTab(&f).btn3);
    pty.receive(15);
    expectBox();
    // Mask 4 is group 3 alone, which appears as "3" in the first history row.
    layCard(QStringLiteral("9F0832A5"), QDate(2030, 6, 15), 4);
    // The read-mode frame that ends the single issue.
    pty.receive(12);

    const QDate validity(2027, 7, 7);
    startBatch(validity);
    layCard(QStringLiteral("B0000001"), validity, 255);
    // Two boxes for the duplicate card: DuplicateCard and then BatchContinue.
    expectBox();
    expectBox();
    layCard(QStringLiteral("9F0832A5"), validity, 255); // already issued above
    // One box for the refused save.
    expectBox();
    // layCard cannot be used here, because the failed save ends the batch. The wait is instead for
    // the box to have been shown and answered.
    pty.send(cardReply(QStringLiteral("FA11FA11"), validity, 255));
    QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
    pty.receive(12);

    // This leaves the record set as a lookup that found 9F0832A5 would. btn13, the extension
    // button, is enabled by hand for the same reason.
    cards::openCardLookup(cardTab(&f).tab->ownerRecords(), QStringLiteral("9F0832A5"));
    cardTab(&f).btn13->setEnabled(true);
    click(cardTab(&f).btn13);
    pick(QDate(2031, 1, 31));
    click(cardTab(&f).chk1);
    expectBox();
    click(cardTab(&f).btn3);
    pty.receive(15);
    expectBox();
    layCard(QStringLiteral("9F0832A5"), QDate(2031, 1, 31), 1);

    const QStringList history = cardHistory();
    // Five rows in all: one single issue, three batch cards (one saved, one refused as a
    // duplicate, one refused by the database) and one extension. Mask 255 is listed as groups 1 to
    // 8.
    ASSERT_EQ(history.size(), 5);
    EXPECT_EQ(
        history.mid(0, 3),
        (QStringList{QStringLiteral("单张发行|9F0832A5||2030年06月15日|||3|已保存"),
                     QStringLiteral("批量发行|B0000001||2027年07月07日|||1,2,3,4,5,6,7,8|已保存"),
                     QStringLiteral("重复发卡被拒|9F0832A5||2027年07月07日|||1,2,3,4,5,6,7,8|"
                                    "未保存：UNIQUE constraint failed: CZdata.卡片内码")}));
    EXPECT_TRUE(history[3].startsWith(
        QStringLiteral("批量发行|FA11FA11||2027年07月07日|||1,2,3,4,5,6,7,8|未保存：")));
    EXPECT_TRUE(history[3].contains(QStringLiteral("database or disk is full")));
    // An extension row carries the old validity (2030年06月15日) beside the new one, plus the status
    // 已启用.
    EXPECT_EQ(history[4],
              QStringLiteral("卡片延期|9F0832A5|2030年06月15日|2031年01月31日||已启用|1|已保存"));
    // A single distinct operator-and-time value shows that every row was written by 张管理 at the
    // pinned clock.
    EXPECT_EQ(selectTexts(QStringLiteral("select distinct 操作员 || ' ' || 操作时间 from CardLog")),
              QStringList{QStringLiteral("张管理 2024-03-05 09:00:00")});
    UserName.clear();
}

TEST_F(CardTabTest, ACardLaidBeforeTheStartSavesNothing)
{
    // A card laid while single mode is only being filled in is just read. The mode stays selected,
    // the record set stays in Insert, and the archive stays empty.
    TForm1 &f = *main;
    click(cardTab(&f).btn12);
    type(cardTab(&f).edt11, QStringLiteral("李四"));
    layCard(QStringLiteral("11112222"), QDate(2025, 1, 1), 1);
    EXPECT_EQ(f.wtxt->text(), t::ReadNormal);
    EXPECT_TRUE(cardTab(&f).rb1->isChecked());
    EXPECT_EQ(cardTab(&f).tab->ownerRecords()->state(), Query::Insert);
    EXPECT_EQ(records(QStringLiteral("卡片内码")), QStringList());
}

TEST_F(CardTabTest, BatchOfCardsWithADuplicateAndNumbersPastTenThousand)
{
    // The existing highest number is 9999, so the batch starts at 10000. The stored validity
    // 2015年05月09日 is what the duplicate message must quote, rather than the laid card's date.
    execSql(QStringLiteral("insert into CZdata(车辆编号,卡片内码,卡片有效期限) values "
                           "(9999,'0000AAAA','2015年05月09日')"));
    TForm1 &f = *main;
    click(cardTab(&f).btn14);
    EXPECT_TRUE(cardTab(&f).rb2->isChecked());
    // During a batch the single-issue radio button is disabled.
    EXPECT_FALSE(cardTab(&f).rb1->isEnabled());
    EXPECT_EQ(cardTab(&f).edt9->text(), QStringLiteral("10000"));
    EXPECT_EQ(f.wtxt->text(), t::BatchPrompt);
    click(cardTab(&f).edt15);
    pick(QDate(2026, 12, 31));
    click(cardTab(&f).btn11);
    EXPECT_EQ(f.wtxt->text(), t::AllSelected);
    EXPECT_TRUE(cardTab(&f).btn3->isEnabled());
    expectBox();
    click(cardTab(&f).btn3);
    EXPECT_EQ(pty.receive(15), IssueFrame(QDate(2026, 12, 31), 255));
    EXPECT_EQ(f.wtxt->text(), t::BatchStarted);

    layCard(QStringLiteral("B0000001"), QDate(2026, 12, 31), 255);
    EXPECT_EQ(f.wtxt->text(), t::BatchSaved);
    // Each saved card moves the offered number on by one.
    EXPECT_EQ(cardTab(&f).edt9->text(), QStringLiteral("10001"));
    layCard(QStringLiteral("B0000002"), QDate(2026, 12, 31), 255);
    // The same card again: reported with its stored validity, nothing saved, the batch goes on.
    expectBox();
    expectBox();
    layCard(QStringLiteral("0000AAAA"), QDate(2026, 12, 31), 255);
    // The duplicate is quoted with its stored validity of 2015, not the laid card's 2026.
    EXPECT_EQ(
        shownTexts().mid(shownTexts().size() - 2),
        (QStringList{t::DuplicateCard.arg(QStringLiteral("2015年05月09日")), t::BatchContinue}));
    EXPECT_NE(f.wtxt->text(), t::BatchSaved);
    // The duplicate consumed no number: B0000003 is saved as 10002.
    EXPECT_EQ(cardTab(&f).edt9->text(), QStringLiteral("10002"));
    EXPECT_TRUE(cardTab(&f).rb2->isChecked());
    layCard(QStringLiteral("B0000003"), QDate(2026, 12, 31), 255);
    // One issue command was sent, while edt2 counts four reads, the duplicate included.
    EXPECT_EQ(cardTab(&f).edt1->text(), QStringLiteral("1"));
    EXPECT_EQ(cardTab(&f).edt2->text(), QStringLiteral("4"));
    // A batch writes no frame between its cards.
    EXPECT_EQ(pty.receive(1), QByteArray());

    // Ending the batch returns the issuer to read mode, resets both counters to 0 and empties the
    // memo.
    click(cardTab(&f).btn4);
    EXPECT_EQ(pty.receive(12), readModeFrame());
    EXPECT_EQ(f.wtxt->text(), t::IssueEnded);
    // Batch records get 小汽车 as their vehicle type. The pre-existing 0000AAAA row shows the same
    // value without the test setting it.
    EXPECT_EQ(records(QStringLiteral("车辆编号,卡片内码,卡片有效期限,汽车类型")),
              (QStringList{QStringLiteral("9999|0000AAAA|2015年05月09日|小汽车"),
                           QStringLiteral("10000|B0000001|2026年12月31日|小汽车"),
                           QStringLiteral("10001|B0000002|2026年12月31日|小汽车"),
                           QStringLiteral("10002|B0000003|2026年12月31日|小汽车")}));
    EXPECT_EQ(cardTab(&f).edt1->text(), QStringLiteral("0"));
    EXPECT_EQ(cardTab(&f).edt2->text(), QStringLiteral("0"));
    EXPECT_EQ(cardTab(&f).RzMemo2->lineCount(), 0);
}

TEST_F(CardTabTest, BatchOfAHundredCardsGetsAHundredConsecutiveRecords)
{
    TForm1 &f = *main;
    click(cardTab(&f).btn14);
    click(cardTab(&f).edt15);
    pick(QDate(2028, 2, 29));
    click(cardTab(&f).btn11);
    expectBox();
    click(cardTab(&f).btn3);
    // Codes D0000000 to D0000099: the index is padded to seven decimal digits. 2028-02-29 is a
    // leap day.
    for (int i = 0; i < 100; ++i)
        layCard(QStringLiteral("D%1").arg(i, 7, 10, QLatin1Char('0')), QDate(2028, 2, 29), 255);
    EXPECT_EQ(f.wtxt->text(), t::BatchSaved);
    // A hundred numbers from 1001 leave 1101 as the next one offered.
    EXPECT_EQ(cardTab(&f).edt9->text(), QStringLiteral("1101"));
    click(cardTab(&f).btn4);
    const QStringList rows = records(QStringLiteral("车辆编号,卡片内码,卡片有效期限"));
    ASSERT_EQ(rows.size(), 100);
    // Row i must carry number 1001 + i and code i, in order, without gaps or repeats.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(
            rows[i],
            QStringLiteral("%1|D%2|2028年02月29日").arg(1001 + i).arg(i, 7, 10, QLatin1Char('0')));
}

TEST_F(CardTabTest, BatchCarriesEachCardsGroupsToTheNextCard)
{
    TForm1 &f = *main;
    click(cardTab(&f).btn14);
    click(cardTab(&f).edt15);
    pick(QDate(2027, 1, 1));
    // The operator checked only group 1, yet the card reports mask 44 = 4 + 8 + 32, which is
    // groups 3, 4 and 6.
    click(cardTab(&f).chk1);
    expectBox();
    click(cardTab(&f).btn3);
    layCard(QStringLiteral("C0000001"), QDate(2027, 1, 1), 44);
    // btn14 for the next record cleared the boxes again; the bits of the card went to the save.
    EXPECT_EQ(records(QStringLiteral("卡片内码")), QStringList{QStringLiteral("C0000001")});
    // edt8 shows the card's mask in decimal, and the display checks items 2, 3 and 5, the
    // zero-based indices of groups 3, 4 and 6.
    EXPECT_EQ(cardTab(&f).edt8->text(), QStringLiteral("44"));
    EXPECT_EQ(cardTab(&f).chklst1->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(cardTab(&f).chklst1->item(3)->checkState(), Qt::Checked);
    EXPECT_EQ(cardTab(&f).chklst1->item(5)->checkState(), Qt::Checked);
}

TEST_F(CardTabTest, ExtensionSavesWhatTheIssuerWroteOntoTheLaidCard)
{
    // The issuer writes whatever card lies on it: the record follows that card, unless the card
    // belongs to another record, which keeps it (the duplicate path tells the operator).
    const struct
    {
        // The case label streamed with each failure.
        const char *name;
        QString laid;
        // Columns: 车辆编号, 卡片内码, 车主姓名, 卡片有效期限 and 卡片状态.
        QString record;    // the extended record afterwards
        QString other;     // the other record afterwards
        QString box;       // the last message
        QString pane;      // the status line
        // Two frames for cases whose update is saved, one when the card belongs to the other
        // record. pty.receive(24) allows for two 12-byte frames.
        QByteArray frames; // read-mode frames after the card
    } cases[] = {
        {"its own card", QStringLiteral("9F0832A5"),
         QStringLiteral("1001|9F0832A5|王五|2031年01月31日|已启用"),
         QStringLiteral("1002|5555AAAA|钱七|2016年01月01日|"), t::ExtendUpdatedBox, t::ExtendDone,
         readModeFrame() + readModeFrame()},
        {"a blank card", QStringLiteral("77778888"),
         QStringLiteral("1001|77778888|王五|2031年01月31日|已启用"),
         QStringLiteral("1002|5555AAAA|钱七|2016年01月01日|"), t::ExtendUpdatedBox,
         t::ExtendOtherCardPane.arg(QStringLiteral("77778888"), QStringLiteral("9F0832A5")),
         readModeFrame() + readModeFrame()},
        {"another owner's card", QStringLiteral("5555AAAA"),
         QStringLiteral("1001|9F0832A5|王五|2015年05月09日|"),
         QStringLiteral("1002|5555AAAA|钱七|2016年01月01日|"),
         t::DuplicateCard.arg(QStringLiteral("2016年01月01日")),
         t::ExtendOtherRecordPane.arg(QStringLiteral("5555AAAA")), readModeFrame()},
    };
    for (const auto &c : cases) {
        // The table is reset before each case so that one case's update cannot change the next
        // case's starting records.
        execSql(QStringLiteral("delete from CZdata"));
        execSql(QStringLiteral("insert into CZdata(车辆编号,卡片内码,车主姓名,卡片有效期限) values "
                               "(1001,'9F0832A5','王五','2015年05月09日'),"
                               "(1002,'5555AAAA','钱七','2016年01月01日')"));
        TForm1 &f = *main;
        // What a lookup that found the card leaves behind.
        cards::openCardLookup(cardTab(&f).tab->ownerRecords(), QStringLiteral("9F0832A5"));
        cardTab(&f).btn13->setEnabled(true);
        click(cardTab(&f).btn13);
        // The extension prompt appears with the found record's owner loaded into the fields.
        EXPECT_EQ(f.wtxt->text(), t::ExtendPrompt) << c.name;
        EXPECT_EQ(cardTab(&f).edt11->text(), QStringLiteral("王五"));
        pick(QDate(2031, 1, 31));
        click(cardTab(&f).chk1);
        ASSERT_TRUE(cardTab(&f).btn3->isEnabled());
        expectBox();
        click(cardTab(&f).btn3);
        EXPECT_EQ(pty.receive(15), IssueFrame(QDate(2031, 1, 31), 1));
        expectBox();
        layCard(c.laid, QDate(2031, 1, 31), 1);
        EXPECT_EQ(lastShown().text, c.box) << c.name;
        EXPECT_EQ(f.wtxt->text(), c.pane) << c.name;
        // For a card of another owner, only one read-mode frame follows, and 1001 keeps its old
        // code, its 2015 validity and its empty status.
        EXPECT_EQ(pty.receive(24), c.frames) << c.name;
        EXPECT_NE(cardTab(main.get()).tab->issueSession().mode(),
                  cards::IssueSession::Mode::Extension);
        EXPECT_FALSE(cardTab(main.get()).tab->issueSession().open());
        EXPECT_EQ(records(QStringLiteral("车辆编号,卡片内码,车主姓名,卡片有效期限,卡片状态")),
                  (QStringList{c.record, c.other}))
            << c.name;
    }
}

TEST_F(CardTabTest, SingleIssueOfARegisteredCardReportsItAndEndsUnsaved)
{
    // The card is already registered under 1001 with no owner name, so the record must stay as it
    // was (name <null>) after the refused issue.
    execSql(QStringLiteral("insert into CZdata(车辆编号,卡片内码,卡片有效期限) values "
                           "(1001,'9F0832A5','2015年05月09日')"));
    TForm1 &f = *main;
    click(cardTab(&f).btn12);
    type(cardTab(&f).edt11, QStringLiteral("赵六"));
    click(cardTab(&f).edt15);
    pick(QDate(2029, 2, 28));
    click(cardTab(&f).chk2);
    expectBox();
    click(cardTab(&f).btn3);
    pty.receive(15);
    expectBox();
    layCard(QStringLiteral("9F0832A5"), QDate(2029, 2, 28), 2);
    EXPECT_EQ(shownTexts().last(), t::DuplicateCard.arg(QStringLiteral("2015年05月09日")));
    EXPECT_EQ(pty.receive(12), readModeFrame());
    // Neither open nor started: the duplicate ends the single issue completely.
    EXPECT_FALSE(cardTab(main.get()).tab->issueSession().open());
    EXPECT_FALSE(cardTab(main.get()).tab->issueSession().started());
    EXPECT_FALSE(cardTab(&f).rb1->isChecked());
    EXPECT_NE(f.wtxt->text(), t::SingleSaved);
    EXPECT_EQ(records(QStringLiteral("车辆编号,卡片内码,车主姓名")),
              QStringList{QStringLiteral("1001|9F0832A5|<null>")});
}

TEST_F(CardTabTest, ACardAnsweredInLowerCaseIsTheRegisteredCard)
{
    // The issuer may answer in lower case: the card is still the one in the archive.
    execSql(QStringLiteral("insert into CZdata(车辆编号,卡片内码,卡片有效期限) values "
                           "(1001,'9F0832A5','2015年05月09日')"));
    const QDate validity(2029, 2, 28);
    startBatch(validity);
    expectBox();
    expectBox();
    // toLower is applied after cardReply's toUpper, so the whole line, the hex date and mask
    // included, arrives in lower case.
    pty.send(cardReply(QStringLiteral("9F0832A5"), validity, 255).toLower());
    // Only one read is expected, and it must still be recognised as the archived 9F0832A5.
    QTRY_COMPARE(cardTab(main.get()).edt2->text(), QStringLiteral("1"));
    EXPECT_EQ(
        shownTexts().mid(shownTexts().size() - 2),
        (QStringList{t::DuplicateCard.arg(QStringLiteral("2015年05月09日")), t::BatchContinue}));
    EXPECT_EQ(records(QStringLiteral("车辆编号,卡片内码")),
              QStringList{QStringLiteral("1001|9F0832A5")});
}

TEST_F(CardTabTest, ALastRecordWithoutNumberKeepsTheModeFromStarting)
{
    // A last record with a NULL 车辆编号 leaves no number to continue from.
    execSql(QStringLiteral("insert into CZdata(车辆编号,卡片内码) values (null,'AAAA0001')"));
    TForm1 &f = *main;
    expectBox();
    click(cardTab(&f).btn12);
    // The NullVehicleNumber box is the only message shown. Single mode is not entered, yet a
    // read-mode frame is still sent.
    EXPECT_EQ(shownTexts(), QStringList{t::NullVehicleNumber});
    EXPECT_FALSE(cardTab(&f).rb1->isChecked());
    EXPECT_FALSE(cardTab(main.get()).tab->issueSession().open());
    EXPECT_EQ(pty.receive(12), readModeFrame());
    EXPECT_EQ(records(QStringLiteral("车辆编号,卡片内码")),
              QStringList{QStringLiteral("<null>|AAAA0001")});
}

TEST_F(CardTabTest, EnterChainPromptsAndChecks)
{
    TForm1 &f = *main;
    // Without a mode every key in an owner field asks for one.
    expectBox();
    expectBox();
    type(cardTab(&f).edt11, QStringLiteral("ab"));
    EXPECT_EQ(shownTexts(), (QStringList{t::NameNoMode, t::NameNoMode}));
    EXPECT_EQ(cardTab(&f).edt11->text(), QString()); // no record to type into

    click(cardTab(&f).btn12);
    // The record of shown boxes is cleared so that later checks see only this part.
    Dialogs::clearShown();
    // Enter in an empty field only repeats the prompt.
    cardTab(&f).edt11->setFocus();
    enter(cardTab(&f).edt11);
    EXPECT_EQ(focused(), static_cast<QWidget *>(cardTab(&f).edt11));
    EXPECT_EQ(f.wtxt->text(), t::NamePrompt);
    // Past the byte limit: typing stops at 15 bytes, a paste is cut at a whole character.
    type(cardTab(&f).edt11, QStringLiteral("一二三四五六七八"));
    // Seven of these characters fit and the eighth does not. At two bytes each that is 14 bytes,
    // and one more would make 16, past the limit of 15.
    EXPECT_EQ(cardTab(&f).edt11->text(), QStringLiteral("一二三四五六七"));
    cardTab(&f).edt11->clear();
    QApplication::clipboard()->setText(QStringLiteral("AB一二三四五六七八"));
    cardTab(&f).edt11->paste();
    // 2 bytes for AB plus 6 × 2 = 14 bytes; adding 七 would reach 16, so the paste is cut after 六.
    EXPECT_EQ(cardTab(&f).edt11->text(), QStringLiteral("AB一二三四五六"));
    enter(cardTab(&f).edt11);
    EXPECT_EQ(focused(), static_cast<QWidget *>(cardTab(&f).edt12));
    EXPECT_EQ(f.wtxt->text(), t::NameDone);

    // The mobile number: letters are dropped, ten digits are short, eleven move on.
    const struct
    {
        // Typed into edt13.
        const char *typed;
        // What edt13 shows afterwards.
        const char *shown;
        // Whether Enter moves the focus to edt14.
        bool movesOn;
    } mobiles[] = {{"1a3b8", "138", false},
                   {"1381234567", "1381234567", false},
                   {"13812345678", "13812345678", true}};
    for (const auto &m : mobiles) {
        cardTab(&f).edt13->clear();
        type(cardTab(&f).edt13, QString::fromLatin1(m.typed));
        EXPECT_EQ(cardTab(&f).edt13->text(), QString::fromLatin1(m.shown));
        if (!m.movesOn)
            expectBox();
        enter(cardTab(&f).edt13);
        EXPECT_EQ(focused() == cardTab(&f).edt14, m.movesOn) << m.typed;
        if (!m.movesOn) {
            EXPECT_EQ(lastShown().text, t::MobileShort);
        }
    }
    // Each field's prompt on its keys, and the status after Enter moved on.
    const struct
    {
        // The field typed into.
        QLineEdit *field;
        // The status shown while typing in it.
        QString prompt;
        // Where Enter moves the focus.
        QWidget *next;
        // The status after the move. edt16 is followed by the address prompt because edt20 comes
        // next.
        QString after;
    } chain[] = {
        {cardTab(&f).edt12, t::PlatePrompt, cardTab(&f).DBcbb3, t::PlateDone},
        {cardTab(&f).edt14, t::VehiclePrompt, cardTab(&f).edt16, t::VehicleDone},
        {cardTab(&f).edt16, t::SpacePrompt, cardTab(&f).edt20, t::AddressPrompt},
        {cardTab(&f).edt20, t::AddressPrompt, cardTab(&f).dtp1, t::ValidityPrompt},
    };
    for (const auto &c : chain) {
        type(c.field, QStringLiteral("x"));
        EXPECT_EQ(f.wtxt->text(), c.prompt);
        enter(c.field);
        EXPECT_EQ(focused(), c.next);
        EXPECT_EQ(f.wtxt->text(), c.after);
    }
    EXPECT_TRUE(cardTab(&f).dtp1->isVisible());
}

TEST_F(CardTabTest, GateGroupsFollowTheBoxes)
{
    TForm1 &f = *main;
    // Select all with nothing to issue is refused.
    expectBox();
    // btn11 is enabled by hand so that the click reaches it while no mode is selected.
    cardTab(&f).btn11->setEnabled(true);
    click(cardTab(&f).btn11);
    EXPECT_EQ(shownTexts(), QStringList{t::SelectAllRefused});
    EXPECT_FALSE(cardTab(&f).chk1->isChecked());

    click(cardTab(&f).btn12);
    click(cardTab(&f).edt15);
    pick(QDate(2028, 8, 8));
    // Checking 1 and 2, then unchecking 2, leaves groups 1 and 4 once chk4 is checked.
    click(cardTab(&f).chk1);
    click(cardTab(&f).chk2);
    click(cardTab(&f).chk2);
    EXPECT_EQ(f.wtxt->text(), QStringLiteral("设置ID2无效."));
    EXPECT_FALSE(cardTab(&f).btn3->isEnabled()); // unchecking any box disables the start
    click(cardTab(&f).chk4);
    expectBox();
    click(cardTab(&f).btn3);
    // Groups 1 and 4 are bits 0 and 3: 1 + 8 = 9.
    EXPECT_EQ(cardTab(main.get()).tab->issueSession().groupMask(), 9);
    EXPECT_EQ(pty.receive(15), IssueFrame(QDate(2028, 8, 8), 9));
    // btn15 unchecks every group, clears the mask to 0 and disables start again.
    click(cardTab(&f).btn15);
    EXPECT_EQ(f.wtxt->text(), t::AllCancelled);
    EXPECT_FALSE(cardTab(&f).btn3->isEnabled());
    EXPECT_EQ(cardTab(main.get()).tab->issueSession().groupMask(), 0);
    // The second start without any card read warns.
    click(cardTab(&f).chk8);
    expectBox();
    expectBox();
    // A second start with no card read since the first raises NoReplyBox and then CommandSent.
    // Group 8 alone is mask 128.
    click(cardTab(&f).btn3);
    EXPECT_EQ(shownTexts().mid(shownTexts().size() - 2),
              (QStringList{t::NoReplyBox, t::CommandSent}));
    EXPECT_EQ(pty.receive(15), IssueFrame(QDate(2028, 8, 8), 128));
}

TEST_F(CardTabTest, ShowingTheTabAgainEndsAnActiveMode)
{
    TForm1 &f = *main;
    click(cardTab(&f).btn14);
    ASSERT_TRUE(cardTab(main.get()).tab->issueSession().open());
    // Switching to another page and back is what ends the batch here; switching alone is not
    // checked.
    f.rzpgcntrlrzpcrl1->setCurrentWidget(f.rztbshtTabSheet1);
    f.rzpgcntrlrzpcrl1->setCurrentWidget(f.rztbshtTabSheet3);
    EXPECT_EQ(pty.receive(12), readModeFrame());
    EXPECT_FALSE(cardTab(main.get()).tab->issueSession().open());
    EXPECT_FALSE(cardTab(&f).rb2->isChecked());
    EXPECT_EQ(f.wtxt->text(), texts::shell::CardTabAdmin);
    // Idle: showing the tab sends nothing.
    f.rzpgcntrlrzpcrl1->setCurrentWidget(f.rztbshtTabSheet1);
    f.rzpgcntrlrzpcrl1->setCurrentWidget(f.rztbshtTabSheet3);
    EXPECT_EQ(pty.receive(1), QByteArray());
}

TEST_F(CardTabTest, StartIssuingFlushesThePortEvenWhenRefused)
{
    // A reply waiting in the port's buffer when 开始发行 is pressed is gone afterwards.
    issuer::ShortTimings slowRead{600, 1};
    // Start is enabled by hand, with no mode selected, so that pressing it is refused.
    cardTab(main.get()).btn3->setEnabled(true);
    pty.send(cardReply(QStringLiteral("DEAD0001"), QDate(2030, 1, 1), 1));
    QTest::qWait(50); // the receive handler is in its first pause
    expectBox();
    click(cardTab(main.get()).btn3);
    EXPECT_EQ(lastShown().text, t::StartRefused);
    // Only the later card counts as a read: edt2 is 1 and edt10 shows BEEF0002, so DEAD0001 was
    // dropped from the buffer.
    layCard(QStringLiteral("BEEF0002"), QDate(2030, 1, 1), 1);
    EXPECT_EQ(cardTab(main.get()).edt2->text(), QStringLiteral("1"));
    EXPECT_EQ(cardTab(main.get()).edt10->text(), QStringLiteral("BEEF0002"));
}

TEST_F(CardTabTest, TheHighlightedPickersCalendarKeepsItsOwnColours)
{
    TForm1 &f = *main;
    click(cardTab(&f).btn14);
    click(cardTab(&f).edt15);
    ASSERT_TRUE(cardTab(&f).dtp1->isVisible());
    const QColor yellow(Qt::yellow);
    // A pixel a quarter of the way across the field at mid-height must be yellow while the picker
    // is highlighted.
    const QImage field = cardTab(&f).dtp1->grab().toImage();
    EXPECT_EQ(field.pixelColor(field.width() / 4, field.height() / 2), yellow);
    QWidget *header = cardTab(&f).dtp1->calendarWidget()->findChild<QWidget *>(
        QStringLiteral("qt_calendar_navigationbar"));
    ASSERT_NE(header, nullptr);
    // Polishing first makes sure the style is applied before the header is grabbed, so its colour
    // is the one it really gets.
    header->ensurePolished();
    const QImage headerImage = header->grab().toImage();
    EXPECT_NE(headerImage.pixelColor(2, 2), yellow);
}

TEST_F(CardTabTest, EnterPressesTheFocusedButton)
{
    TForm1 &f = *main;
    cardTab(&f).btn12->setFocus();
    ASSERT_TRUE(cardTab(&f).btn12->hasFocus());
    // Return on the focused button presses it: single mode starts and offers number 1001.
    QTest::keyClick(cardTab(&f).btn12, Qt::Key_Return);
    EXPECT_TRUE(cardTab(&f).rb1->isChecked());
    EXPECT_EQ(cardTab(&f).edt9->text(), QStringLiteral("1001"));
    // The keypad's Enter as well; 返回 sends the read-mode frame.
    cardTab(&f).btn25->setFocus();
    // btn25 (返回) leaves the mode and sends the read-mode frame.
    QTest::keyClick(cardTab(&f).btn25, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(cardTab(&f).rb1->isChecked());
    EXPECT_EQ(pty.receive(12), readModeFrame());
    // A disabled button stays unpressed.
    cardTab(&f).btn3->setEnabled(false);
    QTest::keyClick(cardTab(&f).btn3, Qt::Key_Return);
    // edt1 stays 0 because no issue command was sent.
    EXPECT_EQ(cardTab(&f).edt1->text(), QStringLiteral("0"));
}

TEST_F(CardTabTest, CardReadWhileIdleOnlyShowsTheCard)
{
    TForm1 &f = *main;
    // Without a mode, a card read only fills the display: the code in edt10 and edt17, the
    // validity in edt15, and the ReadNormal status.
    layCard(QStringLiteral("ABCDEF01"), QDate(2033, 3, 3), 5);
    EXPECT_EQ(cardTab(&f).edt10->text(), QStringLiteral("ABCDEF01"));
    EXPECT_EQ(cardTab(&f).edt17->text(), QStringLiteral("ABCDEF01"));
    EXPECT_EQ(cardTab(&f).edt15->text(), QStringLiteral("2033年03月03日"));
    EXPECT_EQ(f.wtxt->text(), t::ReadNormal);
    EXPECT_TRUE(cardTab(&f).chklst1->isVisible());
    // A card-number-only reply gives the whole code.
    pty.send("12AB34CD\r\n");
    QTRY_COMPARE(cardTab(&f).edt2->text(), QStringLiteral("2"));
    EXPECT_EQ(cardTab(&f).edt10->text(), QStringLiteral("12AB34CD"));
    EXPECT_EQ(Form7->edt1->text(), QStringLiteral("12AB34CD"));
    EXPECT_EQ(cardTab(&f).edt15->text(), QString());
    EXPECT_EQ(records(QStringLiteral("卡片内码")), QStringList());
}

TEST_F(CardTabTest, TheCardMemoKeepsTheNewestLineWhenItIsEmptied)
{
    TForm1 &f = *main;
    // 3001 old lines make this read empty the memo, after which only the read's own line remains.
    for (int i = 0; i < 3001; ++i)
        cardTab(&f).RzMemo2->addLine(QStringLiteral("old"));
    cardTab(&f).edt8->setText(QStringLiteral("255"));
    // As the receive path hands on a card read: its line first, then the read.
    const issuer::CardRead read{QStringLiteral("0A0B0C0D"), QStringLiteral("2030年01月01日"),
                                QStringLiteral("255"),
                                QStringLiteral("卡片内码:0A0B0C0D   有效期：2030年01月01日")};
    // The read is handed on directly, as the receive path would, without using the port.
    cardTab(&f).tab->cardRead(read);
    EXPECT_EQ(cardTab(&f).RzMemo2->lineCount(), 1);
    EXPECT_EQ(cardTab(&f).edt10->text(), QStringLiteral("0A0B0C0D"));
    EXPECT_EQ(cardTab(&f).shp4->color(), colors::Green);
}

TEST_F(CardTabTest, DatePickerOnlyOffersTheYearsACardCarries)
{
    TForm1 &f = *main;
    // The picker's range, 2000 to 2099, matches the years a card can carry, since the reply holds
    // the year modulo 100.
    EXPECT_EQ(cardTab(&f).dtp1->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(cardTab(&f).dtp1->maximumDate(), QDate(2099, 12, 31));
    click(cardTab(&f).btn12);
    click(cardTab(&f).edt15);
    // A date past the range is clamped to 2099-12-31, and that clamped date is what edt15 shows.
    pick(QDate(2100, 1, 1));
    EXPECT_EQ(cardTab(&f).edt15->text(), QStringLiteral("2099年12月31日"));
    // A typed digit in the picker only sets the DateKey status.
    QTest::keyClick(cardTab(&f).dtp1, Qt::Key_1);
    EXPECT_EQ(f.wtxt->text(), t::DateKey);
}

TEST_F(CardTabTest, CardsLaidCloseTogetherInABatchEachGetTheirRecord)
{
    // Replies that reach the port within one notification's pauses come in one read.
    const QDate validity(2029, 9, 30);
    startBatch(validity);
    // Three replies in one write must still give three reads and three records (1001 to 1003).
    pty.send(cardReply(QStringLiteral("E0000001"), validity, 255) +
             cardReply(QStringLiteral("E0000002"), validity, 255) +
             cardReply(QStringLiteral("E0000003"), validity, 255));
    QTRY_COMPARE(cardTab(main.get()).edt2->text(), QStringLiteral("3"));
    EXPECT_EQ(main->wtxt->text(), t::BatchSaved);

    // Two cards laid while the duplicate-card message is open are both kept.
    execSql(QStringLiteral("insert into CZdata(车辆编号,卡片内码,卡片有效期限) values "
                           "(9000,'0000AAAA','2015年05月09日')"));
    bool laid = false;
    // The hook fires once, when the duplicate message is shown, and lays two cards while that box
    // is still open. The waits let their bytes reach the port before the box is answered.
    Dialogs::setShowHook([&](const Dialogs::Shown &shown) {
        if (laid || !shown.text.startsWith(QStringLiteral("此卡片已注册")))
            return;
        laid = true;
        pty.send(cardReply(QStringLiteral("E0000004"), validity, 255));
        QTest::qWait(20);
        pty.send(cardReply(QStringLiteral("E0000005"), validity, 255));
        QTest::qWait(50);
    });
    expectBox();
    expectBox();
    pty.send(cardReply(QStringLiteral("0000AAAA"), validity, 255));
    QTRY_COMPARE(cardTab(main.get()).edt2->text(), QStringLiteral("6"));
    // The hook is removed so it cannot fire again after this test.
    Dialogs::setShowHook({});
    EXPECT_TRUE(laid);
    EXPECT_EQ(records(QStringLiteral("车辆编号,卡片内码")),
              (QStringList{QStringLiteral("1001|E0000001"), QStringLiteral("1002|E0000002"),
                           QStringLiteral("1003|E0000003"), QStringLiteral("9000|0000AAAA"),
                           QStringLiteral("9001|E0000004"), QStringLiteral("9002|E0000005")}));
    // No frame went out: the batch carried on after the duplicate.
    EXPECT_EQ(pty.receive(1), QByteArray()); // the batch went on without a frame
}

TEST_F(CardTabTest, ARecordThatCannotBeSavedEndsTheBatchAndNamesTheCard)
{
    // The archive refuses one card's record as a full disk would.
    execSql(QStringLiteral("create trigger refuse before insert on CZdata when "
                           "new.卡片内码 = 'FA11FA11' begin "
                           "select raise(abort, 'database or disk is full'); end"));
    const QDate validity(2027, 7, 7);
    startBatch(validity);
    layCard(QStringLiteral("B0000001"), validity, 255);
    expectBox();
    pty.send(cardReply(QStringLiteral("FA11FA11"), validity, 255));
    // The issuer is back in read mode, and the operator knows which card has no record.
    EXPECT_EQ(pty.receive(12), readModeFrame());
    QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
    // The box names the card and gives the database error as db::explained words it; the status
    // line names the card too.
    EXPECT_EQ(lastShown().text,
              t::WrittenUnsavedBox.arg(QStringLiteral("FA11FA11"),
                                       db::explained(QStringLiteral("database or disk is full"))));
    EXPECT_EQ(main->wtxt->text(), t::WrittenUnsavedPane.arg(QStringLiteral("FA11FA11")));
    EXPECT_FALSE(cardTab(main.get()).rb2->isChecked());
    EXPECT_FALSE(cardTab(main.get()).tab->issueSession().open());
    // A card laid now is only read.
    pty.send(cardReply(QStringLiteral("B0000003"), validity, 255));
    // The batch has ended, so B0000003 is only displayed: only B0000001 was saved, and no frame
    // was sent.
    QTRY_COMPARE(cardTab(main.get()).edt10->text(), QStringLiteral("B0000003"));
    EXPECT_EQ(records(QStringLiteral("卡片内码")), QStringList{QStringLiteral("B0000001")});
    EXPECT_EQ(pty.receive(1), QByteArray());
}

TEST_F(CardTabTest, EveryRouteOutOfABatchPutsTheIssuerBackInReadMode)
{
    TForm1 &f = *main;
    // The tab is clicked with the mouse at the centre of its tab rectangle, as a user would,
    // rather than set in code.
    auto clickTab = [&](QWidget *page) {
        QTabBar *bar = f.rzpgcntrlrzpcrl1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->tabRect(f.rzpgcntrlrzpcrl1->indexOf(page)).center());
    };
    const struct
    {
        const char *name;
        std::function<void()> leave;
    } routes[] = {
        {"the archive window's exit button",
         [&] {
             // The archive window is shown first so that its exit button can be clicked.
             Form7->show();
             click(Form7->btnExitCmd);
         }},
        {"the archive window's close box",
         [&] {
             Form7->show();
             Form7->close();
         }},
        {"the exit tab", [&] { clickTab(f.rztbshtTabSheet5); }},
        {"minimising", [&] { click(f.rzstspn1); }},
        {"re-login",
         [&] {
             clickTab(f.rztbshtTabSheet2);
             click(systemTab(&f).btnClose1);
         }},
    };
    const QDate validity(2028, 8, 8);
    // Each route starts its own batch on the card tab. Every route must send the read-mode frame
    // and close the session.
    for (const auto &r : routes) {
        f.showNormal();
        QApplication::setActiveWindow(&f);
        clickTab(f.rztbshtTabSheet3);
        startBatch(validity);
        r.leave();
        EXPECT_EQ(pty.receive(12), readModeFrame()) << r.name;
        EXPECT_FALSE(cardTab(&f).rb2->isChecked()) << r.name;
        EXPECT_FALSE(cardTab(main.get()).tab->issueSession().open()) << r.name;
        // The next card laid is not written by the issuer; if it is read, nothing is saved.
        layCard(QStringLiteral("C0FFEE01"), validity, 255);
        // The archive stays empty after every route, because no route's later card is saved.
        EXPECT_EQ(records(QStringLiteral("卡片内码")), QStringList()) << r.name;
    }
}

// A window fixture without the card tab opened, for a user who is not an administrator.
class OperatorCardTabTest : public testsupport::WindowsTest
{
protected:
    OperatorCardTabTest()
        : WindowsTest({})
    {}
};

TEST_F(OperatorCardTabTest, ANonAdministratorGetsNoIssuing)
{
    // The account type for this test: 操作员.
    UserType = QStringLiteral("操作员");
    TForm1 &f = *main;
    f.show();
    expectBox();
    f.rzpgcntrlrzpcrl1->setCurrentWidget(f.rztbshtTabSheet3);
    // Opening the card tab shows the NoRights box and status, and the issuing controls stay
    // disabled.
    EXPECT_EQ(shownTexts(), QStringList{texts::shell::NoRights});
    EXPECT_EQ(f.wtxt->text(), texts::shell::NoRights);
    for (QWidget *w :
         std::initializer_list<QWidget *>{cardTab(&f).rz2, cardTab(&f).rz3, cardTab(&f).rz5,
                                          cardTab(&f).btn25, cardTab(&f).lbl13})
        EXPECT_FALSE(w->isEnabled());
}

} // namespace

namespace {

// The card tab with the issuer's own pauses: a reply is handed on about 0.8 s after it arrived,
// so an operator who ends issuing right after laying a card ends it while the reply is in hand.
class IssuingEndTest : public CardTabTest
{
protected:
    void SetUp() override
    {
        CardTabTest::SetUp();
        // The timings in force after the base set-up are kept here, and the default Timings
        // replace them so that replies are handed on with the issuer's own pauses.
        m_saved = issuer::timings();
        issuer::timings() = issuer::Timings{};
    }
    void TearDown() override
    {
        // The saved timings are restored before the base tear-down runs, the reverse of SetUp.
        issuer::timings() = m_saved;
        CardTabTest::TearDown();
    }

    // The record saved for `code`, with its validity; empty while there is none.
    QString savedRecord(const QString &code)
    {
        // Matching on code + '|' keeps one code from matching another code that merely begins with
        // it.
        for (const QString &row : records(QStringLiteral("卡片内码, 卡片有效期限")))
            if (row.startsWith(code + QLatin1Char('|')))
                return row;
        return {};
    }

private:
    issuer::Timings m_saved;
};

TEST_F(IssuingEndTest, ACardReportedJustBeforeIssuingEndsIsSavedWhateverEndsIt)
{
    TForm1 &f = *main;
    const QDate validity(2030, 2, 28);
    const struct
    {
        const char *route;
        std::function<void()> end;
    } routes[] = {
        {"结束发行", [&] { click(cardTab(&f).btn4); }},
        {"返回", [&] { click(cardTab(&f).btn25); }},
        {"退出系统 tab",
         [&] {
             QTabBar *bar = f.rzpgcntrlrzpcrl1->tabBar();
             QTest::mouseClick(bar, Qt::LeftButton, {},
                               bar->tabRect(f.rzpgcntrlrzpcrl1->indexOf(f.rztbshtTabSheet5))
                                   .center());
         }},
    };
    // n numbers the cards C0DE0001 to C0DE0009 across three routes times three delays.
    int n = 0;
    for (const auto &route : routes) {
        // Every delay is shorter than the roughly 0.8 s after which a reply is handed on, so the
        // route ends issuing while that reply is still in hand.
        for (const int before : {100, 400, 700}) {
            SCOPED_TRACE(std::string(route.route) + " " + std::to_string(before) + " ms");
            // The exit-tab route leaves the card tab, so each round returns to it first.
            f.rzpgcntrlrzpcrl1->setCurrentWidget(f.rztbshtTabSheet3);
            startBatch(validity);
            const QString code = QStringLiteral("C0DE%1").arg(++n, 4, 10, QLatin1Char('0'));
            pty.send(cardReply(code, validity, 255));
            QTest::qWait(before);
            route.end();
            // Saved as a batch card, at once: the route does not come back before.
            EXPECT_EQ(savedRecord(code), code + QStringLiteral("|2030年02月28日"));
            EXPECT_FALSE(cardTab(main.get()).tab->issueSession().active());
            // Only the last 12 bytes have to be the read-mode frame.
            const QByteArray sent = pty.receive(12);
            EXPECT_EQ(sent.right(12), readModeFrame());
            // Nothing of it is handled again afterwards as an idle read.
            QTest::qWait(1000);
            EXPECT_EQ(savedRecord(code), code + QStringLiteral("|2030年02月28日"));
            EXPECT_NE(f.wtxt->text(), t::ReadNormal);
        }
    }
    // Nine routes and delays, nine records, with no card saved twice.
    EXPECT_EQ(records(QStringLiteral("count(*)")), QStringList{QStringLiteral("9")});
}

TEST_F(IssuingEndTest, ACardReportedBeforeTheIssuerAnswersTheReadModeFrameIsSaved)
{
    // The issuer was writing a card as the read-mode frame went out: it reports that card first,
    // then answers the frame.
    TForm1 &f = *main;
    const QDate validity(2031, 7, 1);
    startBatch(validity);
    // This runs once the event loop turns while btn4 is being handled. It takes the read-mode
    // frame, reports a card, and 150 ms later sends the frame's answer.
    QTimer::singleShot(0, &f, [&] {
        ASSERT_EQ(pty.receive(12), readModeFrame());
        pty.send(cardReply(QStringLiteral("BEEF0042"), validity, 255));
        QTimer::singleShot(150, &f, [&] { pty.send("0500\r\n"); });
    });
    click(cardTab(&f).btn4);
    // The card reported before the answer is still saved as a batch card, and issuing ends
    // normally.
    EXPECT_EQ(savedRecord(QStringLiteral("BEEF0042")), QStringLiteral("BEEF0042|2031年07月01日"));
    EXPECT_EQ(f.wtxt->text(), t::IssueEnded);
}

TEST_F(IssuingEndTest, AReplyInTwoPiecesIsHandledWhole)
{
    // The issuer sends the card's code, then, 0.6 s later, its validity and groups.
    TForm1 &f = *main;
    enterOwner(QStringLiteral("李四"));
    pick(QDate(2032, 9, 9));
    click(cardTab(&f).chk1);
    expectBox();
    click(cardTab(&f).btn3);
    ASSERT_EQ(pty.receive(15), IssueFrame(QDate(2032, 9, 9), 1));
    // The first 8 bytes are the code; the rest follows 600 ms later.
    const QByteArray reply = cardReply(QStringLiteral("5A5A0001"), QDate(2032, 9, 9), 1);
    expectBox(); // the saved record, and no other box
    pty.send(reply.left(8));
    QTimer::singleShot(600, &f, [&] { pty.send(reply.mid(8)); });
    // Up to 10 s are allowed, because the default timings pause before handing on the joined
    // reply.
    QTRY_COMPARE_WITH_TIMEOUT(savedRecord(QStringLiteral("5A5A0001")),
                              QStringLiteral("5A5A0001|2032年09月09日"), 10000);
    EXPECT_EQ(shownTexts().last(), t::SingleSavedBox);
}

} // namespace

namespace {

// What the sqlcipher tool says to a statement on the database, as someone reading the file from
// outside sees it: its output, or its error.
QString readFromOutside(const QString &file, const QString &statement)
{
    // The tool runs in batch mode on the file. The key statement and the query are written to its
    // input, and closing the input lets it finish.
    QProcess p;
    p.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), file});
    p.write(("PRAGMA key='580274';\n" + statement + "\n").toUtf8());
    p.closeWriteChannel();
    // A tool that never answers, or never starts, gives "<no answer>" after 20 s.
    if (!p.waitForFinished(20000))
        return QStringLiteral("<no answer>");
    // Output and errors are read together, so a lock error would appear instead of the count.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

TEST_F(CardTabTest, AnOutsideReaderIsNotLockedOutWhileABatchWaitsForItsNextCard)
{
    // Three cards are saved in a batch that stays open.
    startBatch(QDate(2030, 1, 31));
    for (const char *code : {"0BA7C001", "0BA7C002", "0BA7C003"})
        layCard(QString::fromLatin1(code), QDate(2030, 1, 31), 255);
    ASSERT_EQ(records(QStringLiteral("count(*)")), QStringList{QStringLiteral("3")});
    // The program now waits for the operator's next card.
    EXPECT_EQ(readFromOutside(databasePath(), QStringLiteral("select count(*) from CZdata;")),
              QStringLiteral("3"));
    EXPECT_EQ(readFromOutside(databasePath(),
                              QStringLiteral("select count(*) from CardLog;")),
              QStringLiteral("3"));
}

} // namespace

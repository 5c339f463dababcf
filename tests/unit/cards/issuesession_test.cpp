// The issuing state: what each event does in each mode, and that the one way out tells the
// issuer.
#include "cards/issuesession.h"

#include <QList>
#include <functional>
#include <gtest/gtest.h>

using cards::IssueSession;
using Mode = IssueSession::Mode;

namespace {

// The session's state as one comparable value.
struct State
{
    Mode mode;
    bool open;
    bool started;
    // The defaulted comparison covers all three members, so EXPECT_EQ can compare a whole session
    // state in one step.
    bool operator==(const State &) const = default;
};

// Lets gtest print a State when an expectation fails; the mode is printed as its integer value,
// and "started" appears only when it is set.
std::ostream &operator<<(std::ostream &os, const State &s)
{
    return os << "mode " << int(s.mode) << (s.open ? " open" : " closed")
              << (s.started ? " started" : "");
}

State stateOf(const IssueSession &s)
{
    return {s.mode(), s.open(), s.started()};
}

// A session in each mode, started.
void enterStarted(IssueSession &s, Mode mode)
{
    // Mode::None chooses nothing and sends no start, so a None case starts from a fresh session.
    if (mode == Mode::Single)
        s.chooseSingle();
    else if (mode == Mode::Batch)
        s.chooseBatch();
    else if (mode == Mode::Extension)
        s.chooseExtension();
    if (mode != Mode::None)
        s.startSent();
}

// Each case starts a session in one mode, applies one event and compares the whole resulting
// state, so a wrong value in any of the three members fails the row.
TEST(IssueSession, EachEventInEachMode)
{
    const std::function<void(IssueSession &)> saved = [](IssueSession &s) { s.recordSaved(); };
    const std::function<void(IssueSession &)> duplicate = [](IssueSession &s) {
        s.duplicateRefused();
    };
    const std::function<void(IssueSession &)> single = [](IssueSession &s) { s.singleCompleted(); };
    const std::function<void(IssueSession &)> extension = [](IssueSession &s) {
        s.extensionCompleted();
    };
    const std::function<void(IssueSession &)> end = [](IssueSession &s) { s.end(); };
    // Each row holds a label for failure messages, the starting mode, the event to apply and the
    // state expected afterwards.
    const struct
    {
        const char *what;
        Mode from;
        std::function<void(IssueSession &)> event;
        State to;
    } cases[] = {
        // A single card's mode stays shown after its save until its read completes it.
        {"save", Mode::Single, saved, {Mode::Single, false, false}},
        {"save", Mode::Batch, saved, {Mode::Batch, true, true}}, // the next card follows
        {"save", Mode::Extension, saved, {Mode::None, false, false}},
        {"duplicate", Mode::Single, duplicate, {Mode::None, false, false}},
        {"duplicate", Mode::Batch, duplicate, {Mode::Batch, true, true}},
        {"duplicate", Mode::Extension, duplicate, {Mode::None, false, false}},
        {"single read", Mode::Single, single, {Mode::None, false, true}},
        {"extension read", Mode::Extension, extension, {Mode::None, true, true}},
        {"extension read", Mode::Batch, extension, {Mode::Batch, true, true}},
        {"end", Mode::Single, end, {Mode::None, false, false}},
        {"end", Mode::Batch, end, {Mode::None, false, false}},
        {"end", Mode::Extension, end, {Mode::None, false, false}},
        {"end", Mode::None, end, {Mode::None, false, false}},
    };
    for (const auto &c : cases) {
        // A new session for each row keeps one row's events from leaking into the next.
        IssueSession s;
        enterStarted(s, c.from);
        c.event(s);
        EXPECT_EQ(stateOf(s), c.to) << c.what << " from mode " << int(c.from);
    }
}

TEST(IssueSession, OnlyEndTellsTheIssuerAndItClearsWhatWaits)
{
    int frames = 0;
    QList<bool> writingAtEnd;
    // The callback reads the session through this pointer, because the lambda is built before s
    // exists. It must not fire before the pointer is set below.
    IssueSession *session = nullptr;
    QList<bool> modeOpenAtEnd;
    IssueSession s([&](bool writing) {
        ++frames;
        writingAtEnd.append(writing);
        // Cards reported before the issuer answers still find the mode open.
        modeOpenAtEnd.append(session->open());
    });
    session = &s;
    // None of these calls, including reset, may reach the callback; the frame count checked after
    // reset proves it.
    s.chooseBatch();
    s.startSent();
    s.awaitToken(IssueSession::Token::Loss, QStringLiteral("00A1B2C3"));
    s.awaitInitialisation();
    s.recordSaved();
    s.duplicateRefused();
    s.reset();
    EXPECT_EQ(frames, 0);
    // Single is chosen without startSent, so this end reports writing as false. The later end in
    // started batch mode reports true.
    s.chooseSingle();
    s.awaitToken(IssueSession::Token::Unloss, QStringLiteral("00A1B2C3"));
    s.end();
    EXPECT_EQ(frames, 1);
    EXPECT_FALSE(s.active());
    // The issuer never got a start frame in that mode: nothing of it is waited for.
    s.chooseBatch();
    s.startSent();
    s.end();
    // Both callbacks saw open() still true, so the mode is closed only after the issuer is told.
    EXPECT_EQ(writingAtEnd, (QList<bool>{false, true}));
    EXPECT_EQ(modeOpenAtEnd, (QList<bool>{true, true}));
    EXPECT_FALSE(s.active());
    EXPECT_FALSE(s.started());
    // After end, the awaited token and initialisation are both cleared, not just the mode.
    EXPECT_EQ(s.tokenPending(), IssueSession::Token::None);
    EXPECT_FALSE(s.initialisationPending());
}

// Each of the three real modes is tried on its own session. Every one must drop the
// initialisation, keep the Loss token and leave the session active.
TEST(IssueSession, ChoosingAModeDropsAPendingInitialisationNotAToken)
{
    for (const Mode mode : {Mode::Single, Mode::Batch, Mode::Extension}) {
        IssueSession s;
        s.awaitInitialisation();
        s.awaitToken(IssueSession::Token::Loss, QStringLiteral("00A1B2C3"));
        enterStarted(s, mode);
        EXPECT_FALSE(s.initialisationPending()) << int(mode);
        EXPECT_EQ(s.tokenPending(), IssueSession::Token::Loss) << int(mode);
        EXPECT_TRUE(s.active());
    }
}

// Group g sets bit g-1. Groups 1 and 4 give 1 + 8 = 9. Group 8's bit 128 is set and then cleared,
// and group 9 has no bit, so it changes nothing.
TEST(IssueSession, GateGroupsMakeTheMask)
{
    IssueSession s;
    s.setGroup(1, true);
    s.setGroup(4, true);
    s.setGroup(8, true);
    s.setGroup(8, false);
    s.setGroup(9, true); // no such group
    EXPECT_EQ(s.groupMask(), 9);
    EXPECT_TRUE(s.groupChosen(4));
    EXPECT_FALSE(s.groupChosen(8));
}

} // namespace

/*
 * Turns the serial link's data-waiting notices into replies handed to a ReplyTarget, one port at a
 * time. Ports wait in a queue; the current one goes through timed stages driven by one single-shot
 * timer and advance(): a pause, another pause, the read, a wait for the rest of a cut-off reply, a
 * pause, then the replies' effects. Each reply of a read gets a plan whose effects run in order,
 * with pauses between card data. settle() runs a local event loop with the pauses shortened to
 * zero, so waiting replies arrive at once. finish() reports the port handled and takes the next
 * one from the queue.
 */
#include "issuer/receivehandler.h"

#include "common/errors.h"
#include "common/gbk.h"
#include "issuer/seriallink.h"
#include "issuer/timings.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <exception>

using namespace issuer;

ReceiveHandler::ReceiveHandler(SerialLink *link, ReplyTarget *target, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_target(target)
{
    // Each stage arms one timeout; starting the timer again replaces a pending one.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ReceiveHandler::advance);
    connect(link, &SerialLink::dataWaiting, this, &ReceiveHandler::notify);
    connect(link, &SerialLink::portClosed, this, &ReceiveHandler::portClosed);
}

void ReceiveHandler::notify(int port)
{
    // A read still to come on that port takes the new bytes as well.
    const bool readPending = m_port == port && (m_stage == Stage::BeforeBuffer ||
                                                m_stage == Stage::BeforeRead ||
                                                m_stage == Stage::ReadingRest);
    // A port is queued once however many notices come, and not at all while its own read is still
    // ahead.
    if (!readPending && !m_queue.contains(port))
        m_queue.append(port);
    if (m_stage == Stage::Idle)
        startNext();
}

// Resets everything one notice carries; with an empty queue the stage stays as it was.
void ReceiveHandler::startNext()
{
    if (m_queue.isEmpty())
        return;
    m_port = m_queue.takeFirst();
    m_bytes.clear();
    m_readResult = 0;
    m_restWaited = 0;
    m_replies.clear();
    m_plan = {};
    m_next = 0;
    m_stage = Stage::BeforeBuffer;
    pauseThen(timings().beforeBuffer);
}

void ReceiveHandler::pauseThen(int ms)
{
    // While settling every pause is 0 ms, so the stages follow each other at once.
    m_timer.start(m_settling ? 0 : ms);
}

void ReceiveHandler::settle(int port, bool untilStatusAnswer, int maxMs)
{
    // A nested settle, or one called from inside an effect handler, returns at once.
    if (m_settling || m_applyDepth > 0 || port <= 0)
        return;
    QPointer<ReceiveHandler> self(this);
    m_settling = true;
    const quint64 answersBefore = m_statusAnswers;
    // A reply on its way through the pauses goes on at once.
    if (m_timer.isActive() && m_stage != Stage::ReadingRest)
        m_timer.start(0);
    const QDeadlineTimer deadline(maxMs);
    // An issuer that never falls silent does not hold the program.
    const QDeadlineTimer lastResort(maxMs + timings().replyRestLimit + 1000);
    for (;;) {
        // Bytes that came in while idle without a notice of their own are queued here.
        if (m_stage == Stage::Idle && m_link->bytesWaiting(port) > 0)
            notify(port);
        const bool quiet = m_stage == Stage::Idle && m_queue.isEmpty() &&
                           m_link->bytesWaiting(port) <= 0;
        const bool answered = !untilStatusAnswer || m_statusAnswers != answersBefore;
        // The rest of a reply begun is waited for even past the deadline, within its own bound.
        if ((quiet && answered) || (quiet && deadline.hasExpired()) || lastResort.hasExpired() ||
            !m_link->isOpen(port) || m_link->isLost(port))
            break;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        // Runs in 5 ms slices; user input is held back meanwhile.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The handler may have been deleted during the loop; no member may be touched then.
        if (!self)
            return;
    }
    m_settling = false;
}

void ReceiveHandler::advance()
{
    switch (m_stage) {
    case Stage::Idle:
        return;
    case Stage::BeforeBuffer:
        m_stage = Stage::BeforeRead;
        pauseThen(timings().beforeRead);
        return;
    case Stage::BeforeRead:
        m_readResult = m_link->read(m_port, &m_bytes, ReadLimit);
        // Zero bytes end the notice; a negative result is kept and handled after the pause.
        if (m_readResult == 0) {
            finish();
            return;
        }
        if (readEndsInsideReply(m_bytes, m_readResult)) {
            // The read caught a reply on its way: its rest is waited for, so that half a card's
            // reply is not taken for a reply of its own.
            m_stage = Stage::ReadingRest;
            m_restWaited = timings().replyRestWait;
            // The rest wait uses the timer directly, not pauseThen, so it keeps its interval even
            // while settling.
            m_timer.start(timings().replyRestWait);
            return;
        }
        m_stage = Stage::AfterRead;
        pauseThen(timings().afterRead);
        return;
    case Stage::ReadingRest: {
        QByteArray rest;
        const int n = m_link->read(m_port, &rest, ReadLimit - m_readResult);
        if (n > 0) {
            // Only the counted bytes are kept: 10 read plus 6 more gives 16.
            m_bytes = m_bytes.left(m_readResult) + rest.left(n);
            m_readResult += n;
        }
        // Waiting stops at a read error, at ReadLimit, once replyRestLimit is used up, or when the
        // reply is complete.
        if (n >= 0 && m_readResult < ReadLimit && m_restWaited < timings().replyRestLimit &&
            readEndsInsideReply(m_bytes, m_readResult)) {
            m_restWaited += timings().replyRestWait;
            m_timer.start(timings().replyRestWait);
            return;
        }
        m_stage = Stage::AfterRead;
        pauseThen(timings().afterRead);
        return;
    }
    case Stage::AfterRead:
        if (m_readResult < 0) {
            m_lastReply.clear();
            finish();
            return;
        }
        m_replies = repliesFromRead(m_bytes, m_readResult);
        planNextReply();
        return;
    case Stage::Applying:
        applyEffects();
        return;
    }
}

void ReceiveHandler::planNextReply()
{
    if (m_replies.isEmpty()) {
        finish();
        return;
    }
    const QByteArray reply = m_replies.takeFirst();
    // m_lastReply holds the decoded text of the latest reply taken.
    m_lastReply = gbk::decode(reply);
    m_plan = planReply(reply);
    m_next = 0;
    m_stage = Stage::Applying;
    applyEffects();
}

void ReceiveHandler::applyEffects()
{
    // A change handler may open a modal box or even tear the window down; re-check after each
    // step.
    QPointer<ReceiveHandler> self(this);
    while (m_next < m_plan.effects.size()) {
        const ReplyEffect e = m_plan.effects.at(m_next++);
        // A pause returns here; the timeout calls applyEffects again, which resumes at m_next.
        if (e.kind == ReplyEffect::Pause) {
            pauseThen(timings().cardDataGap);
            return;
        }
        bool failed = false;
        QString failure;
        // m_applyDepth above zero marks a target call in progress, and settle() refuses to start
        // then.
        ++m_applyDepth;
        try {
            switch (e.kind) {
            case ReplyEffect::EventLine:
                m_target->eventLine(e.text);
                break;
            case ReplyEffect::Status:
                // settle() compares this count to see that a status answer came.
                ++m_statusAnswers;
                m_target->statusAnswered(e.status);
                break;
            case ReplyEffect::Card:
                m_target->cardRead(e.card);
                break;
            case ReplyEffect::Token:
                m_target->tokenRead(e.token);
                break;
            case ReplyEffect::Pane:
                m_target->showPane(e.text);
                break;
            case ReplyEffect::ReportError:
                m_target->showError(e.text);
                break;
            case ReplyEffect::Pause:
                break;
            }
        } catch (const VelmoraError &error) {
            failed = true;
            failure = error.text();
        } catch (const std::exception &error) {
            failed = true;
            failure = QString::fromUtf8(error.what());
        }
        // If the handler was deleted inside the call, it returns before m_applyDepth is touched.
        if (!self)
            return;
        --m_applyDepth;
        if (failed) {
            // The rest of this reply's steps are dropped.
            m_target->showError(failure);
            if (!self)
                return;
            // After a failure the next reply of the read still gets its turn.
            break;
        }
    }
    // The next reply of the same read, if any, with its own effects.
    planNextReply();
}

void ReceiveHandler::finish()
{
    const int port = m_port;
    m_stage = Stage::Idle;
    m_port = 0;
    m_plan = {};
    m_replies.clear();
    m_bytes.clear();
    emit notificationHandled(port);
    // A slot on notificationHandled may already have started the next notice through notify(); it
    // is not started twice.
    if (m_stage == Stage::Idle)
        startNext();
}

void ReceiveHandler::portClosed(int port)
{
    // Closing a port ends its notifications, also those still waiting here.
    m_queue.removeAll(port);
    // Only a read still ahead is cut off; replies already read are still applied.
    if (m_port == port && (m_stage == Stage::BeforeBuffer || m_stage == Stage::BeforeRead ||
                           m_stage == Stage::ReadingRest)) {
        m_timer.stop();
        finish();
    }
}

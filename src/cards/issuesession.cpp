/*
 * Carries out the issuing transitions: a chosen mode opens issuing and drops any pending
 * initialisation. A save or a duplicate refusal closes issuing, except in a batch. end() sends the
 * read-mode frame, then returns to idle. The gate groups are one int, where group n is bit n-1.
 */
#include "cards/issuesession.h"

#include <utility>

namespace cards {

IssueSession::IssueSession(std::function<void(bool)> sendReadMode)
    : m_sendReadMode(std::move(sendReadMode))
{}

bool IssueSession::groupChosen(int group) const
{
    // Group 3 tests bit 2 (value 4). A group outside 1..8 counts as not chosen, so the mask is
    // never shifted by a negative or oversized amount.
    return group >= 1 && group <= 8 && (m_groups & (1 << (group - 1))) != 0;
}

void IssueSession::enter(Mode mode)
{
    m_mode = mode;
    m_open = true;
    m_initialisation = false;
}

void IssueSession::chooseSingle()
{
    enter(Mode::Single);
}

void IssueSession::chooseBatch()
{
    enter(Mode::Batch);
}

void IssueSession::chooseExtension()
{
    enter(Mode::Extension);
    // Clearing the remembered card keeps the card of an earlier extension from being compared with
    // this one's write.
    m_extendedCard.clear();
}

void IssueSession::startSent()
{
    m_started = true;
}

void IssueSession::setGroup(int group, bool chosen)
{
    if (group < 1 || group > 8)
        return;
    const int bit = 1 << (group - 1);
    m_groups = chosen ? (m_groups | bit) : (m_groups & ~bit);
}

void IssueSession::recordSaved()
{
    // A batch keeps its mode, open and started flags, so the next card is issued under the same
    // start.
    if (m_mode == Mode::Batch)
        return;
    if (m_mode == Mode::Extension)
        m_mode = Mode::None;
    m_open = false;
    m_started = false;
}

void IssueSession::singleCompleted()
{
    m_mode = Mode::None;
    m_open = false;
}

void IssueSession::extensionCompleted()
{
    if (m_mode == Mode::Extension)
        m_mode = Mode::None;
}

void IssueSession::duplicateRefused()
{
    if (m_mode == Mode::Batch)
        return;
    m_mode = Mode::None;
    m_open = false;
    m_started = false;
}

void IssueSession::awaitToken(Token token, const QString &card)
{
    m_token = token;
    m_tokenCard = card;
}

void IssueSession::reset()
{
    // The gate groups, the remembered cards and the last save outcome are left as they are.
    m_mode = Mode::None;
    m_open = false;
    m_started = false;
    m_token = Token::None;
    m_initialisation = false;
}

void IssueSession::end()
{
    // m_started is read before reset() clears it, so the callback learns whether a start frame
    // went out. With no callback, only the reset happens.
    if (m_sendReadMode)
        m_sendReadMode(m_started);
    reset();
}

} // namespace cards

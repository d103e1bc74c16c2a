// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessionlog.h"

SessionLog::SessionLog() = default;

SessionLog::~SessionLog() = default;

QString SessionLog::setJournal(std::unique_ptr<Journal> journal)
{
    m_journal = std::move(journal);
    m_shownState = Journal::State::Kept;
    return m_journal ? m_journal->tail(keptLines) : QString();
}

void SessionLog::beginCalculation()
{
    m_gathered.clear();
    m_calculating = true;
}

void SessionLog::print(const QString &text)
{
    if (text.isEmpty())
        return;
    if (m_calculating) {
        m_gathered += text.toUtf8();
        return;
    }
    if (m_journal)
        m_journal->append(text.toUtf8());
}

QByteArray SessionLog::endCalculation()
{
    m_calculating = false;
    if (m_journal)
        m_journal->append(m_gathered);
    QByteArray text;
    text.swap(m_gathered);
    return text;
}

void SessionLog::clear()
{
    if (m_journal)
        m_journal->startOver();
}

bool SessionLog::save(const QString &path, const std::function<QString()> &withoutJournal,
    QString *error, QString *note) const
{
    if (m_journal && m_journal->isOpen())
        return m_journal->saveTo(path, error, note);
    note->clear();
    return writePrivateFile(path, withoutJournal().toUtf8(), error);
}

void SessionLog::makeDurable()
{
    if (m_journal)
        m_journal->makeDurable();
}

QString SessionLog::takeNotice()
{
    if (!m_journal)
        return {};
    const Journal::State state = m_journal->state();
    const bool wasKept = m_shownState == Journal::State::Kept;
    const bool isKept = state == Journal::State::Kept;
    if (wasKept == isKept)
        return {};
    m_shownState = state;
    return isKept ? QStringLiteral("[journal on again]\n")
                  : QStringLiteral("[journal off: %1]\n").arg(m_journal->problem());
}

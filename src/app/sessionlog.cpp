// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessionlog.h"

// Gathers a running calculation's text in memory and writes it to the journal in one append when
// the calculation ends, so the calls come as beginCalculation(), print(), endCalculation(). Text
// printed outside that pair goes to the journal at once. Without a journal the same calls work and
// only the writing is left out.
SessionLog::SessionLog() = default;

SessionLog::~SessionLog() = default;

SegmentedLog SessionLog::setJournal(std::unique_ptr<Journal> journal)
{
    m_journal = std::move(journal);
    // Starting from Kept makes the first takeNotice() report a journal that is already off.
    m_shownState = Journal::State::Kept;
    return m_journal ? m_journal->restore(keptLines) : SegmentedLog();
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
        // Gathered even with no journal, because endCalculation() returns this text for the view.
        m_gathered += text.toUtf8();
        return;
    }
    if (m_journal)
        m_journal->append(text.toUtf8());
}

QByteArray SessionLog::endCalculation(std::optional<PressRecord> record)
{
    m_calculating = false;
    if (m_journal && record) {
        // Counts line breaks, so an unfinished last line is not included.
        record->lines = int(m_gathered.count('\n'));
        m_journal->append(m_gathered, *record);
    } else if (m_journal) {
        m_journal->append(m_gathered);
    }
    QByteArray text;
    // The swap also leaves m_gathered empty, so hasGathered() is false again.
    text.swap(m_gathered);
    return text;
}

void SessionLog::clear()
{
    if (m_journal)
        m_journal->startOver();
}

bool SessionLog::undoClear()
{
    return m_journal && m_journal->undoStartOver();
}

bool SessionLog::save(const QString &path, const QString &date,
    const std::function<SegmentedLog()> &withoutJournal, QString *error, QString *note) const
{
    if (m_journal && m_journal->isOpen())
        return m_journal->saveDocumentTo(path, date, error, note);
    note->clear();
    const std::vector<modcalc::SessionEntry> entries = sessionEntries(withoutJournal());
    const std::string document = modcalc::sessionDocument(date.toStdString(), entries);
    return writePrivateFile(path, QByteArray(document.data(), qsizetype(document.size())), error);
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
    // Only a crossing between kept and not kept gives a notice; going from one off state to
    // another gives none.
    if (wasKept == isKept)
        return {};
    m_shownState = state;
    return isKept ? QStringLiteral("[journal on again]\n")
                  : QStringLiteral("[journal off: %1]\n").arg(m_journal->problem());
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessionjournal.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <utility>

#include "journal.h"
#include "logreader.h"

namespace {

// The session's text as the journal takes it, not copied: the journal writes it during the call
// and copies only what a failed write leaves it to hold.
QByteArray bytes(std::string_view text)
{
    return QByteArray::fromRawData(text.data(), qsizetype(text.size()));
}

} // namespace

SessionJournal::SessionJournal()
    : SessionJournal(std::make_unique<Journal>())
{
    m_journal->open();
}

SessionJournal::SessionJournal(std::unique_ptr<Journal> journal)
    : m_journal(std::move(journal))
{
}

SessionJournal::~SessionJournal() = default;

bool SessionJournal::isOpen() const
{
    return m_journal->isOpen();
}

modcalc::SegmentedLog SessionJournal::restore(int maxLines)
{
    modcalc::SegmentedLog log = m_journal->restore(maxLines);
    m_failedChecks = log.failedChecks;
    return log;
}

void SessionJournal::storeText(std::string_view text)
{
    m_journal->append(bytes(text), std::exchange(m_restarted, std::nullopt));
}

void SessionJournal::storePress(const modcalc::PressRecord &record, std::string_view lines)
{
    m_journal->append(bytes(lines), record, std::exchange(m_restarted, std::nullopt));
}

void SessionJournal::storeRestart(const modcalc::LocalTime &started)
{
    m_restarted = started;
}

bool SessionJournal::startOver()
{
    // Lines a full disk holds get one more try; what still does not fit goes with the session
    // that ends, to its generation.
    return m_journal->startOver();
}

bool SessionJournal::undoStartOver()
{
    // A journal that is off, or a "c" that kept nothing, has nothing to take back.
    if (!m_journal->isOpen() || !m_journal->canUndoStartOver())
        return true;
    return m_journal->undoStartOver();
}

bool SessionJournal::save(
    const QString &path, const QString &date, QString *error, QString *note) const
{
    return m_journal->saveDocumentTo(path, date, error, note);
}

bool SessionJournal::keepsAll() const
{
    return !m_journal->holdsUnwritten() && m_journal->droppedPresses() == 0;
}

void SessionJournal::makeDurable()
{
    m_journal->makeDurable();
}

namespace {

SessionJournal::Held heldIn(const QByteArray &bytes)
{
    SessionJournal::Held held;
    modcalc::SessionDocumentWriter writer({});
    modcalc::LogSegmenter segmenter(
        [&](const modcalc::PressRecord *record, std::string_view lines, int) {
            held.text += writer.part(modcalc::documentEntry(record, lines));
            if (record)
                ++held.presses;
        },
        [&](const modcalc::LocalTime &started) {
            held.text += writer.part(modcalc::SessionRestart {started});
        });
    modcalc::forEachLine(std::string_view(bytes.constData(), size_t(bytes.size())),
        [&segmenter](std::string_view line) { segmenter.line(line); });
    segmenter.finish();
    return held;
}

} // namespace

SessionJournal::Held SessionJournal::held() const
{
    Held held = heldIn(m_journal->unwritten());
    held.lost = m_journal->droppedPresses();
    return held;
}

SessionJournal::Held SessionJournal::heldSetApart() const
{
    return heldIn(m_journal->unwrittenSetApart());
}

QString SessionJournal::heldCause() const
{
    return m_journal->filePath() + QLatin1String(": ") + m_journal->problem();
}

QString SessionJournal::takeNotice()
{
    QString notice;
    // What the window shows as plain text that the journal had as presses.
    if (const int failed = std::exchange(m_failedChecks, 0)) {
        notice = failed == 1
            ? QStringLiteral("[journal: 1 press of the kept log failed its check and shows as "
                             "plain text]\n")
            : QStringLiteral("[journal: %1 presses of the kept log failed their check and show "
                             "as plain text]\n")
                  .arg(failed);
    }
    if (m_journal->takeReopened())
        notice += QStringLiteral("[journal: %1 was removed or replaced; the journal goes on in "
                                 "the file at that path]\n")
                      .arg(m_journal->filePath());
    const bool isKept = m_journal->state() == Journal::State::Kept;
    // A journal that never opened says so once, at the start.
    if (m_shownKept == isKept)
        return notice;
    m_shownKept = isKept;
    return notice
        + (isKept ? QStringLiteral("[journal on again]\n")
                  : QStringLiteral("[journal off: %1]\n").arg(m_journal->problem()));
}

namespace {

// The folder path is in, with every link resolved: its nearest existing folder, resolved, and
// the rest of the way as written.
QString resolvedFolderOf(const QString &path)
{
    QString folder = QFileInfo(path).absolutePath();
    QString rest;
    while (!QFileInfo::exists(folder) && folder != QDir::rootPath()) {
        rest.prepend(QLatin1Char('/') + QFileInfo(folder).fileName());
        folder = QFileInfo(folder).absolutePath();
    }
    return QDir::cleanPath(QFileInfo(folder).canonicalFilePath() + rest);
}

bool isInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

bool saveSessionDocument(const modcalc::Session &session, const SessionJournal *journal,
    const QString &path, const QString &date, QString *error, QString *note)
{
    const QString journalFolder = journal ? journal->journal().folder() : Journal::defaultFolder();
    const QString resolvedJournal = resolvedFolderOf(journalFolder + QLatin1String("/log.txt"));
    if (isInside(resolvedFolderOf(path), resolvedJournal)) {
        *error = QStringLiteral("that is the journal's folder (%1), which holds modcalc's own "
                                "files; choose another folder")
                     .arg(QDir::toNativeSeparators(journalFolder));
        note->clear();
        return false;
    }
    if (journal && journal->isOpen())
        return journal->save(path, date, error, note);
    note->clear();
    const std::string document = session.document(date.toStdString());
    return writePrivateFile(path, QByteArray(document.data(), qsizetype(document.size())), error);
}

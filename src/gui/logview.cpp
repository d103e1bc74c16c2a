// SPDX-License-Identifier: GPL-3.0-or-later
#include "logview.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "fieldlook.h"

namespace {

// The bytes of a calculation's text inserted into the document at a time.
constexpr int pieceSize = 32768;

// Where the text after lines more lines from from starts (its end, if it has fewer).
qsizetype afterLines(const QByteArray &text, qsizetype from, int lines)
{
    for (int line = 0; line < lines; ++line) {
        const qsizetype end = text.indexOf('\n', from);
        if (end < 0)
            return text.size();
        from = end + 1;
    }
    return from;
}

} // namespace

LogView::LogView(QWidget *parent)
    : QTextEdit(parent)
{
    // The layout of a fresh log goes on in the event loop after a long calculation, and the
    // scroll range grows after endCalculation() has returned.
    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar] {
        if (!m_follow || m_scrollQueued)
            return;
        m_scrollQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this, bar] {
                m_scrollQueued = false;
                if (m_follow)
                    bar->setValue(newestLineAtBottom());
            },
            Qt::QueuedConnection);
    });
    connect(bar, &QScrollBar::actionTriggered, this, [this] { m_follow = false; });
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (!m_programEdit)
            m_follow = false;
    });
}

LogView::~LogView() = default;

QColor LogView::earlierSessionColour(const QPalette &palette)
{
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    // Up to half way from the text's colour to the background's, while it still reads at the
    // usual minimum for text.
    QColor dimmed = text;
    for (int step = 1; step <= 10; ++step) {
        const double t = step / 20.0;
        const QColor candidate = QColor::fromRgbF(text.redF() + (base.redF() - text.redF()) * t,
            text.greenF() + (base.greenF() - text.greenF()) * t,
            text.blueF() + (base.blueF() - text.blueF()) * t);
        if (fieldlook::contrast(candidate, base) < 4.5)
            break;
        dimmed = candidate;
    }
    return dimmed;
}

// What "c" took away: the log's text (UTF-8, its first earlierLines lines drawn dimmed), the
// blocks that start presses, and the presses.
struct LogView::Cleared
{
    QByteArray text;
    int earlierLines = 0;
    std::vector<std::pair<int, int>> marks; // block number, press id
    std::vector<Press> presses;
};

void LogView::setJournal(std::unique_ptr<Journal> journal)
{
    SegmentedLog restored = m_session.setJournal(std::move(journal));
    if (!restored.text.isEmpty()) {
        // The earlier sessions' lines are drawn apart from today's; their text stays the same.
        QTextCharFormat earlier;
        earlier.setForeground(earlierSessionColour(palette()));
        const int first = document()->blockCount() - 1;
        openEdit();
        insert(restored.text, earlier);
        closeEdit();
        m_earlierLines = int(restored.text.count(QLatin1Char('\n')));
        const QByteArray text = restored.text.toUtf8();
        int line = first;
        qsizetype at = 0; // where the segment's lines start in text
        for (LogSegment &segment : restored.segments) {
            const qsizetype end = afterLines(text, at, segment.lines);
            if (segment.record)
                addPress(document()->findBlockByNumber(line), std::move(*segment.record),
                    text.mid(at, end - at), true);
            line += segment.lines;
            at = end;
        }
        emit pressesReset();
    }
    showNotice();
}

void LogView::beginCalculation()
{
    m_cleared.reset();
    trim();
    openEdit();
    m_session.beginCalculation();
}

void LogView::print(const QString &text)
{
    if (text.isEmpty())
        return;
    m_session.print(text);
    if (m_session.isCalculating())
        return;
    openEdit();
    insert(text);
    closeEdit();
    showNotice();
}

bool LogView::atLineStart() const
{
    if (m_session.hasGathered())
        return m_session.gatheredEndsLine();
    return document()->lastBlock().length() == 1; // only the block's end
}

void LogView::endCalculation(std::optional<PressRecord> record)
{
    // A press that printed no whole line has nothing to find it by.
    if (record && !(m_session.hasGathered() && m_session.gatheredText().contains('\n')))
        record.reset();
    const int first = document()->blockCount() - 1;
    // In the journal before the document has any of it.
    const QByteArray text = m_session.endCalculation(record);
    insertUtf8(text);
    closeEdit();
    if (record) {
        record->lines = int(text.count('\n'));
        emit pressAdded(m_presses[size_t(
            addPress(document()->findBlockByNumber(first), std::move(*record), text, false))]);
    }
    showNotice();
}

int LogView::addPress(QTextBlock first, PressRecord record, const QByteArray &lines, bool earlier)
{
    const int id = m_nextPressId++;
    first.setUserState(id);
    // The summary reads only the last line, the result: a capped trace is not copied for it.
    qsizetype lastLine = lines.endsWith('\n') ? lines.size() - 1 : lines.size();
    lastLine = lastLine > 0 ? lines.lastIndexOf('\n', lastLine - 1) + 1 : 0;
    record.press.lines = lines.mid(lastLine).toStdString();
    const std::string summary = modcalc::sessionPressSummary(record.press);
    record.press.lines.clear();
    m_presses.push_back({id, std::move(record), earlier, QString::fromStdString(summary)});
    return int(m_presses.size()) - 1;
}

QTextBlock LogView::firstBlockOf(int id) const
{
    // The newest presses are the ones looked for most.
    for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous()) {
        if (block.userState() == id)
            return block;
    }
    return {};
}

const LogView::Press *LogView::findPress(int id) const
{
    // The presses are in the order of their ids.
    const auto press = std::lower_bound(m_presses.begin(), m_presses.end(), id,
        [](const Press &p, int wanted) { return p.id < wanted; });
    return press != m_presses.end() && press->id == id ? &*press : nullptr;
}

bool LogView::showPress(int id)
{
    const Press *press = findPress(id);
    const QTextBlock first = press ? firstBlockOf(id) : QTextBlock();
    if (!first.isValid())
        return false;
    QTextBlock last = first;
    for (int line = 1; line < press->record.lines && last.next().isValid(); ++line)
        last = last.next();
    QTextEdit::ExtraSelection marked;
    marked.cursor = QTextCursor(first);
    // Up to the next line's start, so that the last line is marked across the view too.
    marked.cursor.setPosition(
        last.position() + last.length() - (last.next().isValid() ? 0 : 1), QTextCursor::KeepAnchor);
    marked.format.setBackground(palette().color(QPalette::AlternateBase).darker(110));
    marked.format.setProperty(QTextFormat::FullWidthSelection, true);
    setExtraSelections({marked});
    // The whole log is laid out before the line's place is known.
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    layout->documentSize();
    m_follow = false;
    verticalScrollBar()->setValue(int(layout->blockBoundingRect(first).top()));
    return true;
}

SegmentedLog LogView::segmented() const
{
    SegmentedLog log {toPlainText(), {}};
    const QTextDocument *text = document();
    const int lines = text->blockCount() - 1; // every block but the last ends with a line break
    int loose = 0; // lines no press covers, not yet in a segment
    for (int line = 0; line < lines;) {
        const QTextBlock block = text->findBlockByNumber(line);
        const Press *press = findPress(block.userState());
        // A press whose lines the user's typing has broken up is kept as text.
        bool whole = press && line + press->record.lines <= lines;
        for (int inside = 1; whole && inside < press->record.lines; ++inside)
            whole = text->findBlockByNumber(line + inside).userState() < 0;
        if (!whole) {
            ++loose;
            ++line;
            continue;
        }
        if (loose > 0)
            log.segments.push_back({std::nullopt, loose});
        loose = 0;
        log.segments.push_back({press->record, press->record.lines});
        line += press->record.lines;
    }
    if (loose > 0)
        log.segments.push_back({std::nullopt, loose});
    return log;
}

void LogView::clearLog()
{
    auto cleared = std::make_unique<Cleared>();
    cleared->text = toPlainText().toUtf8();
    cleared->earlierLines = m_earlierLines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.userState() >= 0)
            cleared->marks.emplace_back(block.blockNumber(), block.userState());
    }
    cleared->presses.swap(m_presses);
    m_earlierLines = 0;
    setExtraSelections({});
    m_programEdit = true;
    clear();
    m_programEdit = false;
#ifdef __GLIBC__
    // The log's lines are many small blocks that glibc keeps for reuse; give the pages back so
    // "c" returns the log's memory to the device.
    malloc_trim(0);
#endif
    m_session.clear();
    m_cleared = std::move(cleared);
    emit pressesReset();
    showNotice();
}

bool LogView::undoClear()
{
    if (!m_cleared)
        return false;
    const std::unique_ptr<Cleared> cleared = std::move(m_cleared);
    m_session.undoClear();
    setExtraSelections({});
    m_programEdit = true;
    clear();
    m_programEdit = false;
    // The earlier sessions' lines dimmed again, the rest as the calculations printed it.
    const qsizetype split = afterLines(cleared->text, 0, cleared->earlierLines);
    QTextCharFormat earlier;
    earlier.setForeground(earlierSessionColour(palette()));
    openEdit();
    insert(QString::fromUtf8(cleared->text.constData(), int(split)), earlier);
    insertUtf8(cleared->text.mid(split));
    closeEdit();
    m_earlierLines = cleared->earlierLines;
    for (const auto &[number, id] : cleared->marks)
        document()->findBlockByNumber(number).setUserState(id);
    m_presses = std::move(cleared->presses);
    emit pressesReset();
    showNotice();
    return true;
}

bool LogView::save(const QString &path, QString *error, QString *note) const
{
    QString ignored;
    return m_session.save(
        path, QDate::currentDate().toString(Qt::ISODate), [this] { return segmented(); }, error,
        note ? note : &ignored);
}

void LogView::makeDurable()
{
    m_session.makeDurable();
}

// The journal's going off or on again, on a line of its own at the end of the log, outside
// the journal.
void LogView::showNotice()
{
    QString notice = m_session.takeNotice();
    if (notice.isEmpty())
        return;
    if (!atLineStart())
        notice.prepend(QLatin1Char('\n'));
    openEdit();
    insert(notice);
    closeEdit();
}

// The program's edits: plain text inserted at the end, whatever the user typed or selected in
// the log and wherever its cursor stands, and out of the undo history. One edit block holds a
// whole calculation, so the layout runs once, when it closes; and inside an edit block the
// cursor does not ask for its x position after each insert, which would lay out all the new text
// at once, before the scroll bar appears and narrows the log (twice the work on a fresh log).
void LogView::openEdit()
{
    m_programEdit = true;
    document()->setUndoRedoEnabled(false);
    m_end = QTextCursor(document());
    m_end.movePosition(QTextCursor::End);
    m_end.beginEditBlock();
}

void LogView::insert(const QString &text, const QTextCharFormat &format)
{
    m_end.insertText(text, format);
}

// Inserting in pieces costs less than an insert per line (each finds its format anew) and holds
// less than the whole trace in UTF-16 at once (10 MB for a capped one). A piece ends after a line
// break, or else before a UTF-8 continuation byte, so that no character is split.
void LogView::insertUtf8(const QByteArray &utf8)
{
    qsizetype from = 0;
    while (from < utf8.size()) {
        qsizetype end = std::min<qsizetype>(utf8.size(), from + pieceSize);
        if (end < utf8.size()) {
            const qsizetype lineEnd = utf8.lastIndexOf('\n', end - 1);
            if (lineEnd >= from) {
                end = lineEnd + 1;
            } else {
                while (end > from + 1 && (static_cast<unsigned char>(utf8.at(end)) & 0xc0) == 0x80)
                    --end;
            }
        }
        insert(QString::fromUtf8(utf8.constData() + from, int(end - from)));
        from = end;
    }
}

void LogView::closeEdit()
{
    m_end.endEditBlock();
    m_end = QTextCursor();
    document()->setUndoRedoEnabled(true);
    m_programEdit = false;
    followEnd();
}

// Drops the oldest lines down to keptLines (an unfinished last line counts as one) once the log
// holds more than trimThreshold. Removing lines from the top costs Qt's layout a pass over every
// line that stays (moving it up, some 0.7 microseconds a line here, 14 ms for 20,000): paid
// before every calculation it doubled the cost of a 1000-row table on a full log, so it is paid
// once every 10,000 lines. The removal runs on its own, before the calculation's text arrives,
// so that the layout keeps the remaining lines and only moves them (in one edit with the new
// text it would lay them all out again, six times the work). The log stays far below the height
// where Qt's text layout stops working (its fixed-point page height ends at 8,388,607 pixels,
// about 600,000 lines). The selection is made with setPosition: moving a cursor over the blocks
// one by one would lay out the text of each of them to find its x position, some 600 bytes a
// line held at once: 110 MB for a capped trace.
void LogView::trim()
{
    QTextDocument *log = document();
    const int lines = log->blockCount() - (log->lastBlock().length() == 1 ? 1 : 0);
    if (lines <= trimThreshold)
        return;
    const int excess = lines - keptLines;
    // The presses whose first lines go leave with them.
    int lastDropped = -1;
    for (QTextBlock block = log->begin(); block.isValid() && block.blockNumber() < excess;
         block = block.next())
        lastDropped = std::max(lastDropped, block.userState());
    m_earlierLines = std::max(0, m_earlierLines - excess);
    m_programEdit = true;
    log->setUndoRedoEnabled(false);
    QTextCursor oldest(log);
    oldest.setPosition(log->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
    oldest.removeSelectedText();
    log->setUndoRedoEnabled(true);
    m_programEdit = false;
    if (lastDropped >= 0) {
        const auto kept = std::find_if(m_presses.begin(), m_presses.end(),
            [lastDropped](const Press &press) { return press.id > lastDropped; });
        m_presses.erase(m_presses.begin(), kept);
        emit pressesDropped(lastDropped);
    }
}

void LogView::followEnd()
{
    m_follow = true;
    verticalScrollBar()->setValue(newestLineAtBottom());
}

int LogView::newestLineAtBottom() const
{
    const QScrollBar *bar = verticalScrollBar();
    // A log that ends with a line break ends with an empty line: the view stops above it, so
    // that the last printed line sits on the bottom row.
    const QTextBlock last = document()->lastBlock();
    if (!last.isValid() || last.length() > 1 || last == document()->firstBlock())
        return bar->maximum();
    int empty = int(std::ceil(document()->documentLayout()->blockBoundingRect(last).height()));
    if (empty <= 0) // not laid out yet
        empty = fontMetrics().lineSpacing();
    return std::max(bar->minimum(), bar->maximum() - empty);
}

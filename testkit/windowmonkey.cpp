// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowmonkey.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "catalogue.h"
#include "mainwindow.h"
#include "press.h"
#include "session.h"

namespace {

// Works the window through its own widgets and compares it with a model of what it should show. An
// action takes a snapshot, clicks or types, changes the expected snapshot by the monkey's own
// rules and lets check() compare. What a calculation prints cannot be foretold, so
// checkCalculation() judges its form instead. m_mode and m_active follow the window's algorithm
// and active field, so they are right only while reset() comes first and the window is changed
// through these methods alone. The first violation stays until the next reset().
struct Mode
{
    const char *key;
    std::array<const char *, 4> captions;
    const char *label; // nullptr: no calculation
};

// Written out again here, not taken from the window or the catalogue, so that the check is
// independent of them; WindowMonkey::tableKeys() lets a test hold it to the catalogue's keys.
const Mode modes[] = {
    {"inverse", {"Number", "Euler", "x", "x"}, "Inverse: "},
    {"rsa_crypt", {"M", "PK", "modolus", "x"}, "RSA Crypted Message: "},
    {"rsa_sign", {"M", "p", "q", "PK"}, "RSA Signed Message: "},
    {"rsa_decrypt", {"M", "p", "q", "PK"}, "RSA Decrypted Message: "},
    {"euler", {"Number", "x", "x", "x"}, nullptr},
    {"pocklington", {"Prime", "Factor", "x", "x"}, "Pocklingtons Theorem: "},
    {"gcd", {"a", "b", "x", "x"}, ""},
    {"power", {"Factor", "Number", "Power", "Modulu"}, "Power: "},
    {"order", {"Element", "Modulu", "Euler", "x"}, "Order: "},
    {"primitiv", {"Euler", "Modulu", "x", "x"}, "Primitve Element: "},
    {"RabinCrypt", {"Message", "Modulu", "x", "x"}, "Rabin Crypt: "},
    {"RabinDecrypt", {"Message", "p", "q", "x"}, "Rabin DeCrypt: "},
    {"isPrime", {"Number", "x", "x", "x"}, "Is Prime: "},
};

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The catalogue's algorithm at this place in the order of the "n" presses.
const modcalc::Algorithm &algorithmAt(int place)
{
    // The place must lie within the catalogue; m_mode does, as pickMode() wraps it by the
    // catalogue's size.
    return modcalc::catalogue()[size_t(place)];
}

// The table's entry for the algorithm at this place, or nullptr when the table lacks it.
const Mode *modeAt(int place)
{
    const std::string_view key = algorithmAt(place).key;
    const auto *mode = std::find_if(
        std::begin(modes), std::end(modes), [key](const Mode &m) { return key == m.key; });
    return mode == std::end(modes) ? nullptr : mode;
}

// What QTextDocument::toPlainText makes of typed characters.
QString asPlainText(QString text)
{
    // Each replacement is one character for one, so positions in the log stay valid.
    text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
    text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    return text;
}

} // namespace

WindowMonkey::WindowMonkey(MainWindow &window)
    : m_window(window)
{
    // The fields' object names count from 1 and the arrays from 0. The names must match the
    // window's, as findChild() gives a null pointer for one it does not find.
    for (int i = 0; i < 4; ++i)
        m_fields[i] = window.findChild<QLineEdit *>(QStringLiteral("lineEdit_%1").arg(i + 1));
    for (int d = 0; d < 10; ++d)
        m_digits[d] = window.findChild<QPushButton *>(QStringLiteral("pushButton_%1").arg(d));
    m_log = window.findChild<QTextEdit *>(QStringLiteral("output"));
    for (int i = 0; i < 4; ++i)
        m_labels[i] = window.findChild<QLabel *>(QStringLiteral("label_%1").arg(i + 1));
    m_next = window.findChild<QPushButton *>(QStringLiteral("nextAlgoButton"));
    m_forward = window.findChild<QPushButton *>(QStringLiteral("forwardButton"));
    m_clear = window.findChild<QPushButton *>(QStringLiteral("clearButton"));
    m_calculate = window.findChild<QPushButton *>(QStringLiteral("calcButton"));
}

WindowMonkey::Snapshot WindowMonkey::snapshot() const
{
    Snapshot s;
    for (QLineEdit *field : m_fields)
        s.fields << field->text();
    const QTextDocument *log = m_log->document();
    // The log's text is built anew only when its revision or character count has changed, so
    // snapshots around an action that leaves the log alone do not pay for a long log twice.
    if (log->revision() != m_logRevision || log->characterCount() != m_logCharacters) {
        m_logText = log->toPlainText();
        m_logRevision = log->revision();
        m_logCharacters = log->characterCount();
    }
    s.log = m_logText;
    s.logBlocks = m_log->document()->blockCount();
    return s;
}

QString WindowMonkey::logText() const
{
    return m_log->toPlainText();
}

void WindowMonkey::reset()
{
    m_window.changeState(toQString(algorithmAt(0).key));
    // The active field can be moved only by the forward button, so it is clicked until the first
    // field is the enabled one.
    while (!m_fields[0]->isEnabled())
        m_forward->click();
    // The fields are cleared after the algorithm is set, so that any text the switch puts into one
    // does not remain.
    for (QLineEdit *field : m_fields)
        field->clear();
    m_log->clear();
    m_mode = 0;
    m_active = 0;
    // This must come before check(), which returns at once while a violation stands.
    m_violation.clear();
    // The block count is 1 because an empty QTextDocument still has one block.
    check(QStringLiteral("reset"), snapshot(), Snapshot {{"", "", "", ""}, QString(), 1});
}

void WindowMonkey::pickMode(int presses)
{
    // The presses left over are skipped after a violation, so the message tells of the press that
    // caused it.
    for (int i = 0; i < presses && m_violation.isEmpty(); ++i) {
        Snapshot before = snapshot();
        Snapshot expected = before;
        m_next->click();
        m_mode = (m_mode + 1) % int(modcalc::catalogue().size());
        const std::string_view preset = algorithmAt(m_mode).firstFieldPreset;
        // An algorithm without a preset must leave the first field's text as it was.
        if (!preset.empty())
            expected.fields[0] = toQString(preset);
        check(QStringLiteral("n"), before, expected);
    }
}

void WindowMonkey::pressDigit(int digit)
{
    Snapshot before = snapshot();
    Snapshot expected = before;
    m_digits[digit]->click();
    expected.fields[m_active] += QString::number(digit);
    check(QString::number(digit), before, expected);
}

void WindowMonkey::pressForward()
{
    Snapshot before = snapshot();
    m_forward->click();
    m_active = (m_active + 1) % 4;
    // Moving on changes no text, so the snapshot from before is also the expected one; check()
    // sees the move through m_active.
    check(QStringLiteral(">"), before, before);
}

void WindowMonkey::pressClear()
{
    Snapshot before = snapshot();
    Snapshot expected = before;
    m_clear->click();
    // Only the active field is emptied, but the whole log is.
    expected.fields[m_active].clear();
    expected.log.clear();
    check(QStringLiteral("c"), before, expected);
}

void WindowMonkey::putIntoField(const QString &text)
{
    Snapshot before = snapshot();
    Snapshot expected = before;
    QLineEdit *field = m_fields[m_active];
    field->setText(field->text() + text);
    // setText() cuts at the field's maximum length: with a limit of 5, "1234" and "567" give
    // "12345".
    expected.fields[m_active] = (before.fields[m_active] + text).left(field->maxLength());
    // One arg() call: a second one would take a "%2" in the text for its own placeholder.
    check(QStringLiteral("text %1 into field %2").arg(text, QString::number(m_active + 1)), before,
        expected);
}

void WindowMonkey::typeIntoLog(int position, const QString &text)
{
    Snapshot before = snapshot();
    QTextCursor cursor(m_log->document());
    // The position may be far beyond the log's end, and then the text is typed at its end.
    cursor.setPosition(std::clamp(position, 0, int(before.log.size())));
    m_log->setTextCursor(cursor);
    const int at = int(cursor.position()); // before typing moves it
    // "a\nb" is typed as a, Return, b; a lone "\n" splits into two empty parts and gives one
    // Return.
    const QStringList parts = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            QTest::keyClick(m_log, Qt::Key_Return);
        for (QChar c : parts.at(i)) // keyClicks() knows Latin-1 keys only
            QTest::sendKeyEvent(QTest::Click, m_log, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    Snapshot expected = before;
    expected.log = before.log.left(at) + asPlainText(text) + before.log.mid(at);
    check(QStringLiteral("typing %1 into the log at %2").arg(text, QString::number(at)), before,
        expected);
}

void WindowMonkey::pressCalculate()
{
    Snapshot before = snapshot();
    m_calculate->click();
    Snapshot after = snapshot();
    // The log is judged here first, since the check() below takes the log after the press as
    // expected and so tests just the fields, captions and button.
    const QString what = checkCalculation(before, after.log);
    if (!what.isEmpty())
        fail(QStringLiteral("calculate"), what);
    Snapshot expected = before;
    expected.log = after.log; // checked above
    check(QStringLiteral("calculate"), before, expected);
}

// The log after a calculation is the log before it, perhaps without its oldest lines, followed
// by what the calculation printed, which ends in one of the ways a calculation may end.
QString WindowMonkey::checkCalculation(const Snapshot &before, const QString &after) const
{
    const Mode *mode = modeAt(m_mode);
    if (!mode)
        return QStringLiteral("the monkey's table has no entry for this algorithm");
    QString kept = before.log;
    if (!after.startsWith(kept)) {
        // The oldest lines may leave, whole, before the calculation's text arrives (session.h),
        // when the log would hold more than the bound: the program's lines count, not the ones
        // typed in the log, so the cut is looked for at each line's start; a drop leaves at
        // most droppedTo of the earlier lines, and only for text that found no room.
        const bool endsWithBreak = before.log.isEmpty() || before.log.endsWith(QLatin1Char('\n'));
        // "a\nb\n" has three blocks, the last one empty, and counts as two lines; "a\nb" has two
        // blocks and two lines; an empty log counts as none.
        const int lines = before.logBlocks - (endsWithBreak ? 1 : 0);
        int cut = 0;
        int dropped = 0;
        // With "a\nb\nc\n" before and "c\n6\n" after, the cut goes from 0 to 2 to 4, where "c\n"
        // matches and two lines are dropped. A cut at the very end matches too: then every earlier
        // line has left.
        while (!after.startsWith(QStringView(kept).mid(cut))) {
            const int next = int(kept.indexOf(QLatin1Char('\n'), cut));
            if (next < 0)
                return QStringLiteral("earlier log text changed, beyond dropping its oldest lines");
            cut = next + 1;
            ++dropped;
        }
        // In that example the log now has two breaks and one line was kept, so one line was added.
        // The drop is accepted only if the three earlier lines and the added one together exceed
        // keptLines, and the one kept is within droppedTo.
        const int added = int(after.count(QLatin1Char('\n'))) - (lines - dropped);
        if (lines - dropped > modcalc::Session::droppedTo
            || lines + added <= modcalc::Session::keptLines)
            return QStringLiteral("earlier log text changed, not as the bound drops it");
        // Whether or not lines were dropped, kept is now the start of the new log, so what follows
        // it is the calculation's own text.
        kept = kept.mid(cut);
    }
    const QString added = after.mid(kept.size());
    // A null label means nothing may be printed. An empty one, as gcd has, still calls for a
    // result line.
    if (!mode->label)
        return added.isEmpty() ? QString() : QStringLiteral("euler printed something");
    // This also catches a calculation that printed nothing at all.
    if (!added.endsWith(QLatin1Char('\n')))
        return QStringLiteral("the calculation does not end with a line break");
    if (added.count(QLatin1Char('\n')) > modcalc::maxTraceLines + 2)
        return QStringLiteral("more trace lines than the bound");

    // The last line of the log, and how much of it the calculation printed.
    const QString withoutBreak = after.left(after.size() - 1);
    // lastIndexOf() gives -1 when the log is a single line, which makes the start 0.
    const qsizetype lineStart = withoutBreak.lastIndexOf(QLatin1Char('\n')) + 1;
    const QString lastLine = withoutBreak.mid(lineStart);
    // Typed text without a final break shares its line with the calculation's: "abc" and then
    // "6\n" give the last line "abc6", with ownStart 3 and ownPart "6". If the earlier text ends
    // before this line, the difference is negative and becomes 0.
    const qsizetype ownStart = std::max<qsizetype>(0, kept.size() - lineStart);
    const QString ownPart = lastLine.mid(ownStart);

    const QString errorPrefix = QStringLiteral("Error: ");
    const QStringList addedLines = added.split(QLatin1Char('\n'));
    const auto errorLines = std::count_if(addedLines.begin(), addedLines.end(),
        [&](const QString &line) { return line.startsWith(errorPrefix); });
    // An ownStart of 0 means the calculation printed the whole line, so an "Error: " someone typed
    // before it does not count.
    if (lastLine.startsWith(errorPrefix) && ownStart == 0) {
        if (lastLine.size() == errorPrefix.size())
            return QStringLiteral("an error line without a reason");
        return errorLines == 1 ? QString() : QStringLiteral("more than one error line");
    }
    if (errorLines != 0)
        return QStringLiteral("an error line that is not the last line");

    // Compiled once per mode: a pattern costs more to compile than a calculation to run.
    static const auto results = [] {
        std::array<QRegularExpression, std::size(modes)> patterns;
        // For the label "Inverse: " the pattern takes "Inverse: 23" and also "gcd(6,4) != 1
        // (2)Inverse: 0", where a gcd note stands right before the label. Entries without a label
        // keep an empty pattern, which is not reached, as those modes have returned above.
        for (size_t i = 0; i < std::size(modes); ++i)
            if (modes[i].label)
                patterns[i] = QRegularExpression(
                    QStringLiteral("^(gcd\\(-?\\d+,-?\\d+\\) != 1 \\(-?\\d+\\))?%1-?\\d+$")
                        .arg(QRegularExpression::escape(QLatin1String(modes[i].label))));
        return patterns;
    }();
    // The patterns stand in the table's order, so the entry's distance from the table's start is
    // its index.
    const QRegularExpression &result = results[size_t(mode - std::begin(modes))];
    // Just the calculation's part is matched, as typed text before it on the line would break the
    // anchored pattern.
    if (!result.match(ownPart).hasMatch())
        return QStringLiteral("the last line is neither the result line nor an error line");
    return QString();
}

void WindowMonkey::check(const QString &action, const Snapshot &before, const Snapshot &expected)
{
    // Later checks are skipped after a violation, as the model may no longer agree with the
    // window.
    if (!m_violation.isEmpty())
        return;
    Q_UNUSED(before);
    const Mode *mode = modeAt(m_mode);
    if (!mode)
        return fail(action, QStringLiteral("the monkey's table has no entry for this algorithm"));
    int enabled = 0;
    for (QLineEdit *field : m_fields)
        enabled += field->isEnabled() ? 1 : 0;
    // Both halves are needed: one field may be enabled but the wrong one, or the right one along
    // with another.
    if (enabled != 1 || !m_fields[m_active]->isEnabled())
        return fail(action, QStringLiteral("not exactly the active field is enabled"));
    if (m_calculate->text() != QLatin1String(mode->key))
        return fail(action,
            QStringLiteral("the calculate button shows %1 in mode %2")
                .arg(m_calculate->text(), QLatin1String(mode->key)));
    for (size_t i = 0; i < 4; ++i)
        if (m_labels[i]->text() != QLatin1String(mode->captions[i]))
            return fail(
                action, QStringLiteral("caption %1 is %2").arg(i + 1).arg(m_labels[i]->text()));
    const Snapshot now = snapshot();
    for (int i = 0; i < 4; ++i)
        if (now.fields[i] != expected.fields[i])
            return fail(action,
                QStringLiteral("field %1 holds '%2', expected '%3'")
                    .arg(i + 1)
                    .arg(now.fields[i], expected.fields[i]));
    // The block count is not compared; it serves checkCalculation() alone. The message shows the
    // last 300 characters of each log, so a difference further up is reported but not seen in it.
    if (now.log != expected.log)
        return fail(action,
            QStringLiteral("the log reads '%1', expected '%2'")
                .arg(now.log.right(300), expected.log.right(300)));
}

void WindowMonkey::fail(const QString &action, const QString &what)
{
    // The first message is kept, because pressCalculate() calls this without looking for an
    // earlier violation.
    if (m_violation.isEmpty())
        m_violation = QStringLiteral("after %1 in mode %2: %3")
                          .arg(action, toQString(algorithmAt(m_mode).key), what);
}

QStringList WindowMonkey::tableKeys()
{
    // The keys come in the table's order, which modeAt() does not need to be the catalogue's, as
    // it searches by key.
    QStringList keys;
    for (const Mode &mode : modes)
        keys << QLatin1String(mode.key);
    return keys;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessiondocument.h"

#include "catalogue.h"

namespace modcalc {

namespace {

// A field's text on one line of the header.
std::string oneLine(std::string_view text)
{
    if (text.empty())
        return "(empty)";
    std::string line(text);
    for (char &c : line) {
        // Each character is replaced on its own, so "\r\n" becomes two spaces and the text keeps
        // its length.
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return line;
}

// Empty lines add nothing, not even a line break, so a press that printed nothing leaves just its
// header.
void appendLines(std::string &document, std::string_view lines)
{
    document += lines;
    if (!lines.empty() && lines.back() != '\n')
        document += '\n';
}

// The last line of a press's text, without its line break.
std::string_view lastLine(std::string_view lines)
{
    // One break is taken off, no more: "a\n6\n" gives "6", but "6\n\n" gives an empty last line.
    // The result is a view into the caller's text and must not outlive it.
    if (!lines.empty() && lines.back() == '\n')
        lines.remove_suffix(1);
    const size_t start = lines.rfind('\n');
    return start == std::string_view::npos ? lines : lines.substr(start + 1);
}

} // namespace

std::string sessionPressHeader(const SessionPress &press, std::string_view titleDate)
{
    std::string header = "── ";
    // Without a titleDate no date is written, even if the press has one.
    if (!titleDate.empty() && !press.date.empty() && press.date != titleDate)
        header += press.date + ' ';
    header += press.time + "  " + press.key;
    for (size_t i = 0; i < press.fields.size(); ++i) {
        header += i == 0 ? "  " : ", ";
        header += press.fields[i].caption + ' ' + oneLine(press.fields[i].text);
    }
    return header + " ──";
}

std::string sessionRestartLine(const SessionRestart &restart)
{
    return "--- modcalc started again at " + restart.started.date + ' ' + restart.started.time
        + " ---";
}

SessionDocumentWriter::SessionDocumentWriter(std::string_view date)
    : m_date(date)
{
}

std::string SessionDocumentWriter::title() const
{
    return m_date.empty() ? std::string() : "modcalc session of " + m_date + "\n\n";
}

// The empty line before what comes next, when either it or what came before is a block.
std::string SessionDocumentWriter::separated(Last next)
{
    // Text after text is not parted, and the first part has nothing before it to be parted from.
    const bool parted = m_last != Last::Nothing && (m_last == Last::Block || next == Last::Block);
    m_last = next;
    return parted ? "\n" : "";
}

std::string SessionDocumentWriter::part(const SessionEntry &entry)
{
    if (const auto *restart = std::get_if<SessionRestart>(&entry)) {
        // A second restart in a row overwrites the first, so the later one is written.
        m_restart = *restart;
        return {};
    }
    std::string text;
    if (m_restart) {
        // Counting the restart's line as a block makes the separated() call of the entry after it
        // add an empty line.
        text += separated(Last::Block);
        text += sessionRestartLine(*m_restart) + '\n';
        m_restart.reset();
    }
    if (const auto *press = std::get_if<SessionPress>(&entry)) {
        text += separated(Last::Block);
        text += sessionPressHeader(*press, m_date) + '\n';
        appendLines(text, press->lines);
    } else {
        const std::string &lines = std::get<SessionText>(entry).lines;
        // The text returned may already hold a restart's line. An empty entry skips separated(),
        // so m_last still tells what was really written last.
        if (lines.empty())
            return text;
        text += separated(Last::Text);
        appendLines(text, lines);
    }
    return text;
}

std::string sessionDocument(std::string_view date, std::span<const SessionEntry> entries)
{
    SessionDocumentWriter writer(date);
    std::string document = writer.title();
    for (const SessionEntry &entry : entries)
        document += writer.part(entry);
    return document;
}

std::string sessionPressSummary(const SessionPress &press)
{
    std::string summary = press.key;
    for (size_t i = 0; i < press.fields.size(); ++i)
        summary += (i == 0 ? " " : ", ") + oneLine(press.fields[i].text);
    switch (press.end) {
    case PressEnd::NoCalculation:
        return summary;
    case PressEnd::Error:
        return summary + " → Error";
    case PressEnd::Result:
        break;
    }
    std::string_view result = lastLine(press.lines);
    const Algorithm *algorithm = findAlgorithm(press.key);
    // With the label "Inverse: ", the line "Inverse: 23" is cut to "23". An empty label takes
    // nothing off, and the line stays whole when the key is unknown or the label is not at its
    // start.
    if (algorithm && result.substr(0, algorithm->resultLabel.size()) == algorithm->resultLabel)
        result.remove_prefix(algorithm->resultLabel.size());
    return summary + " → " + std::string(result);
}

} // namespace modcalc

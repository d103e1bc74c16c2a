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
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return line;
}

void appendLines(std::string &document, std::string_view lines)
{
    document += lines;
    if (!lines.empty() && lines.back() != '\n')
        document += '\n';
}

// The last line of a press's text, without its line break.
std::string_view lastLine(std::string_view lines)
{
    if (!lines.empty() && lines.back() == '\n')
        lines.remove_suffix(1);
    const size_t start = lines.rfind('\n');
    return start == std::string_view::npos ? lines : lines.substr(start + 1);
}

} // namespace

std::string sessionPressHeader(const SessionPress &press)
{
    std::string header = "── " + press.time + "  " + press.key;
    for (size_t i = 0; i < press.fields.size(); ++i) {
        header += i == 0 ? "  " : ", ";
        header += press.fields[i].caption + ' ' + oneLine(press.fields[i].text);
    }
    return header + " ──";
}

std::string sessionDocumentTitle(std::string_view date)
{
    return "modcalc session of " + std::string(date) + "\n\n";
}

std::string sessionEntryText(const SessionEntry &entry)
{
    std::string text;
    if (const auto *press = std::get_if<SessionPress>(&entry)) {
        text = sessionPressHeader(*press) + '\n';
        appendLines(text, press->lines);
    } else {
        appendLines(text, std::get<SessionText>(entry).lines);
    }
    return text;
}

std::string sessionDocument(std::string_view date, std::span<const SessionEntry> entries)
{
    std::string document = sessionDocumentTitle(date);
    for (const SessionEntry &entry : entries)
        document += sessionEntryText(entry);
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
    if (algorithm && result.substr(0, algorithm->resultLabel.size()) == algorithm->resultLabel)
        result.remove_prefix(algorithm->resultLabel.size());
    return summary + " → " + std::string(result);
}

} // namespace modcalc

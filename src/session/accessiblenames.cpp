// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessiblenames.h"

#include <array>

namespace modcalc {

// Puts together the texts that are spoken for the controls: a fixed table of names and
// descriptions, and short strings made from an algorithm's key, a field's caption or a finished
// press. The functions share no state and do not call one another, so they can be called in any
// order. The table is handed out as a view, while the others return strings that the caller owns.
std::span<const ControlName> controlNames()
{
    // Static storage keeps the returned span valid after the call. The count in the type goes with
    // the rows: an eighth row does not compile until it is raised.
    static constexpr std::array<ControlName, 7> names {{
        {"clearButton", "Clear",
            "Clears the active field and the log (Ctrl+Z right after brings both back; Escape "
            "clears the field alone)"},
        {"forwardButton", "Next field",
            "Moves to the next input field, round all four (Tab: the next one the algorithm "
            "reads)"},
        {"nextAlgoButton", "Next algorithm",
            "Selects the next algorithm (Ctrl+Down; Ctrl+Up the one before)"},
        {"algorithmList", "Algorithm",
            "Chooses the algorithm that calculate runs from all of them (n, Ctrl+Down and Ctrl+Up "
            "step through the same list)"},
        {"output", "Log",
            "The lines of every calculation; Ctrl+S saves them, Ctrl+H shows or hides the "
            "history of presses"},
        {"history", "History",
            "The presses of the session, newest last. Select one to see its lines in the log; "
            "Enter or a double click puts its algorithm and fields back."},
        {"button_quit", "Quit", "Quits modcalc"},
    }};
    return names;
}

std::string calculateName(std::string_view key)
{
    std::string name = "Calculate ";
    name += key;
    return name;
}

std::string fieldName(int number, std::string_view caption)
{
    if (caption == "x")
        return "Field " + std::to_string(number) + ", not used";
    return std::string(caption);
}

std::string pressAnnouncement(const SessionPress &press, std::string_view lastLine)
{
    std::string said = press.key;
    for (size_t i = 0; i < press.fields.size(); ++i) {
        // The test for the first field comes before the one for the last, so a single field gets "
        // of " and never " and ".
        said += i == 0 ? " of " : i + 1 == press.fields.size() ? " and " : ", ";
        said += press.fields[i].text.empty() ? std::string("(empty)") : press.fields[i].text;
    }
    if (!lastLine.empty()) {
        said += ": ";
        said += lastLine;
    }
    return said;
}

} // namespace modcalc

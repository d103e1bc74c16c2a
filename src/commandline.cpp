// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "press.h"

namespace commandline {

namespace {

// Runs calculations without a window: run() splits the arguments into options and field texts,
// answers help and version requests, then presses one algorithm or hands over to runBatch() for a
// press per input line. Both ways look the algorithm up in the catalogue and let press() write its
// lines through a StreamTrace to the output stream. Messages about bad usage go to the error
// stream, so the output holds only what was asked for. The outcome comes back as an exit status,
// not by ending the process.
const QString calcOption = QStringLiteral("calc");

// The standard output (or any stream) as a trace: the press's lines as they come.
class StreamTrace final : public modcalc::Trace
{
public:
    explicit StreamTrace(std::ostream &out)
        : m_out(out)
    {
    }
    // Adds no line break; the text has to bring its own.
    void line(std::string_view text) override { m_out << text; }

private:
    // Not owned: the stream must outlive the trace.
    std::ostream &m_out;
};

std::string algorithmList()
{
    std::string text = "\nAlgorithms (fields in order; x: not read):\n";
    for (const modcalc::Algorithm &algorithm : modcalc::catalogue()) {
        text += "  ";
        text += algorithm.key;
        // Pads the key to a column of 14, so "gcd" is followed by 11 blanks; a key of 14
        // characters or more still gets one blank.
        text += std::string(algorithm.key.size() < 14 ? 14 - algorithm.key.size() : 1, ' ');
        for (size_t i = 0; i < algorithm.captions.size(); ++i) {
            text += i == 0 ? "" : ", ";
            text += algorithm.captions[i];
        }
        if (!algorithm.hasCalculation())
            text += " (no calculation: prints nothing)";
        text += '\n';
    }
    return text;
}

std::string unknownAlgorithm(std::string_view key)
{
    return "unknown algorithm \"" + std::string(key) + "\" (modcalc --help lists them)";
}

// NoCalculation counts as success here, like a press that ends with its result.
int statusOf(modcalc::PressEnd end)
{
    return end == modcalc::PressEnd::Error ? exitError : exitResult;
}

// One press per line: the algorithm and up to four fields, separated by blanks. A field can hold
// no blank here; missing fields are empty. Blank lines are skipped. Each press's lines are
// followed by an empty line. A bad line is reported on the error stream and skipped, and the
// batch goes on; the status is 2 after any bad line, else 1 after any error line, else 0.
int runBatch(std::istream &in, std::ostream &out, std::ostream &err)
{
    StreamTrace trace(out);
    int status = exitResult;
    std::string line;
    // Blank and bad lines are counted too, since the increment also runs on continue, so the
    // number in a message matches the line in the input.
    for (int number = 1; std::getline(in, line); ++number) {
        std::vector<std::string> words;
        size_t at = 0;
        // Includes \r, so input with Windows line endings leaves no stray character on the last
        // field.
        const std::string_view blanks = " \t\r\v\f";
        while ((at = line.find_first_not_of(blanks, at)) != std::string::npos) {
            const size_t end = line.find_first_of(blanks, at);
            words.push_back(line.substr(at, end == std::string::npos ? end : end - at));
            // After the last word end can be npos; the next search then starts past the end, finds
            // nothing and ends the loop.
            at = end;
        }
        if (words.empty())
            continue;
        const modcalc::Algorithm *algorithm = modcalc::findAlgorithm(words[0]);
        // Five words are the algorithm and its four fields. The limit also keeps the index i - 1
        // below within fields.
        if (!algorithm || words.size() > 5) {
            err << "modcalc: line " << number << ": "
                << (algorithm ? "more than four fields" : unknownAlgorithm(words[0])) << '\n';
            // Overrides an earlier 1, and the check after the press raises the status only from 0,
            // so a 2 stays to the end: an error line followed by a bad line gives 2, and so does
            // the reverse order.
            status = exitUsage;
            continue;
        }
        // Declared inside the loop so that no field text carries over from the line before.
        modcalc::FieldTexts fields;
        for (size_t i = 1; i < words.size(); ++i)
            fields[i - 1] = words[i];
        if (modcalc::press(*algorithm, fields, trace) == modcalc::PressEnd::Error
            && status == exitResult)
            status = exitError;
        out << '\n';
    }
    out.flush();
    return status;
}

} // namespace

QCommandLineOption noJournalOption()
{
    return QCommandLineOption(QStringLiteral("no-journal"),
        QStringLiteral("Open the window without keeping its log in the journal "
                       "($XDG_STATE_HOME/modcalc/log.txt)."));
}

QCommandLineOption deviceOption()
{
    return QCommandLineOption(QStringLiteral("device"),
        QStringLiteral("Open the hand-held's frameless 320x240 face, also on a desktop."));
}

// Compares the raw arguments without a parser and stops at the first match, skipping the program
// name at index 0. With --no-journal or --device alone it returns false and the window opens.
bool requested(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        // As a string_view, == compares the characters; on the bare pointers it would compare
        // addresses.
        const std::string_view argument = argv[i];
        if (argument == "--calc" || argument.starts_with("--calc=") || argument == "--help"
            || argument == "-h" || argument == "-?" || argument == "--help-all"
            || argument == "--version" || argument == "-v")
            return true;
    }
    return false;
}

// Checks in a fixed order: parse errors, help, version, a missing --calc, stray arguments, then
// the algorithm and its fields. The first that applies decides the exit status, so nothing is
// calculated after a usage error.
int run(const QStringList &arguments, std::istream &in, std::ostream &out, std::ostream &err)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Pocket calculator for number theory and textbook public-key cryptography.\n"
        "Without options it opens the window. With --calc it presses calculate once and prints\n"
        "the lines the log would receive: exit status 0 after the result line, 1 after an\n"
        "Error: line, 2 for an unknown algorithm or bad usage. Every argument after the\n"
        "algorithm is a field text, taken as the field would hold it (it may start with -).\n"
        "--calc - reads one press per line from standard input (the algorithm and its fields\n"
        "separated by blanks) and prints an empty line after each press."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOption(QCommandLineOption(calcOption,
        QStringLiteral("Calculate with ALGORITHM (or - for one press per line of standard "
                       "input)."),
        QStringLiteral("ALGORITHM")));
    parser.addOption(noJournalOption());
    parser.addOption(deviceOption());
    parser.addPositionalArgument(QStringLiteral("fields"),
        QStringLiteral("The texts of fields 1 to 4; missing fields are empty."),
        QStringLiteral("[F1 [F2 [F3 [F4]]]]"));

    // The field texts follow the algorithm verbatim, so that "-5" is a field, not an option.
    QStringList options = arguments;
    QStringList fieldTexts;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--calc") || argument.startsWith(QLatin1String("--calc="))) {
            // "--calc" takes the next argument as its value, "--calc=" holds it already. For
            // "--calc gcd -5 10" with i = 1 the fields start at index 3: the parser sees up to
            // "gcd", and "-5" and "10" become field texts. If "--calc" comes last, mid() clamps
            // the range and the parser reports the missing value.
            const qsizetype firstField = argument == QLatin1String("--calc") ? i + 2 : i + 1;
            options = arguments.mid(0, firstField);
            fieldTexts = arguments.mid(firstField);
            break;
        }
    }
    // parse() reports failure to the caller, whereas process() would print its own message and
    // exit the program.
    if (!parser.parse(options)) {
        err << "modcalc: " << parser.errorText().toStdString() << '\n';
        return exitUsage;
    }
    bool helpAll = false;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    helpAll = parser.isSet(QStringLiteral("help-all")); // Qt 6 adds it with --help
#endif
    // Help wins over a --calc that follows it; after the algorithm, "--help" is a field text and
    // never reaches the parser.
    if (parser.isSet(help) || helpAll) {
        out << parser.helpText().toStdString() << algorithmList();
        return exitResult;
    }
    if (parser.isSet(version)) {
        out << QCoreApplication::applicationName().toStdString() << ' '
            << QCoreApplication::applicationVersion().toStdString() << '\n';
        return exitResult;
    }
    if (!parser.isSet(calcOption)) {
        err << "modcalc: nothing to do without --calc (modcalc --help)\n";
        return exitUsage;
    }
    // The options were cut off behind the algorithm, so a positional argument left here stood
    // before --calc, as in "modcalc 5 --calc gcd".
    if (!parser.positionalArguments().isEmpty()) {
        err << "modcalc: unexpected argument \""
            << parser.positionalArguments().first().toStdString() << "\" before --calc\n";
        return exitUsage;
    }

    const std::string key = parser.value(calcOption).toStdString();
    if (key == "-") {
        // A batch takes its fields from the input lines, so field arguments are refused rather
        // than silently ignored.
        if (!fieldTexts.isEmpty()) {
            err << "modcalc: --calc - reads its fields from standard input, not arguments\n";
            return exitUsage;
        }
        return runBatch(in, out, err);
    }
    const modcalc::Algorithm *algorithm = modcalc::findAlgorithm(key);
    if (!algorithm) {
        err << "modcalc: " << unknownAlgorithm(key) << '\n';
        return exitUsage;
    }
    // Must come before the copy below, which indexes the four fields by position.
    if (fieldTexts.size() > 4) {
        err << "modcalc: " << key << " takes at most four fields\n";
        return exitUsage;
    }
    modcalc::FieldTexts fields;
    for (qsizetype i = 0; i < fieldTexts.size(); ++i)
        fields[size_t(i)] = fieldTexts.at(i).toStdString();
    StreamTrace trace(out);
    const modcalc::PressEnd end = modcalc::press(*algorithm, fields, trace);
    // Flushed before the message below, so the press's lines are handed on before anything is said
    // on the error stream.
    out.flush();
    // Only a message: the status is still 0, as with "euler", which the catalogue lists without a
    // calculation.
    if (end == modcalc::PressEnd::NoCalculation)
        err << "modcalc: " << key << " has no calculation; nothing printed\n";
    return statusOf(end);
}

} // namespace commandline

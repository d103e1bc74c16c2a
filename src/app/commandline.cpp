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

// Qt's own options, which the application object takes out of the arguments: accepted here so
// that they work before --calc as before the window, and left out of --help (Qt documents them).
struct QtOption
{
    const char *name;
    bool takesValue;
};
constexpr QtOption qtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"title", true},
    {"name", true},
    {"icon", true},
    {"dialogs", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
    {"testability", false},
};

// Every option of the program, declared once: the window's start, --calc and --help read them
// from here.
struct Options
{
    explicit Options(QCommandLineParser &parser)
        : help(parser.addHelpOption())
        , version(parser.addVersionOption())
        , calc(QStringLiteral("calc"),
              QStringLiteral("Calculate with ALGORITHM (or - for one press per line of standard "
                             "input)."),
              QStringLiteral("ALGORITHM"))
        , noJournal(QStringLiteral("no-journal"),
              QStringLiteral("Open the window without keeping its log in the journal "
                             "($XDG_STATE_HOME/modcalc/log.txt)."))
        , device(QStringLiteral("device"),
              QStringLiteral("Open the hand-held's frameless 320x240 face, also on a desktop."))
    {
        parser.addOption(calc);
        parser.addOption(noJournal);
        parser.addOption(device);
        for (const QtOption &qt : qtOptions) {
            QCommandLineOption option(QString::fromLatin1(qt.name));
            if (qt.takesValue)
                option.setValueName(QStringLiteral("value"));
#if QT_VERSION >= QT_VERSION_CHECK(5, 8, 0)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
#endif
            parser.addOption(option);
        }
        parser.addPositionalArgument(QStringLiteral("fields"),
            QStringLiteral("With --calc: the texts of fields 1 to 4; missing fields are empty."),
            QStringLiteral("[F1 [F2 [F3 [F4]]]]"));
    }

    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption calc;
    QCommandLineOption noJournal;
    QCommandLineOption device;
};

// The arguments read against Options. The field texts follow --calc's algorithm verbatim, so
// that "-5" is a field, not an option.
struct ParsedArguments
{
    explicit ParsedArguments(const QStringList &arguments)
        : options(parser)
    {
        parser.setApplicationDescription(QStringLiteral(
            "Pocket calculator for number theory and textbook public-key cryptography.\n"
            "Without options it opens the window. With --calc it presses calculate once and "
            "prints\n"
            "the lines the log would receive: exit status 0 after the result line, 1 after an\n"
            "Error: line, 2 for an unknown algorithm or bad usage. Every argument after the\n"
            "algorithm is a field text, taken as the field would hold it (it may start with -).\n"
            "--calc - reads one press per line from standard input (the algorithm and its "
            "fields\n"
            "separated by blanks) and prints an empty line after each press."));
        // Qt's options are single-dash words (-platform), not bundles of letters.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        QStringList optionArguments = arguments;
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            const QString &argument = arguments.at(i);
            const bool calcWithValue = argument.startsWith(QLatin1String("--calc="));
            if (argument == QLatin1String("--calc") || calcWithValue) {
                const qsizetype firstField = calcWithValue ? i + 1 : i + 2;
                optionArguments = arguments.mid(0, firstField);
                fieldTexts = withoutQtOptions(arguments.mid(firstField));
                break;
            }
            if (qtOptionTakesValue(argument))
                ++i; // its value may look like anything, --calc included
        }
        valid = parser.parse(optionArguments);
    }

    bool isSet(const QCommandLineOption &option) const { return parser.isSet(option); }
    bool helpRequested() const
    {
        bool helpAll = false;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        helpAll = parser.isSet(QStringLiteral("help-all")); // Qt 6 adds it with --help
#endif
        return isSet(options.help) || helpAll;
    }

    // The Qt option an argument names (-platform, --platform, -style=fusion), or nullptr.
    static const QtOption *qtOption(const QString &argument)
    {
        if (!argument.startsWith(QLatin1Char('-')))
            return nullptr;
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype value = name.indexOf(QLatin1Char('='));
        if (value >= 0)
            name.truncate(value);
        for (const QtOption &qt : qtOptions) {
            if (name == QLatin1String(qt.name))
                return &qt;
        }
        return nullptr;
    }

    // Whether the argument is a Qt option whose value is the next argument.
    static bool qtOptionTakesValue(const QString &argument)
    {
        const QtOption *qt = qtOption(argument);
        return qt && qt->takesValue && !argument.contains(QLatin1Char('='));
    }

    // The field texts without the Qt options among them: no field text names one, since a
    // number never starts with a letter.
    static QStringList withoutQtOptions(const QStringList &texts)
    {
        QStringList fields;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (!qtOption(texts.at(i)))
                fields << texts.at(i);
            else if (qtOptionTakesValue(texts.at(i)))
                ++i;
        }
        return fields;
    }

    QCommandLineParser parser;
    const Options options;
    QStringList fieldTexts;
    bool valid = false;
};

// The standard output (or any stream) as a trace: the press's lines as they come.
class StreamTrace final : public modcalc::Trace
{
public:
    explicit StreamTrace(std::ostream &out)
        : m_out(out)
    {
    }
    void print(std::string_view text) override { m_out << text; }

private:
    std::ostream &m_out;
};

std::string algorithmList()
{
    std::string text = "\nAlgorithms (fields in order; x: not read):\n";
    for (const modcalc::Algorithm &algorithm : modcalc::catalogue()) {
        text += "  ";
        text += algorithm.key;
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
    for (int number = 1; std::getline(in, line); ++number) {
        std::vector<std::string> words;
        size_t at = 0;
        const std::string_view blanks = " \t\r\v\f";
        while ((at = line.find_first_not_of(blanks, at)) != std::string::npos) {
            const size_t end = line.find_first_of(blanks, at);
            words.push_back(line.substr(at, end == std::string::npos ? end : end - at));
            at = end;
        }
        if (words.empty())
            continue;
        const modcalc::Algorithm *algorithm = modcalc::findAlgorithm(words[0]);
        if (!algorithm || words.size() > 5) {
            err << "modcalc: line " << number << ": "
                << (algorithm ? "more than four fields" : unknownAlgorithm(words[0])) << '\n';
            status = exitUsage;
            continue;
        }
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

Request read(const QStringList &arguments)
{
    const ParsedArguments parsed(arguments);
    Request request;
    request.valid = parsed.valid;
    request.window = parsed.valid && !parsed.isSet(parsed.options.calc) && !parsed.helpRequested()
        && !parsed.isSet(parsed.options.version);
    request.noJournal = parsed.valid && parsed.isSet(parsed.options.noJournal);
    request.device = parsed.valid && parsed.isSet(parsed.options.device);
    if (request.window)
        request.strayFields = parsed.parser.positionalArguments();
    return request;
}

QStringList processArguments(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QString strayFieldsMessage(const QStringList &strayFields)
{
    return QStringLiteral("modcalc: \"%1\" ignored: fields are given to --calc, as in "
                          "modcalc --calc inverse 7 40 (modcalc --help); the window starts with "
                          "empty fields")
        .arg(strayFields.join(QLatin1Char(' ')));
}

int run(const QStringList &arguments, std::istream &in, std::ostream &out, std::ostream &err)
{
    const ParsedArguments parsed(arguments);
    const QCommandLineParser &parser = parsed.parser;
    if (!parsed.valid) {
        err << "modcalc: " << parser.errorText().toStdString() << '\n';
        return exitUsage;
    }
    if (parsed.helpRequested()) {
        out << parser.helpText().toStdString() << algorithmList();
        return exitResult;
    }
    if (parsed.isSet(parsed.options.version)) {
        out << QCoreApplication::applicationName().toStdString() << ' '
            << QCoreApplication::applicationVersion().toStdString() << '\n';
        return exitResult;
    }
    if (!parsed.isSet(parsed.options.calc)) {
        err << "modcalc: nothing to do without --calc (modcalc --help)\n";
        return exitUsage;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << "modcalc: unexpected argument \""
            << parser.positionalArguments().first().toStdString() << "\" before --calc\n";
        return exitUsage;
    }

    const QStringList &fieldTexts = parsed.fieldTexts;
    const std::string key = parser.value(parsed.options.calc).toStdString();
    if (key == "-") {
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
    if (fieldTexts.size() > 4) {
        err << "modcalc: " << key << " takes at most four fields\n";
        return exitUsage;
    }
    modcalc::FieldTexts fields;
    for (qsizetype i = 0; i < fieldTexts.size(); ++i)
        fields[size_t(i)] = fieldTexts.at(i).toStdString();
    StreamTrace trace(out);
    const modcalc::PressEnd end = modcalc::press(*algorithm, fields, trace);
    out.flush();
    if (end == modcalc::PressEnd::NoCalculation)
        err << "modcalc: " << key << " has no calculation; nothing printed\n";
    return statusOf(end);
}

} // namespace commandline

// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "explain.h"
#include "press.h"
#include "pressrecord.h"
#include "sessiondocument.h"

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
        , echo(QStringLiteral("echo"),
              QStringLiteral("With --calc: print a line naming the time, the algorithm and the "
                             "fields it reads before each press's lines, as a saved session "
                             "does."))
        , explain(QStringLiteral("explain"),
              QStringLiteral("With --calc: after each press's lines, explain the method in "
                             "labelled steps with the press's numbers (also after the fields)."))
    {
        parser.addOption(calc);
        parser.addOption(echo);
        parser.addOption(explain);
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
    QCommandLineOption echo;
    QCommandLineOption explain;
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
            "Error: line, 2 for an unknown algorithm or bad usage, 3 when standard input or\n"
            "output fails. Every argument after the algorithm is a field text, taken as the field\n"
            "would hold it (it may start with -).\n"
            "--calc - reads one press per line of at most 4096 bytes from standard input (the\n"
            "algorithm and its fields separated by blanks) and prints an empty line after each\n"
            "press."));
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
                // No field text is an option, so --explain may follow the fields too.
                explainAfterFields = fieldTexts.removeAll(QStringLiteral("--explain")) > 0;
                break;
            }
            if (qtOptionTakesValue(argument))
                ++i; // its value may look like anything, --calc included
        }
        valid = parser.parse(optionArguments);
    }

    bool isSet(const QCommandLineOption &option) const { return parser.isSet(option); }
    bool explainRequested() const { return explainAfterFields || isSet(options.explain); }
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
    bool explainAfterFields = false;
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

// With --explain, after a press's lines: its explanation, one indented "label: text" line a step.
void printExplanation(
    std::ostream &out, const modcalc::Algorithm &algorithm, const modcalc::FieldTexts &fields)
{
    const modcalc::Explanation explanation = modcalc::explain(algorithm, fields);
    if (explanation.empty())
        return;
    out << "Explanation:\n";
    for (const modcalc::ExplanationStep &step : explanation)
        out << "  " << step.label << ": " << step.text << '\n';
}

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
    return "unknown algorithm \"" + shown(key) + "\" (modcalc --help lists them)";
}

std::string errnoText(int error)
{
    return std::strerror(error);
}

// After a write to out failed: one line on err and the status that says so.
int outputFailed(std::ostream &err, int error)
{
    err << "modcalc: cannot write standard output (" << errnoText(error) << ")\n";
    return exitInputOutput;
}

// A standard stream ("input", "output") the process started without: one line on err and the
// status that says so.
int streamClosed(std::ostream &err, std::string_view stream)
{
    err << "modcalc: standard " << stream << " is closed\n";
    return exitInputOutput;
}

int statusOf(modcalc::PressEnd end)
{
    return end == modcalc::PressEnd::Error ? exitError : exitResult;
}

// With --echo, before a press's lines: its header as the saved session writes it, "── 21:20:03
// gcd  a 12, b 18 ──", naming the fields the algorithm reads. The field texts are shown as the
// messages show untrusted text, whole, so that none can send the terminal a control sequence.
void printHeader(
    std::ostream &out, const modcalc::Algorithm &algorithm, const modcalc::FieldTexts &fields)
{
    modcalc::PressRecord record
        = modcalc::pressRecord(algorithm, fields, modcalc::PressEnd::Result, modcalc::localNow());
    for (modcalc::SessionField &field : record.press.fields)
        field.text = shown(field.text, field.text.size());
    out << modcalc::sessionPressHeader(record.press) << '\n';
}

// The signals that end a batch, and the one of them that came (0: none yet).
constexpr std::array<int, 3> stopSignals = {SIGTERM, SIGINT, SIGHUP};
volatile std::sig_atomic_t stopSignal = 0;
// While a batch waits for input: the signal mask under which it waits (the stop signals
// unblocked). Null outside a batch.
const sigset_t *waitMask = nullptr;

extern "C" void onStopSignal(int signal)
{
    stopSignal = signal;
}

// While a batch runs, SIGTERM, SIGINT and SIGHUP are blocked: they take effect where the batch
// waits for its input (InputBuffer) and between presses, so that standard output ends after the
// press being printed, with whole lines. A signal the process ignores (nohup) stays ignored.
class StopSignals
{
public:
    StopSignals()
    {
        stopSignal = 0;
        sigset_t blocked;
        sigemptyset(&blocked);
        struct sigaction action
        {
        };
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < stopSignals.size(); ++i) {
            ::sigaction(stopSignals[i], nullptr, &m_old[i]);
            if (m_old[i].sa_handler == SIG_IGN)
                continue;
            sigaddset(&blocked, stopSignals[i]);
            ::sigaction(stopSignals[i], &action, nullptr);
        }
        ::sigprocmask(SIG_BLOCK, &blocked, &m_mask);
        m_waitMask = m_mask;
        for (const int signal : stopSignals)
            sigdelset(&m_waitMask, signal);
        waitMask = &m_waitMask;
    }
    ~StopSignals()
    {
        waitMask = nullptr;
        for (size_t i = 0; i < stopSignals.size(); ++i)
            ::sigaction(stopSignals[i], &m_old[i], nullptr);
        ::sigprocmask(SIG_SETMASK, &m_mask, nullptr);
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // The stop signal that came, whether it was handled while the batch waited or is pending
    // (blocked) now; 0 when none did.
    static int arrived()
    {
        if (stopSignal != 0)
            return int(stopSignal);
        sigset_t pending;
        if (::sigpending(&pending) != 0)
            return 0;
        for (const int signal : stopSignals) {
            if (sigismember(&pending, signal) == 1)
                return signal;
        }
        return 0;
    }

    // Ends the process by the signal, as it would have ended without the batch (a shell sees
    // 128 plus its number).
    [[noreturn]] static void endBy(int signal)
    {
        std::signal(signal, SIG_DFL);
        ::raise(signal); // pending while blocked, if it is not already
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        std::_Exit(128 + signal); // not reached
    }

private:
    std::array<struct sigaction, stopSignals.size()> m_old {};
    sigset_t m_mask; // before the batch
    sigset_t m_waitMask;
};

const char *signalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

// One press per line: the algorithm and up to four fields, separated by blanks. A field can hold
// no blank here; missing fields are empty. Blank lines are skipped. Each press's lines are
// followed by an empty line. A bad line (one longer than batchLineLimit included) is reported
// on the error stream and skipped, and the batch goes on; the status is 2 after any bad line,
// else 1 after any error line, else 0. A failed read or write ends the batch with status 3.
// With echo, each press's header comes before its lines; with explain, its explanation after them.
// SIGTERM, SIGINT or SIGHUP ends the batch after the press being printed (a line read in part is
// not pressed): standard output is flushed, one line on the error stream says after which line,
// and the process ends by the signal.
int runBatch(std::istream &in, std::ostream &out, std::ostream &err, bool echo, bool explain)
{
    StopSignals stop;
    StreamTrace trace(out);
    int status = exitResult;
    std::string line(size_t(batchLineLimit) + 1, '\0');
    for (int number = 1;; ++number) {
        in.getline(line.data(), batchLineLimit + 1);
        if (const int signal = StopSignals::arrived()) {
            const bool written = bool(out.flush());
            const int error = errno;
            err << "modcalc: " << signalName(signal) << ": the batch ends after line " << number - 1
                << '\n';
            if (!written)
                outputFailed(err, error);
            err.flush();
            StopSignals::endBy(signal);
        }
        const auto length = size_t(in.gcount()) - (in.eof() || in.fail() ? 0 : 1);
        if (in.bad())
            break;
        if (in.fail() && !in.eof()) {
            // More than the limit before the line break: the rest of the line goes unread.
            in.clear();
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            if (in.bad())
                break;
            err << "modcalc: line " << number << ": longer than " << batchLineLimit << " bytes\n";
            status = exitUsage;
            continue;
        }
        if (in.fail() && length == 0)
            break; // the end of the input
        const std::string_view text(line.data(), length);
        std::vector<std::string> words;
        size_t at = 0;
        const std::string_view blanks = " \t\r\v\f";
        while ((at = text.find_first_not_of(blanks, at)) != std::string_view::npos) {
            const size_t end = text.find_first_of(blanks, at);
            words.emplace_back(text.substr(at, end == std::string_view::npos ? end : end - at));
            at = end;
        }
        if (!words.empty()) {
            const modcalc::Algorithm *algorithm = modcalc::findAlgorithm(words[0]);
            if (!algorithm || words.size() > 5) {
                err << "modcalc: line " << number << ": "
                    << (algorithm ? "more than four fields" : unknownAlgorithm(words[0])) << '\n';
                status = exitUsage;
            } else {
                modcalc::FieldTexts fields;
                for (size_t i = 1; i < words.size(); ++i)
                    fields[i - 1] = words[i];
                if (echo)
                    printHeader(out, *algorithm, fields);
                if (modcalc::press(*algorithm, fields, trace) == modcalc::PressEnd::Error
                    && status == exitResult)
                    status = exitError;
                if (explain)
                    printExplanation(out, *algorithm, fields);
                out << '\n';
                if (!out)
                    return outputFailed(err, errno);
            }
        }
        if (in.eof())
            break;
    }
    if (in.bad()) {
        const auto *buffer = dynamic_cast<const InputBuffer *>(in.rdbuf());
        err << "modcalc: cannot read standard input ("
            << (buffer && buffer->error() ? errnoText(buffer->error()) : "read error") << ")\n";
        out.flush();
        return exitInputOutput;
    }
    if (!out.flush())
        return outputFailed(err, errno);
    return status;
}

} // namespace

InputBuffer::int_type InputBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    for (;;) {
        // In a batch, the signals that end it are let through only while it waits here.
        if (waitMask) {
            pollfd ready {m_fd, POLLIN, 0};
            if (::ppoll(&ready, 1, nullptr, waitMask) < 0 && errno == EINTR) {
                if (stopSignal != 0)
                    return traits_type::eof();
                continue;
            }
        }
        const ssize_t got = ::read(m_fd, m_buffer, sizeof m_buffer);
        if (got > 0) {
            setg(m_buffer, m_buffer, m_buffer + got);
            return traits_type::to_int_type(*gptr());
        }
        if (got == 0)
            return traits_type::eof();
        if (errno != EINTR) {
            m_error = errno;
            // The stream catches it and sets badbit.
            throw std::runtime_error("read error");
        }
    }
}

std::string shown(std::string_view text, size_t limit)
{
    std::string result;
    for (size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\' || byte == '"') {
            result += '\\';
            result += char(byte);
        } else if (byte >= 0x20 && byte < 0x7f) {
            result += char(byte);
        } else {
            static constexpr char digits[] = "0123456789abcdef";
            result += "\\x";
            result += digits[byte >> 4];
            result += digits[byte & 15];
        }
    }
    if (text.size() > limit)
        result += "...";
    return result;
}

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
        .arg(QString::fromStdString(shown(strayFields.join(QLatin1Char(' ')).toStdString())));
}

int run(const QStringList &arguments, std::istream &in, std::ostream &out, std::ostream &err,
    ClosedStreams closed)
{
    const ParsedArguments parsed(arguments);
    const QCommandLineParser &parser = parsed.parser;
    if (!parsed.valid) {
        err << "modcalc: " << shown(parser.errorText().toStdString(), 200) << '\n';
        return exitUsage;
    }
    const bool help = parsed.helpRequested();
    if (help || parsed.isSet(parsed.options.version)) {
        if (closed.output)
            return streamClosed(err, "output");
        if (help) {
            out << parser.helpText().toStdString() << algorithmList();
        } else {
            out << QCoreApplication::applicationName().toStdString() << ' '
                << QCoreApplication::applicationVersion().toStdString() << '\n';
        }
        if (!out.flush())
            return outputFailed(err, errno);
        return exitResult;
    }
    if (!parsed.isSet(parsed.options.calc)) {
        err << "modcalc: nothing to do without --calc (modcalc --help)\n";
        return exitUsage;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << "modcalc: unexpected argument \""
            << shown(parser.positionalArguments().first().toStdString()) << "\" before --calc\n";
        return exitUsage;
    }

    const QStringList &fieldTexts = parsed.fieldTexts;
    const std::string key = parser.value(parsed.options.calc).toStdString();
    if (key == "-") {
        if (!fieldTexts.isEmpty()) {
            err << "modcalc: --calc - reads its fields from standard input, not arguments\n";
            return exitUsage;
        }
        if (closed.output || closed.input)
            return streamClosed(err, closed.output ? "output" : "input");
        return runBatch(in, out, err, parsed.isSet(parsed.options.echo), parsed.explainRequested());
    }
    const modcalc::Algorithm *algorithm = modcalc::findAlgorithm(key);
    if (!algorithm) {
        err << "modcalc: " << unknownAlgorithm(key) << '\n';
        return exitUsage;
    }
    if (fieldTexts.size() > 4) {
        err << "modcalc: " << shown(key) << " takes at most four fields\n";
        return exitUsage;
    }
    if (closed.output)
        return streamClosed(err, "output");
    modcalc::FieldTexts fields;
    for (qsizetype i = 0; i < fieldTexts.size(); ++i)
        fields[size_t(i)] = fieldTexts.at(i).toStdString();
    if (parsed.isSet(parsed.options.echo))
        printHeader(out, *algorithm, fields);
    StreamTrace trace(out);
    const modcalc::PressEnd end = modcalc::press(*algorithm, fields, trace);
    if (parsed.explainRequested())
        printExplanation(out, *algorithm, fields);
    if (!out.flush())
        return outputFailed(err, errno);
    if (end == modcalc::PressEnd::NoCalculation)
        err << "modcalc: " << key << " has no calculation; nothing printed\n";
    return statusOf(end);
}

} // namespace commandline

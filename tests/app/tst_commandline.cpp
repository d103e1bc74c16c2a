// SPDX-License-Identifier: GPL-3.0-or-later
// modcalc --calc: the lines it prints, its exit statuses and its messages, run in-process on
// string streams, and a few runs of the real program with no display at all.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue.h"
#include "commandline.h"
#include "testenvironment.h"

namespace {

// Checks the command line mode of modcalc at two levels. Most tests give the arguments and input
// to commandline::run() through runInProcess() and compare the text of both streams and the status
// kept in a Run. The last three start the built program with QProcess, because a missing display,
// closed descriptors and signals exist only for a real process. Each test function reads one row
// of its _data() table per call, and the expected text of the inverse of 7 modulo 40 is shared by
// several of them.
struct Run
{
    QString out;
    QString err;
    int status;
};

// The program name goes in front of the arguments, as in argv, so the tables list only what
// follows it. The input keeps its length through toStdString(), so a NUL or a byte that is not
// UTF-8 reaches the reader unchanged.
Run runInProcess(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    std::istringstream in(input.toStdString());
    std::ostringstream out;
    std::ostringstream err;
    // The streams are turned into text only after the run has returned; the status is held until
    // then.
    const int status
        = commandline::run(QStringList {QStringLiteral("modcalc")} + arguments, in, out, err);
    return {QString::fromStdString(out.str()), QString::fromStdString(err.str()), status};
}

// The press's output and status, and its error stream: empty when err is, else containing err.
// Called last in a test function, so that a failed comparison ends the test.
void compareRun(const Run &run, const QString &out, const QString &err, int status)
{
    QCOMPARE(run.out, out);
    // An empty QString equals a null one, so a run that wrote nothing to the error stream passes
    // here.
    if (err.isEmpty())
        QCOMPARE(run.err, QString());
    else
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
    QCOMPARE(run.status, status);
}

// In each row the third and fourth numbers give the first, and the fifth and sixth give the
// second, as multiples of 40 and 7; the last two are quotient and remainder. Fourth row: 3 * 40 -
// 17 * 7 = 1, and 5 = 2 * 2 + 1. The inverse is the -17 brought into range, -17 + 40 = 23; indeed
// 7 * 23 = 161 = 4 * 40 + 1.
const QString inverse7mod40 = QStringLiteral(
    "40,7,1,0,0,1,0,0\n7,5,0,1,1,-5,5,5\n5,2,1,-5,-1,6,1,2\n2,1,-1,6,3,-17,2,1\nInverse: 23\n");

} // namespace

// Qt Test finds the private slots through the meta object. For a slot X it calls X_data() first
// and then X() once for each row, so the two names must stay in step; a renamed _data() slot would
// leave its test without rows to fetch.
class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void onePress_data();
    void onePress();
    void batch_data();
    void batch();
    void explainInBatch();
    void echoNamesEachPress_data();
    void echoNamesEachPress();
    void helpListsEveryAlgorithm_data();
    void helpListsEveryAlgorithm();
    void request_data();
    void request();
    void untrustedTextShownEscaped_data();
    void untrustedTextShownEscaped();
    void realProgramWithoutDisplay_data();
    void realProgramWithoutDisplay();
    void inputOutputFailures_data();
    void inputOutputFailures();
    void signalEndsBatchAfterAPress_data();
    void signalEndsBatchAfterAPress();
};

// Columns: the arguments after the program name, what goes to standard output, a text that the
// error stream must contain ("" for an empty error stream), and the exit status.
void CommandLineTest::onePress_data()
{
    // A row must stream its values in the order and with the types of these columns, and QFETCH
    // asks for them by the same names. A plain string literal streamed into a row becomes a
    // QString.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // 0 when nothing failed, 1 once an "Error: " line was printed, 2 when the arguments or a line
    // of a batch were refused.
    QTest::addColumn<int>("status");

    QTest::newRow("inverse 7 40") << QStringList {"--calc", "inverse", "7", "40"} << inverse7mod40
                                  << "" << 0;
    QTest::newRow("--calc=KEY") << QStringList {"--calc=inverse", "7", "40"} << inverse7mod40 << ""
                                << 0;
    // -3 after the algorithm is a field, not an option. The remainder keeps the sign of the power:
    // -3 ^ 3 = -27 = -3 * 7 - 6, hence -6 and not 1.
    QTest::newRow("a field starting with -")
        << QStringList {"--calc", "power", "1", "-3", "3", "7"} << "1*-3 ^ 3 % 7 = -6\nPower: -6\n"
        << "" << 0;
    QTest::newRow("missing fields are empty, so 0")
        << QStringList {"--calc", "isPrime"} << "Is Prime: 0\n"
        << "" << 0;
    QTest::newRow("the window's options are accepted beside --calc")
        << QStringList {"--device", "--no-journal", "--calc", "isPrime", "7"} << "Is Prime: 1\n"
        << "" << 0;
    QTest::newRow("Qt's options before --calc")
        << QStringList {"-platform", "offscreen", "--calc", "gcd", "12", "18"} << "6\n"
        << "" << 0;
    // The option and its value are taken out wherever they stand, which leaves 12 and 18 as fields
    // 1 and 2.
    QTest::newRow("Qt's options among the fields")
        << QStringList {"--calc", "gcd", "12", "-platform", "offscreen", "18", "-reverse"} << "6\n"
        << "" << 0;
    QTest::newRow("Qt's options with = and two dashes")
        << QStringList {"-style=fusion", "--platform", "offscreen", "--calc=gcd", "12", "18"}
        << "6\n"
        << "" << 0;
    // -qwindowtitle takes the next argument as its value, so the first --calc is a title and only
    // the second one chooses the algorithm.
    QTest::newRow("a Qt option's value is no option of ours")
        << QStringList {"-qwindowtitle", "--calc", "--calc", "gcd", "12", "18"} << "6\n"
        << "" << 0;
    QTest::newRow("spaces around a field")
        << QStringList {"--calc", "isPrime", " 7 "} << "Is Prime: 1\n"
        << "" << 0;
    // isPrime reads field 1 alone. Were each field parsed, "abc" would give an error line and
    // status 1.
    QTest::newRow("fields not read are not parsed")
        << QStringList {"--calc", "isPrime", "7", "abc"} << "Is Prime: 1\n"
        << "" << 0;
    // The gcd text has no line break of its own, so the result follows on the same line. It is not
    // an "Error: " line, and the status stays 0.
    QTest::newRow("gcd text, then the result on its line")
        << QStringList {"--calc", "inverse", "4", "8"} << "gcd(4,8) != 1 (4)Inverse: 0\n"
        << "" << 0;
    // Errors of a calculation belong to the press's output, so they are expected on standard
    // output while the error stream stays empty.
    QTest::newRow("error line") << QStringList {"--calc", "power", "5", "3", "-2", "7"}
                                << "Error: negative exponent\n"
                                << "" << 1;
    // Here the gcd text left the line open and an error follows, which must start on a line of its
    // own. The 20 is (3 - 1) * (11 - 1), and gcd(4, 20) = 4 means that 4 has no inverse.
    QTest::newRow("error after a line left open")
        << QStringList {"--calc", "rsa_sign", "5", "3", "11", "4"}
        << "gcd(4,20) != 1 (4)\nError: no private exponent\n"
        << "" << 1;
    // Fields are counted from 1. Exponent notation is refused as a whole, not read as 1 up to the
    // "e".
    QTest::newRow("field not a number")
        << QStringList {"--calc", "gcd", "12", "1e3"} << "Error: field 2 is not a 32-bit integer\n"
        << "" << 1;
    // 2147483648 is 2^31, one more than the largest signed 32-bit integer.
    QTest::newRow("field beyond 32 bits") << QStringList {"--calc", "isPrime", "2147483648"}
                                          << "Error: field 1 is not a 32-bit integer\n"
                                          << "" << 1;
    // Nothing to print is no failure: the status is 0, and only the error stream tells why
    // standard output is empty.
    QTest::newRow("euler has no calculation") << QStringList {"--calc", "euler", "10"} << ""
                                              << "no calculation" << 0;
    // Keys are compared with their case: "inverse" is known, "Inverse" is not. The refusal leaves
    // standard output empty.
    QTest::newRow("unknown algorithm") << QStringList {"--calc", "Inverse", "7", "40"} << ""
                                       << "unknown algorithm \"Inverse\"" << 2;
    QTest::newRow("five fields") << QStringList {"--calc", "gcd", "1", "2", "3", "4", "5"} << ""
                                 << "at most four fields" << 2;
    QTest::newRow("--calc without algorithm") << QStringList {"--calc"} << ""
                                              << "--calc" << 2;
    QTest::newRow("unknown option") << QStringList {"--bogus", "--calc", "gcd"} << ""
                                    << "bogus" << 2;
    QTest::newRow("no --calc") << QStringList {"7", "40"} << ""
                               << "--calc" << 2;
    // With "-" the presses come from standard input, so a field among the arguments has no press
    // to belong to.
    QTest::newRow("fields after --calc -") << QStringList {"--calc", "-", "7"} << ""
                                           << "standard input" << 2;
    // --explain: the press's lines as without it, then its explanation; before --calc or after
    // the fields alike. Its numbers are checked in tests/engine/tst_explain.cpp.
    const QString gcdExplained = QStringLiteral(
        "21\nExplanation:\n  Euclid: Divide the larger by the smaller and keep the remainder, "
        "until it "
        "is 0: 1071 = 2 · 462 + 147; 462 = 3 · 147 + 21; 147 = 7 · 21 + 0\n  Result: gcd(1071, "
        "462) = 21, the last remainder before 0 (signs are dropped: the gcd is never negative).\n");
    QTest::newRow("--explain after the fields")
        << QStringList {"--calc", "gcd", "1071", "462", "--explain"} << gcdExplained << "" << 0;
    QTest::newRow("--explain before --calc")
        << QStringList {"--explain", "--calc", "gcd", "1071", "462"} << gcdExplained << "" << 0;
    // The explanation follows an error line as it follows a result, and does not change the status
    // from 1.
    QTest::newRow("--explain after an error line")
        << QStringList {"--calc", "power", "5", "3", "-2", "7", "--explain"}
        << "Error: negative exponent\nExplanation:\n  Stopped: A negative exponent is a fraction, "
           "not a whole number modulo m: the program prints \"Error: negative exponent\".\n"
        << "" << 1;
    // Not even the "Explanation:" heading is printed when there was no calculation.
    QTest::newRow("--explain: euler explains nothing")
        << QStringList {"--calc", "euler", "10", "--explain"} << ""
        << "no calculation" << 0;
}

void CommandLineTest::onePress()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, status);

    compareRun(runInProcess(arguments), out, err, status);
}

// Columns: standard input, standard output, the whole error stream and the exit status.
void CommandLineTest::batch_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("status");

    // Each press is closed by an empty line, but a blank input line, with or without spaces,
    // prints nothing. The gcd of 12 and -18 is 6, without a sign.
    QTest::newRow("two presses, blank line skipped") << "isPrime 7\n\n  \ngcd 12 -18\n"
                                                     << "Is Prime: 1\n\n6\n\n"
                                                     << "" << 0;
    // Tabs and runs of spaces separate alike, the carriage return is not part of the last field,
    // and the last line counts without its line break. 3 ^ 0 = 1, so the result is 2 * 1 = 2.
    QTest::newRow("tabs, missing fields, CRLF, no final line break")
        << "power\t2  3 0 7\r\nisPrime"
        << "2*3 ^ 0 % 7 = 2\nPower: 2\n\nIs Prime: 0\n\n"
        << "" << 0;
    // The good press after the error does not bring the status back to 0.
    QTest::newRow("an error line makes the status 1")
        << "power 5 3 -2 7\nisPrime 7\n"
        << "Error: negative exponent\n\nIs Prime: 1\n\n"
        << "" << 1;
    // Unlike a single press of euler, a batch writes no "no calculation" message; the empty line
    // alone stands for the press.
    QTest::newRow("euler prints only the separating line") << "euler 10\n"
                                                           << "\n"
                                                           << "" << 0;
    QTest::newRow("bad lines are reported and skipped, status 2")
        << "isPrime 7\nfoo 1\ngcd 1 2 3 4 5\npower 5 3 -2 7\n"
        << "Is Prime: 1\n\nError: negative exponent\n\n"
        << "modcalc: line 2: unknown algorithm \"foo\" (modcalc --help lists them)\n"
           "modcalc: line 3: more than four fields\n"
        << 2;
    QTest::newRow("blank lines count in the line numbers")
        << "foo\n\ngcd 1 2 3 4 5\n"
        << ""
        << "modcalc: line 1: unknown algorithm \"foo\" (modcalc --help lists them)\n"
           "modcalc: line 3: more than four fields\n"
        << 2;
    QTest::newRow("no input") << ""
                              << ""
                              << "" << 0;
    // The limit is 4096 bytes; a longer line is reported, never held whole, and the batch goes on.
    QTest::newRow("a line of 4096 bytes is read") << "isPrime" + QString(4088, ' ') + "7\n"
                                                  << "Is Prime: 1\n\n"
                                                  << "" << 0;
    // "isPrime", the spaces and "7" make 7 + 4089 + 1 = 4097 bytes, one over the limit; the row
    // above has 4088 spaces and so exactly 4096. The line break is not counted.
    QTest::newRow("a longer line is reported and skipped")
        << "isPrime 7\nisPrime" + QString(4089, ' ') + "7\ngcd 12 18\n"
        << "Is Prime: 1\n\n6\n\n"
        << "modcalc: line 2: longer than 4096 bytes\n"
        << 2;
    // The rest of the line after the limit is skipped, not read as lines of its own.
    QTest::newRow("the rest of a longer line is skipped")
        << QString(5000, 'x') + "\ngcd 12 18\n"
        << "6\n\n"
        << "modcalc: line 1: longer than 4096 bytes\n"
        << 2;
    // The end of the input closes an overlong line as a line break does, and it is still reported
    // with its number.
    QTest::newRow("a longer last line without a line break")
        << "isPrime 7\n" + QString(100000, 'x') << "Is Prime: 1\n\n"
        << "modcalc: line 2: longer than 4096 bytes\n"
        << 2;
    // The NUL is appended as a QChar because a string literal would end at it. The message must
    // show it, or the key would look like the valid "isPrime".
    QTest::newRow("a key with a NUL in it is shown with it")
        << QString("isPrime") + QChar(0) + " 7\n"
        << ""
        << "modcalc: line 1: unknown algorithm \"isPrime\\x00\" (modcalc --help lists them)\n"
        << 2;
}

void CommandLineTest::batch()
{
    QFETCH(QString, input);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, status);

    // The streams are compared here and not by compareRun(), which only looks for a text within
    // the error stream; a batch must also fail on a message too many.
    const Run run = runInProcess({"--calc", "-"}, input.toUtf8());
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
    QCOMPARE(run.status, status);
}

// --calc - --explain: each press's explanation after its lines, before the separating line.
void CommandLineTest::explainInBatch()
{
    const Run run = runInProcess({"--calc", "-", "--explain"}, "isPrime 91\neuler 7\n");
    // Of the three line breaks at the end, the first ends the explanation, the second is the
    // separating line after isPrime and the third the one after euler, which has nothing else to
    // print.
    QCOMPARE(run.out,
        QStringLiteral("Is Prime: 0\nExplanation:\n  Divisor: 91 = 7 · 13: the smallest divisor "
                       "above 1 is 7, so 91 is not prime: 0.\n\n\n"));
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
}

// --echo puts the saved session's header before each press's lines; the press's own lines and
// the status stay as without it. Field texts in the header are escaped as messages escape
// untrusted text, but not cut. The time of day is shown as TIME.
void CommandLineTest::echoNamesEachPress_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Bytes and not a QString as in batch_data(): some rows hold 0xff or 0xc3 alone, which is not
    // UTF-8 and would not survive as text.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("status");

    QTest::newRow("one press") << QStringList {"--echo", "--calc", "gcd", "12", "18"}
                               << QByteArray()
                               << QString::fromUtf8("── TIME  gcd  a 12, b 18 ──\n6\n") << 0;
    QTest::newRow("fields not read are not named")
        << QStringList {"--echo", "--calc", "isPrime", "7", "abc"} << QByteArray()
        << QString::fromUtf8("── TIME  isPrime  Number 7 ──\nIs Prime: 1\n") << 0;
    // An empty field is named as empty but counts as 0, hence gcd(12, 0) = 12. euler gets a header
    // without fields, and the refused line "foo 1" gets none, yet makes the status 2.
    QTest::newRow("a batch: empty fields, an error, euler, a bad line")
        << QStringList {"--echo", "--calc", "-"}
        << QByteArray("gcd 12\npower 1 3 -2 7\nfoo 1\neuler 5\n")
        << QString::fromUtf8("── TIME  gcd  a 12, b (empty) ──\n12\n\n"
                             "── TIME  power  Factor 1, Number 3, Power -2, Modulu 7 ──\n"
                             "Error: negative exponent\n\n"
                             "── TIME  euler ──\n\n")
        << 2;
    // The expected text holds a backslash, an x and two digits for each control byte. Both fields
    // are bad, but only the first one is reported.
    QTest::newRow("a terminal's control sequence in a field")
        << QStringList {"--echo", "--calc", "gcd", "\x1b]0;x\x07", "18\x7f"} << QByteArray()
        << QString::fromUtf8("── TIME  gcd  a \\x1b]0;x\\x07, b 18\\x7f ──\n"
                             "Error: field 1 is not a 32-bit integer\n")
        << 1;
    // Each byte that is not printable ASCII is shown on its own, so the broken UTF-8 stays visible
    // in the header. The 70 digits pass the 64 bytes after which a message would cut a text, and
    // must still appear in full.
    QTest::newRow("a batch: control characters, bytes not UTF-8, a long field")
        << QStringList {"--echo", "--calc", "-"}
        << QByteArray("gcd \x1b[2J\x07\x7f 1\xff\nisPrime \xc3 12\nisPrime ") + QByteArray(70, '7')
            + '\n'
        << QString::fromUtf8("── TIME  gcd  a \\x1b[2J\\x07\\x7f, b 1\\xff ──\n"
                             "Error: field 1 is not a 32-bit integer\n\n"
                             "── TIME  isPrime  Number \\xc3 ──\n"
                             "Error: field 1 is not a 32-bit integer\n\n"
                             "── TIME  isPrime  Number ")
            + QString(70, '7')
            + QString::fromUtf8(" ──\nError: field 1 is not a 32-bit integer\n\n")
        << 1;
}

void CommandLineTest::echoNamesEachPress()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, out);
    QFETCH(int, status);

    Run run = runInProcess(arguments, input);
    // With the multiline option ^ matches at the start of each line, so every header of a batch is
    // replaced and not only the first. A time not written as three pairs of digits stays in the
    // output and fails the comparison.
    static const QRegularExpression time(
        QStringLiteral("^── \\d\\d:\\d\\d:\\d\\d  "), QRegularExpression::MultilineOption);
    run.out.replace(time, QString::fromUtf8("── TIME  "));
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, status);
}

void CommandLineTest::helpListsEveryAlgorithm_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("--help") << QStringList {"--help"};
    QTest::newRow("-h") << QStringList {"-h"};
    QTest::newRow("after Qt's options") << QStringList {"-platform", "offscreen", "--help"};
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QTest::newRow("--help-all after Qt's options")
        << QStringList {"-platform", "offscreen", "--help-all"};
#endif
}

void CommandLineTest::helpListsEveryAlgorithm()
{
    QFETCH(QStringList, arguments);
    const Run run = runInProcess(arguments);
    QCOMPARE(run.status, 0);
    // The window's options are listed with the command line's.
    for (const char *option : {"--calc", "--no-journal", "--device", "--echo"})
        QVERIFY2(run.out.contains(QLatin1String(option)), option);
    const QStringList lines = run.out.split('\n');
    for (const modcalc::Algorithm &algorithm : modcalc::catalogue()) {
        QStringList captions;
        for (const std::string_view caption : algorithm.captions)
            captions << QString::fromUtf8(caption.data(), int(caption.size()));
        // A string_view need not end with a NUL, so the size is passed along, here as for the
        // captions.
        const QString key = QString::fromUtf8(algorithm.key.data(), int(algorithm.key.size()));
        // The key is padded to 14 columns with the captions right behind it: "gcd" is followed by
        // 11 spaces. leftJustified() does not shorten, so a key of 14 characters or more would run
        // into its captions.
        const QString listed = key.leftJustified(14) + captions.join(", ");
        // Trimming drops the indentation of the help text, and startsWith() lets more text follow
        // the captions. On a failure the message shows the line looked for and then the whole
        // help.
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                     [&listed](const QString &line) { return line.trimmed().startsWith(listed); }),
            qPrintable(listed + "\n---\n" + run.out));
    }
}

// What the arguments ask of main(): the window (with its options), or the command line.
void CommandLineTest::request_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("window");
    QTest::addColumn<bool>("noJournal");
    QTest::addColumn<bool>("device");
    QTest::addColumn<QStringList>("strayFields");

    QTest::newRow("nothing") << QStringList {} << true << true << false << false << QStringList {};
    QTest::newRow("the window's options") << QStringList {"--no-journal", "--device"} << true
                                          << true << true << true << QStringList {};
    // "offscreen" is the value of -platform and must not turn up among the stray fields.
    QTest::newRow("Qt's options beside them")
        << QStringList {"-platform", "offscreen", "--device", "-style=fusion", "-reverse"} << true
        << true << false << true << QStringList {};
    // Fields alone do not select the command line: the window is still asked for, and they are
    // handed back so that the caller can mention them.
    QTest::newRow("fields without --calc")
        << QStringList {"7", "40"} << true << true << false << false << QStringList {"7", "40"};
    // 1 and 2 belong to the press here, so they are not stray, and --no-journal is still noted
    // although no window opens.
    QTest::newRow("--calc") << QStringList {"--no-journal", "--calc", "gcd", "1", "2"} << true
                            << false << true << false << QStringList {};
    QTest::newRow("--help") << QStringList {"--help"} << true << false << false << false
                            << QStringList {};
    QTest::newRow("-v") << QStringList {"-v"} << true << false << false << false << QStringList {};
    // An invalid request has window false too, so a caller that looks at window alone still leaves
    // the arguments to the command line.
    QTest::newRow("unknown option: the command line says so")
        << QStringList {"--bogus"} << false << false << false << false << QStringList {};
}

void CommandLineTest::request()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(bool, window);
    QFETCH(bool, noJournal);
    QFETCH(bool, device);
    QFETCH(QStringList, strayFields);

    // read() is given no streams: it only sorts the arguments and returns what they ask for.
    const commandline::Request request
        = commandline::read(QStringList {QStringLiteral("modcalc")} + arguments);
    QCOMPARE(request.valid, valid);
    QCOMPARE(request.window, window);
    QCOMPARE(request.noJournal, noJournal);
    QCOMPARE(request.device, device);
    QCOMPARE(request.strayFields, strayFields);
    // The message has to name the option that would have made the stray fields a calculation.
    if (!strayFields.isEmpty())
        QVERIFY(commandline::strayFieldsMessage(strayFields).contains(QLatin1String("--calc")));
}

void CommandLineTest::untrustedTextShownEscaped_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("printable ASCII as it is") << QByteArray("isPrime 7") << QByteArray("isPrime 7");
    QTest::newRow("an escape sequence") << QByteArray("\x1b[2Jx") << QByteArray("\\x1b[2Jx");
    // The length 4 is given because the text holds a NUL; without it the array would end after the
    // "a".
    QTest::newRow("NUL, tab, DEL") << QByteArray("a\0\t\x7f", 4) << QByteArray("a\\x00\\x09\\x7f");
    // The two characters become four. As the backslash itself is escaped, a typed \x1b cannot be
    // mistaken for a real escape byte.
    QTest::newRow("backslash and quote") << QByteArray("\\\"") << QByteArray("\\\\\\\"");
    QTest::newRow("bytes past ASCII (a C1 control in UTF-8)")
        << QByteArray("\xc2\x9b") << QByteArray("\\xc2\\x9b");
    QTest::newRow("64 bytes in full") << QByteArray(64, 'a') << QByteArray(64, 'a');
    // A million letters come out as 67 characters, the first 64 and three dots; the row above
    // shows that exactly 64 get no dots.
    QTest::newRow("cut after 64 bytes") << QByteArray(1000000, 'a') << QByteArray(64, 'a') + "...";
}

void CommandLineTest::untrustedTextShownEscaped()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, shown);
    QCOMPARE(QByteArray::fromStdString(commandline::shown(text.toStdString())), shown);
}

// The real program, with no display and no platform chosen: it must not need either.
void CommandLineTest::realProgramWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("status");

    QTest::newRow("result") << QStringList {"--calc", "inverse", "7", "40"} << "" << inverse7mod40
                            << 0;
    QTest::newRow("Qt's options before --calc")
        << QStringList {"-platform", "offscreen", "--calc", "gcd", "12", "18"} << ""
        << "6\n"
        << 0;
    QTest::newRow("error") << QStringList {"--calc", "power", "5", "3", "-2", "7"} << ""
                           << "Error: negative exponent\n"
                           << 1;
    QTest::newRow("euler") << QStringList {"--calc", "euler"} << ""
                           << "" << 0;
    QTest::newRow("unknown algorithm") << QStringList {"--calc", "nothing"} << ""
                                       << "" << 2;
    QTest::newRow("batch with an error")
        << QStringList {"--calc", "-"} << "isPrime 7\npower 5 3 -2 7\n"
        << "Is Prime: 1\n\nError: negative exponent\n\n"
        << 1;
    QTest::newRow("batch with a bad line") << QStringList {"--calc", "-"} << "isPrime 7 1 2 3 4\n"
                                           << "" << 2;
}

void CommandLineTest::realProgramWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    QFETCH(QString, out);
    QFETCH(int, status);
    if (!canStartModcalc())
        QSKIP("the emulator running this suite cannot start the program");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A display or platform inherited from the shell that runs the tests would let the program
    // start even if it needed one, and the test would prove nothing.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    startModcalc(program, arguments);
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    program.write(input.toUtf8());
    // The batch rows end only at the end of the input; without this the program would wait for
    // more lines until the time limit below. What was written before is still delivered.
    program.closeWriteChannel();
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), out);
    // Only whether it is empty is checked, not its words: empty after the inverse (status 0 with
    // lines) and after an error line (status 1), not empty after euler (status 0 without lines)
    // and after the rows with status 2.
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitCode(), status);
    // Messages only where something needs saying: not after lines printed with status 0 or 1.
    QCOMPARE(err.isEmpty(), status == 1 || (status == 0 && !out.isEmpty()));
}

// Standard input or output that fails or is closed: one message (where standard error is open)
// and status 3, not a silent success. The program's own descriptors must not stand in for a
// closed one: an eventfd takes a write of 8 bytes, such as "1234567\n".
void CommandLineTest::inputOutputFailures_data()
{
    QTest::addColumn<QString>("command"); // for sh, with $0 the program
    QTest::addColumn<QString>("message");
    // Each write to /dev/full fails as on a disk without space, so no disk has to be filled.
    QTest::newRow("a press to a full disk")
        << "\"$0\" --calc inverse 7 40 >/dev/full"
        << "modcalc: cannot write standard output (No space left on device)\n";
    QTest::newRow("a batch to a full disk")
        << "yes isPrime 7 | head -n 100000 | \"$0\" --calc - >/dev/full"
        << "modcalc: cannot write standard output (No space left on device)\n";
    // gcd(1234567, 0) is 1234567, with its line break 8 bytes: the one length that an eventfd in
    // the place of descriptor 1 would accept.
    QTest::newRow("a press of 8 bytes to a closed standard output")
        << "\"$0\" --calc gcd 1234567 0 >&-"
        << "modcalc: standard output is closed\n";
    // "6" and its line break are 2 bytes, which an eventfd refuses. That failure too must be told
    // as a closed output and not as a failed write.
    QTest::newRow("a press of 2 bytes to a closed standard output")
        << "\"$0\" --calc gcd 12 18 >&-"
        << "modcalc: standard output is closed\n";
    QTest::newRow("a batch to a closed standard output")
        << "echo gcd 1234567 0 | \"$0\" --calc - >&-"
        << "modcalc: standard output is closed\n";
    // The message has nowhere to go, so the status is all that tells of the failure.
    QTest::newRow("standard output and standard error closed")
        << "\"$0\" --calc gcd 1234567 0 >&- 2>&-"
        << "";
    QTest::newRow("a batch with everything closed") << "\"$0\" --calc - <&- >&- 2>&-"
                                                    << "";
    QTest::newRow("--help to a full disk")
        << "\"$0\" --help >/dev/full"
        << "modcalc: cannot write standard output (No space left on device)\n";
    QTest::newRow("--version to a full disk")
        << "\"$0\" --version >/dev/full"
        << "modcalc: cannot write standard output (No space left on device)\n";
    QTest::newRow("--help to a closed standard output") << "\"$0\" --help >&-"
                                                        << "modcalc: standard output is closed\n";
    QTest::newRow("--version to a closed standard output")
        << "\"$0\" --version >&-"
        << "modcalc: standard output is closed\n";
    // The status is modcalc's, passed out through descriptor 3 (sh has no pipefail).
    QTest::newRow("a batch into a pipe whose reader has gone")
        << "s=$( { { yes isPrime 7 | head -n 100000 | \"$0\" --calc -; echo $? >&3; } | true; } "
           "3>&1 ); exit \"$s\""
        << "modcalc: cannot write standard output (Broken pipe)\n";
    QTest::newRow("standard input closed") << "\"$0\" --calc - <&- >/dev/null"
                                           << "modcalc: standard input is closed\n";
    // The folder / can be opened for reading, so the failure comes only with the first read and
    // must not pass for an empty input.
    QTest::newRow("standard input a folder")
        << "\"$0\" --calc - </ >/dev/null"
        << "modcalc: cannot read standard input (Is a directory)\n";
}

void CommandLineTest::inputOutputFailures()
{
    QFETCH(QString, command);
    QFETCH(QString, message);
    if (!canStartModcalc())
        QSKIP("the emulator running this suite cannot start the program");
    QProcess program;
    // The argument after the command becomes $0 of sh -c. The commands quote it, so a path with
    // spaces works.
    program.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command, modcalcBinary()});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), message);
    // sh passes on the status of the last command of a pipeline, which is the program. In the row
    // with the departed reader the status comes through descriptor 3 instead; a program killed by
    // SIGPIPE would show there as 128 + 13 = 141.
    QCOMPARE(program.exitCode(), commandline::exitInputOutput);
}

namespace {

// The state letter of the process in /proc (R running, S sleeping, ...).
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that has gone gives '?', which the waiting loop takes as not yet asleep.
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    // The name stands in parentheses and may hold spaces and parentheses itself, so the last ")"
    // is the one that ends it. In "12 (a) b) S 1" the state is the S two characters after that
    // one.
    const qsizetype name = line.lastIndexOf(')');
    return name >= 0 && name + 2 < line.size() ? line.at(name + 2) : '?';
}

} // namespace

// A signal that ends a batch ends it after the press being printed: standard output holds whole
// presses, as many as the error stream says, whether the batch waited for input (three presses
// read, the fourth line not yet written) or was printing (a long batch into a pipe that the test
// reads only once the signal is sent).
void CommandLineTest::signalEndsBatchAfterAPress_data()
{
    QTest::addColumn<int>("signal");
    // True: the program sleeps on an input that stays open. False: it is in the middle of a long
    // output.
    QTest::addColumn<bool>("waiting");
    QTest::newRow("SIGTERM while it waits for input") << int(SIGTERM) << true;
    QTest::newRow("SIGINT while it waits for input") << int(SIGINT) << true;
    QTest::newRow("SIGHUP while it waits for input") << int(SIGHUP) << true;
    QTest::newRow("SIGTERM while it prints") << int(SIGTERM) << false;
    QTest::newRow("SIGINT while it prints") << int(SIGINT) << false;
}

void CommandLineTest::signalEndsBatchAfterAPress()
{
    QFETCH(int, signal);
    QFETCH(bool, waiting);
    if (!canStartModcalc())
        QSKIP("the emulator running this suite cannot start the program");
    const QByteArray line("inverse 7 40\n");
    // Declared before the process, so it is destroyed after it: when a check fails early, the
    // program is ended first and its input file removed then.
    QTemporaryDir folder;
    QProcess program;
    int input = -1;
    if (waiting) {
        // A FIFO that the test holds open: the program reads the three lines, then waits.
        const QByteArray fifo = QFile::encodeName(folder.path() + "/input");
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        // Opening a FIFO for reading and writing does not wait for another process on Linux. As
        // the test keeps a writing end, the program sees no end of input after the three lines and
        // has to wait.
        input = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(input >= 0);
        const QByteArray lines = line.repeated(3);
        QCOMPARE(::write(input, lines.constData(), size_t(lines.size())), ssize_t(lines.size()));
        program.setStandardInputFile(folder.path() + "/input");
    } else {
        QFile lines(folder.path() + "/input");
        QVERIFY(lines.open(QIODevice::WriteOnly));
        // A press prints 84 characters, so 200000 of them make 16.8 million, far more than a pipe
        // holds. The program is stopped by the full pipe and cannot finish the batch before the
        // signal is sent.
        lines.write(line.repeated(200000));
        // Closing writes out what is still buffered, before the program opens the file.
        lines.close();
        program.setStandardInputFile(lines.fileName());
    }
    startModcalc(program, {"--calc", "-"});
    QVERIFY(program.waitForStarted());
    if (waiting) {
        int unread = -1;
        // Both conditions are needed: an empty FIFO alone may mean that the lines are read but not
        // yet printed, and a sleeping program may not have read them yet. unread starts at -1, so
        // at least one round is made. After 500 rounds of 10 ms the signal is sent in any case,
        // and the checks below decide.
        for (int i = 0; i < 500 && (unread != 0 || processState(program.processId()) != 'S'); ++i) {
            QTest::qWait(10);
            QCOMPARE(::ioctl(input, FIONREAD, &unread), 0);
        }
    } else {
        // The first output shows that the batch has begun to print, so the signal does not meet a
        // program that is still starting.
        QVERIFY(program.waitForReadyRead(60000));
    }
    QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    // While waiting, QProcess goes on reading the output. That empties the full pipe, so the
    // program can finish the press it was printing.
    QVERIFY(program.waitForFinished(60000));
    // Closed only now, so that the end of the input cannot be what ended the batch.
    if (input >= 0)
        ::close(input);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    // The pattern covers the whole error stream, so a second message fails too. The signal's name
    // is checked only for its form; its number is compared at the end.
    const QRegularExpressionMatch said
        = QRegularExpression("^modcalc: SIG[A-Z]+: the batch ends after line (\\d+)\n$").match(err);
    QVERIFY2(said.hasMatch(), qPrintable(err));
    // The input has no blank or refused lines, so the number of the last line done is also the
    // number of presses printed.
    const int presses = said.captured(1).toInt();
    if (waiting)
        QCOMPARE(presses, 3);
    else
        QVERIFY2(presses > 0 && presses < 200000, qPrintable(err));
    // 83 characters and the separating line break make 84 for each press, so three presses give
    // 252. A press cut short shows here as a wrong length, before the long texts are compared.
    QCOMPARE(out.size(), (inverse7mod40.size() + 1) * presses);
    QCOMPARE(out, (inverse7mod40 + "\n").repeated(presses));
    // Ended by the signal, as without the batch.
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    // For a process ended by a signal QProcess gives the signal's number as exit code on Unix, so
    // a batch ended by another signal than the one sent fails here.
    QCOMPARE(program.exitCode(), signal);
}

// The guiless main makes a QCoreApplication, which QProcess and qWait() can work with and which
// needs no display, so the suite itself also runs without one.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"

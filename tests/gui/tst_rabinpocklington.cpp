// SPDX-License-Identifier: GPL-3.0-or-later
// Pocklington's certificate and the Rabin cryptosystem, each row pressed by the engine alone and
// then through the window: fields in, whole log text out, plus the mirror test and the front half
// on their own and a full encrypt/decrypt round trip over small moduli. The products of keyed
// numbers that results depend on (RSA's n and phi, Pocklington's N, Rabin's n) are pressed at the
// 32-bit bounds through the engine's press() directly, and so is a random search for a false
// certificate.
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <random>
#include <vector>

#include "intmath.h"
#include "press.h"
#include "windowdriver.h"

namespace {

// The number after "<label>" on the log line that starts with it.
qint64 numberAfter(const QString &log, const QString &label)
{
    const QRegularExpression pattern(
        QStringLiteral("^") + QRegularExpression::escape(label) + QStringLiteral("(-?\\d+)"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(log);
    if (!match.hasMatch())
        qFatal("no line starting with \"%s\" in:\n%s", qPrintable(label), qPrintable(log));
    return match.captured(1).toLongLong();
}

// A root carries the redundancy when its base-2 digits split into two equal halves; 0 counts.
bool carriesRedundancy(qint64 v)
{
    if (v == 0)
        return true;
    if (v < 0)
        return false;
    const int bits = std::bit_width(static_cast<quint64>(v));
    if (bits % 2 != 0)
        return false;
    const int half = bits / 2;
    return (v >> half) == (v & ((qint64(1) << half) - 1));
}

// The first of the roots, in the order given, that carries the redundancy; -1 when none does.
qint64 firstMirrored(const std::array<qint64, 4> &roots)
{
    for (const qint64 root : roots) {
        if (carriesRedundancy(root))
            return root;
    }
    return -1;
}

// What the decryption makes of a mirrored root: its front half.
qint64 frontHalf(qint64 root)
{
    return root >> (std::bit_width(static_cast<quint64>(root)) / 2);
}

// One message encrypted with RabinCrypt under n = p * q and, when its doubled number lies below
// n, decrypted again with RabinDecrypt in the same window.
struct RabinRound
{
    qint64 doubled = 0;
    qint64 cryptogram = 0;
    QString log; // of the decryption; empty when there was none
    std::array<qint64, 4> roots {}; // x, y, ix, iy: the order in which they are tried
    qint64 result = 0;

    bool decrypted() const { return !log.isEmpty(); }
    // The decryption printed its four roots and its result, not an error.
    bool completed() const { return decrypted() && !log.contains(QLatin1String("Error")); }
    bool amongRoots(qint64 v) const
    {
        return std::find(roots.begin(), roots.end(), v) != roots.end();
    }
};

RabinRound encryptAndDecrypt(WindowDriver &driver, int message, int p, int q)
{
    const qint64 n = qint64(p) * q;
    RabinRound round;
    const QString cryptLog = driver.calculate(
        QStringLiteral("RabinCrypt"), {QString::number(message), QString::number(n)});
    round.doubled = numberAfter(cryptLog, QStringLiteral("Doubled Number: "));
    if (round.doubled >= n)
        return round;
    round.cryptogram = numberAfter(cryptLog, QStringLiteral("Rabin Crypt: "));
    round.log = driver.calculate(QStringLiteral("RabinDecrypt"),
        {QString::number(round.cryptogram), QString::number(p), QString::number(q)});
    if (!round.completed())
        return round;
    const char *labels[] = {"x: ", "y: ", "ix: ", "iy: "};
    for (size_t i = 0; i < round.roots.size(); ++i)
        round.roots[i] = numberAfter(round.log, QLatin1String(labels[i]));
    round.result = numberAfter(round.log, QStringLiteral("Rabin DeCrypt: "));
    return round;
}

// One press through the engine, without a window.
modcalc::PressOutput pressFields(const QString &key, const QStringList &fields)
{
    modcalc::FieldTexts texts;
    for (qsizetype i = 0; i < fields.size(); ++i)
        texts[size_t(i)] = fields.at(i).toStdString();
    return modcalc::pressText(key.toStdString(), texts);
}

// Primality by trial division, written here on its own: the certificate is checked against it.
bool primeByTrialDivision(int64_t n)
{
    if (n < 2)
        return false;
    for (int64_t d = 2; d * d <= n; ++d) {
        if (n % d == 0)
            return false;
    }
    return true;
}

} // namespace

class RabinPocklingtonTest : public QObject
{
    Q_OBJECT

private slots:
    void pocklington_data();
    void pocklington() { checkCalculation(); }
    void conditionAlone_data();
    void conditionAlone();

    void rabinCrypt_data();
    void rabinCrypt() { checkCalculation(); }
    void isMirrored_data();
    void isMirrored();
    void halfNumber_data();
    void halfNumber();
    void rabinDecrypt_data();
    void rabinDecrypt() { checkCalculation(); }

    void earlyStop_data();
    void earlyStop() { checkStopAndRecovery(); }

    void roundTrip_data();
    void roundTrip();
    void roundTripRandomKeys();

    void productsAtTheBound_data();
    void productsAtTheBound();
    void noFalseCertificate();
};

// Here and in the Rabin tables below, the fields that the algorithm does not read hold 9: they
// must change nothing.
void RabinPocklingtonTest::pocklington_data()
{
    addCalculationColumns();

    calculation("3, 2: all three hold", "pocklington", {"3", "2", "9", "9"},
        {"gcd of 3 7 is 1", "2 ^ 6 % 7 = 1", "3 > 2.64575", "Pocklingtons Theorem: 1"});
    calculation("2, 3: size fails", "pocklington", {"2", "3", "9", "9"},
        {"gcd of 26 7 is 1", "3 ^ 6 % 7 = 1", "2 > 2.64575", "Pocklingtons Theorem: 0"});
    calculation("17, 2: Fermat fails, no size line", "pocklington", {"17", "2", "9", "9"},
        {"gcd of 3 35 is 1", "2 ^ 34 % 35 = 9", "Pocklingtons Theorem: 0"});
    calculation("5, 1: gcd fails", "pocklington", {"5", "1", "9", "9"},
        {"gcd of 0 6 is 6", "Pocklingtons Theorem: 0"});
    calculation("factor empty: N 1, w stays the factor", "pocklington", {"7", "", "9", "9"},
        {"gcd of 0 1 is 1", "0 ^ 0 % 1 = 0", "Pocklingtons Theorem: 0"});

    // The theorem needs a prime in field 1: with a composite one the three conditions can all hold
    // for a composite N (121 = 11^2, 341 = 11 * 31), so nothing is tested.
    calculation("40, 3: composite in field 1", "pocklington", {"40", "3", "9", "9"},
        {"Error: 40 is not prime"});
    calculation("170, 2: composite in field 1", "pocklington", {"170", "2", "9", "9"},
        {"Error: 170 is not prime"});
    calculation("negative number in field 1", "pocklington", {"-3", "5", "9", "9"},
        {"Error: -3 is not prime"});
    calculation("INT_MIN in field 1", "pocklington", {"-2147483648", "-1", "9", "9"},
        {"Error: -2147483648 is not prime"});

    // The gcd is taken of the exact power (beyond 64 bits, of its remainder by N). 343 = 7^3
    // divides 18^18 - 1 and passes the Fermat condition, so only the gcd keeps it from being
    // certified (the low 32 bits of 18^18 - 1 have gcd 1 with 343).
    calculation("19, 18: composite 343 rejected", "pocklington", {"19", "18", "9", "9"},
        {"gcd of 0 343 is 343", "Pocklingtons Theorem: 0"});
    calculation("19, 12: prime 229 certified", "pocklington", {"19", "12", "9", "9"},
        {"gcd of 8916100448255 229 is 1", "12 ^ 228 % 229 = 1", "19 > 15.1327",
            "Pocklingtons Theorem: 1"});
    // 15^15 is beyond 2^53: the line shows the exact value, not the nearest double.
    calculation("2, 15: exact power beyond double precision", "pocklington", {"2", "15", "9", "9"},
        {"gcd of 437893890380859374 31 is 1", "15 ^ 30 % 31 = 1", "2 > 5.56776",
            "Pocklingtons Theorem: 0"});
    // From 16^16 = 2^64 on the power no longer fits: the line shows (16^16 rem 49) - 1.
    calculation("3, 16: power past 64 bits shows the remainder", "pocklington",
        {"3", "16", "9", "9"}, {"gcd of 1 49 is 1", "16 ^ 48 % 49 = 8", "Pocklingtons Theorem: 0"});
    calculation("N near 2^31: Fermat over 2^31 - 2 steps", "pocklington",
        {"1073741789", "2", "9", "9"},
        {"gcd of 3 2147483579 is 1", "2 ^ 2147483578 % 2147483579 = 1", "1073741789 > 46340.9",
            "Pocklingtons Theorem: 1"});
    // N = prime * factor + 1 beyond 32 bits stops before the conditions: wrapped, 2 * (1 - 2^31)
    // + 1 would be 3 and certified, and 77261 * 55592 + 1 the Carmichael number 126217.
    calculation("2147483647, 1: N is 2^31", "pocklington", {"2147483647", "1", "9", "9"},
        {"Error: 2147483647 * 1 + 1 is not a 32-bit integer"});
    calculation("2, 1 - 2^31: N would wrap to the prime 3", "pocklington",
        {"2", "-2147483647", "9", "9"}, {"Error: 2 * -2147483647 + 1 is not a 32-bit integer"});
    calculation("77261, 55592: N would wrap to a Carmichael number", "pocklington",
        {"77261", "55592", "9", "9"}, {"Error: 77261 * 55592 + 1 is not a 32-bit integer"});
    calculation("negative factor: fractional power, N - 1 below 2", "pocklington",
        {"3", "-5", "9", "9"},
        {"gcd of -1 -14 is 1", "-5 ^ -15 % -14 = -5", "Pocklingtons Theorem: 0"});
}

// The gcd and size conditions called on their own, with operands that the calculate button no
// longer passes to them (field 1 must hold a prime there).
void RabinPocklingtonTest::conditionAlone_data()
{
    QTest::addColumn<QString>("condition"); // gcd (the first) or size (the third)
    QTest::addColumn<int>("prime");
    QTest::addColumn<int>("factor");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("result");

    auto gcd = [](const char *name, int prime, int factor, const char *line, int result) {
        QTest::addRow("gcd, %s", name) << "gcd" << prime << factor << line << result;
    };
    // 10^10 - 1 = 3^2 * 11 * 41 * 271 * 9091, exact; its low 32 bits would give gcd 1.
    gcd("45, 10: exact power, composite 451", 45, 10, "gcd of 9999999999 451 is 451\n", 0);
    // 3000 * -1000000 wraps, so e = 431655 (odd) with a negative factor.
    gcd("3000, -1000000: negative remainder of a huge power", 3000, -1000000,
        "gcd of -205220316 1294967297 is 1\n", 1);
    // e = 3 after the wrap: (-2^21)^3 = -2^63 fits, but one less does not.
    gcd("-2998267, -2097152: power is INT64_MIN", -2998267, -2097152,
        "gcd of -9311355 -10485759 is 3\n", 0);
    gcd("-1, INT_MIN: quotient wraps to a negative e", -1, INT_MIN, "gcd of -1 -2147483647 is 1\n",
        1);
    gcd("INT_MIN, -1: e = 1", INT_MIN, -1, "gcd of -2 -2147483647 is 1\n", 1);
    gcd("-1, 5: negative prime", -1, 5, "gcd of 3124 -4 is 4\n", 0);

    auto size = [](const char *name, int prime, int factor, const char *line, int result) {
        QTest::addRow("size, %s", name) << "size" << prime << factor << line << result;
    };
    size("prime equal to the root fails", 1, 0, "1 > 1\n", 0);
    size("root of 9", 4, 2, "4 > 3\n", 1);
    size("just above the root", 2, 1, "2 > 1.73205\n", 1);
    size("N 0", 1, -1, "1 > 0\n", 1);
    size("negative N has no root", -2, 1, "-2 > nan\n", 0);
}

void RabinPocklingtonTest::conditionAlone()
{
    QFETCH(QString, condition);
    QFETCH(int, prime);
    QFETCH(int, factor);
    QFETCH(QString, line);
    QFETCH(int, result);
    WindowDriver driver;
    MainWindow &window = driver.window();
    if (condition == QLatin1String("gcd"))
        QCOMPARE(window.PocklingtonFirstTest(prime, factor), result);
    else if (condition == QLatin1String("size"))
        QCOMPARE(window.PocklingtonThirdTest(prime, factor), result);
    else
        QFAIL(qPrintable(condition));
    QCOMPARE(driver.logText(), line);
}

void RabinPocklingtonTest::rabinCrypt_data()
{
    addCalculationColumns();

    calculation("5 under 77", "RabinCrypt", {"5", "77", "9", "9"},
        {"Number: 5 / 101", "Doubled Number: 45 / 101101", "45*45%77=23 / 10111",
            "Rabin Crypt: 23"});
    calculation("empty message", "RabinCrypt", {"", "77", "9", "9"},
        {"Number: 0 / 0", "Doubled Number: 0 / 0", "0*0%77=0 / 0", "Rabin Crypt: 0"});
    calculation("1 doubles to 3", "RabinCrypt", {"1", "77", "9", "9"},
        {"Number: 1 / 1", "Doubled Number: 3 / 11", "3*3%77=9 / 1001", "Rabin Crypt: 9"});
    calculation("2^15: doubled number negative", "RabinCrypt", {"32768", "77", "9", "9"},
        {"Number: 32768 / 1000000000000000",
            "Doubled Number: -2147450880 / " + QString(32, QLatin1Char('1')) + "1000000000000000"
                + "1000000000000000",
            "-2147450880*-2147450880%77=64 / 1000000", "Rabin Crypt: 64"});
    calculation("2^16: the shifted copy is lost", "RabinCrypt", {"65536", "77", "9", "9"},
        {"Number: 65536 / 10000000000000000", "Doubled Number: 65536 / 10000000000000000",
            "65536*65536%77=4 / 100", "Rabin Crypt: 4"});
    calculation("INT_MAX doubles to -1", "RabinCrypt", {"2147483647", "77", "9", "9"},
        {"Number: 2147483647 / " + QString(31, QLatin1Char('1')),
            "Doubled Number: -1 / " + QString(64, QLatin1Char('1')), "-1*-1%77=1 / 1",
            "Rabin Crypt: 1"});
    calculation("negative message is just doubled", "RabinCrypt", {"-3", "77", "9", "9"},
        {"Number: -3 / " + QString(62, QLatin1Char('1')) + "01",
            "Doubled Number: -6 / " + QString(61, QLatin1Char('1')) + "010", "-6*-6%77=36 / 100100",
            "Rabin Crypt: 36"});
    calculation("INT_MIN doubles to 0", "RabinCrypt", {"-2147483648", "77", "9", "9"},
        {"Number: -2147483648 / " + QString(33, QLatin1Char('1')) + QString(31, QLatin1Char('0')),
            "Doubled Number: 0 / 0", "0*0%77=0 / 0", "Rabin Crypt: 0"});
    calculation("negative modulus", "RabinCrypt", {"5", "-77", "9", "9"},
        {"Number: 5 / 101", "Doubled Number: 45 / 101101", "45*45%-77=23 / 10111",
            "Rabin Crypt: 23"});
    calculation("modulus -1", "RabinCrypt", {"5", "-1", "9", "9"},
        {"Number: 5 / 101", "Doubled Number: 45 / 101101", "45*45%-1=0 / 0", "Rabin Crypt: 0"});
    calculation("square far beyond 32 bits", "RabinCrypt", {"1234", "2144127233", "9", "9"},
        {"Number: 1234 / 10011010010", "Doubled Number: 2528466 / 1001101001010011010010",
            "2528466*2528466%2144127233=1497031583 / 1011001001110101110001110011111",
            "Rabin Crypt: 1497031583"});
}

void RabinPocklingtonTest::isMirrored_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("log");

    QTest::newRow("10") << 10 << 1 << lines({"number: 10 / 1010", "front: 2 / 10", "back: 2 / 10"});
    QTest::newRow("9") << 9 << 0 << lines({"number: 9 / 1001", "front: 2 / 10", "back: 1 / 1"});
    QTest::newRow("8") << 8 << 0 << lines({"number: 8 / 1000", "front: 2 / 10", "back: 0 / 0"});
    QTest::newRow("7: odd length, silent") << 7 << 0 << QString();
    QTest::newRow("0") << 0 << 1 << lines({"number: 0 / 0", "front: 0 / 0", "back: 0 / 0"});
    QTest::newRow("-4") << -4 << 0
                        << lines({"number: -4 / " + QString(62, QLatin1Char('1')) + "00",
                               "front: -4 / " + QString(62, QLatin1Char('1')) + "00",
                               "back: 0 / 0"});
    QTest::newRow("3") << 3 << 1 << lines({"number: 3 / 11", "front: 1 / 1", "back: 1 / 1"});
    QTest::newRow("2^30 + 2^15: 31 digits, silent") << (1 << 30) + (1 << 15) << 0 << QString();
    QTest::newRow("doubled 32767 (30 digits)")
        << 32767 * 32769 << 1
        << lines({"number: 1073741823 / " + QString(30, QLatin1Char('1')),
               "front: 32767 / " + QString(15, QLatin1Char('1')),
               "back: 32767 / " + QString(15, QLatin1Char('1'))});
}

void RabinPocklingtonTest::isMirrored()
{
    QFETCH(int, value);
    QFETCH(int, result);
    QFETCH(QString, log);
    WindowDriver driver;
    QCOMPARE(driver.window().isMirrored(value), result);
    QCOMPARE(driver.logText(), log);
}

void RabinPocklingtonTest::halfNumber_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("result");

    QTest::newRow("45") << 45 << 5;
    QTest::newRow("10") << 10 << 2;
    QTest::newRow("7: odd length") << 7 << 0;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("-3: unchanged") << -3 << -3;
    QTest::newRow("INT_MAX: 31 digits") << 2147483647 << 0;
    QTest::newRow("2^30 - 1: 30 digits") << (1 << 30) - 1 << (1 << 15) - 1;
}

void RabinPocklingtonTest::halfNumber()
{
    QFETCH(int, value);
    QFETCH(int, result);
    WindowDriver driver;
    QCOMPARE(driver.window().halfNumber(value), result);
    QCOMPARE(driver.logText(), QString());
}

void RabinPocklingtonTest::rabinDecrypt_data()
{
    addCalculationColumns();

    calculation("23 under 7 * 11", "RabinDecrypt", {"23", "7", "11", "9"},
        {"7 * 8 + 11 * -5 = 1", "1*23 ^ 2 % 7 = 4", "1*23 ^ 3 % 11 = 1", "a 8 / b -5", "r 4 / s 1",
            "x: 67 / 1000011", "ix: 10 / 1010", "y: 45 / 101101", "iy: 32 / 100000",
            "number: 45 / 101101", "front: 5 / 101", "back: 5 / 101", "Rabin DeCrypt: 5"});
    // The search runs out (3 * 1029 is beyond its bound for a): the exact pair is used. Message 5
    // (RabinCrypt 5, 4629 gives 2025) comes back.
    calculation("2025, 3, 1543: exact pair past the search", "RabinDecrypt",
        {"2025", "3", "1543", "9"},
        {"3 * 1029 + 1543 * -2 = 1", "1*2025 ^ 1 % 3 = 0", "1*2025 ^ 386 % 1543 = 1498",
            "a 1029 / b -2", "r 0 / s 1498", "x: 4584 / 1000111101000", "ix: 45 / 101101",
            "y: 4584 / 1000111101000", "iy: 45 / 101101", "number: 45 / 101101", "front: 5 / 101",
            "back: 5 / 101", "Rabin DeCrypt: 5"});
    // n fits in 32 bits, but q*b*r and p*a*s do not: they are combined exactly.
    calculation("2025, 2819, 2447: products beyond 32 bits", "RabinDecrypt",
        {"2025", "2819", "2447", "9"},
        {"2819 * 717 + 2447 * -826 = 1", "1*2025 ^ 705 % 2819 = 45", "1*2025 ^ 612 % 2447 = 2402",
            "a 717 / b -826", "r 45 / s 2402", "x: 4338486 / 10000100011001100110110",
            "ix: 2559607 / 1001110000111001110111", "y: 6898048 / 11010010100000110000000",
            "iy: 45 / 101101", "number: 2559607 / 1001110000111001110111",
            "front: 1249 / 10011100001", "back: 1655 / 11001110111", "number: 45 / 101101",
            "front: 5 / 101", "back: 5 / 101", "Rabin DeCrypt: 5"});
    // 4704239 * 913 wraps to 2911, and 2911 - 3 * 970 = 1 holds in 32 bits only: that pair is no
    // identity (it would decrypt message 5 to -1), so the exact one is used.
    calculation("4704239, 3: a pair that holds only modulo 2^32", "RabinDecrypt",
        {"2025", "4704239", "3", "9"},
        {"4704239 * 2 + 3 * -3136159 = 1", "1*2025 ^ 1176060 % 4704239 = 45", "1*2025 ^ 1 % 3 = 0",
            "a 2 / b -3136159", "r 45 / s 0", "x: 45 / 101101",
            "ix: 14112672 / 110101110101011110100000", "y: 14112672 / 110101110101011110100000",
            "iy: 45 / 101101", "number: 45 / 101101", "front: 5 / 101", "back: 5 / 101",
            "Rabin DeCrypt: 5"});
    calculation("4, 2: not coprime", "RabinDecrypt", {"23", "4", "2", "9"},
        {"Error: 4 and 2 are not coprime"});
    calculation("cryptogram 0", "RabinDecrypt", {"", "7", "11", "9"},
        {"7 * 8 + 11 * -5 = 1", "1*0 ^ 2 % 7 = 0", "1*0 ^ 3 % 11 = 0", "a 8 / b -5", "r 0 / s 0",
            "x: 0 / 0", "ix: 77 / 1001101", "y: 0 / 0", "iy: 77 / 1001101", "number: 0 / 0",
            "front: 0 / 0", "back: 0 / 0", "Rabin DeCrypt: 0"});
    // x = 4, ix = 73 and iy = 18 have odd lengths; only y prints its halves.
    calculation("no root mirrored", "RabinDecrypt", {"16", "7", "11", "9"},
        {"7 * 8 + 11 * -5 = 1", "1*16 ^ 2 % 7 = 4", "1*16 ^ 3 % 11 = 4", "a 8 / b -5", "r 4 / s 4",
            "x: 4 / 100", "ix: 73 / 1001001", "y: 59 / 111011", "iy: 18 / 10010",
            "number: 59 / 111011", "front: 7 / 111", "back: 3 / 11", "Rabin DeCrypt: -1"});
    calculation("y tested before ix", "RabinDecrypt", {"67", "7", "11", "9"},
        {"7 * 8 + 11 * -5 = 1", "1*67 ^ 2 % 7 = 2", "1*67 ^ 3 % 11 = 1", "a 8 / b -5", "r 2 / s 1",
            "x: 23 / 10111", "ix: 54 / 110110", "y: 12 / 1100", "iy: 65 / 1000001",
            "number: 12 / 1100", "front: 3 / 11", "back: 0 / 0", "number: 54 / 110110",
            "front: 6 / 110", "back: 6 / 110", "Rabin DeCrypt: 6"});
    // The powers are square roots only of a square: each is checked right after both are shown.
    calculation("2, 7, 11: no square root modulo q", "RabinDecrypt", {"2", "7", "11", "9"},
        {"7 * 8 + 11 * -5 = 1", "1*2 ^ 2 % 7 = 4", "1*2 ^ 3 % 11 = 8",
            "Error: no square root of 2 modulo 11 found"});
    calculation("5, 7, 11: no square root modulo p, checked first", "RabinDecrypt",
        {"5", "7", "11", "9"},
        {"7 * 8 + 11 * -5 = 1", "1*5 ^ 2 % 7 = 4", "1*5 ^ 3 % 11 = 4",
            "Error: no square root of 5 modulo 7 found"});
    // 4 is a square, but the power finds its root only for primes that are 3 mod 4.
    calculation("4, 13, 7: p is 1 mod 4", "RabinDecrypt", {"4", "13", "7", "9"},
        {"13 * 6 + 7 * -11 = 1", "1*4 ^ 3 % 13 = 12", "1*4 ^ 2 % 7 = 2",
            "Error: no square root of 4 modulo 13 found"});
    // Primes near 46,000: no a up to 999 works, so the exact pair is used.
    calculation("46271 * 46279: exact pair, products beyond 32 bits", "RabinDecrypt",
        {"1000000", "46271", "46279", "9"},
        {"46271 * 40494 + 46279 * -40487 = 1", "1*1000000 ^ 11568 % 46271 = 1000",
            "1*1000000 ^ 11570 % 46279 = 1000", "a 40494 / b -40487", "r 1000 / s 1000",
            "x: 1000 / 1111101000", "ix: 2141374609 / 1111111101000101100100010010001",
            "y: 2129806859 / 1111110111100100100011000001011",
            "iy: 11568750 / 101100001000011001101110", "number: 1000 / 1111101000",
            "front: 31 / 11111", "back: 8 / 1000", "number: 11568750 / 101100001000011001101110",
            "front: 2824 / 101100001000", "back: 1646 / 11001101110", "Rabin DeCrypt: -1"});
    // n = p * q beyond 32 bits stops first of all: roots modulo a wrapped n belong to no key.
    calculation("primes near 2^31: n beyond 32 bits", "RabinDecrypt",
        {"49", "2147483587", "2147483579", "9"},
        {"Error: 2147483587 * 2147483579 is not a 32-bit integer"});
    calculation("50647 * 61631: n just beyond 2^31", "RabinDecrypt",
        {"1310440000", "50647", "61631", "9"}, {"Error: 50647 * 61631 is not a 32-bit integer"});
    // A negative n (only p or q = -1 gets this far) stops before the roots are combined: lifted
    // by adding the negative n, they were -10 and 3 here, and for a large |n| wrapped into numbers
    // that square to nothing (1205390886 for 1825278790, -1 and 2147441099).
    calculation("p -1: negative n", "RabinDecrypt", {"2", "-1", "7", "9"},
        {"-1 * 6 + 7 * 1 = 1", "1*2 ^ 0 % -1 = 0", "1*2 ^ 2 % 7 = 4", "a 6 / b 1", "r 0 / s 4",
            "Error: -1 * 7 is negative"});
    calculation("q -1, n near -2^31: negative n", "RabinDecrypt",
        {"1825278790", "2147441099", "-1", "9"},
        {"2147441099 * 1 + -1 * 2147441098 = 1",
            "1*1825278790 ^ 536860275 % 2147441099 = 1205305788", "1*1825278790 ^ 0 % -1 = 0",
            "a 1 / b 2147441098", "r 1205305788 / s 0", "Error: 2147441099 * -1 is negative"});
    // Both -1: n = 1, whose only root is 0.
    calculation("p and q -1: n 1", "RabinDecrypt", {"5", "-1", "-1", "9"},
        {"-1 * 1 + -1 * -2 = 1", "1*5 ^ 0 % -1 = 0", "1*5 ^ 0 % -1 = 0", "a 1 / b -2", "r 0 / s 0",
            "x: 0 / 0", "ix: 1 / 1", "y: 0 / 0", "iy: 1 / 1", "number: 0 / 0", "front: 0 / 0",
            "back: 0 / 0", "Rabin DeCrypt: 0"});
    calculation("p below -1: negative exponent", "RabinDecrypt", {"23", "-5", "11", "9"},
        {"-5 * 2 + 11 * 1 = 1", "Error: negative exponent"});
    // The exact pair of INT_MIN and 1 has b = 2^31 + 1, shown in full; the sum keeps 32 bits.
    calculation("INT_MIN, 1: b beyond 32 bits", "RabinDecrypt", {"23", "-2147483648", "1", "9"},
        {"-2147483648 * 1 + 1 * 2147483649 = 1", "Error: negative exponent"});
    // 8 * 1431655765 = 2^33 - 8 would wrap to -8.
    calculation("8, 1431655765: n beyond 32 bits", "RabinDecrypt", {"1", "8", "1431655765", "9"},
        {"Error: 8 * 1431655765 is not a 32-bit integer"});
}

// An input without a sound answer (a zero divisor, no prime where one is needed, p and q not
// coprime) stops the calculation with an error line and no result line; the lines printed before
// stay, and the next calculation in the same window runs normally.
void RabinPocklingtonTest::earlyStop_data()
{
    addStopAndRecoveryColumns();

    const QString pocklingtonNext
        = lines({"gcd of 3 7 is 1", "2 ^ 6 % 7 = 1", "3 > 2.64575", "Pocklingtons Theorem: 1"});
    const QString cryptNext = lines({"Number: 5 / 101", "Doubled Number: 45 / 101101",
        "45*45%77=23 / 10111", "Rabin Crypt: 23"});
    const QString decryptNext
        = lines({"7 * 8 + 11 * -5 = 1", "1*23 ^ 2 % 7 = 4", "1*23 ^ 3 % 11 = 1", "a 8 / b -5",
            "r 4 / s 1", "x: 67 / 1000011", "ix: 10 / 1010", "y: 45 / 101101", "iy: 32 / 100000",
            "number: 45 / 101101", "front: 5 / 101", "back: 5 / 101", "Rabin DeCrypt: 5"});

    QTest::newRow("pocklington, prime empty")
        << "pocklington" << QStringList {"", "5"} << lines({"Error: 0 is not prime"})
        << QStringList {"3", "2"} << pocklingtonNext;
    QTest::newRow("pocklington, 1 is not prime")
        << "pocklington" << QStringList {"1", "-1"} << lines({"Error: 1 is not prime"})
        << QStringList {"3", "2"} << pocklingtonNext;
    QTest::newRow("pocklington, prime * factor + 1 beyond 32 bits")
        << "pocklington" << QStringList {"65537", "65535"}
        << lines({"Error: 65537 * 65535 + 1 is not a 32-bit integer"}) << QStringList {"3", "2"}
        << pocklingtonNext;
    QTest::newRow("RabinCrypt, modulus empty")
        << "RabinCrypt" << QStringList {"5", ""} << lines({"Error: division by zero"})
        << QStringList {"5", "77"} << cryptNext;
    QTest::newRow("RabinDecrypt, p empty") << "RabinDecrypt" << QStringList {"23", "", "11"}
                                           << lines({"Error: 0 and 11 are not coprime"})
                                           << QStringList {"23", "7", "11"} << decryptNext;
    QTest::newRow("RabinDecrypt, q empty")
        << "RabinDecrypt" << QStringList {"23", "7", ""} << lines({"Error: division by zero"})
        << QStringList {"23", "7", "11"} << decryptNext;
    // 1 * 1 - 0 * k = 1: the search finds a pair, and the power modulo q = 0 divides by zero.
    QTest::newRow("RabinDecrypt, p 1, q empty")
        << "RabinDecrypt" << QStringList {"23", "1", ""}
        << lines({"1 * 1 + 0 * -1 = 1", "1*23 ^ 0 % 1 = 0", "Error: division by zero"})
        << QStringList {"23", "7", "11"} << decryptNext;
    QTest::newRow("RabinDecrypt, 256 and 256") << "RabinDecrypt" << QStringList {"23", "256", "256"}
                                               << lines({"Error: 256 and 256 are not coprime"})
                                               << QStringList {"23", "7", "11"} << decryptNext;
    // 65536 * 65536 would wrap n to 0: the product is refused before the coprimality test.
    QTest::newRow("RabinDecrypt, 65536 and 65536")
        << "RabinDecrypt" << QStringList {"23", "65536", "65536"}
        << lines({"Error: 65536 * 65536 is not a 32-bit integer"}) << QStringList {"23", "7", "11"}
        << decryptNext;
    QTest::newRow("RabinDecrypt, no square root")
        << "RabinDecrypt" << QStringList {"2", "7", "11"}
        << lines({"7 * 8 + 11 * -5 = 1", "1*2 ^ 2 % 7 = 4", "1*2 ^ 3 % 11 = 8",
               "Error: no square root of 2 modulo 11 found"})
        << QStringList {"23", "7", "11"} << decryptNext;
}

// Every message whose doubled number lies below n = p * q is encrypted and decrypted again. The
// doubled number must be one of the four printed roots; the decryption returns the front half of
// the first mirrored root in the order x, y, ix, iy, which is the message unless another root
// tried earlier happens to be mirrored as well.
void RabinPocklingtonTest::roundTrip_data()
{
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("q");
    QTest::addColumn<int>("lastMessage");
    QTest::addColumn<QList<int>>("ambiguous"); // pairs: message, what it decrypts to

    QTest::newRow("7 * 11") << 7 << 11 << 7 << QList<int> {2, 5};
    QTest::newRow("19 * 23") << 19 << 23 << 15 << QList<int> {1, 11};
    QTest::newRow("127 * 131") << 127 << 131 << 127 << QList<int> {12, 102, 68, 8, 85, 10, 119, 14};
}

void RabinPocklingtonTest::roundTrip()
{
    QFETCH(int, p);
    QFETCH(int, q);
    QFETCH(int, lastMessage);
    QFETCH(QList<int>, ambiguous);
    const int n = p * q;

    WindowDriver driver;
    int message = 0;
    for (;; ++message) {
        const RabinRound round = encryptAndDecrypt(driver, message, p, q);
        if (!round.decrypted())
            break;
        const QByteArray where = "message " + QByteArray::number(message);
        QVERIFY2(round.completed(), where + "\n" + round.log.toUtf8());

        for (const qint64 root : round.roots)
            QVERIFY2(root >= 0 && root <= n, where);
        QVERIFY2(round.amongRoots(round.doubled), where);
        const qint64 mirrored = firstMirrored(round.roots);
        QCOMPARE(round.result, mirrored == -1 ? -1 : frontHalf(mirrored));

        qint64 decryptsTo = message;
        for (qsizetype i = 0; i + 1 < ambiguous.size(); i += 2) {
            if (ambiguous.at(i) == message)
                decryptsTo = ambiguous.at(i + 1);
        }
        QCOMPARE(round.result, decryptsTo);
    }
    // Doubled numbers grow with the message, so the run covered 0 up to the last one below n.
    QCOMPARE(message - 1, lastMessage);
}

// Keys as a user would pick them: two different primes that are 3 mod 4, below 46,000 so that
// n = p * q fits in 32 bits, with primes far beyond the Bezout search's bounds among them; and
// messages whose doubled number lies below n. Each of the four printed roots must square to the
// cryptogram modulo n, the doubled number must be one of them, and the message must come back,
// unless a root that is tried before the doubled number is mirrored as well (the doubled-bits
// redundancy is weak: another root has the same form now and then).
void RabinPocklingtonTest::roundTripRandomKeys()
{
    std::vector<int> primes;
    for (int candidate = 3; candidate < 46000; candidate += 4) {
        if (intmath::isPrime(candidate))
            primes.push_back(candidate);
    }
    // A message is only checked when its doubled number lies below n, so a key can go by without
    // one; the minimum keeps a program whose encryption leaves nothing to decrypt from passing.
    constexpr int keys = 200;
    constexpr int minimumCheckedKeys = 150;
    std::mt19937_64 rng(20261215);
    auto below = [&rng](uint64_t bound) { return rng() % bound; };

    WindowDriver driver;
    int ambiguous = 0;
    int checkedKeys = 0;
    int checkedMessages = 0;
    for (int key = 0; key < keys; ++key) {
        const int p = primes[below(primes.size())];
        int q = p;
        while (q == p)
            q = primes[below(primes.size())];
        const qint64 n = qint64(p) * q;
        const int checkedBefore = checkedMessages;
        for (int trial = 0; trial < 4; ++trial) {
            const int message = int(below(1 << 15));
            const RabinRound round = encryptAndDecrypt(driver, message, p, q);
            if (!round.decrypted())
                continue;
            const QByteArray where = "message " + QByteArray::number(message) + " under "
                + QByteArray::number(p) + " * " + QByteArray::number(q);
            QVERIFY2(round.completed(), where + "\n" + round.log.toUtf8());

            for (const qint64 root : round.roots) {
                QVERIFY2(root >= 0 && root <= n, where);
                QVERIFY2(root * root % n == round.cryptogram, where);
            }
            QVERIFY2(round.amongRoots(round.doubled), where);
            const qint64 mirrored = firstMirrored(round.roots);
            if (mirrored == round.doubled) {
                QVERIFY2(round.result == message, where);
            } else {
                QVERIFY2(round.result == frontHalf(mirrored), where);
                ++ambiguous;
            }
            ++checkedMessages;
        }
        if (checkedMessages > checkedBefore)
            ++checkedKeys;
    }
    qInfo("%d messages under %d of %d keys checked; %d came back as the front half of another "
          "mirrored root",
        checkedMessages, checkedKeys, keys, ambiguous);
    QVERIFY2(checkedKeys >= minimumCheckedKeys,
        qPrintable(QStringLiteral("only %1 of %2 keys had a message to check, at least %3 needed")
                       .arg(checkedKeys)
                       .arg(keys)
                       .arg(minimumCheckedKeys)));
}

// Each product at 2147483647 and -2147483648, one short of them and one past them, keyed with
// both signs. Past a bound the press prints the refusal and nothing else; inside it goes on
// with the exact product, which the log shows (the RSA modulus in the last line, Pocklington's N
// in the gcd line, the first line of a Rabin decryption).
void RabinPocklingtonTest::productsAtTheBound_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("refusal"); // empty: the press goes on
    QTest::addColumn<QString>("shown"); // what the log shows when it goes on

    auto refused
        = [](const QString &name, const char *key, const QStringList &fields, const char *product) {
              QTest::newRow(qPrintable(name))
                  << key << fields
                  << QStringLiteral("Error: %1 is not a 32-bit integer").arg(product) << QString();
          };
    auto goesOn = [](const QString &name, const char *key, const QStringList &fields,
                      const char *shown) {
        QTest::newRow(qPrintable(name)) << key << fields << QString() << QString::fromLatin1(shown);
    };

    // RSA: n = p * q first, then phi = (p - 1) * (q - 1); e = 1 always has its inverse.
    for (const char *key : {"rsa_sign", "rsa_decrypt"}) {
        const QString k = QString::fromLatin1(key);
        auto name
            = [&k](const char *what) { return k + QStringLiteral(": ") + QLatin1String(what); };
        goesOn(name("n 2147483647"), key, {"5", "1", "2147483647", "1"}, "% 2147483647 = 5\n");
        goesOn(name("n 2147483646"), key, {"5", "2", "1073741823", "1"}, "% 2147483646 = 5\n");
        refused(name("n 2147483648"), key, {"5", "65536", "32768", "1"}, "65536 * 32768");
        refused(name("n 2147483648, negative factors"), key, {"5", "-2", "-1073741824", "1"},
            "-2 * -1073741824");
        goesOn(name("n -2147483648"), key, {"5", "-65536", "32768", "1"}, "% -2147483648 = 5\n");
        goesOn(name("n -2147483647"), key, {"5", "1", "-2147483647", "1"}, "% -2147483647 = 5\n");
        refused(name("n -2147483649"), key, {"5", "3", "-715827883", "1"}, "3 * -715827883");
        goesOn(name("phi 2147483647"), key, {"5", "0", "-2147483646", "1"},
            "2147483647,1,1,0,0,1,0,0\n");
        refused(name("phi 2147483648"), key, {"5", "0", "-2147483647", "1"},
            "(0 - 1) * (-2147483647 - 1)");
        refused(name("phi 2^32, n 2147483647"), key, {"5", "-1", "-2147483647", "1"},
            "(-1 - 1) * (-2147483647 - 1)");
        goesOn(name("phi -2147483648"), key, {"5", "65537", "-32767", "1"}, "% -2147450879 = 5\n");
        refused(name("phi -2147483649"), key, {"5", "-2", "715827884", "1"},
            "(-2 - 1) * (715827884 - 1)");
        refused(name("phi -2147516415, n -2147483648"), key, {"5", "65536", "-32768", "1"},
            "(65536 - 1) * (-32768 - 1)");
    }

    // Pocklington: N = prime * factor + 1, after the prime check.
    goesOn("pocklington: N 2147483647", "pocklington", {"2", "1073741823"}, " 2147483647 is ");
    goesOn("pocklington: N 2147483646", "pocklington", {"5", "429496729"}, " 2147483646 is ");
    refused("pocklington: N 2147483648", "pocklington", {"2147483647", "1"}, "2147483647 * 1 + 1");
    refused("pocklington: N 2147483649", "pocklington", {"2", "1073741824"}, "2 * 1073741824 + 1");
    goesOn("pocklington: N -2147483647", "pocklington", {"2", "-1073741824"}, " -2147483647 is ");
    goesOn("pocklington: N -2147483648", "pocklington", {"3", "-715827883"}, " -2147483648 is ");
    refused(
        "pocklington: N -2147483649", "pocklington", {"2", "-1073741825"}, "2 * -1073741825 + 1");
    QTest::newRow("pocklington: the prime check comes first")
        << "pocklington" << QStringList {"4", "1073741824"}
        << QStringLiteral("Error: 4 is not prime") << QString();

    // Rabin: n = p * q, before every other check.
    goesOn("RabinDecrypt: n 2147483647", "RabinDecrypt", {"23", "1", "2147483647"},
        "1 * 1 + 2147483647 * 0 = 1\n");
    goesOn("RabinDecrypt: n 2147483646", "RabinDecrypt", {"23", "2", "1073741823"},
        "2 * 536870912 + 1073741823 * -1 = 1\n");
    refused(
        "RabinDecrypt: n 2147483648", "RabinDecrypt", {"23", "65536", "32768"}, "65536 * 32768");
    refused("RabinDecrypt: n 2147483649, negative factors", "RabinDecrypt",
        {"23", "-3", "-715827883"}, "-3 * -715827883");
    goesOn("RabinDecrypt: n -2147483647", "RabinDecrypt", {"23", "-1", "2147483647"},
        "-1 * 2147483646 + 2147483647 * 1 = 1\n");
    goesOn("RabinDecrypt: n -2147483648", "RabinDecrypt", {"23", "-65536", "32768"},
        "Error: -65536 and 32768 are not coprime\n");
    refused(
        "RabinDecrypt: n -2147483649", "RabinDecrypt", {"23", "3", "-715827883"}, "3 * -715827883");
    refused("RabinDecrypt: n -2147483650, before the division by zero", "RabinDecrypt",
        {"23", "-1073741825", "2"}, "-1073741825 * 2");
    // The largest n = p * q of two primes 3 (mod 4) below 2^31: 12345 comes back.
    goesOn("RabinDecrypt: 46327 * 46351", "RabinDecrypt", {"902655809", "46327", "46351"},
        "Rabin DeCrypt: 12345\n");
}

void RabinPocklingtonTest::productsAtTheBound()
{
    QFETCH(QString, key);
    QFETCH(QStringList, fields);
    QFETCH(QString, refusal);
    QFETCH(QString, shown);
    const modcalc::PressOutput press = pressFields(key, fields);
    const QString log = QString::fromStdString(press.text);
    if (!refusal.isEmpty()) {
        QCOMPARE(log, refusal + QLatin1Char('\n'));
        QVERIFY(press.end == modcalc::PressEnd::Error);
        return;
    }
    QVERIFY2(!log.contains(QLatin1String("is not a 32-bit integer")), qPrintable(log));
    QVERIFY2(log.contains(shown), qPrintable(log));
}

// Random fields, many of them with prime * factor + 1 near or past the 32-bit bounds: a press
// that certifies N must have an N that is prime * factor + 1 exactly and prime, and a prime with
// a product past the bounds must be refused. Catches any wrap that reaches a certificate.
void RabinPocklingtonTest::noFalseCertificate()
{
    std::mt19937_64 rng(20261216);
    auto between = [&rng](int64_t low, int64_t high) {
        return low + int64_t(rng() % uint64_t(high - low + 1));
    };
    int certified = 0;
    int refused = 0;
    for (int i = 0; i < 20000; ++i) {
        const int64_t prime = between(0, 3) == 0 ? between(2, 1000) : between(2, INT_MAX);
        // Factors that put N anywhere up to four times past either bound, and small ones.
        const int64_t reach = int64_t(4) * (int64_t(INT_MAX) + 1) / prime;
        const int64_t factor = between(0, 2) == 0
            ? between(-100, 100)
            : std::clamp<int64_t>(between(-reach, reach), INT_MIN, INT_MAX);
        const QString log = QString::fromStdString(pressFields(
            QStringLiteral("pocklington"), {QString::number(prime), QString::number(factor)})
                                                       .text);
        const int64_t n = prime * factor + 1;
        const bool fits = n >= INT_MIN && n <= INT_MAX;
        if (log.endsWith(QLatin1String("Pocklingtons Theorem: 1\n"))) {
            ++certified;
            QVERIFY2(fits && primeByTrialDivision(n),
                qPrintable(
                    QStringLiteral("%1 * %2 + 1 = %3 certified").arg(prime).arg(factor).arg(n)));
        }
        if (!fits && primeByTrialDivision(prime)) {
            ++refused;
            QCOMPARE(log,
                QStringLiteral("Error: %1 * %2 + 1 is not a 32-bit integer\n")
                    .arg(prime)
                    .arg(factor));
        }
    }
    // The search reaches both outcomes, or it would prove nothing.
    QVERIFY(certified > 0);
    QVERIFY(refused > 0);
}

QTEST_MAIN(RabinPocklingtonTest)
#include "tst_rabinpocklington.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// Pocklington's certificate and the Rabin cryptosystem through the window: fields in, whole log
// text out, plus the mirror test and the front half on their own and a full encrypt/decrypt round
// trip over small moduli.
#include <QRegularExpression>
#include <QTest>

#include <bit>
#include <vector>

#include "windowdriver.h"

namespace {

// The number after "<label>" on the log line that starts with it.
qint64 numberAfter(const QString &log, const QString &label)
{
    // With MultilineOption the ^ matches at the start of each line, so the label "x: " finds "x:
    // 67 / 1000011" and passes over "ix: 10 / 1010". The capture takes the sign and the decimal
    // digits and stops before the binary form after the slash.
    const QRegularExpression pattern(
        QStringLiteral("^") + QRegularExpression::escape(label) + QStringLiteral("(-?\\d+)"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(log);
    // A missing line ends the test program here, because the QtTest check macros return without a
    // value and cannot be used in a function that returns a number.
    if (!match.hasMatch())
        qFatal("no line starting with \"%s\" in:\n%s", qPrintable(label), qPrintable(log));
    return match.captured(1).toLongLong();
}

// A root carries the redundancy when its base-2 digits split into two equal halves; 0 counts.
bool carriesRedundancy(qint64 v)
{
    if (v == 0)
        return true;
    // Past this point v is positive, so the cast to an unsigned type that std::bit_width requires
    // keeps its value.
    if (v < 0)
        return false;
    const int bits = std::bit_width(static_cast<quint64>(v));
    if (bits % 2 != 0)
        return false;
    const int half = bits / 2;
    // 45 is 101101, six digits, so half is 3: 45 >> 3 is 5 and 45 & 7 is 5, which makes it
    // mirrored. 8 is 1000 and gives 2 against 0.
    return (v >> half) == (v & ((qint64(1) << half) - 1));
}

} // namespace

// QtTest runs the private slots; a slot named like a test with "_data" added fills that test's
// table, and the test body then runs once per row. Most bodies build a fresh WindowDriver, so no
// log text or field carries over between rows. Expected logs are written out in full, so changing
// the wording, number format or order of a printed line means changing the rows here too.
class RabinPocklingtonTest : public QObject
{
    Q_OBJECT

private slots:
    void pocklington_data();
    void pocklington();
    // Calls the third condition directly, for inputs such as N = 0 where a full calculation stops
    // before it reaches the size line.
    void sizeConditionAlone_data();
    void sizeConditionAlone();

    void rabinCrypt_data();
    void rabinCrypt();
    void isMirrored_data();
    void isMirrored();
    void halfNumber_data();
    void halfNumber();
    void rabinDecrypt_data();
    void rabinDecrypt();

    void zeroDivisor_data();
    // The body is the shared stop-and-recovery check; this class supplies just the rows, in the
    // column layout that addStopAndRecoveryColumns() sets up.
    void zeroDivisor() { checkStopAndRecovery(); }

    void roundTrip_data();
    void roundTrip();
};

void RabinPocklingtonTest::pocklington_data()
{
    // The values of a row are streamed in the order of these columns and with exactly these types,
    // and QFETCH finds them by name, so a renamed column must be renamed in the test body as well.
    QTest::addColumn<QString>("prime");
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QString>("log");

    // N is prime * factor + 1 = 7 and e is (N - 1) / prime = 2. The first line takes the gcd of
    // 2^2 - 1 = 3 and N, the second checks 2^6 = 64 = 9 * 7 + 1, the third compares the prime with
    // the square root of 7.
    QTest::newRow("3, 2: all three hold")
        << "3"
        << "2"
        << lines({"gcd of 3 7 is 1", "2 ^ 6 % 7 = 1", "3 > 2.64575", "Pocklingtons Theorem: 1"});
    // Here e = 6 / 2 = 3, so the gcd is taken of 3^3 - 1 = 26. The first two conditions hold and
    // the size alone turns the result to 0.
    QTest::newRow("2, 3: size fails")
        << "2"
        << "3"
        << lines({"gcd of 26 7 is 1", "3 ^ 6 % 7 = 1", "2 > 2.64575", "Pocklingtons Theorem: 0"});
    // N = 35 and e = 2. The conditions are tried in order and the first failure ends the run,
    // which is why the size line is absent although 17 exceeds the root of 35.
    QTest::newRow("17, 2: Fermat fails, no size line")
        << "17"
        << "2" << lines({"gcd of 3 35 is 1", "2 ^ 34 % 35 = 9", "Pocklingtons Theorem: 0"});
    // With factor 1 the power minus one is 0, and gcd(0, 6) is 6, so the run ends before the
    // Fermat line.
    QTest::newRow("5, 1: gcd fails")
        << "5"
        << "1" << lines({"gcd of 0 6 is 6", "Pocklingtons Theorem: 0"});
    // The empty field counts as 0, so N = 7 * 0 + 1 = 1 and e = 0. The power 0^0 counts as 1,
    // which gives the 0 in the gcd line, and any remainder modulo 1 is 0, so Fermat fails.
    QTest::newRow("factor empty: N 1, w stays the factor")
        << "7"
        << "" << lines({"gcd of 0 1 is 1", "0 ^ 0 % 1 = 0", "Pocklingtons Theorem: 0"});

    // The gcd is taken of the exact power: 10^10 - 1 = 3^2 * 11 * 41 * 271 * 9091. A gcd over the
    // low 32 bits alone would let the composites 451 = 11 * 41 and 561 through all three
    // conditions, and would reject the prime 229 with factor 12.
    QTest::newRow("45, 10: composite 451 rejected")
        << "45"
        << "10" << lines({"gcd of 9999999999 451 is 451", "Pocklingtons Theorem: 0"});
    // N = 56 * 10 + 1 = 561 = 3 * 11 * 17 and e = 10. The power shares the factors 3 and 11 with
    // it, hence the gcd 33.
    QTest::newRow("56, 10: Carmichael number 561 rejected")
        << "56"
        << "10" << lines({"gcd of 9999999999 561 is 33", "Pocklingtons Theorem: 0"});
    QTest::newRow("19, 12: prime 229 certified")
        << "19"
        << "12"
        << lines({"gcd of 8916100448255 229 is 1", "12 ^ 228 % 229 = 1", "19 > 15.1327",
               "Pocklingtons Theorem: 1"});
    // 15^15 is beyond 2^53: the line shows the exact value, not the nearest double.
    QTest::newRow("2, 15: exact power beyond double precision")
        << "2"
        << "15"
        << lines({"gcd of 437893890380859374 31 is 1", "15 ^ 30 % 31 = 1", "2 > 5.56776",
               "Pocklingtons Theorem: 0"});
    // From 16^16 = 2^64 on the power no longer fits: the line shows (16^16 rem 49) - 1.
    QTest::newRow("3, 16: power past 64 bits shows the remainder")
        << "3"
        << "16" << lines({"gcd of 1 49 is 1", "16 ^ 48 % 49 = 8", "Pocklingtons Theorem: 0"});
    // 3000 * -1000000 wraps, so e = 431655 (odd) with a negative factor: the remainder of the
    // power carries its minus sign.
    QTest::newRow("3000, -1000000: negative remainder of a huge power")
        << "3000"
        << "-1000000"
        << lines({"gcd of -205220316 1294967297 is 1",
               "-1000000 ^ 1294967296 % 1294967297 = 877617196", "Pocklingtons Theorem: 0"});
    // e = 3 after the wrap: (-2^21)^3 = -2^63 fits, but one less does not.
    QTest::newRow("-2998267, -2097152: power is INT64_MIN")
        << "-2998267"
        << "-2097152" << lines({"gcd of -9311355 -10485759 is 3", "Pocklingtons Theorem: 0"});
    // N = 2147483579 still fits below INT_MAX, so nothing wraps; e is 2 and the gcd is again taken
    // of 2^2 - 1 = 3.
    QTest::newRow("N near 2^31: Fermat over 2^31 - 2 steps")
        << "1073741789"
        << "2"
        << lines({"gcd of 3 2147483579 is 1", "2 ^ 2147483578 % 2147483579 = 1",
               "1073741789 > 46340.9", "Pocklingtons Theorem: 1"});
    // 2147483647 * 1 + 1 wraps to -2147483648. Its gcd with 0 is 2147483648, one more than an int
    // can hold, so the gcd has to be computed and printed in a wider type.
    QTest::newRow("2147483647, 1: N wraps to INT_MIN")
        << "2147483647"
        << "1" << lines({"gcd of 0 -2147483648 is 2147483648", "Pocklingtons Theorem: 0"});
    // N = 3 * -5 + 1 = -14 and e = -15 / 3 = -5. The fractional power is cut to 0, which leaves -1
    // in the gcd line, and with an exponent below 2 the Fermat line shows the base unchanged.
    QTest::newRow("negative factor: fractional power, N - 1 below 2")
        << "3"
        << "-5" << lines({"gcd of -1 -14 is 1", "-5 ^ -15 % -14 = -5", "Pocklingtons Theorem: 0"});
    // -1 * INT_MIN wraps back to INT_MIN, so N = -2147483647. Dividing N - 1 = INT_MIN by -1 would
    // give 2^31, which wraps to INT_MIN once more and makes e negative.
    QTest::newRow("-1, INT_MIN: quotient wraps to a negative e")
        << "-1"
        << "-2147483648"
        << lines({"gcd of -1 -2147483647 is 1",
               "-2147483648 ^ -2147483648 % -2147483647 = -2147483648", "Pocklingtons Theorem: 0"});
    // The product is INT_MIN again, but now N - 1 is divided by INT_MIN itself, so e = 1 and the
    // first number is (-1)^1 - 1 = -2.
    QTest::newRow("INT_MIN, -1: e = 1")
        << "-2147483648"
        << "-1"
        << lines({"gcd of -2 -2147483647 is 1", "-1 ^ -2147483648 % -2147483647 = -1",
               "Pocklingtons Theorem: 0"});
    // N = -1 * 5 + 1 = -4 and e = -5 / -1 = 5, so the gcd is taken of 5^5 - 1 = 3124 = 4 * 781 and
    // comes out positive.
    QTest::newRow("-1, 5: negative prime")
        << "-1"
        << "5" << lines({"gcd of 3124 -4 is 4", "Pocklingtons Theorem: 0"});
    // N = -1: the gcd and Fermat conditions pass, and a negative N has no square root.
    QTest::newRow("-2, 1: size condition on a negative N")
        << "-2"
        << "1"
        << lines({"gcd of 0 -1 is 1", "1 ^ -2 % -1 = 1", "-2 > nan", "Pocklingtons Theorem: 0"});
}

void RabinPocklingtonTest::pocklington()
{
    QFETCH(QString, prime);
    QFETCH(QString, factor);
    QFETCH(QString, log);
    WindowDriver driver;
    driver.select(QStringLiteral("pocklington"));
    // The last two fields are filled although this calculation has two inputs: the expected logs
    // follow from prime and factor alone, so a calculation that read a 9 by mistake would show up.
    driver.setFields({prime, factor, QStringLiteral("9"), QStringLiteral("9")});
    QCOMPARE(driver.calculate(), log);
}

void RabinPocklingtonTest::sizeConditionAlone_data()
{
    QTest::addColumn<int>("prime");
    QTest::addColumn<int>("factor");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("result");

    // N = 1 * 0 + 1 = 1 and its root is 1. The comparison is strict, so equality fails.
    QTest::newRow("prime equal to the root fails") << 1 << 0 << "1 > 1\n" << 0;
    QTest::newRow("root of 9") << 4 << 2 << "4 > 3\n" << 1;
    QTest::newRow("just above the root") << 2 << 1 << "2 > 1.73205\n" << 1;
    // N = 1 * -1 + 1 = 0. The root of 0 is defined, so this gives an ordinary line, unlike a
    // negative N.
    QTest::newRow("N 0") << 1 << -1 << "1 > 0\n" << 1;
}

void RabinPocklingtonTest::sizeConditionAlone()
{
    QFETCH(int, prime);
    QFETCH(int, factor);
    QFETCH(QString, line);
    QFETCH(int, result);
    WindowDriver driver;
    // The return value is checked first and then the log, which in this new window holds just the
    // one line this call printed.
    QCOMPARE(driver.window().PocklingtonThirdTest(prime, factor), result);
    QCOMPARE(driver.logText(), line);
}

void RabinPocklingtonTest::rabinCrypt_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("modulus");
    QTest::addColumn<QString>("log");

    // 5 is 101, so it is shifted by its three digits and added to itself: 5 * 8 + 5 = 45, or
    // 101101. The cryptogram is the square modulo 77: 2025 = 26 * 77 + 23.
    QTest::newRow("5 under 77") << "5"
                                << "77"
                                << lines({"Number: 5 / 101", "Doubled Number: 45 / 101101",
                                       "45*45%77=23 / 10111", "Rabin Crypt: 23"});
    QTest::newRow("empty message")
        << ""
        << "77"
        << lines({"Number: 0 / 0", "Doubled Number: 0 / 0", "0*0%77=0 / 0", "Rabin Crypt: 0"});
    QTest::newRow("1 doubles to 3")
        << "1"
        << "77"
        << lines({"Number: 1 / 1", "Doubled Number: 3 / 11", "3*3%77=9 / 1001", "Rabin Crypt: 9"});
    // 32768 has 16 digits, and 32768 * 2^16 = 2^31 wraps to -2^31; adding 32768 gives -2147450880.
    // The binary form is printed over 64 digits, so the 32 leading ones are copies of the sign.
    QTest::newRow("2^15: doubled number negative")
        << "32768"
        << "77"
        << lines({"Number: 32768 / 1000000000000000",
               "Doubled Number: -2147450880 / " + QString(32, QLatin1Char('1')) + "1000000000000000"
                   + "1000000000000000",
               "-2147450880*-2147450880%77=64 / 1000000", "Rabin Crypt: 64"});
    // 65536 has 17 digits, so its shifted copy would be 2^33. That has no bits in the low 32, and
    // the number itself is all that remains.
    QTest::newRow("2^16: the shifted copy is lost")
        << "65536"
        << "77"
        << lines({"Number: 65536 / 10000000000000000", "Doubled Number: 65536 / 10000000000000000",
               "65536*65536%77=4 / 100", "Rabin Crypt: 4"});
    // After a shift by 31 digits just the lowest bit survives, as the top bit. Together with the
    // 31 ones of the message that makes all bits one, which is -1.
    QTest::newRow("INT_MAX doubles to -1")
        << "2147483647"
        << "77"
        << lines({"Number: 2147483647 / " + QString(31, QLatin1Char('1')),
               "Doubled Number: -1 / " + QString(64, QLatin1Char('1')), "-1*-1%77=1 / 1",
               "Rabin Crypt: 1"});
    // A negative message has no digit count to shift by, so it is added to itself unshifted: -3 +
    // -3 = -6.
    QTest::newRow("negative message is just doubled")
        << "-3"
        << "77"
        << lines({"Number: -3 / " + QString(62, QLatin1Char('1')) + "01",
               "Doubled Number: -6 / " + QString(61, QLatin1Char('1')) + "010",
               "-6*-6%77=36 / 100100", "Rabin Crypt: 36"});
    // INT_MIN + INT_MIN is -2^32, which wraps to 0.
    QTest::newRow("INT_MIN doubles to 0")
        << "-2147483648"
        << "77"
        << lines({"Number: -2147483648 / " + QString(33, QLatin1Char('1'))
                   + QString(31, QLatin1Char('0')),
               "Doubled Number: 0 / 0", "0*0%77=0 / 0", "Rabin Crypt: 0"});
    // The remainder takes the sign of the dividend, and the square is positive, so -77 gives the
    // same 23 as 77.
    QTest::newRow("negative modulus") << "5"
                                      << "-77"
                                      << lines({"Number: 5 / 101", "Doubled Number: 45 / 101101",
                                             "45*45%-77=23 / 10111", "Rabin Crypt: 23"});
    QTest::newRow("modulus -1") << "5"
                                << "-1"
                                << lines({"Number: 5 / 101", "Doubled Number: 45 / 101101",
                                       "45*45%-1=0 / 0", "Rabin Crypt: 0"});
    // 1234 has 11 digits, so it becomes 1234 * 2049 = 2528466. The square is about 6.4 * 10^12 and
    // must be formed in 64 bits before the remainder is taken.
    QTest::newRow("square far beyond 32 bits")
        << "1234"
        << "2144127233"
        << lines({"Number: 1234 / 10011010010", "Doubled Number: 2528466 / 1001101001010011010010",
               "2528466*2528466%2144127233=1497031583 / 1011001001110101110001110011111",
               "Rabin Crypt: 1497031583"});
}

void RabinPocklingtonTest::rabinCrypt()
{
    QFETCH(QString, message);
    QFETCH(QString, modulus);
    QFETCH(QString, log);
    WindowDriver driver;
    driver.select(QStringLiteral("RabinCrypt"));
    driver.setFields({message, modulus, QStringLiteral("9"), QStringLiteral("9")});
    QCOMPARE(driver.calculate(), log);
}

void RabinPocklingtonTest::isMirrored_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("log");

    // 1010 splits into 10 and 10. The back half is printed without leading zeros, as the rows for
    // 9 and 8 show.
    QTest::newRow("10") << 10 << 1 << lines({"number: 10 / 1010", "front: 2 / 10", "back: 2 / 10"});
    QTest::newRow("9") << 9 << 0 << lines({"number: 9 / 1001", "front: 2 / 10", "back: 1 / 1"});
    QTest::newRow("8") << 8 << 0 << lines({"number: 8 / 1000", "front: 2 / 10", "back: 0 / 0"});
    // An odd number of digits cannot be two equal halves, so the answer is 0 before anything is
    // printed. The decryption logs therefore have no "number:" line for such roots.
    QTest::newRow("7: odd length, silent") << 7 << 0 << QString();
    QTest::newRow("0") << 0 << 1 << lines({"number: 0 / 0", "front: 0 / 0", "back: 0 / 0"});
    // A negative number is not split: the front half is the number itself and the back half is 0,
    // so the two differ.
    QTest::newRow("-4") << -4 << 0
                        << lines({"number: -4 / " + QString(62, QLatin1Char('1')) + "00",
                               "front: -4 / " + QString(62, QLatin1Char('1')) + "00",
                               "back: 0 / 0"});
    QTest::newRow("3") << 3 << 1 << lines({"number: 3 / 11", "front: 1 / 1", "back: 1 / 1"});
    QTest::newRow("2^30 + 2^15: 31 digits, silent") << (1 << 30) + (1 << 15) << 0 << QString();
    // 32767 * 32769 is 32767 * 2^15 + 32767 = 2^30 - 1, fifteen ones written twice, and still fits
    // in an int.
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
    // The answer for an odd length is 0, the same as for the number 0, so a caller cannot tell the
    // two apart by the result alone.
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
    // Unlike isMirrored, halving prints nothing; a line added there would also appear in every
    // decryption that finds a mirrored root.
    QCOMPARE(driver.logText(), QString());
}

void RabinPocklingtonTest::rabinDecrypt_data()
{
    QTest::addColumn<QString>("cryptogram");
    QTest::addColumn<QString>("p");
    QTest::addColumn<QString>("q");
    QTest::addColumn<QString>("log");

    // 23^((7+1)/4) modulo 7 gives r = 4 and 23^((11+1)/4) modulo 11 gives s = 1. With 7 * 8 = 56
    // and 11 * -5 = -55, x = 56 * 1 - 55 * 4 = -164, which is 67 modulo 77, and y = 56 + 220 =
    // 276, which is 45. ix and iy are 77 minus these. x has seven digits, so y is the first
    // mirrored root and its front half is 5.
    QTest::newRow("23 under 7 * 11")
        << "23"
        << "7"
        << "11"
        << lines({"7 * 8 + 11 * -5 = 1", "1*23 ^ 2 % 7 = 4", "1*23 ^ 3 % 11 = 1", "a 8 / b -5",
               "r 4 / s 1", "x: 67 / 1000011", "ix: 10 / 1010", "y: 45 / 101101", "iy: 32 / 100000",
               "number: 45 / 101101", "front: 5 / 101", "back: 5 / 101", "Rabin DeCrypt: 5"});
    // 4 and 2 share the factor 2, so no combination of them is 1 and the search ends at its limit.
    // The calculation goes on with those coefficients: x becomes -2000 modulo 8 = 0, which counts
    // as mirrored.
    QTest::newRow("4, 2: Bezout search exhausted at k 1000")
        << "23"
        << "4"
        << "2"
        << lines({"4 * 1000 + 2 * -1000 = 2000", "1*23 ^ 1 % 4 = 3", "1*23 ^ 0 % 2 = 1",
               "a 1000 / b -1000", "r 3 / s 1", "x: 0 / 0", "ix: 8 / 1000", "y: 0 / 0",
               "iy: 8 / 1000", "number: 0 / 0", "front: 0 / 0", "back: 0 / 0", "Rabin DeCrypt: 0"});
    // With x = 0 the counterpart ix is 77 - 0 = 77, the modulus itself and not 0. The round trip
    // allows for this in its range check.
    QTest::newRow("cryptogram 0") << ""
                                  << "7"
                                  << "11"
                                  << lines({"7 * 8 + 11 * -5 = 1", "1*0 ^ 2 % 7 = 0",
                                         "1*0 ^ 3 % 11 = 0", "a 8 / b -5", "r 0 / s 0", "x: 0 / 0",
                                         "ix: 77 / 1001101", "y: 0 / 0", "iy: 77 / 1001101",
                                         "number: 0 / 0", "front: 0 / 0", "back: 0 / 0",
                                         "Rabin DeCrypt: 0"});
    // x = 4, ix = 73 and iy = 18 have odd lengths; only y prints its halves.
    QTest::newRow("no root mirrored")
        << "5"
        << "7"
        << "11"
        << lines({"7 * 8 + 11 * -5 = 1", "1*5 ^ 2 % 7 = 4", "1*5 ^ 3 % 11 = 4", "a 8 / b -5",
               "r 4 / s 4", "x: 4 / 100", "ix: 73 / 1001001", "y: 59 / 111011", "iy: 18 / 10010",
               "number: 59 / 111011", "front: 7 / 111", "back: 3 / 11", "Rabin DeCrypt: -1"});
    // x = 74 has seven digits and is passed over silently, y = 52 is printed and fails with 6
    // against 4, and ix = 3 succeeds. The order of the two "number:" lines shows that y is tried
    // before ix.
    QTest::newRow("x tested before y")
        << "2"
        << "7"
        << "11"
        << lines({"7 * 8 + 11 * -5 = 1", "1*2 ^ 2 % 7 = 4", "1*2 ^ 3 % 11 = 8", "a 8 / b -5",
               "r 4 / s 8", "x: 74 / 1001010", "ix: 3 / 11", "y: 52 / 110100", "iy: 25 / 11001",
               "number: 52 / 110100", "front: 6 / 110", "back: 4 / 100", "number: 3 / 11",
               "front: 1 / 1", "back: 1 / 1", "Rabin DeCrypt: 1"});
    // Primes near 46,000: no a up to 999 works, and every combination product wraps.
    QTest::newRow("46271 * 46279: wrapping products")
        << "1000000"
        << "46271"
        << "46279"
        << lines({"46271 * 1000 + 46279 * -999 = 38279", "1*1000000 ^ 11568 % 46271 = 1000",
               "1*1000000 ^ 11570 % 46279 = 1000", "a 1000 / b -999", "r 1000 / s 1000",
               "x: 38279000 / 10010010000001011101011000",
               "ix: 2103096609 / 1111101010110101011010100100001",
               "y: 155816097 / 1001010010011001000010100001",
               "iy: 1985559512 / 1110110010110010011101111011000",
               "number: 38279000 / 10010010000001011101011000", "front: 4672 / 1001001000000",
               "back: 5976 / 1011101011000", "number: 155816097 / 1001010010011001000010100001",
               "front: 9510 / 10010100100110", "back: 4257 / 1000010100001", "Rabin DeCrypt: -1"});
    // The exponent (-5 + 1) / 4 is -1, so the calculation stops at the first power. The Bezout
    // line is already printed and stays, and there is no result line.
    QTest::newRow("p below -1: negative exponent")
        << "23"
        << "-5"
        << "11" << lines({"-5 * 1000 + 11 * -1 = -5011", "Error: negative exponent"});
}

void RabinPocklingtonTest::rabinDecrypt()
{
    QFETCH(QString, cryptogram);
    QFETCH(QString, p);
    QFETCH(QString, q);
    QFETCH(QString, log);
    WindowDriver driver;
    driver.select(QStringLiteral("RabinDecrypt"));
    driver.setFields({cryptogram, p, q, QStringLiteral("9")});
    QCOMPARE(driver.calculate(), log);
}

// A zero divisor stops the calculation with an error line and no result line; the lines printed
// before stay, and the next calculation in the same window runs normally.
void RabinPocklingtonTest::zeroDivisor_data()
{
    // Each row below gives, in this order, the algorithm, its fields, the log of the stopped
    // calculation, the fields of the next one and the log expected from it.
    addStopAndRecoveryColumns();

    // These three logs are the same as for the first row of each algorithm's own table, so
    // anything left behind by the stopped calculation shows up as a difference from a normal run.
    const QString pocklingtonNext
        = lines({"gcd of 3 7 is 1", "2 ^ 6 % 7 = 1", "3 > 2.64575", "Pocklingtons Theorem: 1"});
    const QString cryptNext = lines({"Number: 5 / 101", "Doubled Number: 45 / 101101",
        "45*45%77=23 / 10111", "Rabin Crypt: 23"});
    const QString decryptNext
        = lines({"7 * 8 + 11 * -5 = 1", "1*23 ^ 2 % 7 = 4", "1*23 ^ 3 % 11 = 1", "a 8 / b -5",
            "r 4 / s 1", "x: 67 / 1000011", "ix: 10 / 1010", "y: 45 / 101101", "iy: 32 / 100000",
            "number: 45 / 101101", "front: 5 / 101", "back: 5 / 101", "Rabin DeCrypt: 5"});

    // The empty prime counts as 0: N is 1, and the division of N - 1 by the prime fails before the
    // gcd line is printed.
    QTest::newRow("pocklington, prime empty")
        << "pocklington" << QStringList {"", "5"} << lines({"Error: division by zero"})
        << QStringList {"3", "2"} << pocklingtonNext;
    QTest::newRow("pocklington, N 0")
        << "pocklington" << QStringList {"1", "-1"} << lines({"Error: division by zero"})
        << QStringList {"3", "2"} << pocklingtonNext;
    // 65537 * 65535 = 2^32 - 1, which is -1 in 32 bits, so N = 0 is reached here by overflow.
    QTest::newRow("pocklington, prime * factor wraps to -1")
        << "pocklington" << QStringList {"65537", "65535"} << lines({"Error: division by zero"})
        << QStringList {"3", "2"} << pocklingtonNext;
    QTest::newRow("RabinCrypt, modulus empty")
        << "RabinCrypt" << QStringList {"5", ""} << lines({"Error: division by zero"})
        << QStringList {"5", "77"} << cryptNext;
    QTest::newRow("RabinDecrypt, p empty")
        << "RabinDecrypt" << QStringList {"23", "", "11"}
        << lines({"0 * 1000 + 11 * -1 = -11", "Error: division by zero"})
        << QStringList {"23", "7", "11"} << decryptNext;
    // The power modulo 7 is finished and printed before the one modulo q fails, so one more line
    // stays than with an empty p.
    QTest::newRow("RabinDecrypt, q empty")
        << "RabinDecrypt" << QStringList {"23", "7", ""}
        << lines({"7 * 1000 + 0 * -1000 = 7000", "1*23 ^ 2 % 7 = 4", "Error: division by zero"})
        << QStringList {"23", "7", "11"} << decryptNext;
    // 65536 * 65536 wraps to 0; the search runs out with k where 65536 * (a - k) reached 0.
    QTest::newRow("RabinDecrypt, n wraps to 0")
        << "RabinDecrypt" << QStringList {"23", "65536", "65536"}
        << lines({"65536 * 1000 + 65536 * -999 = 65536", "1*23 ^ 16384 % 65536 = 1",
               "1*23 ^ 16384 % 65536 = 1", "a 1000 / b -999", "r 1 / s 1",
               "Error: division by zero"})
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

    // Message 7 doubles to 63, while 8 doubles to 136, past 77. Message 2 doubles to 10, and 10^2
    // leaves 23, the same cryptogram as for 45; y = 45 is tried before ix = 10, so 5 comes back.
    // All the primes in this table leave 3 when divided by 4, which the exponent (p + 1) / 4 needs
    // to give a square root.
    QTest::newRow("7 * 11") << 7 << 11 << 7 << QList<int> {2, 5};
    // Message 15 doubles to 255, and 16, with its fifth digit, jumps to 528, past 437. Message 1
    // doubles to 3, but 187 = 10111011 has the same square modulo 437 and is mirrored too, which
    // gives 11.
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

    // One window serves the whole row, so this also runs many calculations after each other,
    // switching between the two algorithms. numberAfter takes the first matching line, so
    // calculate() must return the log of the latest calculation alone.
    WindowDriver driver;
    int message = 0;
    // The loop has no bound of its own; it ends at the first message whose doubled number reaches
    // n.
    for (;; ++message) {
        driver.select(QStringLiteral("RabinCrypt"));
        driver.setFields({QString::number(message), QString::number(n)});
        const QString cryptLog = driver.calculate();
        const qint64 doubled = numberAfter(cryptLog, QStringLiteral("Doubled Number: "));
        // A doubled number of n or more would come back reduced modulo n and could not be among
        // the roots, so the run stops before decrypting it.
        if (doubled >= n)
            break;
        const qint64 cryptogram = numberAfter(cryptLog, QStringLiteral("Rabin Crypt: "));

        driver.select(QStringLiteral("RabinDecrypt"));
        driver.setFields({QString::number(cryptogram), QString::number(p), QString::number(q)});
        const QString log = driver.calculate();
        // The order matters: it is the order in which the decryption tries the roots, and the loop
        // below keeps the first mirrored one.
        const std::vector<qint64> roots
            = {numberAfter(log, QStringLiteral("x: ")), numberAfter(log, QStringLiteral("y: ")),
                numberAfter(log, QStringLiteral("ix: ")), numberAfter(log, QStringLiteral("iy: "))};
        const qint64 result = numberAfter(log, QStringLiteral("Rabin DeCrypt: "));
        const QByteArray where = "message " + QByteArray::number(message);

        bool doubledFound = false;
        // -1 stands for "no root mirrored yet" and is also what the decryption prints when none
        // is. A mirrored root has a front half of at least 0, so the two cannot be confused.
        qint64 expected = -1;
        for (const qint64 root : roots) {
            // n itself is allowed, because for message 0 the roots ix and iy are n - 0.
            QVERIFY2(root >= 0 && root <= n, where);
            doubledFound = doubledFound || root == doubled;
            if (expected == -1 && carriesRedundancy(root)) {
                const int half = std::bit_width(static_cast<quint64>(root)) / 2;
                expected = root >> half;
            }
        }
        QVERIFY2(doubledFound, where);
        // This compares the result with the roots printed in the same log; the comparison with the
        // table further down ties it to the message that was encrypted.
        QCOMPARE(result, expected);

        qint64 decryptsTo = message;
        // The list is read two entries at a time, and a message that is not in it must decrypt to
        // itself.
        for (qsizetype i = 0; i + 1 < ambiguous.size(); i += 2) {
            if (ambiguous.at(i) == message)
                decryptsTo = ambiguous.at(i + 1);
        }
        QCOMPARE(result, decryptsTo);
    }
    // Doubled numbers grow with the message, so the run covered 0 up to the last one below n.
    QCOMPARE(message - 1, lastMessage);
}

// Supplies main(), which creates the application object the windows need and runs the test class.
// The .moc file has to be included after it because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(RabinPocklingtonTest)
#include "tst_rabinpocklington.moc"

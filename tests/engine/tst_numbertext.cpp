// SPDX-License-Identifier: GPL-3.0-or-later
// The plain renderings and field rules of numbertext.h against Qt itself: QString::number in base
// 10, base 2 and the general format with six digits, and QString::toInt. Each check runs the
// values at the edges and then seeded random ones; set MODCALC_SEED to replay a reported failure.
#include <QTest>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "numbertext.h"
#include "testenvironment.h"

namespace {

constexpr quint64 defaultSeed = 20240612;
constexpr int randomCases = 200000;

// The length is passed explicitly, so a stray U+0000 in the plain text reaches the comparison
// instead of cutting the string short.
QString fromPlain(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

// The plain side gets UTF-8, so a character outside ASCII arrives as several bytes: U+00A0 becomes
// C2 A0.
std::string toPlain(const QString &text)
{
    return text.toUtf8().toStdString();
}

// Qt's answer for a field text, in the form numbertext gives it.
std::optional<int32_t> qtToInt(const QString &text)
{
    // toInt returns 0 on failure, so only this flag tells "abc" from "0".
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

// Both sides are compared through this text, so a mismatch prints readably. No number renders as
// "not a number", so a refusal cannot pass for a value.
QString shown(const std::optional<int32_t> &value)
{
    return value ? QString::number(*value) : QStringLiteral("not a number");
}

// Texts on which numbertext keeps one rule while Qt's differs between its versions (see
// numbertext::parseInt32): Qt 6 stops at a U+0000, Qt 5 also takes Unicode spaces and U+2212.
bool qtVersionSpecific(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() == 0)
            return true;
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        // Compiled in before Qt 6 only, where any character outside ASCII takes the text out of
        // the comparison.
        if (c.unicode() > 0x7f)
            return true;
#endif
    }
    return false;
}

// Values on both sides of the 32-bit limits and at the 64-bit ones. The casts to int64_t come
// before the addition, since INT_MAX + 1 would overflow in int.
std::vector<int64_t> integerEdges()
{
    return {0, 1, -1, 2, -2, 9, 10, -10, 99, 100, INT_MAX, INT_MIN, int64_t(INT_MAX) + 1,
        int64_t(INT_MIN) - 1, UINT32_MAX, int64_t(UINT32_MAX) + 1, INT64_MAX, INT64_MIN,
        INT64_MIN + 1, INT64_MAX - 1};
}

} // namespace

class NumberTextTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the others. A slot named with _data fills the table for the
    // test of the same name, which then runs once per row.
    void initTestCase();

    void decimalMatchesQt();
    void base2_data();
    void base2();
    void base2MatchesQt();
    void general6MatchesQt_data();
    void general6MatchesQt();
    void general6MatchesQtRandom();

    void parseInt32_data();
    void parseInt32();
    void parseInt32MatchesQt_data();
    void parseInt32MatchesQt();
    void parseInt32MatchesQtRandom();

    void concat();

private:
    // Each random test builds its own generator from this seed, so its values do not depend on
    // which other tests ran.
    quint64 m_seed = defaultSeed;
    QString replay() const
    {
        return QStringLiteral(" (seed %1: replay with MODCALC_SEED=%1)").arg(m_seed);
    }
};

void NumberTextTest::initTestCase()
{
    // A failure here keeps the test functions from running, so a malformed seed cannot lead to a
    // run with values nobody asked for.
    QVERIFY2(seedFromEnvironment(m_seed), "MODCALC_SEED must be an unsigned integer");
}

void NumberTextTest::decimalMatchesQt()
{
    std::vector<int64_t> values = integerEdges();
    std::mt19937_64 rng(m_seed);
    for (int i = 0; i < randomCases; ++i) {
        const uint64_t bits = rng();
        // Odd cases use all 64 bits, even ones the low 32 as a signed number. Without that split
        // hardly any value would fall into the int range checked below.
        values.push_back(i % 2 ? int64_t(bits) : int64_t(int32_t(uint32_t(bits))));
    }
    for (const int64_t v : values) {
        // Values that fit an int are also held against Qt's int overload; the 64-bit check after
        // it covers every value.
        if (v >= INT_MIN && v <= INT_MAX)
            QCOMPARE(fromPlain(numbertext::concat(v)), QString::number(int(v)));
        QVERIFY2(fromPlain(numbertext::concat(v)) == QString::number(qint64(v)),
            qPrintable(QString::number(qint64(v)) + replay()));
    }
}

void NumberTextTest::base2_data()
{
    QTest::addColumn<qint64>("v");
    QTest::addColumn<QString>("digits");

    QTest::newRow("0") << qint64(0) << "0";
    QTest::newRow("1") << qint64(1) << "1";
    QTest::newRow("5") << qint64(5) << "101";
    QTest::newRow("1028") << qint64(1028) << "10000000100";
    QTest::newRow("INT_MAX") << qint64(INT_MAX) << QString(31, '1');
    QTest::newRow("2^32") << (qint64(1) << 32) << "1" + QString(32, '0');
    QTest::newRow("-1") << qint64(-1) << QString(64, '1');
    QTest::newRow("-2") << qint64(-2) << QString(63, '1') + "0";
    // Negative values show all 64 bits of their two's complement: 5 ends in 101, inverted 010,
    // plus one 011, with 61 ones in front.
    QTest::newRow("-5") << qint64(-5) << QString(61, '1') + "011";
    QTest::newRow("INT_MIN") << qint64(INT_MIN) << QString(33, '1') + QString(31, '0');
    QTest::newRow("INT64_MIN") << qint64(INT64_MIN) << "1" + QString(63, '0');
}

void NumberTextTest::base2()
{
    QFETCH(qint64, v);
    QFETCH(QString, digits);

    QCOMPARE(fromPlain(numbertext::base2(v)), digits);
}

// Qt renders the pattern of a negative value from its unsigned 64-bit form.
void NumberTextTest::base2MatchesQt()
{
    std::vector<int64_t> values = integerEdges();
    std::mt19937_64 rng(m_seed);
    // The random shift spreads the values over all bit lengths; a shift by 60, for instance,
    // leaves 0 to 15. Unshifted, nearly all of them would be close to 64 bits long.
    for (int i = 0; i < randomCases; ++i)
        values.push_back(int64_t(rng() >> (rng() % 64)) * (i % 2 ? 1 : -1));
    for (const int64_t v : values) {
        const QString qt = v < 0 ? QString::number(quint64(v), 2) : QString::number(qint64(v), 2);
        QVERIFY2(fromPlain(numbertext::base2(v)) == qt,
            qPrintable(QString::number(qint64(v)) + replay()));
    }
}

void NumberTextTest::general6MatchesQt_data()
{
    QTest::addColumn<double>("v");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("0") << 0.0;
    QTest::newRow("-0") << -0.0;
    QTest::newRow("nan") << nan;
    QTest::newRow("-nan") << -nan;
    QTest::newRow("sqrt(-5)") << std::sqrt(-5.0);
    QTest::newRow("inf") << inf;
    QTest::newRow("-inf") << -inf;
    QTest::newRow("sqrt 7") << std::sqrt(7.0);
    QTest::newRow("sqrt INT_MAX") << std::sqrt(double(INT_MAX));
    QTest::newRow("1") << 1.0;
    QTest::newRow("100000") << 100000.0;
    // With six digits the general format changes to an exponent at 1e6 and below 1e-4, so this is
    // the largest whole number written out in full.
    QTest::newRow("999999") << 999999.0;
    QTest::newRow("1e6") << 1e6;
    QTest::newRow("1234567") << 1234567.0;
    // The half is exact in binary, so only the rounding rule decides between 123456 and 123457.
    QTest::newRow("tie 123456.5") << 123456.5;
    QTest::newRow("tie -123456.5") << -123456.5;
    QTest::newRow("tie 1234565") << 1234565.0;
    QTest::newRow("tie 12345.25") << 12345.25;
    // The carry runs through all six digits and changes the form as well, from plain digits to an
    // exponent.
    QTest::newRow("tie rounds up to 1e6") << 999999.5;
    QTest::newRow("below the tie") << 999999.4999999;
    QTest::newRow("0.15 (below its tie in binary)") << 0.15;
    QTest::newRow("1e-4") << 1e-4;
    // Rounding to six digits decides between 9.99999e-05 and 0.0001, and so between the two forms.
    QTest::newRow("9.999995e-5") << 9.999995e-5;
    QTest::newRow("1e-5") << 1e-5;
    QTest::newRow("0.000123456") << 0.000123456;
    QTest::newRow("1e100") << 1e100;
    QTest::newRow("1e-300") << 1e-300;
    QTest::newRow("DBL_MAX") << DBL_MAX;
    QTest::newRow("DBL_MIN") << DBL_MIN;
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min();
}

void NumberTextTest::general6MatchesQt()
{
    QFETCH(double, v);
    // The texts are compared, not the doubles, because a NaN is not equal even to itself.
    QCOMPARE(fromPlain(numbertext::general6(v)), QString::number(v, 'g', 6));
}

void NumberTextTest::general6MatchesQtRandom()
{
    // Four families of 50000 values share this generator. Negative N in the first gives NaN; the
    // last runs from 1e-8 to just under 1e12, across both changes of form.
    std::mt19937_64 rng(m_seed);
    std::vector<double> values;
    // The one use: square roots of 32-bit N.
    for (int i = 0; i < randomCases / 4; ++i)
        values.push_back(std::sqrt(double(int32_t(uint32_t(rng())))));
    // Any double at all.
    for (int i = 0; i < randomCases / 4; ++i) {
        const uint64_t bits = rng();
        double v = 0;
        static_assert(sizeof v == sizeof bits);
        // Copying the bits, where a cast would convert the number, also reaches subnormals,
        // infinities and NaNs.
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    // Exact halves after the sixth digit, where the rounding rule shows, at several scales.
    for (int i = 0; i < randomCases / 4; ++i) {
        const double tie = double(100000 + rng() % 900000) + 0.5;
        // Scaling by a power of two is exact here, so no extra rounding gets in. With exponent -1,
        // 123456.5 becomes 61728.25, a tie between 61728.2 and 61728.3.
        values.push_back(std::ldexp(tie, int(rng() % 41) - 20) * (i % 2 ? 1 : -1));
    }
    // Moderate magnitudes around the switch to the exponent form.
    for (int i = 0; i < randomCases / 4; ++i)
        values.push_back(std::pow(10.0, double(rng() % 2000000) / 100000.0 - 8.0));
    for (const double v : values) {
        const QString qt = QString::number(v, 'g', 6);
        const QString plain = fromPlain(numbertext::general6(v));
        // Seventeen digits identify a double uniquely, so the reported value can be entered as a
        // row of its own.
        QVERIFY2(plain == qt,
            qPrintable(
                QStringLiteral("%1: Qt %2, plain %3").arg(QString::number(v, 'g', 17), qt, plain)
                + replay()));
    }
}

// The rule itself, on the texts where Qt's versions differ among themselves.
void NumberTextTest::parseInt32_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    // Read only when isNumber is true; the refused rows carry 0 as a filler.
    QTest::addColumn<int>("value");

    QTest::newRow("spaces and tabs around") << QStringLiteral(" \t7\r\n") << true << 7;
    QTest::newRow("vertical tab, form feed") << QStringLiteral("\v-7\f") << true << -7;
    QTest::newRow("no-break space") << QStringLiteral("\u00a07") << false << 0;
    QTest::newRow("ideographic space") << QStringLiteral("7\u3000") << false << 0;
    QTest::newRow("minus sign U+2212") << QStringLiteral("\u22127") << false << 0;
    QTest::newRow("U+0000 after the digits") << QStringLiteral("7") + QChar(0) << false << 0;
    QTest::newRow("U+0000 inside")
        << QStringLiteral("12") + QChar(0) + QStringLiteral("34") << false << 0;
    QTest::newRow("fullwidth digit") << QStringLiteral("\uff17") << false << 0;
}

void NumberTextTest::parseInt32()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(int, value);

    const std::optional<int32_t> parsed = numbertext::parseInt32(toPlain(text));
    // QCOMPARE leaves the function on a mismatch, so the value below is read only from an optional
    // that holds one.
    QCOMPARE(parsed.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*parsed, value);
}

void NumberTextTest::parseInt32MatchesQt_data()
{
    QTest::addColumn<QString>("text");

    // 4294967303 is 2^32 + 7 and 18446744073709551623 is 2^64 + 7: a parser that dropped the high
    // bits would return 7. "\x1c" stands apart from "7" because the escape would otherwise take in
    // the digit.
    const char *texts[] = {"", " ", "0", "-0", "+0", "7", "+7", "-7", "007", "-007", " 7", "7 ",
        "\t7\n", "+-7", "-+7", "--7", "++7", "-", "+", "- 7", "+ 7", "7 7", "7-", "7+",
        "2147483647", "2147483648", "-2147483648", "-2147483649", "+2147483647", "+2147483648",
        "0002147483647", "-0002147483648", "99999999999", "-99999999999",
        "99999999999999999999999999", "4294967296", "4294967303", "18446744073709551623", "1,000",
        "1 000", "1.0", "1e3", "0x10", "abc", "7abc",
        "\x1c"
        "7",
        "7\x1f", " \n "};
    for (const char *text : texts)
        QTest::newRow(qPrintable(QStringLiteral("\"%1\"").arg(QString::fromLatin1(text))))
            << QString::fromLatin1(text);
}

void NumberTextTest::parseInt32MatchesQt()
{
    QFETCH(QString, text);
    QCOMPARE(shown(numbertext::parseInt32(toPlain(text))), shown(qtToInt(text)));
}

// Random texts: numbers near the ends of the range with signs, zeros and white space around
// them, and short strings over an alphabet of the characters that matter.
void NumberTextTest::parseInt32MatchesQtRandom()
{
    const QString alphabet = QStringLiteral("0123456789+- \t\n\v\f\rax.,e\u00a0\u2212\u3000\u0085")
        + QChar(0) + QChar(0x1c);
    const int64_t anchors[] = {0, INT_MAX, INT_MIN, UINT32_MAX, INT64_MAX};
    std::mt19937_64 rng(m_seed);
    // The generator is captured by reference, so each pick advances the one sequence that the seed
    // determines.
    auto pick = [&rng](const QString &from) { return from.at(qsizetype(rng() % from.size())); };
    int compared = 0;
    for (int i = 0; i < randomCases; ++i) {
        QString text;
        if (i % 2) {
            const int64_t anchor = anchors[rng() % std::size(anchors)];
            const int64_t offset = int64_t(rng() % 21) - 10;
            // INT64_MAX is only ever lowered, by 0 to 9, since adding an offset could overflow.
            // Around INT_MAX, offset 1 gives 2147483648, the first value out of range.
            const int64_t value
                = anchor == INT64_MAX ? anchor - int64_t(rng() % 10) : anchor + offset;
            for (uint64_t n = rng() % 3; n > 0; --n)
                text += pick(QStringLiteral(" \t\n\v\f\r\u00a0"));
            QString digits = QString::number(qint64(value));
            // One to three zeros go in after any minus sign: -2147483648 may become -002147483648.
            // The value stays the same, so a limit on length alone would show up as a mismatch.
            if (rng() % 4 == 0)
                digits.insert(
                    digits.startsWith('-') ? 1 : 0, QString(int(rng() % 3) + 1, QLatin1Char('0')));
            // The plus sign is added after the zeros so that it stands in front of them.
            if (value >= 0 && rng() % 4 == 0)
                digits.prepend('+');
            text += digits;
            for (uint64_t n = rng() % 3; n > 0; --n)
                text += pick(QStringLiteral(" \t\n\v\f\r\u00a0"));
        } else {
            for (uint64_t n = rng() % 7; n > 0; --n)
                text += pick(alphabet);
        }
        // The filter comes after all draws for this text, so a seed yields the same sequence of
        // texts whichever of them are skipped.
        if (qtVersionSpecific(text))
            continue;
        ++compared;
        const QString plain = shown(numbertext::parseInt32(toPlain(text)));
        const QString qt = shown(qtToInt(text));
        // The text is reported as the hex of its UTF-8 bytes, since white space and control
        // characters would not be visible: "7" and a tab read 37 09.
        QVERIFY2(plain == qt,
            qPrintable(QStringLiteral("text %1: Qt %2, plain %3")
                           .arg(QString::fromLatin1(text.toUtf8().toHex(' ')), qt, plain)
                + replay()));
    }
    // Most texts are comparable on every Qt version; a filter that left none would test nothing.
    QVERIFY2(compared > randomCases / 2, qPrintable(QString::number(compared)));
}

void NumberTextTest::concat()
{
    // One call mixes the argument types: a char must stay a character, not become 44, the unsigned
    // maximum must not turn into -1, and INT64_MIN has a magnitude that int64_t cannot hold.
    QCOMPARE(fromPlain(numbertext::concat(
                 "gcd(", -4, ',', int64_t(INT64_MIN), ") != 1 (", uint32_t(UINT32_MAX), ')')),
        QStringLiteral("gcd(-4,-9223372036854775808) != 1 (4294967295)"));
}

// This main creates no application object; the checks need no event loop.
QTEST_APPLESS_MAIN(NumberTextTest)
#include "tst_numbertext.moc"

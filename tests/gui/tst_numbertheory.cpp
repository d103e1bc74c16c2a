// SPDX-License-Identifier: GPL-3.0-or-later
// gcd, primality, the traced power, order and primitive element, the inverse table and RSA:
// every row pressed by the engine alone, then driven through the window (pick the algorithm,
// fill the fields, calculate, read the whole log).
#include <QRegularExpression>
#include <QTest>

#include "windowdriver.h"

namespace {

// The two lines that open a primitiv log. They come before the first traced power, so a row that
// stops with an error still expects them ahead of the error line.
const QStringList primitivHeader = {
    "Number of Primitive Elements = Euler(Euler(Prime)).",
    "% of Primitives Elements = Above Number / Euler(Prim).",
};

// Reads the number on the result line ("RSA Crypted Message: 16") that ends a log into result.
// A log that ends otherwise (an error line, nothing at all) fails the current test, so that a
// comparison built on the number cannot pass on a log without one: the caller returns when
// QTest::currentTestFailed().
void resultOf(const QString &log, qint64 &result)
{
    // With MultilineOption ^ matches after each line break, so the last line can be matched alone,
    // while \z still means the very end of the log. The lookahead stands at the line's start and
    // [^\n]+ cannot cross a break, so an error line that ends in a number is refused too. From
    // "Message 4 ^ 7 % 33 = 16\nRSA Crypted Message: 16\n" it captures 16.
    static const QRegularExpression resultLine(
        QStringLiteral("^(?!Error: )[^\\n]+: (-?\\d+)\\n\\z"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = resultLine.match(log);
    // On a failure the macro returns from this helper only and leaves result as the caller set it,
    // which is why each caller has to ask for the failure itself.
    QVERIFY2(match.hasMatch(), qPrintable(QStringLiteral("no result line ends the log:\n") + log));
    result = match.captured(1).toLongLong();
}

} // namespace

// Each slot named with _data fills the table for the slot of the same name, which Qt Test then
// runs once per row. The one-line slots pass no arguments: the shared check fetches the current
// row. The slots that need more than a comparison of a whole log, such as counting lines or
// feeding one result into the next calculation, drive the window themselves.
class NumberTheoryTest : public QObject
{
    Q_OBJECT

private slots:
    void arithmetic_data();
    void arithmetic() { checkCalculation(); }
    void order_data();
    void order() { checkCalculation(); }
    void inverse_data();
    void inverse() { checkCalculation(); }
    void rsa_data();
    void rsa() { checkCalculation(); }

    void stoppedCalculation_data();
    void stoppedCalculation() { checkStopAndRecovery(); }
    void inverseStepBound_data();
    void inverseStepBound();

    void orderTriesOnlyDivisorsOfEuler();
    void primitiveElementOfLargePrime();
    void rsaRoundTrip_data();
    void rsaRoundTrip();
};

void NumberTheoryTest::arithmetic_data()
{
    // The columns have to exist before the first row is added, because Qt Test checks each value
    // streamed into a row against them.
    addCalculationColumns();

    // gcd: never negative, and a zero operand gives the other one's magnitude.
    calculation("gcd 12 18", "gcd", {"12", "18"}, {"6"});
    calculation("gcd 18 12", "gcd", {"18", "12"}, {"6"});
    calculation("gcd 0 7", "gcd", {"0", "7"}, {"7"});
    calculation("gcd 7 7", "gcd", {"7", "7"}, {"7"});
    calculation("gcd 1 1", "gcd", {"1", "1"}, {"1"});
    calculation("gcd 17 5", "gcd", {"17", "5"}, {"1"});
    calculation("gcd 12 -18", "gcd", {"12", "-18"}, {"6"});
    calculation("gcd -12 18", "gcd", {"-12", "18"}, {"6"});
    calculation("gcd 4 -6", "gcd", {"4", "-6"}, {"2"});
    calculation("gcd -4 6", "gcd", {"-4", "6"}, {"2"});
    calculation("gcd 0 -5", "gcd", {"0", "-5"}, {"5"});
    calculation("gcd 12 0", "gcd", {"12", "0"}, {"12"});
    calculation("gcd 0 0", "gcd", {"0", "0"}, {"0"});
    // The magnitude of INT_MIN is 2147483648, one more than the largest 32-bit int, so the result
    // has to be held in a wider type than the fields.
    calculation("gcd INT_MIN INT_MIN", "gcd", {"-2147483648", "-2147483648"}, {"2147483648"});
    // The magnitudes are 2^31 and 2^31 - 1, two neighbours, which share no divisor but 1.
    calculation("gcd INT_MIN INT_MAX", "gcd", {"-2147483648", "2147483647"}, {"1"});

    // isPrime: numbers below 2 are not prime.
    calculation("isPrime 2", "isPrime", {"2"}, {"Is Prime: 1"});
    calculation("isPrime 3", "isPrime", {"3"}, {"Is Prime: 1"});
    calculation("isPrime 1", "isPrime", {"1"}, {"Is Prime: 0"});
    calculation("isPrime 0", "isPrime", {"0"}, {"Is Prime: 0"});
    calculation("isPrime empty field", "isPrime", {""}, {"Is Prime: 0"});
    calculation("isPrime -5", "isPrime", {"-5"}, {"Is Prime: 0"});
    calculation("isPrime INT_MIN", "isPrime", {"-2147483648"}, {"Is Prime: 0"});
    calculation("isPrime 4", "isPrime", {"4"}, {"Is Prime: 0"});
    calculation("isPrime 9", "isPrime", {"9"}, {"Is Prime: 0"});
    calculation("isPrime 15", "isPrime", {"15"}, {"Is Prime: 0"});
    calculation("isPrime 25", "isPrime", {"25"}, {"Is Prime: 0"});
    // 91 = 7 * 13: odd and divisible by neither 3 nor 5, so a test by the smallest primes alone
    // would take it for a prime.
    calculation("isPrime 91", "isPrime", {"91"}, {"Is Prime: 0"});
    calculation("isPrime 97", "isPrime", {"97"}, {"Is Prime: 1"});
    calculation("isPrime 2^31-1", "isPrime", {"2147483647"}, {"Is Prime: 1"});
    calculation("isPrime 2^31-2", "isPrime", {"2147483646"}, {"Is Prime: 0"});
    // The only divisor between 1 and the number is its square root 46337, so a search for divisors
    // has to include the root itself; ending one short would report a prime.
    calculation("isPrime 46337 squared", "isPrime", {"2147117569"}, {"Is Prime: 0"});

    // power: factor * base^exponent % modulus, the remainder with the sign of the exact value.
    calculation("power 1 3 4 7", "power", {"1", "3", "4", "7"}, {"1*3 ^ 4 % 7 = 4", "Power: 4"});
    // The factor is multiplied in before the last reduction: 3 * 10 = 30 = 4 * 7 + 2.
    calculation("power 3 10 1 7", "power", {"3", "10", "1", "7"}, {"3*10 ^ 1 % 7 = 2", "Power: 2"});
    calculation("power exponent 0 is a real 0th power", "power", {"2", "3", "0", "7"},
        {"2*3 ^ 0 % 7 = 2", "Power: 2"});
    // -27 = -3 * 7 - 6. The remainder stays -6 and is not raised to 1, as C++ integer division has
    // it too.
    calculation("power negative base, odd exponent", "power", {"1", "-3", "3", "7"},
        {"1*-3 ^ 3 % 7 = -6", "Power: -6"});
    calculation("power negative base, even exponent", "power", {"1", "-3", "2", "7"},
        {"1*-3 ^ 2 % 7 = 2", "Power: 2"});
    calculation("power negative factor", "power", {"-2", "3", "2", "7"},
        {"-2*3 ^ 2 % 7 = -4", "Power: -4"});
    // The sign of the modulus has no influence: 27 leaves 6 for -7 just as for 7.
    calculation(
        "power negative modulus", "power", {"1", "3", "3", "-7"}, {"1*3 ^ 3 % -7 = 6", "Power: 6"});
    // Exponent 1 needs no multiplication of the base by itself, yet the result must still be
    // reduced: 8 becomes 1.
    calculation("power base reduced at exponent 1", "power", {"1", "8", "1", "7"},
        {"1*8 ^ 1 % 7 = 1", "Power: 1"});
    // Any number to the 0th power is 1, but modulo 1 even that has to become 0, so the start value
    // of the power needs a reduction as well.
    calculation("power modulus 1", "power", {"1", "5", "0", "1"}, {"1*5 ^ 0 % 1 = 0", "Power: 0"});
    calculation(
        "power modulus -1", "power", {"1", "5", "3", "-1"}, {"1*5 ^ 3 % -1 = 0", "Power: 0"});
    calculation("power factor 0", "power", {"0", "5", "3", "7"}, {"0*5 ^ 3 % 7 = 0", "Power: 0"});
    // 2147483647 is a prime p, and by Fermat's little theorem 2^p leaves 2. With an exponent of
    // this size the expected value also depends on every intermediate product being reduced
    // exactly.
    calculation("power largest exponent", "power", {"1", "2", "2147483647", "2147483647"},
        {"1*2 ^ 2147483647 % 2147483647 = 2", "Power: 2"});
    calculation("power Fermat", "power", {"1", "3", "2147483646", "2147483647"},
        {"1*3 ^ 2147483646 % 2147483647 = 1", "Power: 1"});
    // 2^31 is one more than the modulus, so the base is congruent to -1, and its cube is -1 again.
    calculation("power INT_MIN base", "power", {"1", "-2147483648", "3", "2147483647"},
        {"1*-2147483648 ^ 3 % 2147483647 = -1", "Power: -1"});
    // Factor and modulus are both INT_MIN, so the product is a multiple of the modulus. Products
    // of two such operands reach 2^62 in magnitude, which fits 64 bits but not 32.
    calculation("power INT_MIN modulus", "power",
        {"-2147483648", "2147483647", "2147483647", "-2147483648"},
        {"-2147483648*2147483647 ^ 2147483647 % -2147483648 = 0", "Power: 0"});
    calculation("power INT_MAX factor", "power",
        {"2147483647", "-2147483648", "2147483647", "2147483647"},
        {"2147483647*-2147483648 ^ 2147483647 % 2147483647 = 0", "Power: 0"});
    calculation("power -1 to an odd power", "power", {"-1", "-1", "2147483647", "-2"},
        {"-1*-1 ^ 2147483647 % -2 = 1", "Power: 1"});
}

// The order rows give element, modulus and Euler value. The expected logs show the search: the
// divisors of the Euler value below the value itself are tried in ascending order, one line each,
// until a power is 1. If none is, the Euler value is the answer and gets no line of its own. For 3
// modulo 7 with 6, the exponents 1, 2 and 3 give 3, 2 and 6, so the order is 6.
void NumberTheoryTest::order_data()
{
    addCalculationColumns();

    calculation("order 3 7 6", "order", {"3", "7", "6"},
        {"1*3 ^ 1 % 7 = 3", "1*3 ^ 2 % 7 = 2", "1*3 ^ 3 % 7 = 6", "Order: 6"});
    // The search ends with the first power that is 1: 2^3 = 8 = 7 + 1, so 3 is the order and
    // nothing after it is tried.
    calculation("order 2 7 6", "order", {"2", "7", "6"},
        {"1*2 ^ 1 % 7 = 2", "1*2 ^ 2 % 7 = 4", "1*2 ^ 3 % 7 = 1", "Order: 3"});
    calculation("order 6 7 6", "order", {"6", "7", "6"},
        {"1*6 ^ 1 % 7 = 6", "1*6 ^ 2 % 7 = 1", "Order: 2"});
    calculation("order 1 7 6", "order", {"1", "7", "6"}, {"1*1 ^ 1 % 7 = 1", "Order: 1"});
    calculation("order 8 7 6", "order", {"8", "7", "6"}, {"1*8 ^ 1 % 7 = 1", "Order: 1"});
    // gcd(4, 6) = 2, so no power of 4 is ever 1 modulo 6. The answer 0 comes without a single
    // power line, and the next row shows that this holds before the Euler value 1 could be
    // returned.
    calculation("order not coprime", "order", {"4", "6", "2"}, {"Order: 0"});
    calculation("order not coprime, Euler 1", "order", {"4", "6", "1"}, {"Order: 0"});
    // 1 has no divisor below itself, so no power is traced and the given value is returned as it
    // is. The rows for 0 and the negative values expect the same pass-through.
    calculation("order Euler 1", "order", {"3", "7", "1"}, {"Order: 1"});
    calculation("order Euler 0", "order", {"3", "7", "0"}, {"Order: 0"});
    calculation("order Euler negative", "order", {"3", "7", "-6"}, {"Order: -6"});
    calculation("order Euler INT_MIN", "order", {"3", "7", "-2147483648"}, {"Order: -2147483648"});
    // The third field is taken as given and not checked against the modulus. 5 has only the
    // smaller divisor 1, which does not give 1, so 5 is reported although 2^3 is 1 modulo 7: the
    // answer is the order only if the field holds a multiple of it.
    calculation(
        "order Euler not the totient", "order", {"2", "7", "5"}, {"1*2 ^ 1 % 7 = 2", "Order: 5"});
    // 12 has the smaller divisors 1, 2, 3, 4 and 6, so there is no line for 5 or for 7 to 11. The
    // last one gives 2^6 = 64 = 4 * 13 + 12, which is not 1, and 12 itself is left.
    calculation("order skips non-divisors", "order", {"2", "13", "12"},
        {"1*2 ^ 1 % 13 = 2", "1*2 ^ 2 % 13 = 4", "1*2 ^ 3 % 13 = 8", "1*2 ^ 4 % 13 = 3",
            "1*2 ^ 6 % 13 = 12", "Order: 12"});
    // -1 is coprime to 7; -6 is congruent to 1 but is not 1.
    calculation("order negative element", "order", {"-1", "7", "6"},
        {"1*-1 ^ 1 % 7 = -1", "1*-1 ^ 2 % 7 = 1", "Order: 2"});
    calculation("order negative remainder is not 1", "order", {"-6", "7", "6"},
        {"1*-6 ^ 1 % 7 = -6", "1*-6 ^ 2 % 7 = 1", "Order: 2"});
    calculation("order negative modulus", "order", {"3", "-7", "6"},
        {"1*3 ^ 1 % -7 = 3", "1*3 ^ 2 % -7 = 2", "1*3 ^ 3 % -7 = 6", "Order: 6"});
    // Modulo 1 every remainder is 0 and so never 1. All divisors of 6 below 6 are tried in vain
    // and the Euler value remains.
    calculation("order modulus 1", "order", {"3", "1", "6"},
        {"1*3 ^ 1 % 1 = 0", "1*3 ^ 2 % 1 = 0", "1*3 ^ 3 % 1 = 0", "Order: 6"});
    // The divisors of 65536 are the powers of two, so each line squares the remainder of the line
    // before: 282^2 = 79524 = 65537 + 13987. The sixteenth gives 65536, which is -1, and only the
    // full exponent would give 1.
    calculation("order 3 modulo 65537", "order", {"3", "65537", "65536"},
        {"1*3 ^ 1 % 65537 = 3", "1*3 ^ 2 % 65537 = 9", "1*3 ^ 4 % 65537 = 81",
            "1*3 ^ 8 % 65537 = 6561", "1*3 ^ 16 % 65537 = 54449", "1*3 ^ 32 % 65537 = 61869",
            "1*3 ^ 64 % 65537 = 19139", "1*3 ^ 128 % 65537 = 15028", "1*3 ^ 256 % 65537 = 282",
            "1*3 ^ 512 % 65537 = 13987", "1*3 ^ 1024 % 65537 = 8224", "1*3 ^ 2048 % 65537 = 65529",
            "1*3 ^ 4096 % 65537 = 64", "1*3 ^ 8192 % 65537 = 4096", "1*3 ^ 16384 % 65537 = 65281",
            "1*3 ^ 32768 % 65537 = 65536", "Order: 65536"});

    // Here the Euler value is the first field and the modulus the second, the reverse of order.
    // The candidates start at 2, and each one's order search prints its lines; the first whose
    // order equals the Euler value is the answer. 2 reaches 1 at exponent 3 and is dropped, 3
    // never does and is taken.
    calculation("primitiv 6 7", "primitiv", {"6", "7"},
        primitivHeader
            + QStringList {"1*2 ^ 1 % 7 = 2", "1*2 ^ 2 % 7 = 4", "1*2 ^ 3 % 7 = 1",
                "1*3 ^ 1 % 7 = 3", "1*3 ^ 2 % 7 = 2", "1*3 ^ 3 % 7 = 6", "Primitve Element: 3"});
    calculation("primitiv 10 11", "primitiv", {"10", "11"},
        primitivHeader
            + QStringList {"1*2 ^ 1 % 11 = 2", "1*2 ^ 2 % 11 = 4", "1*2 ^ 5 % 11 = 10",
                "Primitve Element: 2"});
    calculation("primitiv 12 13", "primitiv", {"12", "13"},
        primitivHeader
            + QStringList {"1*2 ^ 1 % 13 = 2", "1*2 ^ 2 % 13 = 4", "1*2 ^ 3 % 13 = 8",
                "1*2 ^ 4 % 13 = 3", "1*2 ^ 6 % 13 = 12", "Primitve Element: 2"});
    calculation("primitiv 2 3", "primitiv", {"2", "3"},
        primitivHeader + QStringList {"1*2 ^ 1 % 3 = 2", "Primitve Element: 2"});
    calculation("primitiv composite modulus", "primitiv", {"6", "9"},
        primitivHeader
            + QStringList {
                "1*2 ^ 1 % 9 = 2", "1*2 ^ 2 % 9 = 4", "1*2 ^ 3 % 9 = 8", "Primitve Element: 2"});
    // Modulo 8 no element has order 4; 2 and 4 are passed over without a line.
    calculation("primitiv none found", "primitiv", {"4", "8"},
        primitivHeader + QStringList {"1*3 ^ 1 % 8 = 3", "1*3 ^ 2 % 8 = 1", "Primitve Element: 0"});
    // The candidates end at the first field, not at the modulus: in the row above, 5 is coprime to
    // 8 as well but has no line. With 1 as the first field there is no candidate from 2 on, and
    // the answer 0 follows the header directly.
    calculation("primitiv 1 2", "primitiv", {"1", "2"},
        primitivHeader + QStringList {"Primitve Element: 0"});
    // No candidate means no division, so the modulus 0 does no harm here; with the first field 6
    // the same modulus stops the calculation, as a row of stoppedCalculation_data expects.
    calculation("primitiv Euler 1, modulus 0", "primitiv", {"1", "0"},
        primitivHeader + QStringList {"Primitve Element: 0"});
    calculation("primitiv Euler 0", "primitiv", {"0", "7"},
        primitivHeader + QStringList {"Primitve Element: 0"});
    calculation("primitiv Euler negative", "primitiv", {"-4", "7"},
        primitivHeader + QStringList {"Primitve Element: 0"});
}

void NumberTheoryTest::inverse_data()
{
    addCalculationColumns();

    // A row holds dividend and divisor, the s and t of each, and the quotient and remainder of the
    // division that led to it. 40 = 5 * 7 + 5 gives the second row with s = 1 and t = -5 for the
    // divisor 5. In the last row 3 * 40 - 17 * 7 = 1, so t = -17 is the coefficient of 7, and
    // raised by the modulus it is 23.
    calculation("7 modulo 40", "inverse", {"7", "40"},
        {"40,7,1,0,0,1,0,0", "7,5,0,1,1,-5,5,5", "5,2,1,-5,-1,6,1,2", "2,1,-1,6,3,-17,2,1",
            "Inverse: 23"});
    // The error text has no line break of its own, so the result continues its line.
    calculation("not coprime", "inverse", {"4", "8"}, {"gcd(4,8) != 1 (4)Inverse: 0"});
    calculation("both zero", "inverse", {"0", "0"}, {"gcd(0,0) != 1 (0)Inverse: 0"});
    calculation("modulus 0", "inverse", {"5", "0"}, {"gcd(5,0) != 1 (5)Inverse: 0"});
    // The number in parentheses is the gcd, here the magnitude of INT_MIN, which a 32-bit int
    // could not hold.
    calculation("INT_MIN modulo 0", "inverse", {"-2147483648", "0"},
        {"gcd(-2147483648,0) != 1 (2147483648)Inverse: 0"});
    // A number larger than its modulus is exchanged with it for the table, and its own
    // coefficient is then the s column (mended: it used to be the modulus' t, the inverse of the
    // modulus instead of the number's).
    calculation("number larger than modulus", "inverse", {"11", "3"},
        {"3,11,1,0,0,1,0,0", "3,2,0,1,1,-3,3,2", "2,1,1,-3,-1,4,1,1", "Inverse: 2"});
    // The header keeps the modulus in front; the exchange shows from the next row on, where 100 =
    // 14 * 7 + 2 was divided. At the end -3 * 100 + 43 * 7 = 1, and s = -3 raised by 7 gives 4.
    calculation("100 modulo 7", "inverse", {"100", "7"},
        {"7,100,1,0,0,1,0,0", "7,2,0,1,1,-14,14,2", "2,1,1,-14,-3,43,3,1", "Inverse: 4"});
    calculation("number larger, s raised by the modulus", "inverse", {"26", "7"},
        {"7,26,1,0,0,1,0,0", "7,5,0,1,1,-3,3,5", "5,2,1,-3,-1,4,1,2", "2,1,-1,4,3,-11,2,1",
            "Inverse: 3"});
    calculation(
        "7 modulo 3", "inverse", {"7", "3"}, {"3,7,1,0,0,1,0,0", "3,1,0,1,1,-2,2,1", "Inverse: 1"});
    // The quotient is cut towards zero: 7 = -2 * -3 + 1. The larger number is printed first, hence
    // 1 before -3. t = 2 is the answer, as 2 * -3 = -6 = 1 - 7.
    calculation("negative number", "inverse", {"-3", "7"},
        {"7,-3,1,0,0,1,0,0", "1,-3,0,1,1,2,-2,1", "Inverse: 2"});
    // Beyond 2^24 the quotient is still exact.
    calculation("2 modulo 16777219", "inverse", {"2", "16777219"},
        {"16777219,2,1,0,0,1,0,0", "2,1,0,1,1,-8388609,8388609,1", "Inverse: 8388610"});
    // 252645135 * 17 = 4294967295 = 2 * 2147483647 + 1. The check product itself is beyond 32 bits
    // although each number in the table fits.
    calculation("17 modulo 2^31-1", "inverse", {"17", "2147483647"},
        {"2147483647,17,1,0,0,1,0,0", "17,8,0,1,1,-126322567,126322567,8",
            "8,1,1,-126322567,-2,252645135,2,1", "Inverse: 252645135"});
    // The last coefficient is negative, and -715806037 + 2147483646 = 1431677609.
    calculation("65537 modulo 2^31-2", "inverse", {"65537", "2147483646"},
        {"2147483646,65537,1,0,0,1,0,0", "65537,32767,0,1,1,-32767,32767,32767",
            "32767,3,1,-32767,-2,65535,2,3", "3,1,-2,65535,21845,-715806037,10922,1",
            "Inverse: 1431677609"});
    // A division without remainder ends the table: the coefficient of the last divisor is
    // the answer.
    calculation(
        "1 modulo 1", "inverse", {"1", "1"}, {"1,1,1,0,0,1,0,0", "1,0,0,1,1,-1,1,0", "Inverse: 1"});
    // A divisor that is 1 from the start does not end the table: one division still follows,
    // leaves 0, and the coefficient 1 of that last divisor is the answer.
    calculation("1 modulo 40", "inverse", {"1", "40"},
        {"40,1,1,0,0,1,0,0", "1,0,0,1,1,-40,40,0", "Inverse: 1"});
    // The divisor is 0 from the start, so the header is the whole table. gcd(0, 1) is 1, which is
    // why there is no gcd text here.
    calculation("0 modulo 1", "inverse", {"0", "1"}, {"1,0,1,0,0,1,0,0", "Inverse: 0"});
    // Ending on S = 0 with the number the larger: its s from the row before answers (mended,
    // like the rows above: 1 modulo 0 used to give 0).
    calculation("1 modulo 0", "inverse", {"1", "0"}, {"0,1,1,0,0,1,0,0", "Inverse: 1"});
    calculation("40 modulo 1", "inverse", {"40", "1"},
        {"1,40,1,0,0,1,0,0", "1,0,0,1,1,-40,40,0", "Inverse: 0"});
}

void NumberTheoryTest::rsa_data()
{
    addCalculationColumns();

    // The table for the public exponent 7 and phi = (3 - 1) * (11 - 1) = 20. Its last row gives
    // the private exponent 3, as 3 * 7 = 20 + 1. RSA logs the table without an "Inverse:" line.
    const QStringList table7mod20 = {"20,7,1,0,0,1,0,0", "7,6,0,1,1,-2,2,6", "6,1,1,-2,-1,3,1,1"};

    // 4^7 = 16384 = 496 * 33 + 16. The next row takes the 16 back: 16^3 = 4096 = 124 * 33 + 4.
    calculation("crypt 4 7 33", "rsa_crypt", {"4", "7", "33"},
        {"Message 4 ^ 7 % 33 = 16", "RSA Crypted Message: 16"});
    calculation("decrypt 16 3 11 7", "rsa_decrypt", {"16", "3", "11", "7"},
        table7mod20
            + QStringList {
                "Cryptogram 16 is decrypted with 16^3 % 33 = 4", "RSA Decrypted Message: 4"});
    calculation("sign 4 3 11 7", "rsa_sign", {"4", "3", "11", "7"},
        table7mod20
            + QStringList {"Message 4 is signed with 4^3 % 33 = 31", "RSA Signed Message: 31"});

    // Every power is reduced, whatever the exponent.
    calculation("crypt exponent 1", "rsa_crypt", {"100", "1", "33"},
        {"Message 100 ^ 1 % 33 = 1", "RSA Crypted Message: 1"});
    calculation("crypt exponent 0", "rsa_crypt", {"100", "0", "33"},
        {"Message 100 ^ 0 % 33 = 1", "RSA Crypted Message: 1"});
    // Even the power 1 of exponent 0 is reduced, so modulo 1 it is 0, as in the power rows.
    calculation("crypt exponent 0, modulus 1", "rsa_crypt", {"7", "0", "1"},
        {"Message 7 ^ 0 % 1 = 0", "RSA Crypted Message: 0"});
    calculation("crypt 2 2 3", "rsa_crypt", {"2", "2", "3"},
        {"Message 2 ^ 2 % 3 = 1", "RSA Crypted Message: 1"});
    calculation("crypt negative message, odd exponent", "rsa_crypt", {"-2", "3", "5"},
        {"Message -2 ^ 3 % 5 = -3", "RSA Crypted Message: -3"});
    calculation("crypt negative message, even exponent", "rsa_crypt", {"-2", "2", "5"},
        {"Message -2 ^ 2 % 5 = 4", "RSA Crypted Message: 4"});
    calculation("crypt negative modulus", "rsa_crypt", {"5", "3", "-7"},
        {"Message 5 ^ 3 % -7 = 6", "RSA Crypted Message: 6"});
    calculation("crypt field 4 not read", "rsa_crypt", {"4", "7", "33", "99"},
        {"Message 4 ^ 7 % 33 = 16", "RSA Crypted Message: 16"});
    calculation("crypt large key", "rsa_crypt", {"123456789", "65537", "2146654199"},
        {"Message 123456789 ^ 65537 % 2146654199 = 1008001045", "RSA Crypted Message: 1008001045"});

    // A public exponent above phi gives the private exponent of the public one, 17 = 1 mod 8
    // (mended: it used to be 6, the inverse of phi modulo 17, and the signature did not verify).
    calculation("sign public exponent above phi", "rsa_sign", {"2", "3", "5", "17"},
        {"8,17,1,0,0,1,0,0", "8,1,0,1,1,-2,2,1", "Message 2 is signed with 2^1 % 15 = 2",
            "RSA Signed Message: 2"});
    // phi is 20 and 27 = 20 + 7, so the private exponent is the one of 7, namely 3. It is read
    // from s, since the larger number is the public exponent: 3 * 27 - 4 * 20 = 1. Then 8^3 = 512
    // = 15 * 33 + 17.
    calculation("decrypt public exponent above phi", "rsa_decrypt", {"8", "3", "11", "27"},
        {"20,27,1,0,0,1,0,0", "20,7,0,1,1,-1,1,7", "7,6,1,-1,-2,3,2,6", "6,1,-2,3,3,-4,1,1",
            "Cryptogram 8 is decrypted with 8^3 % 33 = 17", "RSA Decrypted Message: 17"});
    calculation("sign public exponent 1", "rsa_sign", {"5", "3", "11", "1"},
        {"20,1,1,0,0,1,0,0", "1,0,0,1,1,-20,20,0", "Message 5 is signed with 5^1 % 33 = 5",
            "RSA Signed Message: 5"});
    // 65537 * 65539 = 4295229443 is no 32-bit integer: wrapped to 262147 it would sign under a
    // modulus of no key that was keyed.
    calculation("sign n beyond 32 bits", "rsa_sign", {"4", "65537", "65539", "3"},
        {"Error: 65537 * 65539 is not a 32-bit integer"});
    // phi = 46336 * 46326 = 2146561536. The last t is negative, and -933439999 + 2146561536 =
    // 1213121537 is the private exponent that both rows below print.
    const QStringList table65537 = {
        "2146561536,65537,1,0,0,1,0,0",
        "65537,28175,0,1,1,-32753,32753,28175",
        "28175,9187,1,-32753,-2,65507,2,9187",
        "9187,614,-2,65507,7,-229274,3,614",
        "614,591,7,-229274,-100,3275343,14,591",
        "591,23,-100,3275343,107,-3504617,1,23",
        "23,16,107,-3504617,-2775,90890768,25,16",
        "16,7,-2775,90890768,2882,-94395385,1,7",
        "7,2,2882,-94395385,-8539,279681538,2,2",
        "2,1,-8539,279681538,28499,-933439999,3,1",
    };
    calculation("decrypt large key", "rsa_decrypt", {"83321718", "46337", "46327", "65537"},
        table65537
            + QStringList {"Cryptogram 83321718 is decrypted with "
                           "83321718^1213121537 % 2146654199 = 4",
                "RSA Decrypted Message: 4"});
    calculation("sign large key", "rsa_sign", {"123456789", "46337", "46327", "65537"},
        table65537
            + QStringList {"Message 123456789 is signed with "
                           "123456789^1213121537 % 2146654199 = 605754409",
                "RSA Signed Message: 605754409"});
    // The remainder keeps the sign of the power: -19^3 = -6859 = -207 * 33 - 28.
    calculation("decrypt negative cryptogram", "rsa_decrypt", {"-19", "3", "11", "7"},
        table7mod20
            + QStringList {
                "Cryptogram -19 is decrypted with -19^3 % 33 = -28", "RSA Decrypted Message: -28"});
}

// A calculation that stops keeps the lines printed before, adds one error line (on a line of
// its own) and no result line; the next calculation in the same window works as usual.
void NumberTheoryTest::stoppedCalculation_data()
{
    // A row holds two calculations, the one that stops with its expected log and a sound one with
    // its own, so an error that leaves something behind in the window shows in the second log.
    addStopAndRecoveryColumns();

    const QStringList power = {"1", "3", "4", "7"};
    const QString powerLog = lines({"1*3 ^ 4 % 7 = 4", "Power: 4"});
    // These errors come before the first line is printed, so the error line is the whole log. The
    // lambda is called only within this function, while the locals it refers to still exist.
    auto powerRow = [&](const char *name, const QStringList &fields, const char *error) {
        QTest::newRow(name) << "power" << fields << lines({error}) << power << powerLog;
    };
    powerRow("power negative exponent", {"5", "3", "-2", "7"}, "Error: negative exponent");
    powerRow("power modulus 0", {"1", "3", "4", "0"}, "Error: division by zero");
    // With exponent 0 no base is multiplied, but the reduction of the result still divides by the
    // modulus, so the error must come for this exponent as well.
    powerRow("power modulus 0, exponent 0", {"1", "3", "0", "0"}, "Error: division by zero");
    powerRow("power modulus 0, exponent 1", {"1", "3", "1", "0"}, "Error: division by zero");
    // With both fields invalid the exponent is the one reported, which fixes the order of the two
    // checks.
    powerRow("power negative exponent before modulus 0", {"1", "3", "-1", "0"},
        "Error: negative exponent");

    const QStringList order = {"3", "7", "6"};
    const QString orderLog
        = lines({"1*3 ^ 1 % 7 = 3", "1*3 ^ 2 % 7 = 2", "1*3 ^ 3 % 7 = 6", "Order: 6"});
    QTest::newRow("order modulus 0") << "order" << QStringList {"4", "0", "6"}
                                     << lines({"Error: division by zero"}) << order << orderLog;
    // With the modulus 7 an Euler value of 1 is returned untouched; with the modulus 0 the error
    // has to come first. The same holds for the next row, where gcd(0, 0) is not 1 and would
    // otherwise lead to the answer 0.
    QTest::newRow("order modulus 0, Euler 1")
        << "order" << QStringList {"3", "0", "1"} << lines({"Error: division by zero"}) << order
        << orderLog;
    QTest::newRow("order all zero") << "order" << QStringList {"0", "0", "0"}
                                    << lines({"Error: division by zero"}) << order << orderLog;

    const QString primitivLog = lines(primitivHeader
        + QStringList {
            "1*2 ^ 1 % 11 = 2", "1*2 ^ 2 % 11 = 4", "1*2 ^ 5 % 11 = 10", "Primitve Element: 2"});
    // The header is printed before the first candidate meets the modulus, so it stays in the log
    // above the error.
    QTest::newRow("primitiv modulus 0")
        << "primitiv" << QStringList {"6", "0"}
        << lines(primitivHeader + QStringList {"Error: division by zero"})
        << QStringList {"10", "11"} << primitivLog;

    const QStringList crypt = {"4", "7", "33"};
    const QString cryptLog = lines({"Message 4 ^ 7 % 33 = 16", "RSA Crypted Message: 16"});
    auto cryptRow = [&](const char *name, const QStringList &fields, const char *error) {
        QTest::newRow(name) << "rsa_crypt" << fields << lines({error}) << crypt << cryptLog;
    };
    cryptRow("crypt modulus 0", {"4", "7", "0"}, "Error: division by zero");
    cryptRow("crypt modulus 0, exponent 0", {"4", "0", "0"}, "Error: division by zero");
    cryptRow("crypt negative exponent", {"4", "-1", "33"}, "Error: negative exponent");
    cryptRow(
        "crypt negative exponent before modulus 0", {"4", "-1", "0"}, "Error: negative exponent");

    // One set of fields serves as the second calculation for both sign and decrypt: 4^3 = 64 = 33
    // + 31 either way, and only the wording of the last two lines differs.
    const QStringList key = {"4", "3", "11", "7"};
    const QString table = lines({"20,7,1,0,0,1,0,0", "7,6,0,1,1,-2,2,6", "6,1,1,-2,-1,3,1,1"});
    const QString signLog
        = table + lines({"Message 4 is signed with 4^3 % 33 = 31", "RSA Signed Message: 31"});
    const QString decryptLog = table
        + lines({"Cryptogram 4 is decrypted with 4^3 % 33 = 31", "RSA Decrypted Message: 31"});
    // The gcd text has no line break; the error goes on a line of its own all the same.
    QTest::newRow("sign without private exponent")
        << "rsa_sign" << QStringList {"5", "3", "11", "4"}
        << lines({"gcd(4,20) != 1 (4)", "Error: no private exponent"}) << key << signLog;
    QTest::newRow("decrypt without private exponent")
        << "rsa_decrypt" << QStringList {"5", "3", "11", "4"}
        << lines({"gcd(4,20) != 1 (4)", "Error: no private exponent"}) << key << decryptLog;
    // phi = 1 * 1 = 1, and the inverse of 0 modulo 1 is 0. The inverse algorithm gives that 0 as
    // its result, but here it counts as no private exponent.
    QTest::newRow("sign public exponent 0, phi 1")
        << "rsa_sign" << QStringList {"4", "2", "2", "0"}
        << lines({"1,0,1,0,0,1,0,0", "Error: no private exponent"}) << key << signLog;
    // phi = (0 - 1) * (3 - 1) = -2 still yields a private exponent, so the table is complete; only
    // the power divides by n = 0 * 3 and stops.
    QTest::newRow("sign n 0") << "rsa_sign" << QStringList {"4", "0", "3", "3"}
                              << lines({"-2,3,1,0,0,1,0,0", "1,-2,0,1,1,1,-1,1",
                                     "Error: division by zero"})
                              << key << signLog;
    // phi = (-1 - 1) * (0 - 1) = 2, and 7 = 3 * 2 + 1 gives the private exponent 1. The power with
    // exponent 1 must reduce by n = 0 all the same, and so it stops.
    QTest::newRow("sign private exponent 1, n 0")
        << "rsa_sign" << QStringList {"3", "-1", "0", "7"}
        << lines({"2,7,1,0,0,1,0,0", "2,1,0,1,1,-3,3,1", "Error: division by zero"}) << key
        << signLog;
}

// Pairs whose remainders never reach 1 print 1000 rows, alternating between two, and then say
// that the bound ended the search (-10 does have an inverse modulo 7, so "none" would be false).
void NumberTheoryTest::inverseStepBound_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("oddRow");
    QTest::addColumn<QString>("evenRow");
    QTest::addColumn<QString>("lastLine");

    const QString bound = QStringLiteral("Error: no inverse found in 1000 steps");
    // 7 = 0 * -10 + 7 leaves 7 again. The larger number goes in front for the next division, so
    // the same pair is divided each time and only the s and t columns change places. That is the
    // reason for one expected text for odd rows and one for even rows.
    QTest::newRow("-10 modulo 7") << "inverse" << QStringList {"-10", "7"} << "7,-10,1,0,0,1,0,0"
                                  << "7,-10,0,1,1,0,0,7"
                                  << "7,-10,1,0,0,1,0,7" << bound;
    QTest::newRow("-1 modulo 0") << "inverse" << QStringList {"-1", "0"} << "0,-1,1,0,0,1,0,0"
                                 << "0,-1,0,1,1,0,0,0"
                                 << "0,-1,1,0,0,1,0,0" << bound;
    // Through RSA the bound's error takes the place of "no private exponent".
    // phi = (2 - 1) * (8 - 1) = 7
    QTest::newRow("decrypt with public exponent -10, phi 7")
        << "rsa_decrypt" << QStringList {"5", "2", "8", "-10"} << "7,-10,1,0,0,1,0,0"
        << "7,-10,0,1,1,0,0,7"
        << "7,-10,1,0,0,1,0,7" << bound;
    // phi = (-3 - 1) * (11 - 1) = -40
    QTest::newRow("sign with p -3")
        << "rsa_sign" << QStringList {"5", "-3", "11", "7"} << "-40,7,1,0,0,1,0,0"
        << "7,-40,0,1,1,0,0,7"
        << "7,-40,1,0,0,1,0,7" << bound;
    QTest::newRow("decrypt with p -3")
        << "rsa_decrypt" << QStringList {"5", "-3", "11", "7"} << "-40,7,1,0,0,1,0,0"
        << "7,-40,0,1,1,0,0,7"
        << "7,-40,1,0,0,1,0,7" << bound;
}

void NumberTheoryTest::inverseStepBound()
{
    QFETCH(QString, key);
    QFETCH(QStringList, fields);
    QFETCH(QString, header);
    QFETCH(QString, oddRow);
    QFETCH(QString, evenRow);
    QFETCH(QString, lastLine);

    WindowDriver driver;
    // The log ends with a line break, so splitting leaves an empty text as the last part.
    const QStringList log = driver.calculate(key, fields).split(QLatin1Char('\n'));
    // header, 1000 rows, the last line and the empty text after its line break
    QCOMPARE(log.size(), 1003);
    QCOMPARE(log.at(0), header);
    // The header has index 0, so step is both the row's number and its index in the log, and the
    // first row after the header is an odd one.
    for (int step = 1; step <= 1000; ++step) {
        const QString &expected = step % 2 == 1 ? oddRow : evenRow;
        if (log.at(step) != expected)
            QFAIL(qPrintable(QStringLiteral("row %1: %2").arg(step).arg(log.at(step))));
    }
    QCOMPARE(log.at(1001), lastLine);
    QCOMPARE(log.at(1002), QString());
}

// 2^31 - 2 = 2 * 3^2 * 7 * 11 * 31 * 151 * 331 has 192 divisors. 7 generates the group modulo
// the prime 2^31 - 1, so every divisor but 2^31 - 2 itself is tried, in ascending order, and the
// last one, (p - 1) / 2, gives -1 modulo p.
void NumberTheoryTest::orderTriesOnlyDivisorsOfEuler()
{
    WindowDriver driver;
    QStringList log
        = driver.calculate("order", {"7", "2147483647", "2147483646"}).split(QLatin1Char('\n'));
    // Taking the empty text and then the result line off the end leaves just the power lines,
    // which the loop below relies on when it splits each line.
    QCOMPARE(log.takeLast(), QString());
    QCOMPARE(log.takeLast(), QStringLiteral("Order: 2147483646"));
    // 192 divisors without the number itself. Together with the loop, which demands ascending
    // divisors, this count proves that none is missing: 191 different divisors below 2^31 - 2 are
    // all there are.
    QCOMPARE(log.size(), 191);
    QCOMPARE(log.first(), QStringLiteral("1*7 ^ 1 % 2147483647 = 7"));
    QCOMPARE(log.at(1), QStringLiteral("1*7 ^ 2 % 2147483647 = 49"));
    QCOMPARE(log.at(2), QStringLiteral("1*7 ^ 3 % 2147483647 = 343"));
    QCOMPARE(log.last(), QStringLiteral("1*7 ^ 1073741823 % 2147483647 = 2147483646"));

    // Starts below the first exponent, which is 1.
    qint64 previous = 0;
    for (const QString &line : log) {
        const QStringList parts = line.split(QLatin1Char(' '));
        // "1*7 ^ 2 % 2147483647 = 49" splits at its spaces into seven parts, with the exponent at
        // index 2 and the remainder at index 6. The check has to precede the accesses below.
        QCOMPARE(parts.size(), 7);
        QCOMPARE(parts.at(0), QStringLiteral("1*7"));
        const qint64 exponent = parts.at(2).toLongLong();
        // This has to stay ahead of the division below: text that is no number converts to 0,
        // which fails here before it could become a divisor.
        QVERIFY2(exponent > previous, qPrintable(line));
        QVERIFY2(2147483646 % exponent == 0, qPrintable(line));
        // A remainder of 1 would have ended the search at this line, so it may not occur in any of
        // them.
        QVERIFY2(parts.at(6) != QStringLiteral("1"), qPrintable(line));
        previous = exponent;
    }
}

// The smallest generator modulo p = 2^31 - 1 is 7. 2 has order 31 (2^31 = p + 1) and stops at
// the twelfth divisor; 3 to 6 also stop early, and 7 tries all 191.
void NumberTheoryTest::primitiveElementOfLargePrime()
{
    WindowDriver driver;
    const QStringList log
        = driver.calculate("primitiv", {"2147483646", "2147483647"}).split(QLatin1Char('\n'));
    // 2 header lines, 12 lines for the candidate 2, 578 for 3 to 6, 191 for 7, the result line and
    // the empty text after the last break: 785.
    QCOMPARE(log.size(), 785);
    QCOMPARE(log.mid(0, 2), primitivHeader);
    QCOMPARE(log.at(2), QStringLiteral("1*2 ^ 1 % 2147483647 = 2"));
    // The divisors up to here are 1, 2, 3, 6, 7, 9, 11, 14, 18, 21, 22 and 31, so the twelfth line
    // of candidate 2 has index 2 + 11 = 13, and the next candidate starts right after it.
    QCOMPARE(log.at(13), QStringLiteral("1*2 ^ 31 % 2147483647 = 1"));
    QCOMPARE(log.at(14), QStringLiteral("1*3 ^ 1 % 2147483647 = 3"));
    QCOMPARE(log.at(592), QStringLiteral("1*7 ^ 1 % 2147483647 = 7"));
    // 592 + 190: the last of the 191 lines for 7. Its remainder is -1 modulo p, so 7 has the full
    // order.
    QCOMPARE(log.at(782), QStringLiteral("1*7 ^ 1073741823 % 2147483647 = 2147483646"));
    QCOMPARE(log.at(783), QStringLiteral("Primitve Element: 7"));
}

// Encrypting with the public key and decrypting with the derived private key gives the message
// back, and so does checking a signature with the public key.
void NumberTheoryTest::rsaRoundTrip_data()
{
    // A round trip gives the message back only if its magnitude is below p * q, since every power
    // is reduced by that product. A new row has to keep to this and needs a public exponent
    // coprime to (p - 1) * (q - 1).
    QTest::addColumn<int>("message");
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("q");
    QTest::addColumn<int>("publicExponent");

    QTest::newRow("small key") << 4 << 3 << 11 << 7;
    // 0 is its own cryptogram and signature: only the result lines tell a round trip from none.
    QTest::newRow("message 0") << 0 << 3 << 11 << 7;
    // The sign survives because both exponents, 7 and 3, are odd: -5^7 leaves -14 modulo 33, and
    // -14^3 = -2744 = -83 * 33 - 5.
    QTest::newRow("negative message") << -5 << 3 << 11 << 7;
    QTest::newRow("n near 2^31") << 123456789 << 46337 << 46327 << 65537;
    // The message is n - 1, which is congruent to -1. Public and private exponent are odd, so
    // cryptogram and signature are n - 1 again, the largest remainder there is.
    QTest::newRow("message near n") << 2146654198 << 46337 << 46327 << 65537;
    QTest::newRow("p and q far apart") << 1999999999 << 65521 << 32749 << 17;
}

void NumberTheoryTest::rsaRoundTrip()
{
    QFETCH(int, message);
    QFETCH(int, p);
    QFETCH(int, q);
    QFETCH(int, publicExponent);

    // Widened before the multiplication: a product of two ints is computed as an int, and overflow
    // there would be undefined.
    const QString n = QString::number(qint64(p) * q);
    const QString pk = QString::number(publicExponent);
    const QString ps = QString::number(p);
    const QString qs = QString::number(q);
    WindowDriver driver;
    qint64 cryptogram = 0;
    resultOf(driver.calculate("rsa_crypt", {QString::number(message), pk, n}), cryptogram);
    // A failed check in resultOf ends only that function. Without this return the test would go on
    // with the 0 set above, which for the message 0 is exactly the expected number.
    if (QTest::currentTestFailed())
        return;
    qint64 decrypted = 0;
    resultOf(driver.calculate("rsa_decrypt", {QString::number(cryptogram), ps, qs, pk}), decrypted);
    if (QTest::currentTestFailed())
        return;
    // The decrypted number must match in sign too, not just modulo n.
    QCOMPARE(decrypted, qint64(message));

    qint64 signature = 0;
    // Signing starts again from the message, not from the cryptogram, and applies the private
    // exponent first; rsa_crypt below then undoes it with the public one.
    resultOf(driver.calculate("rsa_sign", {QString::number(message), ps, qs, pk}), signature);
    if (QTest::currentTestFailed())
        return;
    qint64 verified = 0;
    resultOf(driver.calculate("rsa_crypt", {QString::number(signature), pk, n}), verified);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(verified, qint64(message));
}

// Supplies main() with an application object, which the windows need, and runs the private slots.
// The generated code has to be included after the class because Q_OBJECT stands in a source file
// here, not in a header.
QTEST_MAIN(NumberTheoryTest)
#include "tst_numbertheory.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The calculations run fast algorithms (square-and-multiply, divisors from a factorisation, trial
// division up to the square root) that must print exactly what the plain loops print. This suite
// types thousands of random inputs per algorithm into a real window and compares the whole log
// text with the naive reference model of tests/support/literalmodel.h.
//
// Mends: where the calculator's output was changed on purpose, the reference model was changed with
// it, and the worked examples below pin the new lines.
// - inverse: a table that reaches its 1000-step bound without remainder 1 ends with
//   "Error: no inverse found in 1000 steps" instead of a result of 0 (which read as "no inverse");
//   through rsa_sign and rsa_decrypt that error takes the place of "no private exponent".
// - pocklington: a number in field 1 that is not prime stops at once with "<number> is not prime"
//   (the conditions could otherwise certify a composite N, such as 121 for 40 and 3).
// - RabinDecrypt: a Bezout search that finds no pair (or one that holds only in 32-bit arithmetic)
//   stops for q = 0 with "division by zero", for p and q not coprime with "<p> and <q> are not
//   coprime", and otherwise goes on with the exact pair; roots r and s that do not square to the
//   cryptogram modulo p and q stop with "no square root of <c> modulo <p or q> found"; x and y are
//   formed exactly before the remainder by n instead of wrapping at 32 bits.
// - rsa_sign, rsa_decrypt, pocklington, RabinDecrypt: a product of the keyed numbers that the
//   result depends on is taken exactly, and one that is no 32-bit integer stops before any line
//   (pocklington after its prime check) with "<product> is not a 32-bit integer", the product
//   written with the keyed numbers: "P * Q" for n, then "(P - 1) * (Q - 1)" for phi, and
//   "P * R + 1" for Pocklington's N. Before, each wrapped around: RSA and Rabin worked with a
//   modulus of no key that was keyed, and pocklington could certify a composite (77261 and 55592
//   "certified" the wrapped N = 126217 = 7 * 13 * 19 * 73). The draws put products on both sides
//   of the 32-bit bounds.
// - RabinDecrypt: a negative n = p * q (p or q = -1; other negative numbers stop at their negative
//   exponent) stops with "<p> * <q> is negative" after the "r ... / s ..." line, before the roots
//   are combined. They were lifted by adding the negative n, which for a large |n| wrapped them
//   into numbers that are no square roots (1205390886 for 1825278790, -1 and 2147441099).
// - every algorithm: the bound of 100,000 trace lines stops the lines, not the calculation. Past
//   it the calculation goes on unprinted until its lines would come to ten times the bound (then
//   "trace longer than 100000 lines" stops it as before); a result found in time follows a line
//   "[the trace stops here after 100000 lines; <count> more lines were not printed]". Only
//   primitiv reaches the bound; primitiv 2012970960 2012970961 now ends with its generator 82.
//
// The command line must print what the window prints: every case also runs in-process through
// modcalc --calc, and all of an algorithm's cases once more through the real program's batch mode
// (--calc -), each compared with the window's log.
//
// The inputs are drawn from a seeded generator. Set MODCALC_SEED to replay a reported failure,
// e.g. MODCALC_SEED=1234 tst_differential windowMatchesModel:power
//
// MODCALC_DIFFERENTIAL_CASES=FILE also writes every case to FILE, one press a line as
// `modcalc --calc -` reads them, for other builds of the calculations to be compared on the same
// cases (tests/web/run.sh).
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <iterator>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

#include "catalogue.h"
#include "commandline.h"
#include "literalmodel.h"
#include "press.h"
#include "testenvironment.h"
#include "windowdriver.h"

using Fields = std::array<int, 4>; // the four input fields, in field order
Q_DECLARE_METATYPE(Fields)

namespace {

using literal::wrapAdd;
using literal::wrapMul;
using literal::wrapSub;

constexpr quint64 defaultSeed = 20240611;

// Each case's cost in the reference model grows with these (exponents, N, the Euler value, the
// private exponent): the generator keeps them below so the slow loops stay quick.
constexpr int maxLiteralWork = 200000;

std::vector<int> primesUpTo(int limit)
{
    std::vector<bool> composite(size_t(limit) + 1, false);
    std::vector<int> primes;
    for (int i = 2; i <= limit; ++i) {
        if (composite[size_t(i)])
            continue;
        primes.push_back(i);
        for (int64_t j = int64_t(i) * i; j <= limit; j += i)
            composite[size_t(j)] = true;
    }
    return primes;
}

int totient(int m)
{
    int count = 0;
    for (int k = 1; k <= m; ++k)
        count += std::gcd(k, m) == 1 ? 1 : 0;
    return count;
}

// Random operands with the shapes that matter: small values around 0 (negatives, 0, 1, -1 most
// of all), moderate ones, the whole 32-bit range, and the values at its two ends.
class Draw
{
public:
    explicit Draw(std::mt19937_64 &rng)
        : m_rng(rng)
    {
    }

    // Inclusive. Plain modulo rather than std::uniform_int_distribution, whose results differ
    // between standard libraries: a seed replays the same inputs everywhere.
    int64_t between(int64_t low, int64_t high)
    {
        const uint64_t range = uint64_t(high - low) + 1;
        return low + int64_t(m_rng() % range);
    }
    int in(int low, int high) { return int(between(low, high)); }
    bool chance(int percent) { return between(1, 100) <= percent; }

    int small()
    {
        if (chance(25))
            return in(-1, 1);
        return in(-12, 30);
    }
    int any() { return int(between(INT_MIN, INT_MAX)); }
    int extreme() { return chance(50) ? in(INT_MIN, INT_MIN + 3) : in(INT_MAX - 3, INT_MAX); }
    // Small most of the time, now and then moderate, anywhere or at an end of the range.
    int mixed(int moderate)
    {
        const int64_t pick = between(1, 100);
        if (pick <= 55)
            return small();
        if (pick <= 80)
            return in(-moderate, moderate);
        if (pick <= 92)
            return any();
        return extreme();
    }
    template<typename T> T pickFrom(const std::vector<T> &values)
    {
        return values[size_t(between(0, int64_t(values.size()) - 1))];
    }
    // A prime from the sorted list that lies in [low, high].
    int primeIn(const std::vector<int> &sortedPrimes, int low, int high)
    {
        const auto first = std::lower_bound(sortedPrimes.begin(), sortedPrimes.end(), low);
        const auto last = std::upper_bound(sortedPrimes.begin(), sortedPrimes.end(), high);
        return *(first + between(0, (last - first) - 1));
    }

private:
    std::mt19937_64 &m_rng;
};

const std::vector<int> &primes()
{
    static const std::vector<int> list = primesUpTo(100000);
    return list;
}

// Primes p = 3 (mod 4) with p * q inside 32 bits for any two of them: the Rabin moduli.
const std::vector<int> &rabinPrimes()
{
    static const std::vector<int> list = [] {
        std::vector<int> result;
        for (int p : primes()) {
            if (p % 4 == 3 && p < 46000)
                result.push_back(p);
        }
        return result;
    }();
    return list;
}

bool fitsInt32(int64_t v)
{
    return v >= INT_MIN && v <= INT_MAX;
}

// The 32-bit bounds and the values one and two short of or past each.
int64_t valueAtTheBound(Draw &d)
{
    const int64_t values[]
        = {int64_t(INT_MAX) - 1, INT_MAX, int64_t(INT_MAX) + 1, int64_t(INT_MAX) + 2,
            int64_t(INT_MIN) - 2, int64_t(INT_MIN) - 1, INT_MIN, int64_t(INT_MIN) + 1};
    return values[d.between(0, 7)];
}

// The divisors of |v| (0 < |v| < 2^32), from one trial division kept per value.
const std::vector<int64_t> &divisorsOf(int64_t v)
{
    static std::map<int64_t, std::vector<int64_t>> known;
    std::vector<int64_t> &divisors = known[v];
    if (divisors.empty()) {
        const int64_t m = v < 0 ? -v : v;
        for (int64_t k = 1; k * k <= m; ++k) {
            if (m % k == 0)
                divisors.insert(divisors.end(), {k, m / k});
        }
    }
    return divisors;
}

// Two factors whose exact product is target, the first (of either sign) with a magnitude from
// least to most, and prime when asked. Without such a divisor, the first is drawn from that range
// anyway and the second makes the product as near to target as it can.
std::pair<int, int> factorsOf(Draw &d, int64_t target, int least, int most, bool primeFirst)
{
    std::vector<int64_t> candidates;
    for (const int64_t k : divisorsOf(target)) {
        bool prime = k >= 2;
        for (int64_t j = 2; prime && j * j <= k; ++j)
            prime = k % j != 0;
        if (k >= least && k <= most && (prime || !primeFirst))
            candidates.push_back(k);
    }
    int64_t first = candidates.empty() ? d.between(least, most) : d.pickFrom(candidates);
    if (!primeFirst && d.chance(50))
        first = -first;
    const int64_t second = target / first;
    return {int(first), int(std::clamp<int64_t>(second, INT_MIN, INT_MAX))};
}

// The positive inverse of value modulo m > 1, for coprime value and m (extended Euclid).
int64_t inverseModulo(int64_t value, int64_t m)
{
    int64_t r0 = m, r1 = ((value % m) + m) % m, t0 = 0, t1 = 1;
    while (r1 != 0) {
        const int64_t k = r0 / r1;
        std::tie(r0, r1) = std::pair {r1, r0 - k * r1};
        std::tie(t0, t1) = std::pair {t1, t0 - k * t1};
    }
    return ((t0 % m) + m) % m;
}

// The private exponent that signature and decryption would use, read from the model's own
// inverse calculation; 0 when n or phi is no 32-bit integer and nothing is calculated.
int privateExponent(int publicExponent, int p, int q)
{
    if (!fitsInt32(int64_t(p) * q) || !fitsInt32((int64_t(p) - 1) * (int64_t(q) - 1)))
        return 0;
    const int phi = wrapMul(wrapSub(p, 1), wrapSub(q, 1));
    const QString log = literalLog(QStringLiteral("inverse"), {publicExponent, phi, 0, 0});
    return log.section(QStringLiteral("Inverse: "), -1).trimmed().toInt();
}

Fields drawInverse(Draw &d)
{
    if (d.chance(70))
        return {d.small(), d.chance(50) ? d.small() : d.in(-60, 200), 0, 0};
    if (d.chance(10)) // moduli just beyond 2^24, where a single-precision quotient would be wrong
        return {d.in(2, 40), d.in(16777216, 16777300), 0, 0};
    return {d.mixed(1000000), d.mixed(1000000), 0, 0};
}

Fields drawRsaCrypt(Draw &d)
{
    int exponent = d.small();
    if (d.chance(20))
        exponent = d.in(0, 20000);
    else if (d.chance(4))
        exponent = d.in(INT_MIN, INT_MIN + 3);
    return {d.mixed(100000), exponent, d.mixed(100000), 0};
}

Fields drawRsaPrivate(Draw &d)
{
    for (;;) {
        Fields f {d.mixed(100000), 0, 0, 0};
        const int kind = d.in(1, 100);
        if (kind <= 25) {
            f[1] = d.small();
            f[2] = d.small();
            f[3] = d.chance(70) ? d.small() : d.in(-100, 1000);
        } else if (kind <= 85) { // textbook keys: two primes and an exponent below phi
            f[1] = d.chance(90) ? d.primeIn(primes(), 2, 400) : d.in(-50, 400);
            f[2] = d.chance(90) ? d.primeIn(primes(), 2, 400) : d.in(-50, 400);
            const int phi = (f[1] - 1) * (f[2] - 1);
            f[3] = d.in(-5, std::max(5, phi));
            // Mostly a valid public exponent, so that the private one exists.
            if (phi > 1 && d.chance(85)) {
                do {
                    f[3] = d.in(1, phi);
                } while (std::gcd(f[3], phi) != 1);
            }
        } else if (kind <= 90) { // n or phi far beyond 32 bits, or small again
            f[1] = d.chance(50) ? d.extreme() : d.any();
            f[2] = d.chance(50) ? d.small() : d.any();
            f[3] = d.mixed(100000);
        } else { // n or phi at a 32-bit bound, one or two short of it, or just past it
            std::tie(f[1], f[2]) = factorsOf(d, valueAtTheBound(d), 1, 70000, false);
            if (d.chance(50) && f[1] != INT_MAX && f[2] != INT_MAX) { // phi there instead
                f[1] += 1;
                f[2] += 1;
            }
            if (d.chance(50))
                std::swap(f[1], f[2]);
            const int64_t phi = (int64_t(f[1]) - 1) * (int64_t(f[2]) - 1);
            f[3] = d.mixed(100000);
            // Inside the bounds, mostly a public exponent whose private one is small.
            if (fitsInt32(int64_t(f[1]) * f[2]) && fitsInt32(phi) && phi > 2 && d.chance(80)) {
                int64_t privateOne = 0;
                do {
                    privateOne = d.between(1, std::min<int64_t>(phi - 1, maxLiteralWork));
                } while (std::gcd(privateOne, phi) != 1);
                f[3] = int(inverseModulo(privateOne, phi));
            }
        }
        if (privateExponent(f[3], f[1], f[2]) <= maxLiteralWork)
            return f;
    }
}

// Cheap for the model's trial division by every candidate: a small number, or one with a small
// divisor.
bool primalityIsCheap(int n)
{
    if (n <= maxLiteralWork)
        return true;
    for (int d = 2; d <= maxLiteralWork; ++d) {
        if (n % d == 0)
            return true;
    }
    return false;
}

bool literalIsPrime(int n)
{
    return literalLog(QStringLiteral("isPrime"), {n, 0, 0, 0}) == QStringLiteral("Is Prime: 1\n");
}

Fields drawPocklington(Draw &d)
{
    for (;;) {
        Fields f {};
        const int kind = d.in(1, 100);
        if (kind <= 55) {
            f = {d.small(), d.small(), 0, 0};
        } else if (kind <= 85) { // N = prime * factor + 1 with a real prime and an even factor
            f = {d.primeIn(primes(), 2, 3000), 2 * d.in(1, 30), 0, 0};
        } else if (kind <= 90) { // the product leaves 32 bits, or not
            f = d.chance(50) ? Fields {d.chance(50) ? d.extreme() : d.any(), d.in(-4, 4), 0, 0}
                             : Fields {d.in(-4, 4), d.chance(50) ? d.extreme() : d.any(), 0, 0};
        } else if (kind <= 97) { // N = prime * factor + 1 at a 32-bit bound, inside or past it
            int64_t n = valueAtTheBound(d);
            if (d.chance(60)) // where the model's Fermat condition is cheap: N below 2
                n = n > 0 ? -n : n;
            std::tie(f[0], f[1]) = factorsOf(d, n - 1, 2, 100000, true);
            if (!literalIsPrime(f[0]))
                f[0] = d.primeIn(primes(), 2, 100000);
            f[1] = int((n - 1) / f[0]);
        } else { // mostly a composite in field 1, whose N the conditions could certify
            f = {d.in(4, 3000), 2 * d.in(1, 30), 0, 0};
        }
        if (!primalityIsCheap(f[0]))
            continue;
        if (!literalIsPrime(f[0]) || !fitsInt32(int64_t(f[0]) * f[1] + 1))
            return f; // stops before the conditions
        const int product = wrapMul(f[0], f[1]);
        const int e = product / f[0]; // f[0] is a prime here
        const int N = wrapAdd(product, 1);
        if (e <= maxLiteralWork && N <= maxLiteralWork)
            return f;
    }
}

Fields drawGcd(Draw &d)
{
    return {d.mixed(1000000), d.mixed(1000000), 0, 0};
}

Fields drawPower(Draw &d)
{
    int exponent = d.small();
    if (d.chance(25))
        exponent = d.in(0, 20000);
    else if (d.chance(4))
        exponent = d.in(INT_MIN, INT_MIN + 3);
    return {d.mixed(100000), d.mixed(100000), exponent, d.mixed(100000)};
}

Fields drawOrder(Draw &d)
{
    const int kind = d.in(1, 100);
    if (kind <= 45)
        return {d.small(), d.chance(80) ? d.in(-10, 40) : d.small(), d.in(-5, 60), 0};
    if (kind <= 75) { // a modulus with its true Euler value, or a wrong one
        const int m = d.in(2, 3000);
        return {d.in(-m, 2 * m), m, d.chance(70) ? totient(m) : d.in(1, 3000), 0};
    }
    if (kind <= 88) { // a prime modulus
        const int p = d.pickFrom(primes());
        return {d.in(-20, 20), p, p - 1, 0};
    }
    // Operands at the ends of the range, where the Euler value keeps the search short: small,
    // negative, or huge with an element of order 1.
    const int modulus = d.chance(50) ? d.extreme() : d.any();
    if (d.chance(30) && (modulus > 1 || modulus < -1))
        return {1, modulus, d.in(INT_MAX - 3, INT_MAX), 0};
    return {d.mixed(100), modulus, d.chance(70) ? d.in(-5, 60) : d.in(INT_MIN, INT_MIN + 3), 0};
}

Fields drawPrimitiveElement(Draw &d)
{
    const int kind = d.in(1, 100);
    if (kind <= 45)
        return {d.in(-5, 40), d.chance(80) ? d.in(-10, 45) : d.small(), 0, 0};
    if (kind <= 80) { // many moduli have no primitive element: every candidate is searched
        const int m = d.in(2, 400);
        return {d.chance(70) ? totient(m) : d.in(2, 400), m, 0, 0};
    }
    if (kind <= 90) {
        const int p = d.pickFrom(primes());
        return {p - 1, p, 0, 0};
    }
    const int modulus = d.chance(50) ? d.extreme() : d.any();
    return {d.chance(80) ? d.in(-3, 30) : d.in(INT_MIN, INT_MIN + 3), modulus, 0, 0};
}

Fields drawRabinCrypt(Draw &d)
{
    int message = d.mixed(1000);
    if (d.chance(20)) // bit lengths 15 and 16, where the doubled number turns negative
        message = d.in(1 << 14, (1 << 16) - 1);
    return {message, d.mixed(1000000), 0, 0};
}

Fields drawRabinDecrypt(Draw &d)
{
    const int kind = d.in(1, 100);
    if (kind <= 40)
        return {d.chance(50) ? d.small() : d.in(-100, 1000), d.in(-5, 40), d.in(-5, 40), 0};
    if (kind <= 70) { // the cryptogram of a message under n = p * q with p, q = 3 (mod 4)
        const int p = d.primeIn(rabinPrimes(), 3, d.chance(70) ? 2000 : 46000);
        const int q = d.primeIn(rabinPrimes(), 3, d.chance(70) ? 2000 : 46000);
        const int64_t n = int64_t(p) * q;
        const int64_t message = d.between(0, std::min<int64_t>(n - 1, (1 << 15) - 1));
        const int bits = std::bit_width(uint64_t(message));
        const int64_t doubled = message + (message << bits);
        return {int((doubled % n) * (doubled % n) % n), p, q, 0};
    }
    if (kind <= 80) // p * q may wrap
        return {d.mixed(100000), d.in(-100, 50000), d.in(-100, 50000), 0};
    if (kind <= 84) { // a square under primes that are 3 mod 4, p * q often beyond 32 bits
        int p = 0, q = 0;
        do {
            p = d.pickFrom(primes());
            q = d.pickFrom(primes());
        } while (p % 4 != 3 || q % 4 != 3);
        const int root = d.in(0, 46340);
        return {root * root, p, q, 0};
    }
    if (kind <= 90) { // p * q at a 32-bit bound, inside or just past it
        const auto [p, q] = factorsOf(d, valueAtTheBound(d), 2200, 1000000, false);
        return {d.mixed(100000), p, q, 0};
    }
    // A p or q at an end of the range (INT_MAX + 1 wraps): its power has a negative exponent.
    const int wild = d.chance(30) ? INT_MAX : d.chance(30) ? INT_MIN : d.in(INT_MIN, -2);
    if (d.chance(50))
        return {d.mixed(100000), wild, d.in(-5, 1000), 0};
    return {d.mixed(100000), d.in(-5, 1000), wild, 0};
}

Fields drawIsPrime(Draw &d)
{
    const int kind = d.in(1, 100);
    if (kind <= 50)
        return {d.in(-20, 150), 0, 0, 0};
    if (kind <= 85)
        return {d.in(0, 100000), 0, 0, 0};
    if (kind <= 90)
        return {d.chance(50) ? d.in(INT_MIN, INT_MIN + 3) : d.in(INT_MIN, -1), 0, 0, 0};
    if (kind <= 95) { // squares of primes around the square root of INT_MAX
        const int p = d.primeIn(primes(), 45000, 46340);
        const int64_t square = int64_t(p) * p;
        return {square <= INT_MAX ? int(square) : INT_MAX - 1, 0, 0, 0};
    }
    // Near INT_MAX, but only numbers with a small factor: a prime there would take the trial
    // division billions of steps.
    for (;;) {
        const int n = d.in(INT_MAX - 5000, INT_MAX);
        for (int f = 2; f <= 50000; ++f) {
            if (n % f == 0)
                return {n, 0, 0, 0};
        }
    }
}

// How each algorithm with a calculation draws its inputs, and how many cases it runs (tuned so
// that the whole suite stays around a minute in a debug build).
struct DrawnAlgorithm
{
    const char *key;
    Fields (*draw)(Draw &);
    int cases;
};

const DrawnAlgorithm drawnAlgorithms[] = {
    {"inverse", drawInverse, 5000},
    {"rsa_crypt", drawRsaCrypt, 6000},
    {"rsa_sign", drawRsaPrivate, 4000},
    {"rsa_decrypt", drawRsaPrivate, 4000},
    {"pocklington", drawPocklington, 6000},
    {"gcd", drawGcd, 6000},
    {"power", drawPower, 6000},
    {"order", drawOrder, 5000},
    {"primitiv", drawPrimitiveElement, 4000},
    {"RabinCrypt", drawRabinCrypt, 6000},
    {"RabinDecrypt", drawRabinDecrypt, 3000},
    {"isPrime", drawIsPrime, 6000},
};

const DrawnAlgorithm *drawnAlgorithm(const QString &key)
{
    for (const DrawnAlgorithm &drawn : drawnAlgorithms) {
        if (key == QLatin1String(drawn.key))
            return &drawn;
    }
    return nullptr;
}

QString fieldsText(const Fields &f)
{
    return QStringLiteral("%1, %2, %3, %4").arg(f[0]).arg(f[1]).arg(f[2]).arg(f[3]);
}

// Both texts in full when short; otherwise the lines around the first difference.
QString describeDifference(const QString &expected, const QString &actual,
    const char *expectedName = "reference model", const char *actualName = "window")
{
    const QStringList want = expected.split(QLatin1Char('\n'));
    const QStringList got = actual.split(QLatin1Char('\n'));
    qsizetype first = 0;
    while (first < want.size() && first < got.size() && want[first] == got[first])
        ++first;
    const qsizetype from = want.size() + got.size() <= 80 ? 0 : std::max<qsizetype>(0, first - 5);
    const qsizetype to
        = want.size() + got.size() <= 80 ? std::max(want.size(), got.size()) : first + 6;
    auto excerpt = [from, to](const QStringList &lines) {
        QString text;
        for (qsizetype i = from; i < to && i < lines.size(); ++i)
            text += QStringLiteral("  %1| %2\n").arg(i + 1, 5).arg(lines[i]);
        return text;
    };
    return QStringLiteral("first difference in line %1 (expected %2 lines, got %3)\n"
                          "--- expected (%4)\n%5--- actual (%6)\n%7")
        .arg(first + 1)
        .arg(want.size() - 1)
        .arg(got.size() - 1)
        .arg(QLatin1String(expectedName), excerpt(want), QLatin1String(actualName), excerpt(got));
}

} // namespace

class DifferentialTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tablesFollowTheCatalogue();

    void modelMatchesWorkedExamples_data();
    void modelMatchesWorkedExamples();

    void boundedTraceMatchesModel_data();
    void boundedTraceMatchesModel();

    void windowMatchesModel_data();
    void windowMatchesModel();

private:
    quint64 m_seed = defaultSeed;
    QString m_casesFile; // MODCALC_DIFFERENTIAL_CASES
};

void DifferentialTest::initTestCase()
{
    QVERIFY2(seedFromEnvironment(m_seed), "MODCALC_SEED must be an unsigned integer");

    m_casesFile = qEnvironmentVariable("MODCALC_DIFFERENTIAL_CASES");
    if (!m_casesFile.isEmpty()) {
        QFile cases(m_casesFile);
        QVERIFY2(cases.open(QIODevice::WriteOnly | QIODevice::Truncate),
            qPrintable(m_casesFile + QStringLiteral(": ") + cases.errorString()));
    }
}

// The reference model and the table of draws are written out by key: an algorithm that the
// catalogue gains, loses, renames or moves fails here until they say so too.
void DifferentialTest::tablesFollowTheCatalogue()
{
    QCOMPARE(literalKeys(), catalogueKeys());
    QStringList calculating;
    for (const modcalc::Algorithm &algorithm : modcalc::catalogue()) {
        if (algorithm.hasCalculation())
            calculating << QString::fromUtf8(algorithm.key.data(), qsizetype(algorithm.key.size()));
    }
    QStringList drawn;
    for (const DrawnAlgorithm &algorithm : drawnAlgorithms)
        drawn << QLatin1String(algorithm.key);
    QCOMPARE(drawn, calculating);
}

// Pins the reference model itself to worked examples, so that a mistake in it cannot hide behind
// the same mistake in the calculator.
void DifferentialTest::modelMatchesWorkedExamples_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QString>("log");

    auto row = [](const char *name, const char *key, Fields fields, const char *log) {
        QTest::newRow(name) << QString::fromLatin1(key) << fields << QString::fromLatin1(log);
    };
    row("inverse 7 mod 40", "inverse", {7, 40, 0, 0},
        "40,7,1,0,0,1,0,0\n7,5,0,1,1,-5,5,5\n5,2,1,-5,-1,6,1,2\n2,1,-1,6,3,-17,2,1\n"
        "Inverse: 23\n");
    row("inverse not coprime", "inverse", {4, 8, 0, 0}, "gcd(4,8) != 1 (4)Inverse: 0\n");
    row("inverse exact quotient", "inverse", {2, 16777219, 0, 0},
        "16777219,2,1,0,0,1,0,0\n2,1,0,1,1,-8388609,8388609,1\nInverse: 8388610\n");
    row("inverse ends at S = 0", "inverse", {1, 40, 0, 0},
        "40,1,1,0,0,1,0,0\n1,0,0,1,1,-40,40,0\nInverse: 1\n");
    row("inverse no step", "inverse", {0, 1, 0, 0}, "1,0,1,0,0,1,0,0\nInverse: 0\n");
    // The number larger than its modulus: its own coefficient, s, is the inverse (mended: the
    // modulus' coefficient t used to be returned, 4 here, the inverse of 3 modulo 11).
    row("inverse number larger", "inverse", {11, 3, 0, 0},
        "3,11,1,0,0,1,0,0\n3,2,0,1,1,-3,3,2\n2,1,1,-3,-1,4,1,1\nInverse: 2\n");
    row("inverse number larger, no step", "inverse", {1, 0, 0, 0}, "0,1,1,0,0,1,0,0\nInverse: 1\n");
    row("rsa_sign public exponent above phi", "rsa_sign", {2, 3, 5, 17},
        "8,17,1,0,0,1,0,0\n8,1,0,1,1,-2,2,1\nMessage 2 is signed with 2^1 % 15 = 2\n"
        "RSA Signed Message: 2\n");
    row("rsa_crypt 0th power", "rsa_crypt", {100, 0, 33, 0},
        "Message 100 ^ 0 % 33 = 1\nRSA Crypted Message: 1\n");
    row("rsa_sign no private exponent", "rsa_sign", {5, 3, 11, 4},
        "gcd(4,20) != 1 (4)\nError: no private exponent\n");
    row("rsa_decrypt", "rsa_decrypt", {16, 3, 11, 7},
        "20,7,1,0,0,1,0,0\n7,6,0,1,1,-2,2,6\n6,1,1,-2,-1,3,1,1\n"
        "Cryptogram 16 is decrypted with 16^3 % 33 = 4\nRSA Decrypted Message: 4\n");
    QString stepBound = QStringLiteral("-40,7,1,0,0,1,0,0\n");
    for (int step = 1; step <= 500; ++step)
        stepBound += QStringLiteral("7,-40,0,1,1,0,0,7\n7,-40,1,0,0,1,0,7\n");
    QTest::newRow("rsa_sign step bound") << "rsa_sign" << Fields {5, -3, 11, 7}
                                         << stepBound + "Error: no inverse found in 1000 steps\n";
    row("pocklington 2, 3", "pocklington", {2, 3, 0, 0},
        "gcd of 26 7 is 1\n3 ^ 6 % 7 = 1\n2 > 2.64575\nPocklingtons Theorem: 0\n");
    row("pocklington 17, 2", "pocklington", {17, 2, 0, 0},
        "gcd of 3 35 is 1\n2 ^ 34 % 35 = 9\nPocklingtons Theorem: 0\n");
    row("pocklington composite in field 1", "pocklington", {40, 3, 0, 0},
        "Error: 40 is not prime\n");
    row("gcd negative operand", "gcd", {12, -18, 0, 0}, "6\n");
    row("power 0th power", "power", {2, 3, 0, 7}, "2*3 ^ 0 % 7 = 2\nPower: 2\n");
    row("power negative exponent", "power", {5, 3, -2, 7}, "Error: negative exponent\n");
    row("power negative base", "power", {1, -3, 3, 7}, "1*-3 ^ 3 % 7 = -6\nPower: -6\n");
    row("order 2 mod 7", "order", {2, 7, 6, 0},
        "1*2 ^ 1 % 7 = 2\n1*2 ^ 2 % 7 = 4\n1*2 ^ 3 % 7 = 1\nOrder: 3\n");
    row("primitiv 10, 11", "primitiv", {10, 11, 0, 0},
        "Number of Primitive Elements = Euler(Euler(Prime)).\n"
        "% of Primitives Elements = Above Number / Euler(Prim).\n"
        "1*2 ^ 1 % 11 = 2\n1*2 ^ 2 % 11 = 4\n1*2 ^ 5 % 11 = 10\nPrimitve Element: 2\n");
    row("RabinCrypt 5, 77", "RabinCrypt", {5, 77, 0, 0},
        "Number: 5 / 101\nDoubled Number: 45 / 101101\n45*45%77=23 / 10111\nRabin Crypt: 23\n");
    row("RabinDecrypt 23, 7, 11", "RabinDecrypt", {23, 7, 11, 0},
        "7 * 8 + 11 * -5 = 1\n1*23 ^ 2 % 7 = 4\n1*23 ^ 3 % 11 = 1\na 8 / b -5\nr 4 / s 1\n"
        "x: 67 / 1000011\nix: 10 / 1010\ny: 45 / 101101\niy: 32 / 100000\n"
        "number: 45 / 101101\nfront: 5 / 101\nback: 5 / 101\nRabin DeCrypt: 5\n");
    row("RabinDecrypt not coprime", "RabinDecrypt", {0, 4, 2, 0},
        "Error: 4 and 2 are not coprime\n");
    row("RabinDecrypt exact pair past the search", "RabinDecrypt", {2025, 3, 1543, 0},
        "3 * 1029 + 1543 * -2 = 1\n1*2025 ^ 1 % 3 = 0\n1*2025 ^ 386 % 1543 = 1498\n"
        "a 1029 / b -2\nr 0 / s 1498\nx: 4584 / 1000111101000\nix: 45 / 101101\n"
        "y: 4584 / 1000111101000\niy: 45 / 101101\n"
        "number: 45 / 101101\nfront: 5 / 101\nback: 5 / 101\nRabin DeCrypt: 5\n");
    row("RabinDecrypt products beyond 32 bits", "RabinDecrypt", {2025, 2819, 2447, 0},
        "2819 * 717 + 2447 * -826 = 1\n1*2025 ^ 705 % 2819 = 45\n1*2025 ^ 612 % 2447 = 2402\n"
        "a 717 / b -826\nr 45 / s 2402\nx: 4338486 / 10000100011001100110110\n"
        "ix: 2559607 / 1001110000111001110111\ny: 6898048 / 11010010100000110000000\n"
        "iy: 45 / 101101\nnumber: 2559607 / 1001110000111001110111\n"
        "front: 1249 / 10011100001\nback: 1655 / 11001110111\n"
        "number: 45 / 101101\nfront: 5 / 101\nback: 5 / 101\nRabin DeCrypt: 5\n");
    row("RabinDecrypt pair only modulo 2^32", "RabinDecrypt", {2025, 4704239, 3, 0},
        "4704239 * 2 + 3 * -3136159 = 1\n1*2025 ^ 1176060 % 4704239 = 45\n"
        "1*2025 ^ 1 % 3 = 0\na 2 / b -3136159\nr 45 / s 0\nx: 45 / 101101\n"
        "ix: 14112672 / 110101110101011110100000\ny: 14112672 / 110101110101011110100000\n"
        "iy: 45 / 101101\nnumber: 45 / 101101\nfront: 5 / 101\nback: 5 / 101\n"
        "Rabin DeCrypt: 5\n");
    row("RabinDecrypt no square root", "RabinDecrypt", {2, 7, 11, 0},
        "7 * 8 + 11 * -5 = 1\n1*2 ^ 2 % 7 = 4\n1*2 ^ 3 % 11 = 8\n"
        "Error: no square root of 2 modulo 11 found\n");
    row("RabinDecrypt n beyond 32 bits", "RabinDecrypt", {23, -2147483648, -1, 0},
        "Error: -2147483648 * -1 is not a 32-bit integer\n");
    row("RabinDecrypt b beyond 32 bits", "RabinDecrypt", {23, -2147483648, 1, 0},
        "-2147483648 * 1 + 1 * 2147483649 = 1\nError: negative exponent\n");
    row("RabinDecrypt n beyond 32 bits before coprimality", "RabinDecrypt", {23, 65536, 65536, 0},
        "Error: 65536 * 65536 is not a 32-bit integer\n");
    row("rsa_decrypt n beyond 32 bits", "rsa_decrypt", {16, 65537, 65539, 3},
        "Error: 65537 * 65539 is not a 32-bit integer\n");
    row("rsa_sign phi beyond 32 bits", "rsa_sign", {2, -1, -2147483647, 3},
        "Error: (-1 - 1) * (-2147483647 - 1) is not a 32-bit integer\n");
    row("rsa_sign n at the lower bound", "rsa_sign", {5, -65536, 32768, 1},
        "-2147450879,1,1,0,0,1,0,0\n1,-2147450879,0,1,1,0,0,1\n"
        "Message 5 is signed with 5^1 % -2147483648 = 5\nRSA Signed Message: 5\n");
    row("pocklington N beyond 32 bits", "pocklington", {77261, 55592, 0, 0},
        "Error: 77261 * 55592 + 1 is not a 32-bit integer\n");
    row("pocklington not prime before N", "pocklington", {77262, 55592, 0, 0},
        "Error: 77262 is not prime\n");
    row("RabinDecrypt p -1: negative n", "RabinDecrypt", {2, -1, 7, 0},
        "-1 * 6 + 7 * 1 = 1\n1*2 ^ 0 % -1 = 0\n1*2 ^ 2 % 7 = 4\na 6 / b 1\nr 0 / s 4\n"
        "Error: -1 * 7 is negative\n");
    row("RabinDecrypt p and q -1: n 1", "RabinDecrypt", {5, -1, -1, 0},
        "-1 * 1 + -1 * -2 = 1\n1*5 ^ 0 % -1 = 0\n1*5 ^ 0 % -1 = 0\na 1 / b -2\nr 0 / s 0\n"
        "x: 0 / 0\nix: 1 / 1\ny: 0 / 0\niy: 1 / 1\nnumber: 0 / 0\nfront: 0 / 0\nback: 0 / 0\n"
        "Rabin DeCrypt: 0\n");
    row("isPrime 1", "isPrime", {1, 0, 0, 0}, "Is Prime: 0\n");
    row("isPrime 91", "isPrime", {91, 0, 0, 0}, "Is Prime: 0\n");
}

void DifferentialTest::modelMatchesWorkedExamples()
{
    QFETCH(QString, key);
    QFETCH(Fields, fields);
    QFETCH(QString, log);
    QCOMPARE(literalLog(key, fields), log);
}

// Presses whose trace passes the bound of 100,000 lines, where the reference model is still quick:
// modulo 2 every odd candidate costs one line (and never generates), modulo 3503 = 31 * 113 there
// is no generator either. Compared without the window, whose log would hold 100,000 lines.
void DifferentialTest::boundedTraceMatchesModel_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QString>("lastLine");

    QTest::newRow("goes on to no generator, 3360 3503")
        << "primitiv" << Fields {3360, 3503, 0, 0} << "Primitve Element: 0";
    QTest::newRow("goes on to the end of its work, 1999996 2")
        << "primitiv" << Fields {1999996, 2, 0, 0} << "Primitve Element: 0";
    QTest::newRow("stopped one line past ten times the bound, 2000000 2")
        << "primitiv" << Fields {2000000, 2, 0, 0} << "Error: trace longer than 100000 lines";
}

void DifferentialTest::boundedTraceMatchesModel()
{
    QFETCH(QString, key);
    QFETCH(Fields, fields);
    QFETCH(QString, lastLine);
    const modcalc::PressOutput press = modcalc::pressText(key.toStdString(),
        {std::to_string(fields[0]), std::to_string(fields[1]), std::to_string(fields[2]),
            std::to_string(fields[3])});
    const QString actual = QString::fromStdString(press.text);
    const QString expected = literalLog(key, fields);
    QVERIFY2(actual == expected, qPrintable(describeDifference(expected, actual)));
    const QStringList lines = actual.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), modcalc::maxTraceLines + (lastLine.startsWith("Error") ? 2 : 3));
    QCOMPARE(lines.at(lines.size() - 2), lastLine);
}

void DifferentialTest::windowMatchesModel_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("cases");

    // Under an emulator, some ten times slower, a share of them is enough:
    // MODCALC_DIFFERENTIAL_PERCENT=25 runs a quarter.
    int percent = 100;
    if (qEnvironmentVariableIsSet("MODCALC_DIFFERENTIAL_PERCENT")) {
        bool ok = false;
        percent = qEnvironmentVariableIntValue("MODCALC_DIFFERENTIAL_PERCENT", &ok);
        QVERIFY2(ok && percent >= 1 && percent <= 100,
            "MODCALC_DIFFERENTIAL_PERCENT must be a whole number from 1 to 100");
    }
    for (const modcalc::Algorithm &algorithm : modcalc::catalogue()) {
        if (!algorithm.hasCalculation())
            continue;
        const QString key
            = QString::fromUtf8(algorithm.key.data(), qsizetype(algorithm.key.size()));
        const DrawnAlgorithm *drawn = drawnAlgorithm(key);
        QTest::newRow(qPrintable(key))
            << key << (drawn ? std::max(1, drawn->cases * percent / 100) : 0);
    }
}

void DifferentialTest::windowMatchesModel()
{
    QFETCH(QString, key);
    QFETCH(int, cases);
    const DrawnAlgorithm *drawn = drawnAlgorithm(key);
    QVERIFY2(drawn, qPrintable(QStringLiteral("no draw for %1").arg(key)));
    const DrawnAlgorithm &a = *drawn;

    // Every algorithm draws from its own stream, numbered by its place in the catalogue, so that
    // one row replays on its own.
    const auto stream = uint32_t(catalogueKeys().indexOf(key));
    std::seed_seq seeds {uint32_t(m_seed), uint32_t(m_seed >> 32), stream};
    std::mt19937_64 rng(seeds);
    Draw draw(rng);

    WindowDriver driver;
    driver.select(key);

    int stopped = 0;
    QByteArray batch; // every case, one line each, for the real program
    QString batchExpected;
    for (int i = 0; i < cases; ++i) {
        const Fields fields = a.draw(draw);
        const QStringList texts = {QString::number(fields[0]), QString::number(fields[1]),
            QString::number(fields[2]), QString::number(fields[3])};
        driver.setFields(texts);
        const QString actual = driver.calculate();

        std::istringstream noInput;
        std::ostringstream out, err;
        const int status
            = commandline::run(QStringList {"modcalc", "--calc", key} + texts, noInput, out, err);
        const QString printed = QString::fromStdString(out.str());
        const bool errorLine = actual.section(QLatin1Char('\n'), -2, -2).startsWith("Error: ");
        if (printed != actual || status != (errorLine ? 1 : 0)) {
            QFAIL(qPrintable(
                QStringLiteral("modcalc --calc %1 %2: exit status %3 (seed %4)\n%5")
                    .arg(key, texts.join(QLatin1Char(' ')))
                    .arg(status)
                    .arg(m_seed)
                    .arg(describeDifference(actual, printed, "window", "command line"))));
        }
        batch += QStringLiteral("%1 %2\n").arg(key, texts.join(' ')).toUtf8();
        batchExpected += actual + QLatin1Char('\n');

        const QString expected = literalLog(key, fields);
        if (actual != expected) {
            const QString message
                = QStringLiteral("%1 with fields %2 (case %3, seed %4: replay with "
                                 "MODCALC_SEED=%4 tst_differential windowMatchesModel:%1)\n%5")
                      .arg(key, fieldsText(fields))
                      .arg(i)
                      .arg(m_seed)
                      .arg(describeDifference(expected, actual));
            QFAIL(qPrintable(message));
        }
        stopped += expected.contains(QLatin1String("Error: ")) ? 1 : 0;
    }
    qInfo("%s: %d cases, %d of them stopped early", qPrintable(key), cases, stopped);

    if (!m_casesFile.isEmpty()) {
        QFile cases(m_casesFile);
        QVERIFY2(cases.open(QIODevice::Append) && cases.write(batch) == batch.size(),
            qPrintable(m_casesFile + QStringLiteral(": ") + cases.errorString()));
    }

    // Inputs that nearly all end in an error would compare little of the calculations themselves.
    QVERIFY2(cases - stopped >= cases / 4, "too few cases reach their result line");

    if (!canStartModcalc()) {
        qInfo("the program's batch is not run here: the emulator cannot start it");
        return;
    }
    QProcess program;
    startModcalc(program, {"--calc", "-"});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    program.write(batch);
    program.closeWriteChannel();
    QVERIFY(program.waitForFinished(300000));
    const QString printed = QString::fromUtf8(program.readAllStandardOutput());
    QVERIFY2(printed == batchExpected,
        qPrintable(QStringLiteral("modcalc --calc - (seed %1)\n").arg(m_seed)
            + describeDifference(batchExpected, printed, "window", "command line batch")));
    QCOMPARE(program.exitCode(), stopped > 0 ? 1 : 0);
}

QTEST_MAIN(DifferentialTest)
#include "tst_differential.moc"

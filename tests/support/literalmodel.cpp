// SPDX-License-Identifier: GPL-3.0-or-later
// The reference model: each calculation written as the plain, slow loop that defines it, with the
// calculator's own rules for the corner cases (non-negative gcd, real 0th powers, reduced RSA
// powers, the inverse table's end conditions, errors that stop a calculation early). Clarity
// over speed everywhere: this is what the fast production code must agree with, line for line.
#include "literalmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

using literal::wrapAdd;
using literal::wrapMul;
using literal::wrapSub;

namespace {

// Ends the calculation early, like the window's own early stop.
struct Stopped
{
    QString reason;
};

const QString divisionByZero = QStringLiteral("division by zero");
const QString negativeExponent = QStringLiteral("negative exponent");
// Mended: the step bound is no answer; before, the table ended with a result of 0.
const QString noInverseInStepBound = QStringLiteral("no inverse found in 1000 steps");

const QString notInteger = QStringLiteral(" is not a 32-bit integer");

bool fitsInt32(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

__extension__ typedef __int128 Int128; // a 64-bit compiler's 128-bit integer

constexpr int maxTraceLines = 100000;

// Truncating remainder (sign of the dividend). A zero divisor stops the calculation; x % -1 is 0
// (and must not be evaluated, INT_MIN % -1 traps).
int64_t rem(int64_t a, int64_t b)
{
    if (b == 0)
        throw Stopped {divisionByZero};
    if (b == -1)
        return 0;
    return a % b;
}

// Truncating 32-bit quotient; INT_MIN / -1 wraps to INT_MIN.
int32_t quot(int32_t a, int32_t b)
{
    if (b == 0)
        throw Stopped {divisionByZero};
    if (b == -1)
        return wrapSub(0, a);
    return a / b;
}

uint64_t magnitude(int64_t v)
{
    return v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
}

QString dec(int64_t v)
{
    return QString::number(v);
}
QString dec(uint64_t v)
{
    return QString::number(v);
}

// Base-2 digits without leading zeros; a negative value shows its 64-bit two's-complement pattern.
QString bin(int64_t v)
{
    uint64_t bits = uint64_t(v);
    if (bits == 0)
        return QStringLiteral("0");
    QString digits;
    while (bits != 0) {
        digits.prepend((bits & 1) ? QLatin1Char('1') : QLatin1Char('0'));
        bits >>= 1;
    }
    return digits;
}

// Number of base-2 digits of v >= 1: shift right and count until nothing is left.
int bitLength(int32_t v)
{
    int count = 0;
    do {
        v >>= 1;
        ++count;
    } while (v > 0);
    return count;
}

class Calculator
{
public:
    QString log;
    int traceLines = 0;
    int64_t linesLeftOut = 0;

    // A trace line (or the inverse's unterminated error text).
    // Mended: past the bound of 100000 lines the calculation goes on without printing, until all
    // its lines would come to ten times the bound; then it stops as before. A result found in
    // time follows a line that says how many lines were not printed (before, the bound stopped
    // the calculation itself, and primitiv 2012970960 2012970961 never reached its 82).
    void print(const QString &text)
    {
        const int lines = int(text.count(QLatin1Char('\n')));
        if (linesLeftOut == 0 && traceLines + lines <= maxTraceLines) {
            traceLines += lines;
            log += text;
            return;
        }
        if (traceLines + linesLeftOut + lines > int64_t(10) * maxTraceLines)
            throw Stopped {QStringLiteral("trace longer than 100000 lines")};
        linesLeftOut += lines;
    }
    void resultLine(const char *label, int64_t value)
    {
        if (linesLeftOut > 0) {
            if (!log.endsWith(QLatin1Char('\n')))
                log += QLatin1Char('\n');
            log += QStringLiteral("[the trace stops here after 100000 lines; ") + dec(linesLeftOut)
                + (linesLeftOut == 1 ? QStringLiteral(" more line was not printed]\n")
                                     : QStringLiteral(" more lines were not printed]\n"));
        }
        log += QLatin1String(label) + dec(value) + QLatin1Char('\n');
    }
    void stop(const Stopped &stopped)
    {
        if (!log.isEmpty() && !log.endsWith(QLatin1Char('\n')))
            log += QLatin1Char('\n');
        log += QStringLiteral("Error: ") + stopped.reason + QLatin1Char('\n');
    }

    // Euclid with alternating roles on truncating remainders; the answer is the magnitude of the
    // last non-zero remainder, and gcd(a, 0) is |a|.
    uint64_t gcd(int64_t a, int64_t b)
    {
        if (b == 0)
            return magnitude(a);
        for (;;) {
            a = rem(a, b);
            if (a == 0)
                return magnitude(b);
            b = rem(b, a);
            if (b == 0)
                return magnitude(a);
        }
    }

    // Trial division by every d from 3 to n - 1.
    int isPrime(int n)
    {
        if (n < 2)
            return 0;
        if (n == 2)
            return 1;
        if (n % 2 == 0)
            return 0;
        for (int64_t d = 3; d <= int64_t(n) - 1; ++d) {
            if (n % d == 0)
                return 0;
        }
        return 1;
    }

    // factor * base^exponent by exponent - 1 multiplications, each reduced at once.
    int64_t power(int factor, int base, int exponent, int modulus)
    {
        if (exponent < 0)
            throw Stopped {negativeExponent};
        if (modulus == 0)
            throw Stopped {divisionByZero};
        int64_t v = exponent == 0 ? 1 : base; // base^0 is 1
        for (int64_t step = 1; step <= int64_t(exponent) - 1; ++step)
            v = rem(v * base, modulus);
        const int64_t result = rem(v * factor, modulus);
        print(dec(int64_t(factor)) + QLatin1Char('*') + dec(int64_t(base)) + QLatin1String(" ^ ")
            + dec(int64_t(exponent)) + QLatin1String(" % ") + dec(int64_t(modulus))
            + QLatin1String(" = ") + dec(result) + QLatin1Char('\n'));
        return result;
    }

    // Tries d = 1 and every divisor d of euler up to euler / 2, each power computed afresh.
    int order(int element, int modulus, int euler)
    {
        if (modulus == 0) // stops at once, before the coprimality test, whatever the Euler value
            throw Stopped {divisionByZero};
        if (gcd(element, modulus) != 1)
            return 0;
        const int half = euler / 2;
        if (half <= 0)
            return euler;
        for (int d = 1; d <= half; ++d) {
            if (euler % d != 0)
                continue;
            if (power(1, element, d, modulus) == 1)
                return d;
        }
        return euler;
    }

    // The first i = 2, 3, ... up to euler whose order is euler.
    int primitiveElement(int euler, int modulus)
    {
        print(QStringLiteral("Number of Primitive Elements = Euler(Euler(Prime)).\n"));
        print(QStringLiteral("% of Primitives Elements = Above Number / Euler(Prim).\n"));
        if (euler <= 1)
            return 0;
        for (int64_t i = 2; i <= euler; ++i) {
            if (order(int(i), modulus, euler) == euler)
                return int(i);
        }
        return 0;
    }

    // The extended Euclidean table, one division step per row.
    int inverse(int number, int modulus)
    {
        const uint64_t g = gcd(number, modulus);
        if (g != 1) {
            print(QStringLiteral("gcd(") + dec(int64_t(number)) + QLatin1Char(',')
                + dec(int64_t(modulus)) + QStringLiteral(") != 1 (") + dec(g) + QLatin1Char(')'));
            return 0;
        }
        auto row = [this](std::array<int32_t, 8> columns) {
            QString text;
            for (size_t i = 0; i < columns.size(); ++i)
                text += (i ? QStringLiteral(",") : QString()) + dec(int64_t(columns[i]));
            print(text + QLatin1Char('\n'));
        };
        auto raised = [modulus](int32_t t) { return t < 0 ? wrapAdd(t, modulus) : t; };

        row({modulus, number, 1, 0, 0, 1, 0, 0});
        int32_t L = modulus;
        int32_t S = number;
        const bool numberIsLarger = S > L;
        if (numberIsLarger)
            std::swap(L, S);
        int32_t previousS = 1, currentS = 0; // coefficients of the larger starting value
        int32_t previousT = 0, currentT = 1; // coefficients of the smaller starting value
        // The answer is the coefficient of the number: s when it started as the larger value.
        auto ofNumber = [numberIsLarger](int32_t s, int32_t t) { return numberIsLarger ? s : t; };
        for (int step = 1;; ++step) {
            // Nothing left to divide by: the table ends, and the coefficients of L answer.
            if (S == 0)
                return raised(ofNumber(previousS, previousT));
            const int32_t q = quot(L, S);
            const int32_t r = int32_t(rem(L, S));
            const int32_t sNew = wrapSub(previousS, wrapMul(q, currentS));
            const int32_t tNew = wrapSub(previousT, wrapMul(q, currentT));
            if (S >= r) {
                L = S;
                S = r;
            } else {
                L = r;
            }
            row({L, S, currentS, currentT, sNew, tNew, q, r});
            if (r == 1)
                return raised(ofNumber(sNew, tNew));
            if (step == 1000)
                throw Stopped {noInverseInStepBound};
            previousS = currentS;
            currentS = sNew;
            previousT = currentT;
            currentT = tNew;
        }
    }

    // x^k by k - 1 multiplications, reduced like every other power (k = 0 and 1 included).
    int64_t rsaPower(int x, int k, int m)
    {
        if (k < 0)
            throw Stopped {negativeExponent};
        if (m == 0)
            throw Stopped {divisionByZero};
        if (k == 0)
            return rem(1, m);
        int64_t running = x;
        for (int64_t step = 1; step <= int64_t(k) - 1; ++step)
            running = rem(running * x, m);
        return rem(running, m);
    }

    int64_t rsaCrypt(int message, int exponent, int modulus)
    {
        const int64_t result = rsaPower(message, exponent, modulus);
        print(QStringLiteral("Message ") + dec(int64_t(message)) + QStringLiteral(" ^ ")
            + dec(int64_t(exponent)) + QStringLiteral(" % ") + dec(int64_t(modulus))
            + QStringLiteral(" = ") + dec(result) + QLatin1Char('\n'));
        return result;
    }

    // Signature and decryption: derive n, phi and d, then raise x to d modulo n.
    int64_t rsaPrivate(const char *lead, const char *verb, int x, int p, int q, int publicExponent)
    {
        // Mended: n and phi are the exact products of the keyed numbers, and one that is no
        // 32-bit integer stops before any line (they used to wrap around).
        const int64_t exactN = int64_t(p) * int64_t(q);
        if (!fitsInt32(exactN))
            throw Stopped {dec(int64_t(p)) + QStringLiteral(" * ") + dec(int64_t(q)) + notInteger};
        const int64_t exactPhi = (int64_t(p) - 1) * (int64_t(q) - 1);
        if (!fitsInt32(exactPhi))
            throw Stopped {QStringLiteral("(") + dec(int64_t(p)) + QStringLiteral(" - 1) * (")
                + dec(int64_t(q)) + QStringLiteral(" - 1)") + notInteger};
        const int32_t n = int32_t(exactN);
        const int32_t phi = int32_t(exactPhi);
        const int d = inverse(publicExponent, phi);
        if (d == 0)
            throw Stopped {QStringLiteral("no private exponent")};
        const int64_t result = rsaPower(x, d, n);
        print(QLatin1String(lead) + dec(int64_t(x)) + QLatin1String(verb) + dec(int64_t(x))
            + QLatin1Char('^') + dec(int64_t(d)) + QStringLiteral(" % ") + dec(int64_t(n))
            + QStringLiteral(" = ") + dec(result) + QLatin1Char('\n'));
        return result;
    }

    // gcd(factor^e - 1, N) with e = (prime * factor) / prime and N = prime * factor + 1.
    int pocklingtonFirst(int prime, int factor)
    {
        const int32_t e = quot(wrapMul(prime, factor), prime);
        const int32_t N = wrapAdd(wrapMul(prime, factor), 1);
        if (N == 0)
            throw Stopped {divisionByZero};
        int64_t shown; // v - 1, or r - 1 when the exact power v is too large to show
        uint64_t g;
        if (e >= 0) {
            // The exact power by e multiplications, as long as it fits; and, alongside, its
            // truncating remainder by N by e reduced multiplications.
            int64_t v = 1;
            bool fits = true;
            int64_t r = rem(1, N);
            for (int64_t step = 1; step <= e; ++step) {
                if (fits && __builtin_mul_overflow(v, int64_t(factor), &v))
                    fits = false;
                r = rem(r * factor, N);
            }
            if (fits && v == INT64_MIN)
                fits = false; // v - 1 would not fit
            shown = fits ? v - 1 : r - 1;
            g = gcd(shown, N);
        } else {
            // A negative exponent keeps the double-precision power. factor is not 0 here (a
            // factor of 0 gives e = 0), so the power lies within [-1, 1].
            const double pv = std::pow(double(factor), double(e));
            const int64_t v = (std::isfinite(pv) && std::fabs(pv) <= 1.0) ? int64_t(pv) : 0;
            shown = v - 1;
            g = gcd(int32_t(uint32_t(uint64_t(shown))), N); // the low 32 bits
        }
        print(QStringLiteral("gcd of ") + dec(shown) + QLatin1Char(' ') + dec(int64_t(N))
            + QStringLiteral(" is ") + dec(g) + QLatin1Char('\n'));
        return g == 1 ? 1 : 0;
    }

    // factor^(N - 1) mod N by N - 2 multiplications.
    int pocklingtonSecond(int prime, int factor)
    {
        const int64_t N = wrapAdd(wrapMul(prime, factor), 1);
        const int64_t E = N - 1;
        int64_t w = factor;
        if (E >= 2) {
            for (int64_t count = 0; count < N - 2; ++count)
                w = rem(w * factor, N);
        }
        print(dec(int64_t(factor)) + QStringLiteral(" ^ ") + dec(E) + QStringLiteral(" % ") + dec(N)
            + QStringLiteral(" = ") + dec(w) + QLatin1Char('\n'));
        return w == 1 ? 1 : 0;
    }

    // prime > sqrt(N), in double precision.
    int pocklingtonThird(int prime, int factor)
    {
        const double N = double(wrapAdd(wrapMul(prime, factor), 1));
        const double root = std::sqrt(N);
        print(dec(int64_t(prime)) + QStringLiteral(" > ") + QString::number(root, 'g', 6)
            + QLatin1Char('\n'));
        return double(prime) > root ? 1 : 0;
    }

    int pocklington(int prime, int factor)
    {
        // Mended: a number in field 1 that is not prime stops before the conditions.
        if (isPrime(prime) == 0)
            throw Stopped {dec(int64_t(prime)) + QStringLiteral(" is not prime")};
        // Mended: an N = prime * factor + 1 that is no 32-bit integer stops before the conditions
        // (they used to test the wrapped N, and could certify a composite).
        if (!fitsInt32(int64_t(prime) * int64_t(factor) + 1))
            throw Stopped {dec(int64_t(prime)) + QStringLiteral(" * ") + dec(int64_t(factor))
                + QStringLiteral(" + 1") + notInteger};
        if (pocklingtonFirst(prime, factor) == 0)
            return 0;
        if (pocklingtonSecond(prime, factor) == 0)
            return 0;
        return pocklingtonThird(prime, factor);
    }

    int rabinCrypt(int message, int modulus)
    {
        if (modulus == 0)
            throw Stopped {divisionByZero};
        const int L = message >= 1 ? bitLength(message) : 0;
        const int32_t d = wrapAdd(message, int32_t(uint32_t(message) << L));
        const int64_t c = rem(int64_t(d) * int64_t(d), modulus);
        print(QStringLiteral("Number: ") + dec(int64_t(message)) + QStringLiteral(" / ")
            + bin(message) + QLatin1Char('\n'));
        print(QStringLiteral("Doubled Number: ") + dec(int64_t(d)) + QStringLiteral(" / ") + bin(d)
            + QLatin1Char('\n'));
        print(dec(int64_t(d)) + QLatin1Char('*') + dec(int64_t(d)) + QLatin1Char('%')
            + dec(int64_t(modulus)) + QLatin1Char('=') + dec(c) + QStringLiteral(" / ") + bin(c)
            + QLatin1Char('\n'));
        return int(c);
    }

    int isMirrored(int value)
    {
        int h = 0;
        if (value >= 1) {
            const int L = bitLength(value);
            if (L % 2 != 0)
                return 0;
            h = L / 2;
        }
        const int32_t front = value >> h;
        const int32_t back = value ^ int32_t(uint32_t(front) << h);
        print(QStringLiteral("number: ") + dec(int64_t(value)) + QStringLiteral(" / ") + bin(value)
            + QLatin1Char('\n'));
        print(QStringLiteral("front: ") + dec(int64_t(front)) + QStringLiteral(" / ") + bin(front)
            + QLatin1Char('\n'));
        print(QStringLiteral("back: ") + dec(int64_t(back)) + QStringLiteral(" / ") + bin(back)
            + QLatin1Char('\n'));
        return front == back ? 1 : 0;
    }

    int halfNumber(int value)
    {
        if (value <= 0)
            return value;
        const int L = bitLength(value);
        if (L % 2 != 0)
            return 0;
        return value >> (L / 2);
    }

    // The smallest positive a with p*a = 1 (mod |q|), for coprime p and q, by trying candidates
    // on the smaller side: every a up to |q|, or every b0 up to |p| with q*b0 = 1 (mod |p|), whose
    // a0 = (1 - q*b0) / p then gives a as its residue modulo |q|.
    int64_t smallestBezoutA(int p, int q)
    {
        const int64_t mp = int64_t(magnitude(p));
        const int64_t mq = int64_t(magnitude(q));
        if (mq == 1)
            return 1;
        if (mq <= mp) {
            for (int64_t a = 1;; ++a) {
                if ((int64_t(p) * a - 1) % mq == 0)
                    return a;
            }
        }
        for (int64_t b0 = 0;; ++b0) {
            if ((int64_t(q) * b0 - 1) % mp == 0) {
                const int64_t a0 = (1 - int64_t(q) * b0) / p;
                return (a0 % mq + mq) % mq;
            }
        }
    }

    int rabinDecrypt(int cryptogram, int p, int q)
    {
        // Mended: an n = p * q that is no 32-bit integer stops first of all (it used to wrap).
        if (!fitsInt32(int64_t(p) * int64_t(q)))
            throw Stopped {dec(int64_t(p)) + QStringLiteral(" * ") + dec(int64_t(q)) + notInteger};
        // Bezout search: p*a - q*k = 1 for a = 1..999, k = 1..1000, each run of k ending at the
        // first t <= 0 (or k = 1000), t in 32-bit arithmetic.
        int a = 1;
        int k = 1;
        bool found = false;
        for (a = 1; a <= 999; ++a) {
            for (k = 1; k <= 1000; ++k) {
                const int32_t t = wrapSub(wrapMul(p, a), wrapMul(q, k));
                if (t == 1) {
                    found = true;
                    break;
                }
                if (t <= 0 || k == 1000)
                    break;
            }
            if (found)
                break;
        }
        int64_t b = -k;
        // Mended: a search that runs out (or whose pair holds only in 32-bit arithmetic) no longer
        // goes on with a false identity; it stops for q = 0 or p, q not coprime, and otherwise
        // uses the exact pair.
        if (!found || int64_t(p) * a + int64_t(q) * b != 1) {
            if (q == 0)
                throw Stopped {divisionByZero};
            if (gcd(p, q) != 1)
                throw Stopped {dec(int64_t(p)) + QStringLiteral(" and ") + dec(int64_t(q))
                    + QStringLiteral(" are not coprime")};
            a = int(smallestBezoutA(p, q));
            b = (1 - int64_t(p) * a) / q;
        }
        const int32_t P = wrapMul(p, a);
        const int32_t Q = int32_t(uint32_t(uint64_t(q) * uint64_t(b))); // low 32 bits of q*b
        print(dec(int64_t(p)) + QStringLiteral(" * ") + dec(int64_t(a)) + QStringLiteral(" + ")
            + dec(int64_t(q)) + QStringLiteral(" * ") + dec(b) + QStringLiteral(" = ")
            + dec(int64_t(wrapAdd(P, Q))) + QLatin1Char('\n'));

        const int32_t r = int32_t(power(1, cryptogram, wrapAdd(p, 1) >> 2, p));
        const int32_t s = int32_t(power(1, cryptogram, wrapAdd(q, 1) >> 2, q));
        // Mended: roots that do not square to the cryptogram stop the calculation.
        for (const auto &[root, prime] : {std::pair {r, p}, std::pair {s, q}}) {
            if (rem(int64_t(root) * root - cryptogram, prime) != 0)
                throw Stopped {QStringLiteral("no square root of ") + dec(int64_t(cryptogram))
                    + QStringLiteral(" modulo ") + dec(int64_t(prime)) + QStringLiteral(" found")};
        }
        print(QStringLiteral("a ") + dec(int64_t(a)) + QStringLiteral(" / ") + QStringLiteral("b ")
            + dec(b) + QLatin1Char('\n'));
        print(QStringLiteral("r ") + dec(int64_t(r)) + QStringLiteral(" / ") + QStringLiteral("s ")
            + dec(int64_t(s)) + QLatin1Char('\n'));

        // Mended: a negative n = p * q (p or q = -1) stops before the roots are combined; they
        // were lifted by adding the negative n, which could wrap them into numbers that are no
        // square roots.
        if (int64_t(p) * int64_t(q) < 0)
            throw Stopped {dec(int64_t(p)) + QStringLiteral(" * ") + dec(int64_t(q))
                + QStringLiteral(" is negative")};
        // Mended: the roots are combined exactly (the products need up to 95 bits), then
        // reduced by the 32-bit n.
        const int32_t n = wrapMul(p, q); // exact here
        const Int128 pa = Int128(p) * a;
        const Int128 qb = Int128(q) * b;
        auto reduced = [n](Int128 v) {
            if (n == 0)
                throw Stopped {divisionByZero};
            return n == -1 ? 0 : int32_t(v % n);
        };
        int32_t x = reduced(qb * r + pa * s);
        int32_t y = reduced(pa * s - qb * r);
        if (x < 0)
            x = wrapAdd(x, n);
        if (y < 0)
            y = wrapAdd(y, n);
        const int32_t ix = wrapSub(n, x);
        const int32_t iy = wrapSub(n, y);
        auto rootLine = [this](const char *name, int32_t v) {
            print(QLatin1String(name) + dec(int64_t(v)) + QStringLiteral(" / ") + bin(v)
                + QLatin1Char('\n'));
        };
        rootLine("x: ", x);
        rootLine("ix: ", ix);
        rootLine("y: ", y);
        rootLine("iy: ", iy);

        for (int32_t candidate : {x, y, ix, iy}) {
            if (isMirrored(candidate) == 1)
                return halfNumber(candidate);
        }
        return -1;
    }
};

} // namespace

namespace {

using Fields = std::array<int, 4>;

struct LiteralAlgorithm
{
    const char *key;
    void (*press)(Calculator &c, const Fields &f); // nullptr: nothing is printed
};

const LiteralAlgorithm literalAlgorithms[] = {
    {"inverse",
        [](Calculator &c, const Fields &f) { c.resultLine("Inverse: ", c.inverse(f[0], f[1])); }},
    {"rsa_crypt",
        [](Calculator &c, const Fields &f) {
            c.resultLine("RSA Crypted Message: ", c.rsaCrypt(f[0], f[1], f[2]));
        }},
    {"rsa_sign",
        [](Calculator &c, const Fields &f) {
            c.resultLine("RSA Signed Message: ",
                c.rsaPrivate("Message ", " is signed with ", f[0], f[1], f[2], f[3]));
        }},
    {"rsa_decrypt",
        [](Calculator &c, const Fields &f) {
            c.resultLine("RSA Decrypted Message: ",
                c.rsaPrivate("Cryptogram ", " is decrypted with ", f[0], f[1], f[2], f[3]));
        }},
    {"euler", nullptr},
    {"pocklington",
        [](Calculator &c, const Fields &f) {
            c.resultLine("Pocklingtons Theorem: ", c.pocklington(f[0], f[1]));
        }},
    {"gcd", [](Calculator &c, const Fields &f) { c.resultLine("", int64_t(c.gcd(f[0], f[1]))); }},
    {"power",
        [](Calculator &c, const Fields &f) {
            c.resultLine("Power: ", c.power(f[0], f[1], f[2], f[3]));
        }},
    {"order",
        [](Calculator &c, const Fields &f) { c.resultLine("Order: ", c.order(f[0], f[1], f[2])); }},
    {"primitiv",
        [](Calculator &c, const Fields &f) {
            c.resultLine("Primitve Element: ", c.primitiveElement(f[0], f[1]));
        }},
    {"RabinCrypt",
        [](Calculator &c, const Fields &f) {
            c.resultLine("Rabin Crypt: ", c.rabinCrypt(f[0], f[1]));
        }},
    {"RabinDecrypt",
        [](Calculator &c, const Fields &f) {
            c.resultLine("Rabin DeCrypt: ", c.rabinDecrypt(f[0], f[1], f[2]));
        }},
    {"isPrime",
        [](Calculator &c, const Fields &f) { c.resultLine("Is Prime: ", c.isPrime(f[0])); }},
};

} // namespace

QString literalLog(const QString &key, const std::array<int, 4> &fields)
{
    const auto *algorithm = std::find_if(std::begin(literalAlgorithms), std::end(literalAlgorithms),
        [&key](const LiteralAlgorithm &a) { return key == QLatin1String(a.key); });
    if (algorithm == std::end(literalAlgorithms))
        qFatal("the reference model has no algorithm %s", qPrintable(key));
    Calculator c;
    try {
        if (algorithm->press)
            algorithm->press(c, fields);
    } catch (const Stopped &stopped) {
        c.stop(stopped);
    }
    return c.log;
}

QStringList literalKeys()
{
    QStringList keys;
    for (const LiteralAlgorithm &algorithm : literalAlgorithms)
        keys << QLatin1String(algorithm.key);
    return keys;
}

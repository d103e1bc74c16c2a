// SPDX-License-Identifier: GPL-3.0-or-later
#include "explain.h"

#include "calculations.h"
#include "calculationstopped.h"
#include "intmath.h"
#include "numbertext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace modcalc {

namespace {

using numbertext::concat;

// Collects a press's lines: the cheap calculations are pressed once more so that the explanation
// says what the program printed, errors included, without a second copy of their rules.
class TextTrace final : public Trace
{
public:
    // A calculation may print a line in several pieces; they are joined in call order, so only the
    // line breaks in the text itself separate the lines.
    void print(std::string_view text) override { m_text += text; }
    const std::string &text() const { return m_text; }

private:
    std::string m_text;
};

// What a repeated press left behind. The last line is held apart from the rest because
// explainError quotes it, while valueAfter and the table parser search the whole text.
struct Outcome
{
    PressEnd end;
    std::string lines; // every line of the press
    std::string last; // its last line without the line break
};

// Runs the calculation against a private trace, so nothing of the second run reaches the caller's
// own output. The explanations then read their numbers from this text by prefix, which ties them
// to the exact wording the calculations print.
Outcome pressAgain(const Algorithm &algorithm, const FieldTexts &fields)
{
    TextTrace trace;
    const PressEnd end = press(algorithm, fields, trace);
    std::string lines = trace.text();
    std::string last = lines;
    // Drops one closing line break first. With it still there the search for the last break would
    // find that one and the last line would come out empty. "a\nb\n" becomes "a\nb" here and then
    // "b" below.
    if (!last.empty() && last.back() == '\n')
        last.pop_back();
    // Without any break the whole text is the last line, so the cut starts at 0.
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    return {end, std::move(lines), std::move(last)};
}

// The value after "<prefix>" at the start of a line of the press, if one has it.
std::optional<int64_t> valueAfter(const std::string &lines, std::string_view prefix)
{
    // This index stands at the start of a line on each turn, so a prefix cannot match in the
    // middle of one: "x: " does not find the value in a line "ix: 10".
    size_t at = 0;
    while (at < lines.size()) {
        if (lines.compare(at, prefix.size(), prefix) == 0) {
            int64_t value = 0;
            const char *begin = lines.data() + at + prefix.size();
            // Parsing takes a minus sign but no leading space, and stops at the first character
            // that is no digit, so text after the number does no harm.
            const auto result = std::from_chars(begin, lines.data() + lines.size(), value);
            // A line that has the prefix but no number behind it is passed over and the search
            // goes on with the next line.
            if (result.ec == std::errc())
                return value;
        }
        const size_t next = lines.find('\n', at);
        if (next == std::string::npos)
            break;
        at = next + 1;
    }
    return std::nullopt;
}

// The remainder in 0 .. |m| - 1 (m not 0).
int64_t residue(int64_t v, int64_t m)
{
    const int64_t mm = static_cast<int64_t>(intmath::magnitude(m));
    const int64_t r = v % mm;
    // In C++ the remainder takes the sign of the dividend: -7 % 5 is -2, and adding 5 gives 3.
    return r < 0 ? r + mm : r;
}

// (a * b) mod m, 0 <= result < |m|, for |a|, |b| < 2^32.
int64_t mulMod(int64_t a, int64_t b, int64_t m)
{
    // The product is formed and reduced in 128 bits, and only the remainder, smaller than |m|, is
    // narrowed to 64. It may still be negative, which residue puts right: -3 · 4 mod 5 goes from
    // -12 to -2 to 3.
    return residue(static_cast<int64_t>((static_cast<__int128>(a) * b)
                       % static_cast<__int128>(intmath::magnitude(m))),
        m);
}

// base^exponent mod |m| in 0 .. |m| - 1, exponent >= 0, m not 0.
int64_t powMod(int64_t base, int64_t exponent, int64_t m)
{
    const int64_t mm = static_cast<int64_t>(intmath::magnitude(m));
    // Modulo 1 the only remainder is 0, so a plain 1 would break the promised range when the
    // exponent is 0.
    int64_t result = 1 % mm;
    int64_t b = residue(base, mm);
    // Takes the exponent's binary digits from the lowest up; b holds base^(2^i) for digit i. For
    // 3^5 mod 7, digit 0 makes the result 3, b goes 3, 2, 4, and digit 2 gives 3 · 4 = 12, that is
    // 5.
    for (; exponent > 0; exponent >>= 1) {
        if (exponent & 1)
            result = mulMod(result, b, mm);
        b = mulMod(b, b, mm);
    }
    return result;
}

// The prime factors of n >= 1 with their multiplicities, by trial division.
std::vector<std::pair<int64_t, int>> primeFactors(int64_t n)
{
    std::vector<std::pair<int64_t, int>> factors;
    // Tries 2, then the odd numbers. A composite p cannot divide here, because its smaller primes
    // have already been divided out of n. The bound uses the shrinking n, so the loop ends early
    // once the small factors are gone.
    for (int64_t p = 2; p * p <= n; p += p == 2 ? 1 : 2) {
        int k = 0;
        while (n % p == 0) {
            n /= p;
            ++k;
        }
        if (k > 0)
            factors.emplace_back(p, k);
    }
    // What remains has no divisor up to its root and is therefore prime. For 12, the loop takes
    // out 2 twice, stops at 3 because 9 > 3, and the 3 is added here. For n = 1 the list stays
    // empty.
    if (n > 1)
        factors.emplace_back(n, 1);
    return factors;
}

// Writes 12 as "2^2 · 3", leaving out exponents of 1. The empty list stands for the number 1.
std::string factorText(const std::vector<std::pair<int64_t, int>> &factors)
{
    std::string text;
    for (const auto &[p, k] : factors) {
        if (!text.empty())
            text += " · ";
        text += concat(p);
        if (k > 1)
            text += concat('^', k);
    }
    return text.empty() ? "1" : text;
}

// Euler's function of n >= 1.
int64_t totient(int64_t n)
{
    // Dividing before multiplying is exact, since each prime factor of n still divides phi when
    // its turn comes, and it keeps the value from growing past n. For 12: 12 / 2 · 1 = 6, then 6 /
    // 3 · 2 = 4.
    int64_t phi = n;
    for (const auto &[p, k] : primeFactors(n))
        phi = phi / p * (p - 1);
    return phi;
}

// The smallest divisor d >= 2 of n >= 2 (n itself when n is prime).
int64_t smallestDivisor(int64_t n)
{
    // Even numbers are settled first so that the loop can step through odd divisors alone.
    if (n % 2 == 0)
        return 2;
    // A composite n has a divisor no larger than its root, so running past that bound proves n
    // prime.
    for (int64_t d = 3; d * d <= n; d += 2) {
        if (n % d == 0)
            return d;
    }
    return n;
}

// The largest r with r · r <= n, for n >= 0. The floating-point root is only a first guess; the
// two loops move it down or up until r² <= n < (r + 1)² holds in whole numbers.
int64_t floorSqrt(int64_t n)
{
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

std::string binary(int64_t v)
{
    return numbertext::base2(v);
}

// Gathers the steps in the order they are added, which is the order the reader sees. The explain
// functions below append to it and return early when nothing more can be said.
class Builder
{
public:
    void add(std::string label, std::string text)
    {
        m_steps.push_back({std::move(label), std::move(text)});
    }
    // Moves the steps out, so this is the last call on a builder.
    Explanation take() { return std::move(m_steps); }

private:
    Explanation m_steps;
};

// What an "Error: ..." line of the press means, for the explanation of a refused press.
void explainError(Builder &b, const Outcome &outcome)
{
    // Quotes the last line of the press, so it belongs only where the press ended with its error
    // line.
    b.add("Stopped",
        concat("The program printed \"", outcome.last,
            "\" and no result line: the numbers give no sound answer, so it "
            "gives none rather than a wrong one."));
}

// --- inverse -------------------------------------------------------------------------------

void explainInverse(Builder &b, const Algorithm &algorithm, const FieldTexts &fields, int a, int m)
{
    // The gcd decides before anything is pressed again: without an inverse the table is not
    // needed, and the function returns with the reason alone.
    const int64_t g = gcd(a, m);
    if (g != 1) {
        b.add("gcd",
            concat("gcd(", a, ", ", m, ") = ", g, ", not 1: every multiple of ", a,
                " is a multiple of ", g, " modulo ", m, ", so none is 1 and there is no inverse."));
        b.add("Result",
            "The program prints \"Inverse: 0\" to say that there is none; 0 is no inverse "
            "(0 times any number is 0).");
        return;
    }
    const Outcome outcome = pressAgain(algorithm, fields);
    b.add("Columns",
        "Each row of the table: 1 and 2, the larger and the smaller remainder after the step; "
        "3 and 4, the coefficients s and t of the row before; 5 and 6, the new coefficients s' "
        "and t', with remainder = s' · (larger starting value) + t' · (smaller starting value); "
        "7, the quotient q; 8, the remainder r. The first row is the start: the two numbers and "
        "the coefficients 1, 0 and 0, 1.");
    if (outcome.end == PressEnd::Error) {
        explainError(b, outcome);
        return;
    }
    // The rows as the program printed them: each divides the row before's larger remainder by
    // its smaller one, and its new coefficients write the remainder in the starting values.
    std::vector<std::array<int64_t, 8>> rows;
    // Reads the table back from the printed text. A line becomes a row only if eight numbers can
    // be read from it, each one character apart, so lines of other kinds, such as the result line,
    // drop out without being named.
    for (size_t at = 0; at < outcome.lines.size();) {
        const size_t end = outcome.lines.find('\n', at);
        if (end == std::string::npos)
            break;
        std::array<int64_t, 8> row {};
        const char *p = outcome.lines.data() + at;
        const char *last = outcome.lines.data() + end;
        size_t column = 0;
        // The loop leaves column at 8 only when each number was read; a failed read breaks out
        // before the count goes up.
        for (; column < row.size() && p < last; ++column) {
            const auto read = std::from_chars(p, last, row[column]);
            if (read.ec != std::errc())
                break;
            // After the last number this points past the line's end, and the check against the end
            // stops the loop there.
            p = read.ptr + 1; // past the comma
        }
        if (column == row.size())
            rows.push_back(row);
        at = end + 1;
    }
    const int64_t larger = a > m ? a : m;
    const int64_t smaller = a > m ? m : a;
    std::string steps;
    // The first row holds the starting values, so there is one division step fewer than rows.
    const size_t count = rows.empty() ? 0 : rows.size() - 1;
    for (size_t i = 1; i < rows.size(); ++i) {
        // Long tables show the first three and last three steps. With 10 steps (11 rows) the index
        // jumps from 4 to 8, which shows steps 1 to 3 and 8 to 10 and names the 4 between them.
        if (count > 8 && i == 4) {
            steps += concat("… (", count - 6, " more) … ");
            i = rows.size() - 3;
        }
        // The first step divides the larger starting value, whichever the first row shows first.
        const auto &before = rows[i - 1];
        const auto &row = rows[i];
        const int64_t dividend = i == 1 ? larger : before[0];
        const int64_t divisor = i == 1 ? smaller : before[1];
        // The indices count from 0 while the text on the columns counts from 1: row[6] and row[7]
        // are quotient and remainder, row[4] and row[5] the new coefficients. Dividend and divisor
        // come from the row before.
        steps += concat(dividend, " = ", row[6], " · ", divisor, " + ", row[7], ", so ", row[7],
            " = ", row[4], " · ", larger, " + ", row[5], " · ", smaller,
            i + 1 < rows.size() ? "; " : ".");
    }
    b.add("Steps",
        count == 0 ? std::string("No division step: the first row already ends the table.")
                   : concat(count, count == 1 ? " division step" : " division steps",
                       ", each remainder also written in the starting values: ", steps));
    const int64_t x = valueAfter(outcome.lines, "Inverse: ").value_or(0);
    if (m >= 2 && a >= 0) {
        // The identity the last row stands for, with the extended Euclidean algorithm's own
        // coefficients of a and m.
        int64_t r0 = m, r1 = residue(a, m), s0 = 0, s1 = 1, t0 = 1, t1 = 0; // r = s·a + t·m
        // Each pass keeps r0 = s0 · (a mod m) + t0 · m, and likewise for r1. As the gcd is 1, r0
        // ends at 1. For a = 3, m = 7 the quotients 2 and 3 take s0 from 0 through 1 to -2, so 1 =
        // -2 · 3 + 1 · 7, and -2 + 7 = 5 is the inverse.
        while (r1 != 0) {
            const int64_t q = r0 / r1;
            // The pair on the right is built from the old values before either variable is
            // assigned, so no temporary is needed; the next two lines work the same way.
            std::tie(r0, r1) = std::pair {r1, r0 - q * r1};
            std::tie(s0, s1) = std::pair {s1, s0 - q * s1};
            std::tie(t0, t1) = std::pair {t1, t0 - q * t1};
        }
        // a may exceed m: then s0 · (a mod m) + t0 · m = 1 becomes s0 · a + t' · m = 1.
        const int64_t t = (1 - s0 * a) / m;
        b.add("Bezout",
            concat("1 = ", s0, " · ", a, " + ", t, " · ", m, ": the coefficient of ", a,
                " is its inverse modulo ", m,
                s0 < 0
                    ? concat(", lifted into range by adding ", m, ": ", s0, " + ", m, " = ", s0 + m)
                    : std::string()));
    }
    // Must come before the check below, which divides by |m|. With gcd(a, 0) = |a|, this point is
    // reached only for a = 1 or -1.
    if (m == 0) {
        b.add("Check", concat("Modulo 0 nothing is reduced; the program prints ", x, "."));
        return;
    }
    const __int128 product = static_cast<__int128>(a) * x;
    const int64_t mm = static_cast<int64_t>(intmath::magnitude(m));
    // A remainder from 0 up makes product - r an exact multiple of mm, also for negative products:
    // -6 modulo 7 gives r = 1 and k = -1, since -6 = -1 · 7 + 1.
    const int64_t r = residue(static_cast<int64_t>(product % mm), mm);
    const int64_t k = static_cast<int64_t>((product - r) / mm);
    // The comparison uses 1 % mm so that modulo 1, where 1 and 0 are the same remainder, r = 0
    // counts as the inverse's proof.
    b.add("Check",
        concat(a, " · ", x, " = ", static_cast<int64_t>(product), " = ", k, " · ", mm, " + ", r,
            r == 1 % mm ? concat(": ", x, " is the inverse of ", a, " modulo ", m, '.')
                        : concat(": not 1, so ", x, " is no inverse of ", a, " modulo ", m,
                            " (the table is made for 0 < number < modulus)")));
}

// --- gcd, power, isPrime ---------------------------------------------------------------------

void explainGcd(Builder &b, int a, int c)
{
    // The magnitudes are kept in 64 bits because that of the smallest int, 2147483648, does not
    // fit an int.
    int64_t x = static_cast<int64_t>(intmath::magnitude(a));
    int64_t y = static_cast<int64_t>(intmath::magnitude(c));
    // With the larger number first, y is 0 at the start exactly when at least one input is 0, and
    // then the list of steps stays empty.
    if (x < y)
        std::swap(x, y);
    std::vector<std::string> steps;
    // Replaces (x, y) by (y, x mod y) until y is 0, when x is the gcd. For 12 and 18 the steps
    // read "18 = 1 · 12 + 6" and "12 = 2 · 6 + 0", leaving 6.
    while (y != 0) {
        steps.push_back(concat(x, " = ", x / y, " · ", y, " + ", x % y));
        const int64_t r = x % y;
        x = y;
        y = r;
    }
    std::string text;
    const size_t n = steps.size();
    for (size_t i = 0; i < n; ++i) {
        // Shows the first four and the last four steps. With 15 steps the index jumps from 4 to 11
        // and the text names the 7 left out.
        if (n > 12 && i == 4) {
            text += concat("… (", n - 8, " more steps) … ");
            i = n - 4;
        }
        text += steps[i];
        text += i + 1 < n ? "; " : "";
    }
    b.add("Euclid",
        steps.empty() ? concat("gcd(a, 0) = |a|: nothing to divide.")
                      : "Divide the larger by the smaller and keep the remainder, "
                        "until it is 0: "
                + text);
    b.add("Result",
        concat("gcd(", a, ", ", c, ") = ", x,
            ", the last remainder before 0 (signs are dropped: the gcd is never "
            "negative)."));
}

void explainPower(Builder &b, int f, int base, int e, int m)
{
    // The exponent is tested before the modulus, so a negative exponent together with modulus 0 is
    // explained by the exponent.
    if (e < 0) {
        b.add("Stopped",
            "A negative exponent is a fraction, not a whole number modulo m: the "
            "program prints \"Error: negative exponent\".");
        return;
    }
    if (m == 0) {
        b.add("Stopped", "Modulo 0 there is no remainder: \"Error: division by zero\".");
        return;
    }
    const int64_t mm = static_cast<int64_t>(intmath::magnitude(m));
    const int64_t bb = static_cast<int64_t>(intmath::magnitude(base)) % mm;
    b.add("Exponent",
        concat(e, " = ", binary(e),
            " in base 2: read from the left, each digit "
            "squares the value, and a digit 1 also "
            "multiplies it by the base."));
    std::string text;
    int64_t v = 1 % mm;
    // Exponent 0 has no digits to walk through: the loop is skipped and v stays at its starting
    // value.
    const int bits = e == 0 ? 0 : intmath::bitLength(static_cast<uint32_t>(e));
    // Goes from the highest digit down, as the text tells the reader, and so unlike powMod. For
    // 3^5 mod 7 (101 in base 2): 1² · 3 = 3, then 3² = 2, then 2² = 4 and 4 · 3 = 5.
    for (int i = bits - 1; i >= 0; --i) {
        const int64_t squared = mulMod(v, v, mm);
        text += concat(v, "² = ", squared);
        v = squared;
        if ((e >> i) & 1) {
            const int64_t times = mulMod(v, bb, mm);
            text += concat(", · ", bb, " = ", times);
            v = times;
        }
        text += i > 0 ? "; " : "";
    }
    b.add("Square and multiply",
        bits == 0 ? concat("x^0 = 1: nothing to multiply.")
                  : concat("modulo ", mm, ", base ", bb, ": ", text, " — so ", bb, '^', e, " ≡ ", v,
                      " (mod ", mm, ")."));
    // The printed number comes from powRem, which can be negative; the congruence in the text
    // shows it brought into 0 .. mm - 1, and the ending explains the sign.
    const int64_t result = intmath::powRem(f, base, e, m);
    b.add("Result",
        concat("times the factor ", f, ": ", f, " · ", v, " ≡ ", residue(result, mm), " (mod ", mm,
            "); the program prints ", result,
            result < 0 ? ", the remainder with the sign of factor · base^power" : "", '.'));
}

void explainIsPrime(Builder &b, int n)
{
    if (n < 2) {
        b.add("Result", concat(n, " is below 2: not prime (primes start at 2), so 0."));
        return;
    }
    // The smallest divisor is n itself exactly when n is prime, so one search serves both answers
    // and also supplies the factorisation to show.
    const int64_t d = smallestDivisor(n);
    if (d < n) {
        b.add("Divisor",
            concat(n, " = ", d, " · ", n / d, ": the smallest divisor above 1 is ", d, ", so ", n,
                " is not prime: 0."));
    } else {
        // For 2 and 3 the rounded root is 1, so there is no candidate from 2 up, and the text says
        // so.
        b.add("Divisors",
            concat("No divisor of ", n, " from 2 up to ⌊√", n, "⌋ = ", floorSqrt(n),
                n < 4 ? " (none to try)" : " (a composite number has one there)", ", so ", n,
                " is prime: 1."));
    }
}

// --- order and primitiv ----------------------------------------------------------------------

// powRem(1, g, e, m) == 1, the program's own test (the remainder keeps the sign of g^e).
bool powerIsOne(int g, int64_t e, int m)
{
    // A power that is congruent to 1 but comes out negative does not count: for g = -2, e = 1, m =
    // 3 the remainder is -2, so the answer is false. Reducing it first would make the explanation
    // part ways with the program's result.
    return intmath::powRem(1, g, e, m) == 1;
}

// Adds a step only when the given Euler value differs from the computed one, for example 4 instead
// of 6 for m = 7. It warns and does not stop the caller. A modulus below 1 is skipped because
// totient needs n >= 1.
void explainEuler(Builder &b, int m, int euler)
{
    if (m <= 0)
        return;
    const int64_t phi = totient(m);
    if (phi != euler) {
        b.add("Euler value",
            concat("φ(", m, ") = ", phi, ", not ", euler,
                ": with a wrong Euler value the answer need not be right."));
    }
}

void explainOrder(Builder &b, int g, int m, int euler)
{
    if (m == 0) {
        b.add("Stopped", "Modulo 0 there is no remainder: \"Error: division by zero\".");
        return;
    }
    if (gcd(g, m) != 1) {
        b.add("Result",
            concat("gcd(", g, ", ", m, ") = ", gcd(g, m), ", not 1: no power of ", g,
                " is 1 modulo ", m,
                ", so there is no order; the program prints \"Order: 0\" to say so."));
        return;
    }
    // Whole-number division makes this true for 1, 0 and each negative value. Past this point
    // euler is at least 2, as primeFactors below requires.
    if (euler / 2 <= 0) {
        b.add("Result",
            concat("An Euler value below 2 leaves nothing to test: the program prints ", euler,
                " back unchecked."));
        return;
    }
    explainEuler(b, m, euler);
    const auto factors = primeFactors(euler);
    b.add("Factors",
        concat("φ = ", euler, " = ", factorText(factors), ". The order of ", g,
            " divides φ; it is φ unless some φ/q, q a prime "
            "factor, already gives 1."));
    // The reduction further down starts from a power that is 1. Where g^euler is not 1 it has
    // nothing to start from, so the explanation ends here.
    if (!powerIsOne(g, euler, m)) {
        b.add("Check",
            concat(g, '^', euler, " is not 1 modulo ", m,
                ": φ is no multiple of the order (a wrong Euler value), no divisor of "
                "φ gives 1, and the program prints φ itself, which is not the order."));
        return;
    }
    std::string tests;
    for (const auto &[q, k] : factors) {
        tests += concat(tests.empty() ? "" : "; ", g, '^', euler / q, " ≡ ",
            intmath::powRem(1, g, euler / q, m), " (φ/", q, ')');
    }
    b.add("Tests", tests + ".");
    // Starts at t = euler and keeps g^t = 1 while primes are divided out; when no prime can go any
    // more, t is the order. For g = 2, m = 7, euler = 6: 2^3 = 8 gives 1, so t becomes 3; 2^1 is
    // not 1, so the order is 3.
    int64_t t = euler;
    std::string reductions;
    for (const auto &[q, k] : factors) {
        // Divisibility is tested first, so t / q is exact. The loop repeats for the same q because
        // a prime may have to be divided out more than once.
        while (t % q == 0 && powerIsOne(g, t / q, m)) {
            reductions += concat(reductions.empty() ? "" : ", ", g, '^', t / q, " ≡ 1");
            t /= q;
        }
    }
    b.add("Result",
        t == euler ? concat("No φ/q gives 1, so the order is φ = ", euler, ": ", g,
            " generates all ", euler, " units.")
                   : concat("Dividing out the primes while the power stays 1 (", reductions,
                       ") leaves ", t, ", the smallest exponent with ", g, '^', t,
                       " ≡ 1: the order. The program's lines try the divisors of φ in "
                       "ascending order and stop at it."));
}

// The Euler value comes before the modulus here, the reverse of explainOrder, following the order
// of this calculation's fields.
void explainPrimitiv(Builder &b, int euler, int m)
{
    b.add("Count",
        "Modulo a prime (or any modulus with a generator) φ(φ) elements generate, a "
        "fraction φ(φ)/φ of the units: the two lines before the search.");
    // Comes before the modulus test, so an Euler value below 2 is explained by itself even with
    // modulus 0. It also keeps primeFactors within its range.
    if (euler <= 1) {
        b.add("Result",
            concat("An Euler value below 2 leaves no candidate: the program prints 0 "
                   "at once."));
        return;
    }
    if (m == 0) {
        b.add("Stopped", "Modulo 0 there is no remainder: \"Error: division by zero\".");
        return;
    }
    explainEuler(b, m, euler);
    const auto factors = primeFactors(euler);
    b.add("Factors",
        concat("φ = ", euler, " = ", factorText(factors), ". A candidate c with gcd(c, ", m,
            ") = 1 generates exactly when c^(φ/q) is not 1 for each prime q "
            "dividing φ."));
    // Each candidate costs at most one power per prime factor; the bound keeps the explanation
    // within its millisecond where no generator exists at all.
    constexpr int64_t maxCandidates = 300;
    std::string failed;
    int shown = 0;
    int64_t failures = 0;
    // Tries c = 2 to 301 at most. Numbers that share a factor with m are skipped below but still
    // use up a place within the bound.
    for (int64_t c = 2; c <= euler && c < 2 + maxCandidates; ++c) {
        const int ci = static_cast<int>(c);
        if (gcd(ci, m) != 1)
            continue;
        // Holds the prime q whose power c^(φ/q) was 1, with 0 for none, which no prime can be. One
        // such q is enough to rule the candidate out.
        int64_t one = 0;
        for (const auto &[q, k] : factors) {
            if (powerIsOne(ci, euler / q, m)) {
                one = q;
                break;
            }
        }
        if (one != 0) {
            ++failures;
            // At most six failures are spelled out, while the counter goes on, so the text can say
            // how many more there were.
            if (shown < 6) {
                failed += concat(shown ? "; " : "", c, '^', euler / one, " ≡ 1 (φ/", one, ')');
                ++shown;
            }
            continue;
        }
        // Reached by the first candidate that passes each test, hence the smallest generator. For
        // m = 7, euler = 6: 2 fails because 2^3 gives 1; 3 has 3^3 = 6 and 3^2 = 2, so 3 is
        // reported after the failure of 2.
        if (failures > 0) {
            b.add("Candidates",
                concat(failed, failures > shown ? concat("; and ", failures - shown, " more") : "",
                    ": each has a power 1 below φ, so its order is smaller."));
        }
        std::string tests;
        for (const auto &[q, k] : factors)
            tests += concat(tests.empty() ? "" : "; ", c, '^', euler / q, " ≡ ",
                intmath::powRem(1, ci, euler / q, m));
        b.add("Generator",
            concat(tests, ": none is 1, so ", c, " has order φ = ", euler,
                " and is the smallest generator."));
        return;
    }
    if (failures > 0)
        b.add("Candidates",
            concat(failed, failures > shown ? concat("; and ", failures - shown, " more") : "",
                ": each has a power 1 below φ."));
    // Up to an Euler value of 301 the loop has seen the whole range 2 .. euler, so "none" is a
    // full answer. Above that only the first 300 candidates were tried, and the text leaves the
    // outcome to the printed lines.
    b.add("Result",
        euler < 2 + maxCandidates
            ? concat("No candidate up to ", euler,
                " generates: the program prints 0, its sign "
                "for none (there is no generator modulo ",
                m, " with this Euler value).")
            : concat("None of the first ", maxCandidates,
                " candidates generates; the program's search goes on (the last line of the "
                "press says how it ends: a generator, 0 for none, or the trace's error)."));
}

// --- RSA -------------------------------------------------------------------------------------

void explainRsaCrypt(Builder &b, const Outcome &outcome, int message, int e, int n)
{
    // Added before the error check, so that a refused press still shows which key and message it
    // was given.
    b.add("Key", concat("Public key (e, n) = (", e, ", ", n, "); the message M = ", message, '.'));
    if (outcome.end == PressEnd::Error) {
        explainError(b, outcome);
        return;
    }
    const int64_t c = intmath::powRem(1, message, e, n);
    b.add("Cryptogram",
        concat("C = M^e mod n = ", message, '^', e, " mod ", n, " = ", c,
            ". Only the private exponent d turns C back into M."));
}

// Signing and decrypting are the same computation, x^d mod n, so one function explains both; x is
// the message when sign is true and the cryptogram otherwise.
void explainRsaPrivate(Builder &b, const Outcome &outcome, bool sign, int x, int p, int q, int e)
{
    const int64_t n = int64_t(p) * q;
    const int64_t phi = (int64_t(p) - 1) * (int64_t(q) - 1);
    b.add("Modulus", concat("n = p · q = ", p, " · ", q, " = ", n, '.'));
    // Both values are narrowed to int for the inverse and the powers below, so larger ones have to
    // end here.
    if (!intmath::fitsInt32(n) || !intmath::fitsInt32(phi)) {
        explainError(b, outcome);
        return;
    }
    // Distinct matters as much as prime: for p = q the count of units is p · (p − 1), not (p −
    // 1)². The answer only changes the wording; the steps after it are still worked out.
    const bool primes = intmath::isPrime(p) && intmath::isPrime(q) && p != q;
    b.add("Euler value",
        concat("φ(n) = (p − 1) · (q − 1) = ", p - 1, " · ", q - 1, " = ", phi,
            primes ? concat(" (", p, " and ", q, " are distinct primes, checked)")
                   : concat(" — but p and q are not two distinct primes, so this "
                            "is not φ(n) and the key does not work")));
    TextTrace quiet;
    int d = 0;
    // Runs the inverse calculation with its table going to a trace nobody reads. A stop is turned
    // into d = 0, the same value that stands for no inverse, so one test below covers both cases.
    try {
        d = calculateInverse(quiet, e, static_cast<int>(phi));
    } catch (const CalculationStopped &) {
        d = 0;
    }
    if (outcome.end == PressEnd::Error || d == 0) {
        b.add("Private exponent",
            concat("d = e⁻¹ mod φ(n) needs gcd(e, φ) = gcd(", e, ", ", phi,
                ") = ", gcd(e, static_cast<int>(phi)), " to be 1."));
        explainError(b, outcome);
        return;
    }
    const __int128 ed = static_cast<__int128>(e) * d;
    // phi is 0 when p or q is 1, and then there is nothing to divide by. Otherwise r shows whether
    // d fits: for p = 3, q = 11, e = 3, phi is 20 and d is 7, and 21 = 1 · 20 + 1.
    const int64_t r = phi == 0 ? 0 : static_cast<int64_t>(ed % phi);
    b.add("Private exponent",
        concat("d = e⁻¹ mod φ(n) = ", d, " (the inverse table's result). Check: e · d = ", e, " · ",
            d, " = ", static_cast<int64_t>(ed), " = ",
            phi == 0 ? 0 : static_cast<int64_t>(ed / phi), " · ", phi, " + ", r,
            r == 1 ? ", so e · d ≡ 1 (mod φ)." : ", not 1 (mod φ)."));
    const int64_t y = intmath::powRem(1, x, d, static_cast<int>(n));
    // Undoes the private step with the public exponent as a proof for the reader. With n = 33, d =
    // 7, e = 3 and x = 4: y = 4^7 mod 33 = 16, and 16^3 mod 33 = 4 again.
    const int64_t back
        = n == 0 ? 0 : intmath::powRem(1, static_cast<int>(y), e, static_cast<int>(n));
    if (sign) {
        b.add("Keys",
            concat("Signing uses the private key (d, n) = (", d, ", ", n,
                "); anyone checks with the public key (e, n) = (", e, ", ", n, ")."));
        // The round trip can only give back x modulo n, so the comparison uses the residue: an x
        // that is negative or not below n would differ from it even with a sound key.
        b.add("Signature",
            concat("Message M = ", x, ", signature S = M^d mod n = ", x, '^', d, " mod ", n, " = ",
                y, ". Check: S^e mod n = ", back,
                back == residue(x, n) ? " = M mod n." : ", not M mod n."));
    } else {
        b.add("Keys",
            concat("Decryption uses the private key (d, n) = (", d, ", ", n,
                "); the cryptogram was made with the public key (e, n) = (", e, ", ", n, ")."));
        b.add("Message",
            concat("Cryptogram C = ", x, ", message M = C^d mod n = ", x, '^', d, " mod ", n, " = ",
                y, ". Check: M^e mod n = ", back,
                back == residue(x, n) ? " = C mod n." : ", not C mod n."));
    }
}

// --- Rabin -----------------------------------------------------------------------------------

// The front and back halves of a root's base-2 digits, as the mirror test splits them.
bool mirrored(int64_t v)
{
    if (v < 0)
        return false;
    // Zero has no digits to split and is accepted before its bit length is asked for.
    if (v == 0)
        return true;
    const int bits = intmath::bitLength(static_cast<uint32_t>(v));
    // An odd number of digits has no two equal halves.
    if (bits % 2 != 0)
        return false;
    // Compares the upper half of the digits with the lower half. 45 is 101101 in base 2: 45 >> 3
    // is 5 and 45 & 7 is 5, so it passes.
    return (v >> (bits / 2)) == (v & ((int64_t(1) << (bits / 2)) - 1));
}

void explainRabinCrypt(Builder &b, const Outcome &outcome, int message, int n)
{
    if (outcome.end == PressEnd::Error) {
        explainError(b, outcome);
        return;
    }
    // Takes the doubled number from the press, not from a formula, so that a value that wrapped
    // around is shown as the program used it.
    const int64_t doubled = valueAfter(outcome.lines, "Doubled Number: ").value_or(0);
    const int64_t c = valueAfter(outcome.lines, "Rabin Crypt: ").value_or(0);
    const int bits = message >= 1 ? intmath::bitLength(static_cast<uint32_t>(message)) : 0;
    // The doubling without wrapping, in 64 bits: shift by the message's own length and add it once
    // more. For 5 (101, three digits) that is 40 + 5 = 45. Where it differs from the printed
    // number, the text below explains the wrap.
    const int64_t exact = (int64_t(message) << bits) + message;
    if (message < 1) {
        b.add("Redundancy",
            concat("M = ", message,
                " has no base-2 digits to repeat (0 and negative numbers count "
                "as having none): the program adds M to itself, 2 · M = ",
                doubled, ", the number that is squared."));
    } else {
        b.add("Redundancy",
            concat("M = ", message, " = ", binary(message), " in base 2, written twice: ",
                exact == doubled ? concat(binary(doubled), " = ", doubled)
                                 : concat(binary(exact), " = ", exact,
                                     ", which needs more than 31 bits and wraps to ", doubled),
                ". Decryption finds four square roots and takes the one that reads as two equal "
                "halves."));
    }
    // Decryption yields roots in 0 .. n - 1, so a doubled number outside that range is not among
    // them. For 45 and n = 77, 45² = 2025 leaves 23 and can be recovered.
    b.add("Cryptogram",
        concat("C = ", doubled, "² mod ", n, " = ", c, '.',
            doubled >= 0 && doubled < n ? std::string()
                                        : concat(" The doubled number is not below n = ", n,
                                            ", so decryption cannot give it back.")));
}

void explainRabinDecrypt(Builder &b, const Outcome &outcome, int c, int p, int q)
{
    const int64_t n = int64_t(p) * q;
    b.add("Modulus",
        concat("n = p · q = ", p, " · ", q, " = ", n, "; the square roots of C = ", c,
            " are found modulo p and modulo q, then "
            "combined."));
    const auto r = valueAfter(outcome.lines, "r ");
    const auto a = valueAfter(outcome.lines, "a ");
    // Both values are present only if the press got as far as printing them; otherwise control
    // falls to the error check at the end of the function.
    if (r && a) {
        // s and b do not stand at the start of a line, where valueAfter looks, so they are found
        // by their separators; the 5 added below is the length of such a separator.
        const size_t sAt = outcome.lines.find(" / s ");
        const size_t bAt = outcome.lines.find(" / b ");
        int64_t s = 0, bb = 0;
        std::from_chars(
            outcome.lines.data() + sAt + 5, outcome.lines.data() + outcome.lines.size(), s);
        std::from_chars(
            outcome.lines.data() + bAt + 5, outcome.lines.data() + outcome.lines.size(), bb);
        // For p ≡ 3 (mod 4) the exponent (p + 1) / 4 is a whole number. With C = 23, p = 7, q =
        // 11: r = 23² mod 7 = 4 and s = 23³ mod 11 = 1.
        b.add("Roots mod p and q",
            concat("For a prime ≡ 3 (mod 4) a square root of C is C^((p+1)/4): r = ", c, '^',
                (int64_t(p) + 1) / 4, " mod ", p, " = ", *r, " and s = ", c, '^',
                (int64_t(q) + 1) / 4, " mod ", q, " = ", s,
                " (r² ≡ C mod p and s² ≡ C mod q, checked by the program",
                residue(p, 4) == 3 && residue(q, 4) == 3
                    ? ")."
                    : "; p and q are not both ≡ 3 (mod 4), so this power is a root only by "
                      "chance)."));
        b.add("Bezout",
            concat("p · a + q · b = 1 with a = ", *a, ", b = ", bb, ": ", p, " · ", *a, " + ", q,
                " · ", bb, " = ", int64_t(p) * *a + int64_t(q) * bb, '.'));
        // Checked only now, so a press that failed after finding r, s, a and b still has those
        // steps explained before its error.
        if (outcome.end == PressEnd::Error) {
            explainError(b, outcome);
            return;
        }
        const auto x = valueAfter(outcome.lines, "x: ");
        const auto y = valueAfter(outcome.lines, "y: ");
        const auto ix = valueAfter(outcome.lines, "ix: ");
        const auto iy = valueAfter(outcome.lines, "iy: ");
        if (x && y && ix && iy && n > 0) {
            // q · b is 1 modulo p and 0 modulo q, and p · a the other way round, so each sum
            // carries r to one side and s to the other. For p = 7, q = 11, a = -3, b = 2, r = 4, s
            // = 1: x = 88 - 21 = 67 and y = -21 - 88 = -109, which is 45 modulo 77; the others are
            // 10 and 32.
            b.add("CRT",
                concat("x = q·b·r + p·a·s mod n = ", *x,
                    " (≡ r mod p, ≡ s mod q); y = "
                    "p·a·s − q·b·r mod n = ",
                    *y, " (≡ −r mod p, ≡ s mod q); and n − x = ", *ix, ", n − y = ", *iy,
                    ". Each squares to ", residue(c, n), " modulo ", n,
                    ": x² mod n = ", mulMod(*x, *x, n), ", y² mod n = ", mulMod(*y, *y, n), '.'));
            // The order matters: the loop stops at the first match, and the text names this same
            // order to the reader.
            const std::pair<const char *, int64_t> roots[]
                = {{"x", *x}, {"y", *y}, {"n − x", *ix}, {"n − y", *iy}};
            for (const auto &[name, v] : roots) {
                // Among 67, 45, 10 and 32, the root 67 has seven binary digits and fails, while 45
                // = 101101 passes; its front half, 45 >> 3 = 5, is the message.
                if (mirrored(v)) {
                    b.add("Mirror",
                        concat("Tested in the order x, y, n − x, n − y, the first that "
                               "reads as two equal halves is ",
                            name, " = ", v, " = ", binary(v),
                            ": the redundancy RabinCrypt added. Its front half, ",
                            v > 0 ? v >> (intmath::bitLength(uint32_t(v)) / 2) : 0,
                            ", is the message."));
                    return;
                }
            }
            b.add("Mirror",
                "None of the four roots reads as two equal halves: the program "
                "prints -1 (no message found).");
        }
        return;
    }
    if (outcome.end == PressEnd::Error)
        explainError(b, outcome);
}

// --- Pocklington -----------------------------------------------------------------------------

void explainPocklington(Builder &b, const Outcome &outcome, int p, int R)
{
    // Computed in 64 bits, since the product of two ints can exceed an int.
    const int64_t N = int64_t(p) * R + 1;
    b.add("Number",
        concat("N = p · R + 1 = ", p, " · ", R, " + 1 = ", N, ". The witness is R itself: a = ", R,
            '.'));
    // Tested before the outcome of the press is looked at, so that a p that is not prime gets its
    // own reason and not just the quoted error line.
    if (!intmath::isPrime(p)) {
        b.add("Prime",
            concat(p,
                " is not prime (trial division): the theorem needs a prime "
                "factor of N − 1, so nothing is tested."));
        explainError(b, outcome);
        return;
    }
    b.add("Prime",
        concat(p, " is prime (checked by trial division up to ⌊√", p, "⌋ = ", floorSqrt(p), ")."));
    if (outcome.end == PressEnd::Error) {
        explainError(b, outcome);
        return;
    }
    // The conditions below are worded for the theorem's range, so inputs outside it get the
    // program's last line as the result and no proof steps.
    if (N < 3 || R < 1) {
        b.add("Result",
            concat("N = ", N, " and R = ", R,
                " are outside the theorem (it needs R ≥ 1, N ≥ 3); the program's "
                "lines test them as they are, and its result is ",
                outcome.last, '.'));
        return;
    }
    // With a = R and (N − 1) / p = R, the theorem's power a^((N−1)/p) is simply R^R. If that is 1
    // modulo N, the gcd is taken of 0 and N, giving N, and the condition fails. For p = 5, R = 2,
    // N = 11: gcd(4 − 1, 11) = 1.
    const int64_t g1 = static_cast<int64_t>(intmath::gcd(powMod(R, R, N) - 1, N));
    const bool c1 = g1 == 1;
    const int64_t w = powMod(R, N - 1, N);
    const bool c2 = w == 1;
    // Squaring p in 64 bits replaces the comparison with √N and needs no rounding: for p = 5 and N
    // = 11, 25 > 11 holds.
    const bool c3 = int64_t(p) * p > N;
    b.add("Condition 1",
        concat("gcd(a^((N−1)/p) − 1, N) = gcd(", R, '^', R, " − 1, ", N, ") = ", g1,
            c1 ? ": 1, met."
               : ": not 1, failed: this witness certifies nothing (N may still be "
                 "prime)."));
    // The other two results are already known here but stay unmentioned, because the program
    // itself goes no further than the first failure.
    if (!c1) {
        b.add("Result", "The program stops at the first failed condition: 0.");
        return;
    }
    b.add("Condition 2",
        concat("a^(N−1) mod N = ", R, '^', N - 1, " mod ", N, " = ", w,
            c2 ? ": 1, met." : ": not 1, failed: by Fermat's little theorem N is composite."));
    if (!c2) {
        b.add("Result", "The program stops at the first failed condition: 0.");
        return;
    }
    b.add("Condition 3",
        concat("p > √N: ", p, "² = ", int64_t(p) * p, c3 ? " > " : " ≤ ", N,
            c3 ? ", met." : ", failed: p is too small for the theorem."));
    b.add("Result",
        c3 ? concat("All three met and p = ", p, " prime: every prime factor of N is ≡ 1 (mod ", p,
            "), so above p > √N; hence N = ", N, " is prime. The program prints 1.")
           : "No certificate: the program prints 0 (N may still be prime).");
}

} // namespace

// Parses the fields, then hands them to the explanation that belongs to the algorithm's key. A key
// with no branch below yields an empty explanation, as does an algorithm without a calculation.
Explanation explain(const Algorithm &algorithm, const FieldTexts &fields)
{
    Builder b;
    if (!algorithm.hasCalculation())
        return {};
    // Starts with zeros, so a field left empty counts as 0, unlike one with unreadable text, which
    // ends the explanation.
    Arguments x {};
    for (int i = 0; i < algorithm.fieldsRead; ++i) {
        const std::string &text = fields[size_t(i)];
        if (text.empty())
            continue;
        const std::optional<int32_t> value = numbertext::parseInt32(text);
        // The first bad field ends the work, before any calculation is pressed again, and its
        // message is the only step returned.
        if (!value) {
            b.add("Stopped",
                concat("Field ", i + 1, " holds \"", text,
                    "\", which is not a whole number from -2147483648 to 2147483647: "
                    "the program calculates nothing rather than take it as 0."));
            return b.take();
        }
        x[size_t(i)] = *value;
    }
    // The positions in x follow the order of the algorithm's fields, so each call depends on that
    // order. The press is repeated only inside the branches that need its printed lines.
    const std::string_view key = algorithm.key;
    if (key == "inverse")
        explainInverse(b, algorithm, fields, x[0], x[1]);
    else if (key == "gcd")
        explainGcd(b, x[0], x[1]);
    else if (key == "power")
        explainPower(b, x[0], x[1], x[2], x[3]);
    else if (key == "isPrime")
        explainIsPrime(b, x[0]);
    else if (key == "order")
        explainOrder(b, x[0], x[1], x[2]);
    else if (key == "primitiv")
        explainPrimitiv(b, x[0], x[1]);
    else if (key == "rsa_crypt")
        explainRsaCrypt(b, pressAgain(algorithm, fields), x[0], x[1], x[2]);
    else if (key == "rsa_sign" || key == "rsa_decrypt")
        explainRsaPrivate(
            b, pressAgain(algorithm, fields), key == "rsa_sign", x[0], x[1], x[2], x[3]);
    else if (key == "RabinCrypt")
        explainRabinCrypt(b, pressAgain(algorithm, fields), x[0], x[1]);
    else if (key == "RabinDecrypt")
        explainRabinDecrypt(b, pressAgain(algorithm, fields), x[0], x[1], x[2]);
    else if (key == "pocklington")
        explainPocklington(b, pressAgain(algorithm, fields), x[0], x[1]);
    return b.take();
}

// The same explanation for callers that hold only a key. An unknown key throws, which sets it
// apart from a known algorithm that has nothing to explain and returns an empty result.
Explanation explain(std::string_view key, const FieldTexts &fields)
{
    const Algorithm *algorithm = findAlgorithm(key);
    if (!algorithm)
        throw std::invalid_argument("no algorithm has the key " + std::string(key));
    return explain(*algorithm, fields);
}

// Puts each step on its own line as "label: text", with a line break after the last one too; an
// empty explanation gives an empty string.
std::string explanationText(const Explanation &explanation)
{
    std::string text;
    for (const ExplanationStep &step : explanation)
        text += concat(step.label, ": ", step.text, '\n');
    return text;
}

} // namespace modcalc

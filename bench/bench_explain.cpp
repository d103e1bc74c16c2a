// SPDX-License-Identifier: GPL-3.0-or-later
// The explanation of a press (explain.h) beside the press itself, for the inputs that cost the
// explanation most: trial division up to the square root of 2^31 - 1 (isPrime, Pocklington's
// prime check, the Euler value of a modulus), the factors of a large Euler value and a power for
// each (order, primitiv), the longest candidate search it allows (primitiv without a generator),
// the Bezout search of a large Rabin key, which the explanation presses again, and the longest
// inverse and Euclid tables. Each explanation must stay well under a millisecond.
//
//   build/ci/bench/bench_explain
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "explain.h"
#include "press.h"

namespace {

struct Case
{
    const char *key;
    modcalc::FieldTexts fields;
};

const std::vector<Case> worstCases = {
    {"isPrime", {"2147483647", "", "", ""}},
    {"pocklington", {"2147483629", "1", "", ""}},
    {"pocklington", {"2", "1073741823", "", ""}},
    {"order", {"61", "1862340481", "1862340480", ""}},
    {"order", {"7", "2147483647", "2147483646", ""}},
    {"primitiv", {"2012970960", "2012970961", "", ""}},
    {"primitiv", {"1524322800", "1524322801", "", ""}},
    // No generator and a wrong Euler value: the whole candidate bound, and the modulus's
    // Euler value by trial division.
    {"primitiv", {"2095133040", "2147483646", "", ""}},
    {"primitiv", {"536870912", "1073741824", "", ""}},
    {"RabinDecrypt", {"902655809", "46327", "46351", ""}},
    // The Bezout search's every pair (a up to 999, k up to 1000) before the exact pair.
    {"RabinDecrypt", {"23", "2147483647", "1", ""}},
    {"RabinDecrypt", {"23", "1073741823", "2", ""}},
    {"rsa_sign", {"5", "-3", "11", "7"}},
    {"rsa_decrypt", {"123456789", "46337", "46327", "65537"}},
    {"inverse", {"1134903170", "1836311903", "", ""}},
    {"gcd", {"1836311903", "1134903170", "", ""}},
    {"power", {"1", "2147483646", "2147483647", "2147483647"}},
};

std::string name(const Case &c, const char *what)
{
    std::string text = std::string(what) + '/' + c.key;
    for (const std::string &field : c.fields) {
        if (!field.empty())
            text += ' ' + field;
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    for (const Case &c : worstCases) {
        // The press and its explanation side by side: the ratio is what a face pays to show it.
        benchmark::RegisterBenchmark(name(c, "press").c_str(), [c](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(modcalc::pressText(c.key, c.fields));
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(name(c, "explain").c_str(), [c](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(modcalc::explain(c.key, c.fields));
        })->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// One press of calculate without the window: the calculation, its trace lines and the result line
// into a string (modcalc::pressText), for each press of a case list ("key f1 f2 f3 f4" a line).
// bench/web_vs_native.sh runs it beside the same presses through the WebAssembly module.
//
//   build/ci/bench/bench_press [CASES]      (default bench/worst-cases.txt)
#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "press.h"

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string casesFile = argc > 1 ? argv[1] : MODCALC_WORST_CASES;
    std::ifstream cases(casesFile);
    if (!cases) {
        std::cerr << "bench_press: cannot read " << casesFile << '\n';
        return 2;
    }
    std::string line;
    while (std::getline(cases, line)) {
        std::istringstream words(line);
        std::string key;
        modcalc::FieldTexts fields;
        if (!(words >> key))
            continue;
        for (std::string &field : fields)
            words >> field;
        if (!modcalc::findAlgorithm(key)) {
            std::cerr << "bench_press: no algorithm " << key << '\n';
            return 2;
        }
        benchmark::RegisterBenchmark(key.c_str(), [key, fields](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(modcalc::pressText(key, fields));
        });
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

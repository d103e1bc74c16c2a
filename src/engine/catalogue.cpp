// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue.h"

#include "calculations.h"

namespace modcalc {

namespace {

// Holds the calculator's algorithms as one constant table and gives access to it whole or by key.
// Each calculation is a lambda without captures, which converts to the plain function pointer in
// Algorithm and spreads the argument array over the engine function's parameters. That conversion
// needs the exact return type, so lambdas around int or bool results state int64_t. Row order
// matters: it is the order of stepping, and the first row is where the window starts.
const Algorithm algorithms[] = {
    {"inverse", {"Number", "Euler", "x", "x"}, 2, "Inverse: ",
        [](Trace &t, const Arguments &a) -> int64_t { return calculateInverse(t, a[0], a[1]); },
        ""},
    {"rsa_crypt", {"M", "PK", "modolus", "x"}, 3, "RSA Crypted Message: ",
        [](Trace &t, const Arguments &a) { return calculateRSACrypt(t, a[0], a[1], a[2]); }, ""},
    {"rsa_sign", {"M", "p", "q", "PK"}, 4, "RSA Signed Message: ",
        [](Trace &t, const Arguments &a) { return calculateRSASign(t, a[0], a[1], a[2], a[3]); },
        ""},
    {"rsa_decrypt", {"M", "p", "q", "PK"}, 4, "RSA Decrypted Message: ",
        [](Trace &t, const Arguments &a) { return calculateRSADecrypt(t, a[0], a[1], a[2], a[3]); },
        ""},
    {"euler", {"Number", "x", "x", "x"}, 0, "", nullptr, ""},
    {"pocklington", {"Prime", "Factor", "x", "x"}, 2, "Pocklingtons Theorem: ",
        [](Trace &t, const Arguments &a) -> int64_t { return calculatePocklington(t, a[0], a[1]); },
        ""},
    {"gcd", {"a", "b", "x", "x"}, 2, "",
        [](Trace &, const Arguments &a) { return gcd(a[0], a[1]); }, ""},
    {"power", {"Factor", "Number", "Power", "Modulu"}, 4, "Power: ",
        [](Trace &t, const Arguments &a) { return calculatePower(t, a[0], a[1], a[2], a[3]); },
        "1"},
    {"order", {"Element", "Modulu", "Euler", "x"}, 3, "Order: ",
        [](Trace &t, const Arguments &a) -> int64_t { return calculateOrder(t, a[0], a[1], a[2]); },
        ""},
    {"primitiv", {"Euler", "Modulu", "x", "x"}, 2, "Primitve Element: ",
        [](Trace &t, const Arguments &a) -> int64_t {
            // Field 1 is Euler and field 2 the modulus, the reverse of the order in which
            // calculateOrder() takes them.
            return calculatePrimitivElement(t, a[0], a[1]);
        },
        ""},
    {"RabinCrypt", {"Message", "Modulu", "x", "x"}, 2, "Rabin Crypt: ",
        [](Trace &t, const Arguments &a) -> int64_t { return calculateRabinCrypt(t, a[0], a[1]); },
        ""},
    {"RabinDecrypt", {"Message", "p", "q", "x"}, 3, "Rabin DeCrypt: ",
        [](Trace &t, const Arguments &a) -> int64_t {
            // The fields are the cryptogram, p and q; a[3] stays unused, in step with fieldsRead
            // of 3.
            return calculateRabinDeCrypt(t, a[0], a[1], a[2]);
        },
        ""},
    {"isPrime", {"Number", "x", "x", "x"}, 1, "Is Prime: ",
        [](Trace &, const Arguments &a) -> int64_t { return isPrime(a[0]) ? 1 : 0; }, ""},
};

} // namespace

// A view of the static table, not a copy, so it stays valid while the program runs.
std::span<const Algorithm> catalogue()
{
    return algorithms;
}

// The pointer leads into the static table, so the caller must not delete it, and it can be kept.
const Algorithm *findAlgorithm(std::string_view key)
{
    for (const Algorithm &algorithm : algorithms) {
        // The keys are all different, so the first match is the only one; a second row with the
        // same key could not be reached from here.
        if (algorithm.key == key)
            return &algorithm;
    }
    return nullptr;
}

} // namespace modcalc

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the fuzz corpus seeds: the worked examples keyed in as fuzz_window decodes its bytes.

fuzz_window reads its choices through FuzzedDataProvider: whole numbers from the end of the
input (one byte each for the small ranges used here), strings from the front. Which number picks
which action comes from the action mix in the code (the members of ActionMix in
testkit/randomactions.h, weighted by fuzzinput::actionMix in testkit/fuzzinput.h); the order in
which "n" steps through the algorithms from the program's own list (modcalc --help). Run from the
repository root: fuzz/make_corpus.py [MODCALC], MODCALC defaulting to build/dev/src/modcalc.
"""
import pathlib
import re
import subprocess
import sys

TESTKIT = pathlib.Path(__file__).resolve().parent.parent / "testkit"

# algorithm, field texts
EXAMPLES = {
    "inverse-7-40": ("inverse", ["7", "40"]),
    "inverse-not-coprime": ("inverse", ["4", "8"]),
    "rsa_crypt": ("rsa_crypt", ["4", "3", "33"]),
    "rsa_sign": ("rsa_sign", ["65", "61", "53", "17"]),
    "rsa_decrypt": ("rsa_decrypt", ["2790", "61", "53", "17"]),
    "euler": ("euler", ["5"]),
    "pocklington": ("pocklington", ["11", "2"]),
    "gcd": ("gcd", ["12", "-18"]),
    "power": ("power", ["1", "3", "4", "7"]),
    "power-zero-modulus": ("power", ["1", "3", "4", "0"]),
    "order": ("order", ["3", "7", "6"]),
    "primitiv": ("primitiv", ["6", "7"]),
    "primitiv-runaway": ("primitiv", ["2147483647", "2"]),
    "RabinCrypt": ("RabinCrypt", ["13", "77"]),
    "RabinDecrypt": ("RabinDecrypt", ["15", "7", "11"]),
    "isPrime": ("isPrime", ["97"]),
    "isPrime-out-of-range": ("isPrime", ["99999999999"]),
}

# Entering this algorithm writes a 1 into field 1, which stays until "c".
PRESETS_FIELD_1 = "power"


def algorithm_order(modcalc):
    """The algorithms' keys in the order of "n", from the program's help."""
    text = subprocess.run([modcalc, "--help"], capture_output=True, text=True, check=True).stdout
    lines = text[text.index("\nAlgorithms"):].splitlines()[2:]
    return [line.split()[0] for line in lines if line.startswith("  ")]


def action_mix():
    """The first number that picks each action, and the bytes a position in the log takes."""
    struct = (TESTKIT / "randomactions.h").read_text()
    body = re.search(r"struct ActionMix\s*\{(.*?)\};", struct, re.S).group(1)
    members = re.findall(r"int (\w+) = ", body)
    header = (TESTKIT / "fuzzinput.h").read_text()
    values = re.search(r"ActionMix actionMix \{([^}]*)\}", header).group(1).split(",")
    weights = dict(zip(members, (int(eval(v, {"__builtins__": {}})) for v in values)))
    first, at = {}, 0
    for name in members[:-1]:  # the last member is the log position's bound, no action
        first[name] = at
        at += weights[name]
    # FuzzedDataProvider takes a byte at a time until the range is covered.
    position_bytes = (weights["lastLogPosition"].bit_length() + 7) // 8
    return first, position_bytes


ACTION, POSITION_BYTES = action_mix()


class Input:
    def __init__(self):
        self.front = bytearray()  # strings, read from the start
        self.back = []  # whole numbers, in the order they are read from the end

    def number(self, value):
        self.back.append(value)

    def action(self, kind):
        self.number(kind)

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


def key_in(inp, order, key, fields, before_calculate=None):
    mode = order.index(key)
    if mode:
        inp.action(ACTION["pickMode"])
        inp.number(mode - 1)  # presses: 1 + byte % the number of algorithms
    for i, text in enumerate(fields):
        if i:
            inp.action(ACTION["forward"])  # ">"
        if mode >= order.index(PRESETS_FIELD_1) and i == 0:
            inp.action(ACTION["clear"])  # "c": the presses went through the preset of field 1
        inp.action(ACTION["intoField"])
        inp.number(0)  # one piece
        inp.number(1)  # a number
        inp.number(1 if text.startswith("-") else 0)
        digits = text.lstrip("-")
        inp.number(len(digits) - 1)
        for d in digits:
            inp.number(int(d))
    if before_calculate:
        before_calculate(inp)
    inp.action(ACTION["calculate"])


def type_into_log(inp):
    inp.action(ACTION["intoLog"])
    for _ in range(POSITION_BYTES):
        inp.number(0)  # position 0
    inp.front += b"typed\\" + b"x"  # raw text "typed", ended by the escape
    inp.number(0)  # one piece
    inp.number(2)  # raw bytes


def main():
    order = algorithm_order(sys.argv[1] if len(sys.argv) > 1 else "build/dev/src/modcalc")
    out = pathlib.Path(__file__).resolve().parent / "corpus"
    out.mkdir(exist_ok=True)
    for name, (key, fields) in EXAMPLES.items():
        inp = Input()
        key_in(inp, order, key, fields)
        (out / f"seed-{name}").write_bytes(inp.bytes())
    # Typing into the log, then a calculation continuing after the typed text.
    inp = Input()
    key_in(inp, order, "isPrime", ["9"], type_into_log)
    (out / "seed-typed-log").write_bytes(inp.bytes())


if __name__ == "__main__":
    main()

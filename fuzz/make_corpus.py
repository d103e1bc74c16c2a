#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the fuzz corpus seeds: the worked examples keyed in as fuzz_window decodes its bytes.

fuzz_window reads its choices through FuzzedDataProvider: whole numbers from the end of the
input (one byte each for the small ranges used here), strings from the front. Run from the
repository root: fuzz/make_corpus.py
"""
import pathlib

# mode index (order of "n"), field texts
EXAMPLES = {
    "inverse-7-40": (0, ["7", "40"]),
    "inverse-not-coprime": (0, ["4", "8"]),
    "rsa_crypt": (1, ["4", "3", "33"]),
    "rsa_sign": (2, ["65", "61", "53", "17"]),
    "rsa_decrypt": (3, ["2790", "61", "53", "17"]),
    "euler": (4, ["5"]),
    "pocklington": (5, ["11", "2"]),
    "gcd": (6, ["12", "-18"]),
    "power": (7, ["1", "3", "4", "7"]),
    "power-zero-modulus": (7, ["1", "3", "4", "0"]),
    "order": (8, ["3", "7", "6"]),
    "primitiv": (9, ["6", "7"]),
    "primitiv-runaway": (9, ["2147483647", "2"]),
    "RabinCrypt": (10, ["13", "77"]),
    "RabinDecrypt": (11, ["15", "7", "11"]),
    "isPrime": (12, ["97"]),
    "isPrime-out-of-range": (12, ["99999999999"]),
}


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


def key_in(inp, mode, fields, before_calculate=None):
    if mode:
        inp.action(0)
        inp.number(mode - 1)  # presses: 1 + byte % 13
    for i, text in enumerate(fields):
        if i:
            inp.action(3)  # ">"
        if mode >= 7 and i == 0:
            inp.action(4)  # "c": passing "power" preset field 1 with "1"
        inp.action(6)
        inp.number(0)  # one piece
        inp.number(1)  # a number
        inp.number(1 if text.startswith("-") else 0)
        digits = text.lstrip("-")
        inp.number(len(digits) - 1)
        for d in digits:
            inp.number(int(d))
    if before_calculate:
        before_calculate(inp)
    inp.action(5)  # calculate


def type_into_log(inp):
    inp.action(7)
    for b in (0, 0, 0):
        inp.number(b)  # position 0
    inp.front += b"typed\\" + b"x"  # raw text "typed", ended by the escape
    inp.number(0)  # one piece
    inp.number(2)  # raw bytes


def main():
    out = pathlib.Path(__file__).resolve().parent / "corpus"
    out.mkdir(exist_ok=True)
    for name, (mode, fields) in EXAMPLES.items():
        inp = Input()
        key_in(inp, mode, fields)
        (out / f"seed-{name}").write_bytes(inp.bytes())
    # Typing into the log, then a calculation continuing after the typed text.
    inp = Input()
    key_in(inp, 12, ["9"], type_into_log)
    (out / "seed-typed-log").write_bytes(inp.bytes())


if __name__ == "__main__":
    main()

// SPDX-License-Identifier: GPL-3.0-or-later
// The module under calls a page or a careless caller can make: valid presses mixed with unknown
// keys, arguments of the wrong type or number, 1 MiB texts as key, field, date or kept session,
// calls straight into the unchecked functions below the checks, and rounds through the session
// (a restore, presses, its rows, "c" and its undo, the document, the kept text). None may leak:
// after all of them the module's memory is as large as before, malloc holds no more bytes than
// before, the stack is where it was, and every valid press still prints what it printed at the
// start.
//
// MODCALC_WEB_DIR: the built page (default dist/web); MODCALC_MODULE_CALLS: how many calls
// (default 1,000,000). Run with `node --test`.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const test = require('node:test');

const root = path.resolve(__dirname, '..', '..');
const webDir = process.env.MODCALC_WEB_DIR || path.join(root, 'dist', 'web');
const calls = Number(process.env.MODCALC_MODULE_CALLS || 1000000);

// The module's memory never needs to grow for these calls: its initial 16 MiB hold them all.
const heapBound = 16 * 1024 * 1024;

const mebibyte = '7'.repeat(1 << 20);
const validPresses = [
  ['inverse', '7', '40', '', ''],
  ['gcd', '-12', '18', '', ''],
  ['power', '1', '3', '-2', '7'],
  ['isPrime', '2147483647', '', '', ''],
  ['RabinDecrypt', '1', '7', '11', ''],
  ['euler', '5', '', '', ''],
  ['gcd', '12', mebibyte, '', ''], // a field too long: its field error, from a short copy
  ['isPrime', '97', '', '', mebibyte], // a field the algorithm does not read
];
// A session a store kept: a press's record, its lines, and a line no press printed.
const kept = '\x1epress 2026-12-16 21:20:03 inverse result 1 line|Number=7|Euler=40\n' +
  'Inverse: 23\na note\n';

// The calls that must be refused, each with the error it must throw.
const refused = [
  [(m) => m.calc('nope', '', '', '', ''), Error],
  [(m) => m.calc(mebibyte, '1', '2', '3', '4'), Error],
  [(m) => m.calc('inverse', 7, 40, '', ''), TypeError],
  [(m) => m.calc('inverse', '7', null, undefined, {}), TypeError],
  [(m) => m.press(['inverse'], '7', '40', '', ''), TypeError],
  [(m) => m.calc('inverse', '7', '40'), TypeError],
  [(m) => m.press(Symbol('gcd'), '1', '2', '3', '4'), TypeError],
  [(m) => m.session.press(mebibyte, '1', '2', '3', '4'), Error],
  [(m) => m.session.press('gcd', 1, 2, '', ''), TypeError],
  [(m) => m.session.history('0'), TypeError],
  [(m) => m.session.pressAt(2 ** 31), TypeError],
  [(m) => m.session.clear('0', ''), TypeError],
  [(m) => m.session.document(mebibyte), TypeError],
  [(m) => m.session.document(null), TypeError],
  [(m) => m.session.restore(['not text']), TypeError],
];

// One round through the session, from a restore to an empty log; its answers with the times of
// presses made now masked, so that every round answers the same.
function sessionRound(modcalc) {
  const session = modcalc.session;
  session.restore(kept);
  const answers = [session.press('gcd', '12', '18', '', ''), session.press('euler', '', '', '', ''),
    session.press('gcd', '12', mebibyte, '', ''), session.history(), session.history(1e9)];
  answers.push(session.pressAt(answers[3][1].pressId), session.keptText(),
    session.document('today'));
  session.clear(1, mebibyte.slice(0, 1000));
  answers.push(session.text(), session.canUndoClear(), session.undoClear().field, session.text());
  // Empty again: what the log held is freed, and what the session keeps for the next one (its
  // lists' room) is the same after every round.
  session.restore('');
  return JSON.stringify(answers).replace(/\d\d:\d\d:\d\d/g, 'TT:TT:TT')
    .replace(/"pressId":\d+/g, '"pressId":N');
}

test('mixed valid and bad calls leave the module as it was', async () => {
  const modcalc = await require(path.join(path.resolve(webDir), 'modcalc.js'))();
  const expected = validPresses.map((args) => modcalc.calc(...args));
  assert.equal(expected[6], 'Error: field 2 is not a 32-bit integer\n');
  assert.equal(expected[7], 'Is Prime: 1\n');
  const expectedRound = sessionRound(modcalc);
  assert.match(expectedRound, /"This session".*"TT:TT:TT  gcd 12, x → Error"/);
  // The unchecked functions, which the checks above keep from most inputs, free what they take
  // too: an unknown key and 1 MiB texts go in and come back as a failure or a field error.
  const unchecked = (i) => {
    if (i % 3 === 0)
      return modcalc.uncheckedPress(mebibyte, mebibyte, '', '', '') === 'failed:no algorithm';
    if (i % 3 === 1)
      return modcalc.uncheckedSessionPress(mebibyte, mebibyte, '', '', '') === null;
    return modcalc.uncheckedPress('gcd', mebibyte, '1', '', '') ===
      'error:Error: field 1 is not a 32-bit integer\n';
  };
  for (let i = 0; i < 3; ++i)
    assert.ok(unchecked(i));
  // A kept session of 1 MiB, one line too long to show, restores an empty log.
  modcalc.session.restore(mebibyte);
  assert.equal(modcalc.session.text(), '');
  assert.equal(sessionRound(modcalc), expectedRound);
  const before = modcalc.memory();

  const kinds = validPresses.length + refused.length + 2;
  for (let i = 0; i < calls; ++i) {
    const kind = i % kinds;
    if (kind < validPresses.length) {
      const text = modcalc.calc(...validPresses[kind]);
      if (text !== expected[kind])
        assert.fail(`call ${i}: ${validPresses[kind][0]} printed ${JSON.stringify(text)}`);
    } else if (kind < validPresses.length + refused.length) {
      const [call, type] = refused[kind - validPresses.length];
      assert.throws(() => call(modcalc), type, `call ${i}`);
    } else if (kind === kinds - 2 && i % (kinds * 20) === kinds - 2) {
      // A round is some twenty calls: one in twenty of this kind.
      assert.equal(sessionRound(modcalc), expectedRound, `call ${i}`);
    } else if (i % (kinds * 500) === kinds - 1) {
      // Copying 1 MiB into the module takes a while: one call in 500 of this kind.
      assert.ok(unchecked(i), `call ${i}`);
    }
  }

  // The session as it was when measured before: empty after a round.
  assert.equal(sessionRound(modcalc), expectedRound);
  const after = modcalc.memory();
  console.log(`# ${calls} calls: heap ${before.heapBytes} -> ${after.heapBytes} bytes, ` +
    `in use ${before.inUseBytes} -> ${after.inUseBytes} bytes`);
  assert.ok(after.heapBytes <= heapBound, `the heap grew to ${after.heapBytes} bytes`);
  assert.equal(after.inUseBytes, before.inUseBytes, 'malloc holds bytes it held not before');
  assert.equal(after.stackPointer, before.stackPointer, 'the stack pointer moved');
  validPresses.forEach((args, i) => assert.equal(modcalc.calc(...args), expected[i], args[0]));
  // A capped trace, the largest valid press, still has the room it needs.
  assert.match(modcalc.calc('primitiv', '536870912', '1073741824', '', ''),
    /\nError: trace longer than 100000 lines\n$/);
});

// SPDX-License-Identifier: GPL-3.0-or-later
// The module under calls a page or a careless caller can make: valid presses mixed with unknown
// keys, arguments of the wrong type or number, 1 MiB texts as key, field, date or kept session,
// and rounds through the session (a restore, presses, its rows, "c" and its undo, the document,
// the kept text). None may leak: after all of them the module's memory is as large as before,
// malloc holds no more bytes than before, the stack is where it was, and every valid press still
// prints what it printed at the start. Then each call's refusals one by one, a document asked of
// a module whose memory can grow no more, and what createModcalc() hands out: the checked
// interface and nothing below it.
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
const createModcalc = require(path.join(path.resolve(webDir), 'modcalc.js'));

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
  const modcalc = await createModcalc();
  const expected = validPresses.map((args) => modcalc.calc(...args));
  assert.equal(expected[6], 'Error: field 2 is not a 32-bit integer\n');
  assert.equal(expected[7], 'Is Prime: 1\n');
  const expectedRound = sessionRound(modcalc);
  assert.match(expectedRound, /"This session".*"TT:TT:TT  gcd 12, x → Error"/);
  // A kept session of 1 MiB, one line too long to show, restores an empty log.
  modcalc.session.restore(mebibyte);
  assert.equal(modcalc.session.text(), '');
  assert.equal(sessionRound(modcalc), expectedRound);
  const before = modcalc.memory();

  const kinds = validPresses.length + refused.length + 1;
  for (let i = 0; i < calls; ++i) {
    const kind = i % kinds;
    if (kind < validPresses.length) {
      const text = modcalc.calc(...validPresses[kind]);
      if (text !== expected[kind])
        assert.fail(`call ${i}: ${validPresses[kind][0]} printed ${JSON.stringify(text)}`);
    } else if (kind < validPresses.length + refused.length) {
      const [call, type] = refused[kind - validPresses.length];
      assert.throws(() => call(modcalc), type, `call ${i}`);
    } else if (i % (kinds * 20) === kinds - 1) {
      // A round is some twenty calls: one in twenty of this kind.
      assert.equal(sessionRound(modcalc), expectedRound, `call ${i}`);
    } else if (i % (kinds * 500) === kinds * 250 + kinds - 1) {
      // 1 MiB written into the module and freed again, one call in 500 of this kind: a kept
      // session of one line too long to show.
      modcalc.session.restore(mebibyte);
      assert.equal(modcalc.session.text(), '', `call ${i}`);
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

// Each call of the interface with a wrong argument in each of its places, and the error it must
// throw: a TypeError for a wrong type, an Error for a key that is no algorithm's.
const press = ['gcd', '12', '18', '', ''];
const wrongValues = [7, null, undefined, {}, ['gcd'], Symbol('gcd'), 12n];
// The valid arguments with each wrong value in each place in turn (wrong: one list for each).
const wrongPlaces = (valid, wrong = valid.map(() => wrongValues)) => valid.flatMap((_, place) =>
  wrong[place].map((value) => valid.map((arg, i) => (i === place ? value : arg))));
const refusals = [
  ...['calc', 'press', 'explain'].flatMap((name) => [
    ...wrongPlaces(press).map((args) => [name, (m) => m[name](...args), TypeError]),
    [name, (m) => m[name](...press.slice(0, 4)), TypeError],
    [name, (m) => m[name](...press, ''), TypeError],
    [name, (m) => m[name]('Gcd', '12', '18', '', ''), Error, /no algorithm Gcd/],
    [name, (m) => m[name](mebibyte, '12', '18', '', ''), Error, /no algorithm 7{100}…$/],
  ]),
  ...wrongPlaces(press).map((args) => ['session.press', (m) => m.session.press(...args),
    TypeError]),
  ['session.press', (m) => m.session.press('Gcd', '12', '18', '', ''), Error],
  ...['1', -1, 0.5, 2 ** 31, null, NaN].map((from) =>
    ['session.history', (m) => m.session.history(from), TypeError]),
  ...['1', 2 ** 31, -(2 ** 31) - 1, 1.5, undefined, null].map((id) =>
    ['session.pressAt', (m) => m.session.pressAt(id), TypeError]),
  ...wrongPlaces([0, 'text'], [['0', 4, -2, 0.5, null, undefined], [0, null, undefined, {}]])
    .map((args) => ['session.clear', (m) => m.session.clear(...args), TypeError]),
  ...[7, null, undefined, {}, 'd'.repeat(101)].map((date) =>
    ['session.document', (m) => m.session.document(date), TypeError]),
  ...[7, null, undefined, ['kept']].map((kept) =>
    ['session.restore', (m) => m.session.restore(kept), TypeError]),
];

test('every refused call throws an Error and leaves the memory and the stack as they were',
  async () => {
    const modcalc = await createModcalc();
    modcalc.session.press('inverse', '7', '40', '', '');
    const log = modcalc.session.text();
    const before = modcalc.memory();
    for (const [name, call, type, message = /\S/] of refusals) {
      for (let i = 0; i < 200; ++i) {
        assert.throws(() => call(modcalc), (error) => error instanceof type &&
          message.test(error.message), `${name}: ${call}`);
      }
    }
    assert.deepEqual(modcalc.memory(), before);
    assert.equal(modcalc.session.text(), log);
  });

test('a document the module has no memory for throws an Error and leaves it as it was',
  async (t) => {
    const modcalc = await createModcalc();
    // Presses whose records hold four 1,000-character fields each, all of them in the document.
    const fields = ['9'.repeat(1000), '8'.repeat(1000), '7'.repeat(1000), '6'.repeat(1000)];
    const presses = 2000;
    for (let i = 0; i < presses; ++i)
      modcalc.session.press('power', ...fields);
    // The module's memory may grow no more, as in a browser that has none left to give it: the
    // document needs more than it has free.
    const before = modcalc.memory();
    assert.ok(before.heapBytes - before.inUseBytes < presses * 4000,
      `${before.heapBytes - before.inUseBytes} bytes free hold the document`);
    const grow = WebAssembly.Memory.prototype.grow;
    t.after(() => {
      WebAssembly.Memory.prototype.grow = grow;
    });
    WebAssembly.Memory.prototype.grow = function () {
      throw new RangeError('WebAssembly.Memory.grow(): Maximum memory size exceeded');
    };
    for (let i = 0; i < 100; ++i) {
      assert.throws(() => modcalc.session.document('2026-12-16'),
        (error) => error instanceof Error && error.message === 'the module ran out of memory');
    }
    assert.deepEqual(modcalc.memory(), before);
    // What the memory holds, it still does: a press, and with room again the whole document.
    assert.equal(modcalc.calc('gcd', '12', '18', '', ''), '6\n');
    WebAssembly.Memory.prototype.grow = grow;
    const document = modcalc.session.document('2026-12-16');
    assert.equal(document.split(fields[3]).length - 1, presses);
  });

test('createModcalc() hands out the checked interface and nothing below it', async () => {
  const own = {};
  const modcalc = await createModcalc(own);
  assert.deepEqual(Object.keys(modcalc).sort(),
    ['algorithms', 'calc', 'controlNames', 'explain', 'maxFieldLength', 'memory', 'press',
      'session']);
  assert.deepEqual(Object.keys(modcalc.session).sort(), ['canUndoClear', 'clear', 'document',
    'earlierLines', 'headings', 'history', 'keptDocument', 'keptText', 'press', 'pressAt', 'restore',
    'takeStored', 'text', 'undoClear']);
  // Nothing can be added to it or changed in it.
  assert.ok(Object.isFrozen(modcalc) && Object.isFrozen(modcalc.session));
  // The object the runtime is built in (a caller's own, here) keeps none of the bound functions.
  assert.deepEqual(Object.keys(own).filter((key) => /unchecked/i.test(key)), []);
  assert.equal(modcalc.calc('gcd', '12', '18', '', ''), '6\n');
});

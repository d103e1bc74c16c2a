// SPDX-License-Identifier: GPL-3.0-or-later
// The WebAssembly module (dist/web/modcalc.js) against the native program: for every case of the
// differential test, calc() must return exactly the lines that `modcalc --calc -` prints for that
// press, and field texts that are not plain numbers must be read the same way.
//
// MODCALC_BINARY: the native modcalc; MODCALC_CASES: the differential cases, one press a line
// ("key f1 f2 f3 f4", as tst_differential writes them with MODCALC_DIFFERENTIAL_CASES);
// MODCALC_WEB_DIR: the built page (default dist/web). Run with `node --test`.
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const root = path.resolve(__dirname, '..', '..');
const webDir = process.env.MODCALC_WEB_DIR || path.join(root, 'dist', 'web');
const binary = process.env.MODCALC_BINARY;
const casesFile = process.env.MODCALC_CASES;

const modulePromise = require(path.join(path.resolve(webDir), 'modcalc.js'))();

function runNative(args, input) {
  const run = childProcess.spawnSync(binary, args, {
    input,
    encoding: 'utf8',
    maxBuffer: 1 << 30,
    env: {...process.env, QT_QPA_PLATFORM: 'offscreen'},
  });
  if (run.error)
    throw run.error;
  return run;
}

// `--calc -` prints each press's lines and then an empty line; no press prints an empty line of
// its own.
function splitPresses(output) {
  const presses = [];
  let at = 0;
  while (at < output.length) {
    if (output[at] === '\n') {
      presses.push('');
      at += 1;
      continue;
    }
    const end = output.indexOf('\n\n', at);
    assert.ok(end >= 0, `output ends inside a press: ${JSON.stringify(output.slice(at, at + 200))}`);
    presses.push(output.slice(at, end + 1));
    at = end + 2;
  }
  return presses;
}

// The lines around the first difference, for a failure message that shows it.
function difference(expected, actual) {
  const want = expected.split('\n');
  const got = actual.split('\n');
  let first = 0;
  while (first < want.length && first < got.length && want[first] === got[first])
    ++first;
  const excerpt = (lines) => lines.slice(Math.max(0, first - 3), first + 3)
    .map((line, i) => `  ${String(Math.max(0, first - 3) + i + 1).padStart(6)}| ${line}`)
    .join('\n');
  return `first difference in line ${first + 1}\n--- native\n${excerpt(want)}\n` +
    `--- module\n${excerpt(got)}`;
}

test('the environment names the native program and the cases', () => {
  assert.ok(binary && fs.existsSync(binary), 'MODCALC_BINARY must name the native modcalc');
  assert.ok(casesFile && fs.existsSync(casesFile), 'MODCALC_CASES must name the case list');
});

test('every differential case prints what the native program prints', async () => {
  const modcalc = await modulePromise;
  const cases = fs.readFileSync(casesFile, 'utf8').split('\n').filter((line) => line !== '');
  assert.ok(cases.length > 0, 'the case list is empty');
  const run = runNative(['--calc', '-'], cases.join('\n') + '\n');
  assert.equal(run.stderr, '');
  const native = splitPresses(run.stdout);
  assert.equal(native.length, cases.length, 'one press of the native program per case');

  const perKey = new Map();
  cases.forEach((line, i) => {
    const [key, ...fields] = line.split(' ');
    assert.equal(fields.length, 4, line);
    const text = modcalc.calc(key, ...fields);
    if (text !== native[i])
      assert.fail(`case ${i + 1}: ${line}\n${difference(native[i], text)}`);
    perKey.set(key, (perKey.get(key) || 0) + 1);
  });
  // Every algorithm with a calculation (one that prints something for empty fields) had its
  // share of the cases.
  for (const {key} of modcalc.algorithms()) {
    if (modcalc.calc(key, '', '', '', '') !== '')
      assert.ok(perKey.get(key) > 0, `no case for ${key}`);
  }
});

// Texts a keyboard, a paste or a phone's keyboard can put into a field.
const fieldTexts = [
  '', ' 42 ', '\t42', '+42', '042', '-0', '- 4', '4 2', '42x', '0x2A', '4.0', '1e3',
  '2147483647', '2147483648', '-2147483648', '-2147483649', '99999999999', '--5', '+-5',
  '\u0664\u0662', '\uff14\uff12', '\u22125', '4\u00a0', 'Ω',
];

test('field texts are read as the native program reads them', async () => {
  const modcalc = await modulePromise;
  for (const text of fieldTexts) {
    for (const [key, fields] of [['isPrime', [text, '', '', '']], ['gcd', ['12', text, '', '']]]) {
      const run = runNative(['--calc', key, ...fields]);
      assert.equal(modcalc.calc(key, ...fields), run.stdout,
        `${key} with fields ${JSON.stringify(fields)}`);
    }
  }
});

// explain() gives the steps that `modcalc --calc KEY ... --explain` prints after the press's lines.
test('explain() gives the native program\'s explanation, step by step', async () => {
  const modcalc = await modulePromise;
  const presses = [['inverse', '7', '40', '', ''], ['RabinDecrypt', '23', '7', '11', ''],
    ['primitiv', '2012970960', '2012970961', '', ''], ['pocklington', '3', '2', '', ''],
    ['inverse', 'x', '5', '', ''], ['euler', '7', '', '', '']];
  for (const [key, ...fields] of presses) {
    const run = runNative(['--calc', key, ...fields, '--explain']);
    const printed = run.stdout.slice(run.stdout.indexOf('Explanation:\n') + 13);
    const steps = modcalc.explain(key, ...fields);
    const expected = key === 'euler' ? '' :
      steps.map(({label, text}) => `  ${label}: ${text}\n`).join('');
    assert.equal(run.stdout.includes('Explanation:\n') ? printed : '', expected, key);
    assert.equal(steps.length === 0, key === 'euler', key);
  }
  assert.deepEqual(modcalc.explain('inverse', '7', '40', '', '').find(({label}) =>
    label === 'Check'), {label: 'Check',
    text: '7 · 23 = 161 = 4 · 40 + 1: 23 is the inverse of 7 modulo 40.'});
});

test('algorithms() lists the algorithms of the native program, in its order', async () => {
  const modcalc = await modulePromise;
  // modcalc --help: "  key   caption, caption, caption, caption[ (remark)]" under "Algorithms".
  const help = runNative(['--help']).stdout;
  const listed = help.slice(help.indexOf('\nAlgorithms')).split('\n').slice(1)
    .map((line) => line.match(/^ +(\S+) +([^(]*?)(?: \(.*\))?$/))
    .filter((match) => match)
    .map((match) => ({key: match[1], captions: match[2].split(', ')}));
  assert.ok(listed.length > 0, 'modcalc --help lists no algorithms');
  assert.deepEqual(modcalc.algorithms().map(({key, captions}) => ({key, captions})), listed);
});

test('an unknown key is refused', async () => {
  const modcalc = await modulePromise;
  assert.throws(() => modcalc.calc('Inverse', '7', '40', '', ''), /Inverse/);
  assert.equal(runNative(['--calc', 'Inverse', '7', '40']).status, 2);
});

// --- the session -------------------------------------------------------------------------------

// A module of its own for each test below, so that each starts from an empty session.
function freshModule() {
  return require(path.join(path.resolve(webDir), 'modcalc.js'))();
}

function localDate(date) {
  const two = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

const time = '\\d\\d:\\d\\d:\\d\\d';
const rowPattern = (summary) =>
  new RegExp(`^${time}  ${summary.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);

// The rows with their times masked, headings as they are.
function masked(rows) {
  return rows.map(({pressId, text}) =>
    pressId < 0 ? text : text.replace(new RegExp(`^${time}  `), 'TT:TT:TT  '));
}

function lineCount(text) {
  return text.split('\n').length - 1;
}

test('session presses print as press() does, and make the history rows', async () => {
  const modcalc = await freshModule();
  const session = modcalc.session;
  const presses = [['inverse', '7', '40', '', ''], ['power', '1', '3', '-2', '7'],
    ['gcd', '', '18', '', '9']];
  const ids = [];
  let log = '';
  for (const args of presses) {
    const press = session.press(...args);
    const alone = modcalc.press(...args);
    assert.deepEqual([press.text, press.end], [alone.text, alone.end], args[0]);
    assert.deepEqual([press.droppedLines, press.droppedPresses], [0, false]);
    ids.push(press.pressId);
    log += press.text;
  }
  assert.equal(new Set(ids).size, 3);
  assert.ok(ids.every((id) => id >= 0));
  assert.equal(session.text(), log);
  const rows = session.history();
  assert.deepEqual(masked(rows), ['This session', 'TT:TT:TT  inverse 7, 40 → 23',
    'TT:TT:TT  power 1, 3, -2, 7 → Error', 'TT:TT:TT  gcd (empty), 18 → 18']);
  assert.deepEqual(rows.map((row) => row.pressId), [-1, ...ids]);
  // The heading over each press in the log: its summary, at its first line.
  const inverseCount = lineCount(modcalc.calc('inverse', '7', '40', '', ''));
  assert.deepEqual(session.headings(), [{line: 0, text: 'inverse 7, 40 → 23'},
    {line: inverseCount, text: 'power 1, 3, -2, 7 → Error'},
    {line: inverseCount + 1, text: 'gcd (empty), 18 → 18'}]);
  // From a press on: its row alone, its heading shown above already.
  assert.deepEqual(session.history(ids[2]), [rows[3]]);

  // Each press's place in the log, and what it read.
  const inverse = session.pressAt(ids[0]);
  assert.deepEqual(inverse, {key: 'inverse', fields: ['7', '40'], firstLine: 0,
    lines: lineCount(modcalc.calc('inverse', '7', '40', '', '')), summary: 'inverse 7, 40 → 23',
    elsewhere: null});
  const gcd = session.pressAt(ids[2]);
  assert.deepEqual(gcd.fields, ['', '18']); // field 4 is not read
  assert.equal(log.split('\n').slice(gcd.firstLine, gcd.firstLine + gcd.lines).join('\n'), '18');
  assert.equal(session.pressAt(ids[2] + 1), null);

  // An algorithm without a calculation leaves the session as it is.
  assert.deepEqual(session.press('euler', '5', '', '', ''),
    {text: '', end: 'none', droppedLines: 0, droppedPresses: false, pressId: -1, said: 'euler',
      summary: '', pressFrom: 0});
  assert.equal(session.history().length, rows.length);

  // The saved document: each press under its header, with its lines, a blank line between
  // presses; titled with today, the headers need no date, titled with another day they have it.
  const now = new Date();
  const today = [now.getFullYear(), now.getMonth() + 1, now.getDate()]
    .map((n) => String(n).padStart(2, '0')).join('-');
  const document = session.document(today);
  const headerTime = rows[1].text.slice(0, 8);
  const inverseLines = modcalc.calc('inverse', '7', '40', '', '');
  assert.ok(document.startsWith(`modcalc session of ${today}\n\n` +
    `── ${headerTime}  inverse  Number 7, Euler 40 ──\n` + inverseLines + '\n── '), document);
  assert.match(document, new RegExp(`\n\n── ${time}  gcd  a \\(empty\\), b 18 ──\n18\n$`));
  assert.ok(session.document('2001-02-03').includes(
    `── ${today} ${headerTime}  inverse  Number 7, Euler 40 ──\n`));
});

test('"c" empties the session and its undo brings it back until the next press', async () => {
  const modcalc = await freshModule();
  const session = modcalc.session;
  session.press('inverse', '7', '40', '', '');
  const [log, rows] = [session.text(), session.history()];
  assert.equal(session.canUndoClear(), false);
  assert.equal(session.undoClear(), null);
  session.clear(2, '9');
  assert.deepEqual([session.text(), session.history(), session.canUndoClear()], ['', [], true]);
  assert.equal(session.document('d'), 'modcalc session of d\n\n');
  assert.deepEqual(session.undoClear(), {field: 2, text: '9'});
  assert.deepEqual([session.text(), session.history(), session.canUndoClear()], [log, rows, false]);
  // The euler press is none: the undo outlives it; a calculation ends it.
  session.clear(-1, '');
  session.press('euler', '', '', '', '');
  assert.equal(session.canUndoClear(), true);
  session.press('gcd', '12', '18', '', '');
  assert.equal(session.canUndoClear(), false);
  assert.equal(session.undoClear(), null);
  assert.equal(session.text(), '6\n');
});

test('the kept text brings the session back as an earlier one', async () => {
  const modcalc = await freshModule();
  const before = localDate(new Date());
  modcalc.session.press('inverse', '7', '40', '', '');
  modcalc.session.press('gcd', '12', '18', '', '');
  const after = localDate(new Date());
  const kept = modcalc.session.keptText();
  const [log, rows] = [modcalc.session.text(), masked(modcalc.session.history())];

  const next = await freshModule(); // a reload
  next.session.restore(kept);
  assert.equal(next.session.text(), log);
  const restored = next.session.history();
  assert.ok([before, after].includes(restored[0].text), restored[0].text);
  assert.deepEqual(masked(restored).slice(1), rows.slice(1));
  assert.equal(next.session.canUndoClear(), false);
  // A press after it goes under this session's heading; kept again, all are earlier ones.
  const press = next.session.press('euler', '', '', '', '') && next.session.press('gcd', '4', '6',
    '', '');
  assert.deepEqual(masked(next.session.history(press.pressId)),
    ['This session', 'TT:TT:TT  gcd 4, 6 → 2']);
  next.session.restore(next.session.keptText());
  assert.deepEqual(masked(next.session.history()).slice(1),
    [...rows.slice(1), 'TT:TT:TT  gcd 4, 6 → 2']);
  // Text that is no kept log shows what it can: lines as text, nothing else.
  next.session.restore('plain line\n\x1epress 2026-13-40 99:00:00 gcd result 1 line\n6\n' +
    'x'.repeat(600) + '\n');
  assert.deepEqual([next.session.text(), next.session.history()], ['plain line\n6\n', []]);
  next.session.restore('');
  assert.deepEqual([next.session.text(), next.session.history()], ['', []]);
});

test('the log never holds more than its bound: a longer press shows its newest lines', async () => {
  const modcalc = await freshModule();
  const session = modcalc.session;
  const capped = ['primitiv', '536870912', '1073741824', '', ''];
  const whole = modcalc.calc(...capped);
  assert.equal(lineCount(whole), 100001);
  const said = '[80002 earlier lines of this calculation are not shown here: the journal and the ' +
    'saved document keep them]\n';
  const shown = whole.split('\n').slice(-20000).join('\n');
  const first = session.press('gcd', '12', '18', '', '');
  // Longer than the bound: everything before it goes, and it shows its newest 19,999 lines under
  // a line of the log's own.
  const trace = session.press(...capped);
  assert.equal(trace.text, said + shown);
  // Its heading goes over its first line shown, under the log's own line.
  assert.deepEqual([trace.pressFrom, trace.summary], [1, 'primitiv 536870912, 1073741824 → Error']);
  assert.deepEqual([trace.droppedLines, trace.droppedPresses], [1, true]);
  // The press whose lines went keeps its row, which says where they are.
  assert.deepEqual(session.pressAt(first.pressId).fields, ['12', '18']);
  assert.equal(session.pressAt(first.pressId).firstLine, -1);
  assert.match(session.pressAt(first.pressId).elsewhere, /the journal and the saved document/);
  assert.deepEqual([session.pressAt(trace.pressId).firstLine,
    session.pressAt(trace.pressId).lines], [1, 19999]);
  assert.equal(session.text(), said + shown);
  // The saved document has every line of it, and not the log's own line.
  const document = session.document('2026-12-16');
  assert.ok(document.endsWith('──\n' + whole), document.slice(0, 200));
  assert.ok(!document.includes(said));
  // The next one drops all of it.
  const second = session.press(...capped);
  assert.deepEqual([second.droppedLines, second.droppedPresses], [20000, true]);
  assert.equal(session.pressAt(trace.pressId).firstLine, -1);
  assert.deepEqual(session.history().map((row) => row.pressId),
    [-1, first.pressId, trace.pressId, second.pressId]);
  assert.equal(lineCount(session.text()), 20000);
  // Kept: the log's lines but its own line, the press cut at its start with its record.
  const kept = session.keptText();
  assert.equal(lineCount(kept), 19999 + 1);
  assert.ok(!kept.includes(said));
  session.restore(kept);
  const rows = masked(session.history());
  assert.deepEqual(rows.slice(1), ['TT:TT:TT  primitiv 536870912, 1073741824 → Error']);
  assert.equal(session.text(), shown);
  // A press that finds no room drops the oldest lines down to 10,000; below the bound nothing.
  assert.equal(session.press('gcd', '12', '18', '', '').droppedLines, 0); // 20,000 exactly
  assert.equal(session.press('gcd', '12', '18', '', '').droppedLines, 10000);
  assert.equal(session.press('gcd', '12', '18', '', '').droppedLines, 0);
});

test('the session refuses arguments of the wrong type', async () => {
  const modcalc = await freshModule();
  const session = modcalc.session;
  const refused = [
    [() => session.press('gcd', '1', '2'), TypeError],
    [() => session.press('gcd', 1, '2', '', ''), TypeError],
    [() => session.press('Gcd', '1', '2', '', ''), Error],
    [() => session.history('1'), TypeError],
    [() => session.history(-1), TypeError],
    [() => session.history(0.5), TypeError],
    [() => session.pressAt(), TypeError],
    [() => session.clear(4, ''), TypeError],
    [() => session.clear(0, null), TypeError],
    [() => session.document(7), TypeError],
    [() => session.document('x'.repeat(101)), TypeError],
    [() => session.restore(undefined), TypeError],
    [() => session.keptDocument('', 7), TypeError],
    [() => session.keptDocument(null, 'd'), TypeError],
  ];
  for (const [call, type] of refused)
    assert.throws(call, type, call.toString());
  assert.equal(session.text(), '');
});

// The header the saved document puts over a press, its time masked.
function header(modcalc, key, fields) {
  const algorithm = modcalc.algorithms().find((entry) => entry.key === key);
  const read = fields.slice(0, algorithm.fieldsRead)
    .map((text, i) => `${algorithm.captions[i]} ${text === '' ? '(empty)' : text}`);
  return `── TT:TT:TT  ${key}  ${read.join(', ')} ──`;
}

// The page's store holds what the session hands it, in the journal's format: read back whole it
// brings every press to the history, and its document is the native program's lines for the same
// presses under their headers, every line of a capped press included.
test('the store: every press kept, and its document is the native program\'s', async () => {
  const modcalc = await freshModule();
  const session = modcalc.session;
  const presses = [];
  for (let i = 1; i <= 14; ++i)
    presses.push(['gcd', String(i), '18', '', '']);
  presses.push(['primitiv', '400000', '1000000', '', '']);
  let kept = '';
  for (const args of presses) {
    session.press(...args);
    const stored = session.takeStored();
    assert.match(stored, new RegExp(`^\x1epress [0-9-]+ ${time} ${args[0]} `));
    kept += stored;
  }
  assert.equal(session.takeStored(), '');
  // (The capped press ends with an error line, and the native program with status 1.)
  const natives = presses.map((args) => childProcess.spawnSync(binary,
    ['--calc', ...args], {encoding: 'utf8', maxBuffer: 1 << 26}).stdout);
  assert.equal(lineCount(natives[14]), 100001);

  const date = '2026-12-16';
  const expected = `modcalc session of ${date}\n\n` + presses.map((args, i) =>
    header(modcalc, args[0], args.slice(1)) + '\n' + natives[i]).join('\n');
  const maskTimes = (text) => text.replace(new RegExp(`^── (\\d{4}-\\d\\d-\\d\\d )?${time}  `,
    'gm'), '── TT:TT:TT  ');
  const document = session.keptDocument(kept, date);
  assert.ok(maskTimes(document) === expected, 'the document differs from the native lines');

  // A reload: the log its newest 20,000 lines, the history all 15 presses; the first 14 say
  // where their lines are, and put their fields back.
  const next = await freshModule();
  next.session.restore(kept);
  const rows = next.session.history().filter((row) => row.pressId >= 0);
  assert.equal(rows.length, 15);
  for (const [i, row] of rows.entries()) {
    const press = next.session.pressAt(row.pressId);
    assert.deepEqual(press.fields, presses[i].slice(1, 3));
    assert.equal(press.elsewhere === null, i === 14, String(i));
  }
  assert.equal(lineCount(next.session.text()), 20000);
  assert.equal(next.session.takeStored(), '');
  // The next press is the new run's: a restart's line before its record; the document then
  // says so between the two runs.
  next.session.press('gcd', '4', '6', '', '');
  const more = next.session.takeStored();
  assert.match(more, new RegExp(`^\x1estarted [0-9-]+ ${time}\n\x1epress `));
  assert.match(next.session.keptDocument(kept + more, date),
    /\n--- modcalc started again at [0-9-]+ \d\d:\d\d:\d\d ---\n\n── /);
});

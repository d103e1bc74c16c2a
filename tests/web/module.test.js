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

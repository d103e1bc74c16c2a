// SPDX-License-Identifier: GPL-3.0-or-later
// The module's interface (emscripten appends this file to modcalc.js, inside createModcalc):
// every argument is checked here before anything enters the WebAssembly, so no input can make
// the module leak or break.
//   calc(key, f1, f2, f3, f4)   the text the window's log receives for one press of calculate in
//                               the algorithm `key` with those four field texts, from an empty log
//   press(key, f1, f2, f3, f4)  {text, end}: the same text, and how the press ended: "result",
//                               "error" (the last line is an "Error: ..." line) or "none" (an
//                               algorithm without a calculation, which prints nothing)
//   algorithms()                [{key, captions: [four texts], fieldsRead, firstFieldPreset}, ...]
//                               in the order the next-algorithm button steps through them
//                               (fieldsRead: it reads fields 1 to fieldsRead; firstFieldPreset:
//                               what selecting it writes into field 1, or "")
//   sessionDocument(date, entries)  the saved session's text: entries are presses
//                               {time, key, fields: [{caption, text}, ...], lines, end} and
//                               free text {text}, every value a string
//   pressSummary(press)         one press of those in one line: "inverse 7, 40 → 23"
//   memory()                    {heapBytes, inUseBytes, stackPointer}, for tests of the module
// calc and press throw a TypeError unless given five strings, and an Error for a key that is no
// algorithm's. A field text longer than maxFieldLength is read as what it is, not a 32-bit
// integer, without being copied into the module.
(function () {
  const maxFieldLength = 1000;
  const maxKeyLength = 100;
  const maxDateLength = 100;
  // A text the module reads as "not a 32-bit integer" in the place of one too long to pass in.
  const tooLong = 'x';

  let keys = null;
  function knownKeys() {
    if (keys === null)
      keys = new Set(Module['uncheckedAlgorithms']().map((algorithm) => algorithm.key));
    return keys;
  }

  function shortened(text) {
    return text.length > maxKeyLength ? text.slice(0, maxKeyLength) + '…' : text;
  }

  function checkedPress(name, args) {
    if (args.length !== 5 || args.some((arg) => typeof arg !== 'string'))
      throw new TypeError(name + '(key, f1, f2, f3, f4) takes five strings');
    // No destructuring here: emscripten 3.1.6's optimizer dropped a destructuring declaration of
    // args from this function, leaving its names undefined.
    const key = args[0];
    if (key.length > maxKeyLength || !knownKeys().has(key))
      throw new Error('no algorithm ' + shortened(key));
    const f = (text) => (text.length > maxFieldLength ? tooLong : text);
    const coded = Module['uncheckedPress'](key, f(args[1]), f(args[2]), f(args[3]), f(args[4]));
    if (coded[0] === 'f')
      throw new Error(coded.slice(1));
    return coded;
  }

  const ends = {r: 'result', e: 'error', n: 'none'};

  function checkString(value, what) {
    if (typeof value !== 'string')
      throw new TypeError('sessionDocument: ' + what + ' must be a string');
    return value;
  }

  // The entries as the flat list of strings the module reads (see modcalc_web.cpp).
  function flatEntries(entries) {
    if (!Array.isArray(entries))
      throw new TypeError('sessionDocument: entries must be an array');
    const flat = [];
    for (const entry of entries) {
      if (entry === null || typeof entry !== 'object')
        throw new TypeError('sessionDocument: an entry must be an object');
      if (entry.text !== undefined) {
        flat.push('text', checkString(entry.text, 'text'));
        continue;
      }
      const fields = entry.fields;
      if (!Array.isArray(fields) || fields.length > 4)
        throw new TypeError('sessionDocument: fields must be an array of at most four');
      if (!['result', 'error', 'none'].includes(entry.end))
        throw new TypeError('sessionDocument: end must be "result", "error" or "none"');
      flat.push('press', checkString(entry.time, 'time'), checkString(entry.key, 'key'), entry.end,
        checkString(entry.lines, 'lines'), String(fields.length));
      for (const field of fields) {
        if (field === null || typeof field !== 'object')
          throw new TypeError('sessionDocument: a field must be an object');
        flat.push(checkString(field.caption, 'caption'), checkString(field.text, 'field text'));
      }
    }
    return flat;
  }

  // The result of call(list) with the strings in a list in the module's memory, freed after.
  function withList(strings, call) {
    const list = new Module['StringList']();
    try {
      for (const text of strings)
        list.push_back(text);
      const result = call(list);
      if (result === null)
        throw new Error('the module ran out of memory');
      return result;
    } finally {
      list.delete();
    }
  }

  Module['calc'] = function (...args) {
    return checkedPress('calc', args).slice(1);
  };
  Module['press'] = function (...args) {
    const coded = checkedPress('press', args);
    return {text: coded.slice(1), end: ends[coded[0]]};
  };
  Module['algorithms'] = function () {
    return Module['uncheckedAlgorithms']();
  };
  Module['sessionDocument'] = function (date, entries) {
    checkString(date, 'date');
    if (date.length > maxDateLength)
      throw new TypeError('sessionDocument: the date is too long');
    return withList(flatEntries(entries), (list) => Module['uncheckedSessionDocument'](date, list));
  };
  Module['pressSummary'] = function (press) {
    const flat = flatEntries([press]);
    if (flat[0] !== 'press')
      throw new TypeError('pressSummary: not a press');
    return withList(flat, (list) => Module['uncheckedPressSummary'](list));
  };
  Module['maxFieldLength'] = maxFieldLength;
})();

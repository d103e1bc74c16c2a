// SPDX-License-Identifier: GPL-3.0-or-later
// The module's interface (emscripten appends this file to modcalc.js, inside its factory): what
// createModcalc() (web/factory.js) resolves with is this interface and nothing else. Every argument is checked
// here before anything enters the WebAssembly, so no input can make the module leak or break.
//   calc(key, f1, f2, f3, f4)   the text the window's log receives for one press of calculate in
//                               the algorithm `key` with those four field texts, from an empty log
//   press(key, f1, f2, f3, f4)  {text, end}: the same text, and how the press ended: "result",
//                               "error" (the last line is an "Error: ..." line) or "none" (an
//                               algorithm without a calculation, which prints nothing)
//   explain(key, f1, f2, f3, f4)  [{label, text}, ...]: the press's explanation in labelled
//                               steps (empty for an algorithm without a calculation)
//   algorithms()                [{key, captions: [four texts], fieldsRead, firstFieldPreset,
//                               calculateName, fieldNames: [four texts]}, ...] in the order the
//                               next-algorithm button steps through them (fieldsRead: it reads
//                               fields 1 to fieldsRead; firstFieldPreset: what selecting it
//                               writes into field 1, or ""; the names a screen reader says for
//                               calculate and the fields, as on the window)
//   controlNames()              [{id, name, description}]: the other controls' names, as the
//                               window's
//   session                     the module's one session, as the window keeps its own: the log
//                               with each press's record, its bound, the undo of "c", the
//                               history and the saved document (see below)
//   memory()                    {heapBytes, inUseBytes, stackPointer}, for tests of the module
// calc, press and explain throw a TypeError unless given five strings, and an Error for a key that is no
// algorithm's. A field text longer than maxFieldLength is read as what it is, not a 32-bit
// integer, without being copied into the module (a press of the session records it as "x").
//
// The session:
//   press(key, f1, f2, f3, f4)  a press into the log, as the window presses: {text, end,
//                               droppedLines, droppedPresses, pressId, said, summary,
//                               pressFrom}: its text and end as
//                               press() gives them; the log's oldest lines the bound dropped
//                               before it (before a press, more than 30,000 lines drop to the
//                               newest 20,000) and whether presses went with them; the press's
//                               id, or -1 when it left no record; what a screen reader says of
//                               it ("gcd of 3 and 101: 1"), its summary and the line of its text
//                               the press starts on (the heading's place). An algorithm without a
//                               calculation leaves the session as it is.
//   history(from)               the history's rows [{pressId, text}], "21:20:03  inverse 7, 40
//                               → 23", each group under a heading (pressId -1): an earlier
//                               session's date, or "This session"; from (a press id): only the
//                               rows from that press on, with a heading only where a group starts
//   pressAt(id)                 {key, fields: [texts], firstLine, lines, summary, elsewhere}: the
//                               press's algorithm, the fields it read, where its lines are in the
//                               log (firstLine -1 when they left it; elsewhere then says where
//                               they are, else null), its summary; null when the history no
//                               longer has it
//   clear(field, text)          "c": the log empties; field (0-3, -1: none) and its text come
//                               back with its undo
//   canUndoClear()              whether there is a "c" to take back (until the next press)
//   undoClear()                 takes it back: {field, text}, or null when there is none
//   text()                      the log's whole text
//   earlierLines()              how many of its first lines an earlier session left
//   headings()                  [{line, text}]: the heading over each press the log holds (its
//                               summary, as its history row) and the line it goes above
//   document(date)              the saved session's text, titled with date
//   keptText()                  the log's newest 20,000 lines with the presses' records, as a
//                               store keeps them
//   restore(kept)               a kept text (takeStored()'s, one after the other, or keptText())
//                               read back in the place of the log: its newest 20,000 lines, and
//                               every press in the history; its presses count as an earlier
//                               session's
//   takeStored()                what the session kept since the last call, in the journal's own
//                               format (each press's record line before its lines), for the
//                               page's storage to append
//   keptDocument(kept, date)    the saved session's text of a whole kept text, titled with date,
//                               as the window's save writes it from its journal
// Each throws a TypeError for arguments of the wrong type, and an Error when the module ran out of
// memory. Every call that throws leaves the module's memory as it was.
(function () {
  const maxFieldLength = 1000;
  const maxKeyLength = 100;
  const maxDateLength = 100;
  const maxKeptLength = 256 * 1024 * 1024;
  // A text the module reads as "not a 32-bit integer" in the place of one too long to pass in.
  const tooLong = 'x';
  // The most the module's memory can hold (its addresses are 32-bit, its memory at most 2 GiB).
  const maxBytes = 2 ** 31 - 1;

  // The bound functions (web/modcalc_web.cpp), taken off Module once the runtime has registered
  // them, before createModcalc() resolves: only the functions below call them.
  const bound = {};
  const boundNames = ['Press', 'Explain', 'Algorithms', 'SessionPress', 'SessionHistory',
    'SessionPressAt', 'SessionClear', 'SessionUndoClear', 'SessionCanUndoClear', 'SessionText',
    'SessionDocument', 'SessionKeptText', 'SessionRestore', 'SessionTakeStored', 'KeptDocument', 'ControlNames',
    'SessionEarlierLines', 'SessionHeadings', 'Memory'];
  // Registered by the module's constructors, which run before this (addOnInit puts each callback
  // before those already waiting, and the constructors come once the WebAssembly is compiled).
  addOnInit(() => {
    for (const name of boundNames) {
      const exported = 'unchecked' + name;
      if (typeof Module[exported] !== 'function')
        throw new Error('modcalc: the module does not bind ' + exported);
      bound[name] = Module[exported];
      delete Module[exported];
    }
  });

  // What the module answered, or the Error it answered with.
  function answered(result) {
    if (result instanceof Error)
      throw result;
    return result;
  }

  // The bound function call's answer to the arguments before the texts and then, for the texts
  // written one after the other into one block of the module's memory, its address and each
  // text's length in bytes. The block is freed whatever the call does.
  function withTexts(call, before, texts) {
    let size = 1; // stringToUTF8 ends each text with a 0, the next text's first byte but the last
    const lengths = texts.map((text) => {
      const length = lengthBytesUTF8(text);
      size += length;
      return length;
    });
    const address = size <= maxBytes ? _malloc(size) : 0;
    if (address === 0)
      throw new Error('the module ran out of memory');
    try {
      let at = address;
      texts.forEach((text, i) => {
        stringToUTF8(text, at, lengths[i] + 1);
        at += lengths[i];
      });
      return answered(call(...before, address, ...lengths));
    } finally {
      _free(address);
    }
  }

  // Each algorithm's key with its place in algorithms(), which is how the module names it.
  let places = null;
  function placeOf(key) {
    if (places === null)
      places = new Map(answered(bound.Algorithms()).map((algorithm, i) => [algorithm.key, i]));
    return places.get(key);
  }

  function shortened(text) {
    return text.length > maxKeyLength ? text.slice(0, maxKeyLength) + '…' : text;
  }

  // The bound function's answer to the five checked texts of a press.
  function checkedPress(name, args, call) {
    if (args.length !== 5 || args.some((arg) => typeof arg !== 'string'))
      throw new TypeError(name + '(key, f1, f2, f3, f4) takes five strings');
    // No destructuring here: emscripten 3.1.6's optimizer dropped a destructuring declaration of
    // args from this function, leaving its names undefined.
    const key = args[0];
    const place = key.length > maxKeyLength ? undefined : placeOf(key);
    if (place === undefined)
      throw new Error('no algorithm ' + shortened(key));
    const f = (text) => (text.length > maxFieldLength ? tooLong : text);
    return withTexts(call, [place], [f(args[1]), f(args[2]), f(args[3]), f(args[4])]);
  }

  // {text, end} from the module's "end:text".
  function decodedPress(name, args) {
    const coded = checkedPress(name, args, bound.Press);
    const colon = coded.indexOf(':');
    return {text: coded.slice(colon + 1), end: coded.slice(0, colon)};
  }

  function checkString(value, what, maxLength) {
    if (typeof value !== 'string')
      throw new TypeError(what + ' must be a string');
    if (value.length > maxLength)
      throw new TypeError(what + ' is too long');
    return value;
  }

  function checkInteger(value, what, min, max) {
    if (!Number.isInteger(value) || value < min || value > max)
      throw new TypeError(`${what} must be an integer from ${min} to ${max}`);
    return value;
  }

  const maxInt = 2147483647;

  // Quoted, as every name a caller uses, so that no minifier renames them.
  const session = {
    'press'(...args) {
      return checkedPress('session.press', args, bound.SessionPress);
    },
    'history'(from = 0) {
      checkInteger(from, 'session.history: from', 0, maxInt);
      const coded = answered(bound.SessionHistory(from));
      const rows = [];
      for (let at = 0; at < coded.length;) {
        const space = coded.indexOf(' ', at);
        const end = coded.indexOf('\n', space);
        rows.push({pressId: Number(coded.slice(at, space)), text: coded.slice(space + 1, end)});
        at = end + 1;
      }
      return rows;
    },
    'pressAt'(id) {
      checkInteger(id, 'session.pressAt: id', -maxInt - 1, maxInt);
      return answered(bound.SessionPressAt(id));
    },
    'clear'(field, text) {
      checkInteger(field, 'session.clear: field', -1, 3);
      checkString(text, 'session.clear: text', Infinity);
      withTexts(bound.SessionClear, [field], [text]);
    },
    'canUndoClear'() {
      return answered(bound.SessionCanUndoClear());
    },
    'undoClear'() {
      return answered(bound.SessionUndoClear());
    },
    'text'() {
      return answered(bound.SessionText());
    },
    'earlierLines'() {
      return answered(bound.SessionEarlierLines());
    },
    'headings'() {
      const coded = answered(bound.SessionHeadings());
      const headings = [];
      for (let at = 0; at < coded.length;) {
        const space = coded.indexOf(' ', at);
        const end = coded.indexOf('\n', space);
        headings.push({line: Number(coded.slice(at, space)), text: coded.slice(space + 1, end)});
        at = end + 1;
      }
      return headings;
    },
    'document'(date) {
      checkString(date, 'session.document: date', maxDateLength);
      return withTexts(bound.SessionDocument, [], [date]);
    },
    'keptText'() {
      return answered(bound.SessionKeptText());
    },
    'restore'(kept) {
      checkString(kept, 'session.restore: kept', maxKeptLength);
      withTexts(bound.SessionRestore, [], [kept]);
    },
    'takeStored'() {
      return answered(bound.SessionTakeStored());
    },
    'keptDocument'(kept, date) {
      checkString(kept, 'session.keptDocument: kept', maxKeptLength);
      checkString(date, 'session.keptDocument: date', maxDateLength);
      return withTexts(bound.KeptDocument, [], [date, kept]);
    },
  };

  const checked = {
    'calc'(...args) {
      return decodedPress('calc', args).text;
    },
    'press'(...args) {
      return decodedPress('press', args);
    },
    'explain'(...args) {
      // "label: text" a line; no label holds ": ".
      return checkedPress('explain', args, bound.Explain).split('\n').filter((line) => line)
        .map((line) => {
          const colon = line.indexOf(': ');
          return {label: line.slice(0, colon), text: line.slice(colon + 2)};
        });
    },
    'algorithms'() {
      return answered(bound.Algorithms());
    },
    'controlNames'() {
      return answered(bound.ControlNames());
    },
    'session': Object.freeze(session),
    'memory'() {
      return answered(bound.Memory());
    },
    'maxFieldLength': maxFieldLength,
  };
  Object.freeze(checked);

  // What createModcalc() resolves with (web/factory.js takes it off the runtime's Module, which
  // holds the runtime's own functions, malloc among them, as well).
  Module['checkedInterface'] = checked;
})();

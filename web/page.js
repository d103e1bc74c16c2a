// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator's face in a page: the same fields, keypad, commands and log as the window, with
// every calculation done by the WebAssembly module (modcalc.js), which returns the very lines the
// window's log receives for one press.
'use strict';

// The log's text, held in blocks of up to linesPerChunk lines, each one text node. A browser lays
// out one huge text (a textarea, a <pre>) in seconds once a capped trace has put 100,000 lines in
// it; blocks that are off screen skip their layout (content-visibility in page.css), so a press
// shows at once whatever the length of the log.
class Log {
  constructor(view) {
    this.view = view;
    this.chunks = []; // {node, lines}: lines = the line breaks in its text
    this.lineHeight = parseFloat(getComputedStyle(view).lineHeight) || 19;
    // The newest line stays in view after a press, also while the blocks that come into view
    // take their real height; the user's own scrolling ends that until the next press.
    this.following = false;
    new ResizeObserver(() => {
      if (this.following)
        this.view.scrollTop = this.view.scrollHeight;
    }).observe(view.firstElementChild);
    const stopFollowing = () => {
      this.following = false;
    };
    for (const type of ['wheel', 'touchstart', 'pointerdown', 'keydown'])
      view.addEventListener(type, stopFollowing, {passive: true});
  }

  static lineBreaks(text) {
    let count = 0;
    for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1))
      ++count;
    return count;
  }

  // The index just after the n-th line break of text from index `from`, or its length when it
  // has fewer.
  static after(text, n, from = 0) {
    let at = from;
    for (let i = 0; i < n; ++i) {
      const next = text.indexOf('\n', at);
      if (next < 0)
        return text.length;
      at = next + 1;
    }
    return at;
  }

  static linesPerChunk = 1000;

  text() {
    return this.view.firstElementChild.textContent;
  }

  lastChunk() {
    return this.chunks[this.chunks.length - 1];
  }

  // Off screen, a block is as tall as its lines unwrapped until it was once laid out.
  sized(chunk) {
    chunk.node.style.containIntrinsicSize = `auto 0px auto ${chunk.lines * this.lineHeight}px`;
    return chunk;
  }

  append(text) {
    let rest = text;
    const last = this.lastChunk();
    if (last && last.lines < Log.linesPerChunk) {
      const end = Log.after(rest, Log.linesPerChunk - last.lines);
      last.node.firstChild.appendData(rest.slice(0, end));
      last.lines += Log.lineBreaks(rest.slice(0, end));
      this.sized(last);
      rest = rest.slice(end);
    }
    const blocks = document.createDocumentFragment();
    while (rest !== '') {
      const end = Log.after(rest, Log.linesPerChunk);
      const node = document.createElement('div');
      node.appendChild(document.createTextNode(rest.slice(0, end)));
      const chunk = {node, lines: Log.lineBreaks(rest.slice(0, end))};
      this.chunks.push(this.sized(chunk));
      blocks.appendChild(node);
      rest = rest.slice(end);
    }
    this.view.firstElementChild.appendChild(blocks);
  }

  // Drops the oldest lines until at most `keep` remain, counted as the window counts the blocks
  // of its log: a log that ends in a line break has one more, empty, line.
  // Returns how many lines it dropped.
  trim(keep) {
    let excess = 1 - keep;
    for (const chunk of this.chunks)
      excess += chunk.lines;
    let dropped = 0;
    while (excess > 0 && this.chunks.length > 0) {
      const first = this.chunks[0];
      if (first.lines <= excess) {
        first.node.remove();
        this.chunks.shift();
        excess -= first.lines;
        dropped += first.lines;
      } else {
        const data = first.node.firstChild;
        data.deleteData(0, Log.after(data.data, excess));
        first.lines -= excess;
        this.sized(first);
        dropped += excess;
        excess = 0;
      }
    }
    return dropped;
  }

  // Where line n (from 0) starts: [text node, offset], or the end of the log.
  lineStart(n) {
    for (const chunk of this.chunks) {
      if (n < chunk.lines)
        return [chunk.node.firstChild, Log.after(chunk.node.firstChild.data, n)];
      n -= chunk.lines;
    }
    const last = this.lastChunk();
    return last ? [last.node.firstChild, last.node.firstChild.length] : null;
  }

  // Selects lines from to to (exclusive) and scrolls the first of them to the top of the view.
  showLines(from, to) {
    const start = this.lineStart(from);
    const end = this.lineStart(to);
    if (!start || !end)
      return;
    this.following = false;
    getSelection().setBaseAndExtent(start[0], start[1], end[0], end[1]);
    // Blocks off screen have their estimated height until laid out: measure again once the
    // scroll has brought the line's block into view.
    for (let pass = 0; pass < 2; ++pass) {
      const range = document.createRange();
      range.setStart(start[0], start[1]);
      range.setEnd(start[0], Math.min(start[1] + 1, start[0].length));
      const top = range.getBoundingClientRect().top;
      this.view.scrollTop += top - this.view.getBoundingClientRect().top - 6;
    }
  }

  clear() {
    this.view.firstElementChild.replaceChildren();
    this.chunks = [];
  }

  showEnd() {
    this.following = true;
    this.view.scrollTop = this.view.scrollHeight;
  }
}

// The presses whose lines the log holds, in order, each with what it read and how it ended;
// `leading` lines of other text may come before the first (a log restored from an older page).
// Together they count the log's lines: leading + the lines of every press.
class Records {
  constructor(leading = 0, list = []) {
    this.leading = leading;
    this.list = list; // {time, key, fields: [{caption, text}], end, lines, summary}
  }

  copy() {
    return new Records(this.leading, this.list.map((record) => ({...record})));
  }

  lines() {
    return this.list.reduce((sum, record) => sum + record.lines, this.leading);
  }

  // The oldest n lines left the log: presses that lost all their lines go, one that lost some
  // keeps the rest.
  drop(n) {
    const fromLeading = Math.min(n, this.leading);
    this.leading -= fromLeading;
    n -= fromLeading;
    while (n > 0 && this.list.length > 0) {
      const first = this.list[0];
      if (first.lines <= n) {
        n -= first.lines;
        this.list.shift();
      } else {
        first.lines -= n;
        n = 0;
      }
    }
  }

  // The line the press at index starts on.
  firstLine(index) {
    let line = this.leading;
    for (let i = 0; i < index; ++i)
      line += this.list[i].lines;
    return line;
  }

  // The entries of the saved document (see sessionDocument in web/module.js) for the log's text.
  entries(text) {
    const entries = [];
    let at = Log.after(text, this.leading);
    if (this.leading > 0)
      entries.push({text: text.slice(0, at)});
    for (const record of this.list) {
      const end = Log.after(text, record.lines, at);
      entries.push({time: record.time, key: record.key, fields: record.fields,
        lines: text.slice(at, end), end: record.end});
      at = end;
    }
    if (at < text.length)
      entries.push({text: text.slice(at)});
    return entries;
  }

  static isRecord(record) {
    return record !== null && typeof record === 'object' && typeof record.time === 'string' &&
      typeof record.key === 'string' && typeof record.summary === 'string' &&
      ['result', 'error', 'none'].includes(record.end) && Number.isInteger(record.lines) &&
      record.lines >= 0 && Array.isArray(record.fields) && record.fields.length <= 4 &&
      record.fields.every((field) => field !== null && typeof field === 'object' &&
        typeof field.caption === 'string' && typeof field.text === 'string');
  }
}

// What the page keeps in the browser's storage, so that a reload or a tab the browser threw
// away loses nothing: the face (algorithm, field texts, active field), written whenever it
// changes, and the session (the log's newest lines and the presses' records), written after
// each press, "c" and undo. A storage that is full or refused leaves the calculator working and
// says so.
class Store {
  static faceKey = 'modcalc.face';
  static sessionKey = 'modcalc.session';

  constructor(onFailure, onSuccess) {
    this.onFailure = onFailure;
    this.onSuccess = onSuccess;
  }

  storage() {
    try {
      return window.localStorage; // throws where the user turned storage off
    } catch (error) {
      return null;
    }
  }

  read(key) {
    try {
      const text = this.storage().getItem(key);
      return text === null ? null : JSON.parse(text);
    } catch (error) {
      return null;
    }
  }

  write(key, value) {
    try {
      this.storage().setItem(key, JSON.stringify(value));
      return true;
    } catch (error) {
      return false;
    }
  }

  writeFace(face) {
    if (!this.write(Store.faceKey, face))
      this.onFailure();
  }

  // The session with at most keep lines of the log, the oldest going first as in the log.
  writeSession(text, records, keep) {
    let kept = records;
    const excess = records.lines() - keep;
    if (excess > 0) {
      kept = records.copy();
      kept.drop(excess);
      text = text.slice(Log.after(text, excess));
    }
    if (this.write(Store.sessionKey, {log: text, leading: kept.leading, records: kept.list})) {
      this.onSuccess();
    } else {
      try {
        this.storage().removeItem(Store.sessionKey); // an older session must not come back
      } catch (error) {
        // nothing kept, nothing to remove
      }
      this.onFailure();
    }
  }

  readFace() {
    const face = this.read(Store.faceKey);
    if (face === null || typeof face !== 'object' || typeof face.algorithm !== 'string' ||
        !Number.isInteger(face.active) || face.active < 0 || face.active > 3 ||
        !Array.isArray(face.fields) || face.fields.length !== 4 ||
        !face.fields.every((text) => typeof text === 'string'))
      return null;
    return face;
  }

  // {log, records} when what is kept is whole and adds up; null otherwise.
  readSession() {
    const session = this.read(Store.sessionKey);
    if (session === null || typeof session !== 'object' || typeof session.log !== 'string' ||
        !Number.isInteger(session.leading) || session.leading < 0 ||
        !Array.isArray(session.records) || !session.records.every(Records.isRecord))
      return null;
    const records = new Records(session.leading, session.records);
    if (records.lines() !== Log.lineBreaks(session.log))
      return null;
    return {log: session.log, records};
  }
}

(function () {
  // Before each calculation the log drops its oldest lines down to this many (the window waits
  // until its log holds half as many again, then drops to the same 20,000): a long session stays
  // light, and the calculation shown is always there in full. The browser's
  // storage keeps as many, as the window's journal brings back at a start.
  const keptLogLines = 20000;

  const byId = (id) => document.getElementById(id);
  const fields = [1, 2, 3, 4].map((n) => byId('lineEdit_' + n));
  const captions = [1, 2, 3, 4].map((n) => byId('label_' + n));
  const calcButton = byId('calcButton');
  const undoButton = byId('undoButton');
  const copyButton = byId('copyButton');
  const logView = byId('output');
  const historyPanel = byId('historyPanel');
  const historyList = byId('history');
  const notice = byId('notice');
  const log = new Log(logView);

  let calculator = null; // the module, once loaded
  let algorithms = [];
  let current = 0; // index into algorithms
  let active = 0; // index into fields: the one enabled field, which the keypad types into
  let records = new Records();
  let chosen = -1; // the history's selected row
  let undo = null; // what the last "c" took, until the next calculation or "c"

  const store = new Store(() => {
    notice.textContent = 'This browser does not keep your work (its storage is full or turned ' +
      'off): it is lost when the page closes. Save it to keep it.';
    notice.hidden = false;
  }, () => {
    notice.hidden = true;
  });

  function saveFace() {
    if (calculator)
      store.writeFace({algorithm: algorithms[current].key, active,
        fields: fields.map((field) => field.value)});
  }

  function saveSession() {
    store.writeSession(log.text(), records, keptLogLines);
  }

  function setActive(index) {
    fields[active].disabled = true;
    active = index;
    fields[active].disabled = false;
    saveFace();
  }

  // The active field with the focus and the cursor at its end, its text not selected, so that a
  // key typed next adds to it as on the window.
  function focusActiveField() {
    const field = fields[active];
    field.focus();
    field.setSelectionRange(field.value.length, field.value.length);
  }

  function select(index, preset = true) {
    current = index;
    const algorithm = algorithms[current];
    calcButton.textContent = algorithm.key;
    algorithm.captions.forEach((caption, i) => {
      captions[i].textContent = caption;
    });
    if (preset && algorithm.firstFieldPreset !== '')
      fields[0].value = algorithm.firstFieldPreset;
    saveFace();
  }

  function step(by) {
    if (algorithms.length > 0)
      select((current + by + algorithms.length) % algorithms.length);
  }

  function typeIntoActiveField(text) {
    fields[active].value += text;
    saveFace();
  }

  function twoDigits(n) {
    return String(n).padStart(2, '0');
  }

  function today() {
    const now = new Date();
    return `${now.getFullYear()}-${twoDigits(now.getMonth() + 1)}-${twoDigits(now.getDate())}`;
  }

  // --- the history ----------------------------------------------------------------------

  let rowsMade = 0;

  function historyRow(record) {
    const row = document.createElement('li');
    row.id = 'press_' + ++rowsMade;
    row.setAttribute('role', 'option');
    row.setAttribute('aria-selected', 'false');
    const time = document.createElement('span');
    time.className = 'time';
    time.textContent = record.time + ' ';
    row.append(time, record.summary);
    return row;
  }

  function historyShown() {
    historyList.hidden = records.list.length === 0;
    byId('historyEmpty').hidden = records.list.length > 0;
    const last = historyList.lastElementChild;
    if (last)
      last.scrollIntoView({block: 'nearest'});
  }

  function unchoose() {
    chosen = -1;
    historyList.removeAttribute('aria-activedescendant');
  }

  function showHistory() {
    historyList.replaceChildren(...records.list.map(historyRow));
    unchoose();
    historyShown();
  }

  // After a press: the rows of the presses the log dropped go, the new press's row comes.
  function updateHistory(dropped, added) {
    for (let i = 0; i < dropped; ++i)
      historyList.firstElementChild.remove();
    if (chosen >= 0 && (chosen -= dropped) < 0)
      unchoose();
    if (added)
      historyList.append(historyRow(added));
    historyShown();
  }

  // Selecting a row shows its press's lines in the log, marked.
  function choose(index) {
    if (index < 0 || index >= records.list.length)
      return;
    if (chosen >= 0)
      historyList.children[chosen].setAttribute('aria-selected', 'false');
    chosen = index;
    const row = historyList.children[chosen];
    row.setAttribute('aria-selected', 'true');
    historyList.setAttribute('aria-activedescendant', row.id);
    row.scrollIntoView({block: 'nearest'});
    const first = records.firstLine(chosen);
    log.showLines(first, first + records.list[chosen].lines);
  }

  // Activating a row puts its algorithm and field texts back, ready to calculate again.
  function restorePress(index) {
    const record = records.list[index];
    const algorithm = record ? algorithms.findIndex(({key}) => key === record.key) : -1;
    if (algorithm < 0)
      return;
    select(algorithm, false);
    record.fields.forEach((field, i) => {
      fields[i].value = field.text;
    });
    saveFace();
  }

  // --- the commands ---------------------------------------------------------------------

  function announce(text) {
    const lines = text.split('\n');
    byId('announce').textContent = lines[lines.length - 2] || '';
  }

  function calculate() {
    if (!calculator)
      return;
    const algorithm = algorithms[current];
    const texts = fields.map((field) => field.value);
    const presses = records.list.length;
    records.drop(log.trim(keptLogLines));
    const dropped = presses - records.list.length;
    let record = null;
    const time = new Date();
    const {text, end} = calculator.press(algorithm.key, ...texts);
    log.append(text);
    if (end !== 'none') {
      record = {
        time: `${twoDigits(time.getHours())}:${twoDigits(time.getMinutes())}:` +
          twoDigits(time.getSeconds()),
        key: algorithm.key,
        fields: texts.slice(0, algorithm.fieldsRead)
          .map((fieldText, i) => ({caption: algorithm.captions[i], text: fieldText})),
        end,
        lines: Log.lineBreaks(text),
      };
      record.summary = calculator.pressSummary({...record, lines: text});
      records.list.push(record);
    }
    updateHistory(dropped, record);
    log.showEnd();
    announce(text);
    setUndo(null);
    saveSession();
  }

  function setUndo(taken) {
    undo = taken;
    undoButton.disabled = undo === null;
  }

  function clear() {
    setUndo({text: log.text(), records, field: active, value: fields[active].value});
    fields[active].value = '';
    log.clear();
    records = new Records();
    showHistory();
    saveFace();
    saveSession();
  }

  function undoClear() {
    if (!undo)
      return;
    log.clear();
    log.append(undo.text);
    records = undo.records;
    fields[undo.field].value = undo.value;
    setUndo(null);
    showHistory();
    log.showEnd();
    saveFace();
    saveSession();
  }

  function copyLog() {
    const done = () => {
      copyButton.textContent = 'Copied';
      setTimeout(() => {
        copyButton.textContent = 'Copy';
      }, 2000);
    };
    const byCommand = () => {
      getSelection().selectAllChildren(logView);
      if (document.execCommand('copy'))
        done();
      getSelection().removeAllRanges();
    };
    if (navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(log.text()).then(done, byCommand);
    else
      byCommand();
  }

  // Downloads the session as the same document the window's save writes.
  function saveDocument() {
    if (!calculator)
      return;
    const date = today();
    const text = calculator.sessionDocument(date, records.entries(log.text()));
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain;charset=utf-8'}));
    link.download = `modcalc-${date}.txt`;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // --- wiring ---------------------------------------------------------------------------

  function inside(element, selector) {
    return element instanceof Element && element.closest(selector) !== null;
  }

  function connect() {
    for (let digit = 0; digit <= 9; ++digit)
      byId('pushButton_' + digit).addEventListener('click', () => typeIntoActiveField(String(digit)));
    byId('forwardButton').addEventListener('click', () => setActive((active + 1) % fields.length));
    byId('clearButton').addEventListener('click', clear);
    undoButton.addEventListener('click', undoClear);
    copyButton.addEventListener('click', copyLog);
    byId('saveButton').addEventListener('click', saveDocument);
    byId('nextAlgoButton').addEventListener('click', () => step(1));
    calcButton.addEventListener('click', calculate);
    for (const field of fields)
      field.addEventListener('input', saveFace);

    // The history: arrows and a click select a row, Enter, a double click or a click on the
    // selected row put its press back into the fields.
    historyList.addEventListener('click', (event) => {
      const row = event.target instanceof Element ? event.target.closest('li') : null;
      if (!row)
        return;
      const index = [...historyList.children].indexOf(row);
      if (index === chosen)
        restorePress(index);
      else
        choose(index);
    });
    historyList.addEventListener('keydown', (event) => {
      const last = records.list.length - 1;
      const moves = {ArrowDown: Math.min(chosen + 1, last), ArrowUp: Math.max(chosen - 1, 0),
        Home: 0, End: last};
      if (event.key in moves && !event.ctrlKey && !event.altKey && !event.metaKey) {
        event.preventDefault();
        event.stopPropagation();
        choose(chosen < 0 && event.key === 'ArrowUp' ? last : moves[event.key]);
      } else if (event.key === 'Enter' && chosen >= 0) {
        event.preventDefault();
        event.stopPropagation();
        restorePress(chosen);
      }
    });

    // The keys of the window. A keyboard types into the active field wherever the focus is:
    // digits and "-" append, Backspace takes the last character, Return or Enter calculates,
    // Escape empties the active field; Tab and Shift+Tab in the active field make the next or
    // the one before active; Ctrl+Down and Ctrl+Up (or Page Down and Page Up) step through the
    // algorithms; Ctrl+Z right after "c" undoes it. The active field, when it has the focus,
    // edits itself; no key presses a button of the keypad or "c", so none clears. Copy, Save,
    // Undo and the history take Enter and Space as a page's buttons and lists do; the log is
    // read-only: its keys (Page Up and Page Down too) scroll it, and Ctrl+A selects it.
    document.addEventListener('keydown', (event) => {
      const target = event.target;
      const control = (event.ctrlKey || event.metaKey) && !event.altKey;
      if (target === logView && control && event.key === 'a') {
        event.preventDefault();
        getSelection().selectAllChildren(logView);
        return;
      }
      if (control && !event.shiftKey && (event.key === 'z' || event.key === 'Z') && undo) {
        event.preventDefault();
        undoClear();
        return;
      }
      if (control && (event.key === 'ArrowDown' || event.key === 'ArrowUp')) {
        event.preventDefault();
        step(event.key === 'ArrowDown' ? 1 : -1);
        return;
      }
      if (event.ctrlKey || event.altKey || event.metaKey)
        return;
      const ownKeys = inside(target, '.tools, .history') || target === logView;
      if ((event.key === 'PageDown' || event.key === 'PageUp') && !ownKeys) {
        event.preventDefault();
        step(event.key === 'PageDown' ? 1 : -1);
        return;
      }
      if (event.key === 'Escape') {
        event.preventDefault();
        fields[active].value = '';
        saveFace();
        return;
      }
      if (event.key === 'Tab') {
        // Past field 4, or before field 1, the focus goes on through the page as usual.
        const next = active + (event.shiftKey ? -1 : 1);
        if (target === fields[active] && next >= 0 && next < fields.length) {
          event.preventDefault();
          setActive(next);
          focusActiveField();
        }
        return;
      }
      // Enter and Space press Copy, Save and Undo and open the history; elsewhere, "c" included,
      // Enter calculates and Space does nothing.
      const pressesItself = inside(target, '.tools, summary') && target.id !== 'clearButton';
      if (event.key === 'Enter') {
        if (pressesItself)
          return;
        event.preventDefault();
        calculate();
        return;
      }
      if (target === fields[active])
        return;
      if (event.key === 'Backspace') {
        event.preventDefault();
        fields[active].value = fields[active].value.slice(0, -1);
        saveFace();
      } else if (event.key.length === 1 && /[0-9-]/.test(event.key)) {
        event.preventDefault();
        typeIntoActiveField(event.key);
      } else if (event.key === ' ' && target instanceof HTMLButtonElement && !pressesItself) {
        event.preventDefault();
      }
    });
    document.addEventListener('keyup', (event) => {
      if (event.key === ' ' && event.target instanceof HTMLButtonElement &&
          (!inside(event.target, '.tools') || event.target.id === 'clearButton'))
        event.preventDefault();
    });
    // A field reached with Tab from elsewhere gets the cursor at its end instead of its text
    // selected, so that typing adds to it.
    for (const field of fields) {
      field.addEventListener('keyup', (event) => {
        if (event.key === 'Tab' && field.selectionStart === 0 &&
            field.selectionEnd === field.value.length)
          field.setSelectionRange(field.value.length, field.value.length);
      });
    }
  }

  // What the browser kept from the last visit.
  function restore() {
    const face = store.readFace();
    if (face) {
      const index = algorithms.findIndex(({key}) => key === face.algorithm);
      if (index >= 0)
        select(index, false);
      face.fields.forEach((text, i) => {
        fields[i].value = text;
      });
      setActive(face.active);
    }
    const session = store.readSession();
    if (session) {
      log.append(session.log);
      records = session.records;
      log.showEnd();
    }
    showHistory();
  }

  connect();
  historyPanel.open = matchMedia('(min-width: 900px)').matches;
  if (navigator.serviceWorker && /^https?:$/.test(location.protocol))
    navigator.serviceWorker.register('sw.js').catch(() => {});
  createModcalc().then((module) => {
    algorithms = module.algorithms();
    select(0);
    restore(); // before the module is set: nothing is written back while it reads
    calculator = module;
    calcButton.disabled = false;
  }, (error) => {
    calcButton.textContent = 'unavailable';
    log.append('The calculator could not start in this browser: ' + error + '\n');
  });
})();

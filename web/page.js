// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator's face in a page: the same fields, keypad, commands and log as the window, with
// every calculation done by the WebAssembly module (modcalc.js), which also keeps the session as
// the window keeps it: the presses with their records, the log's bound, the undo of "c", the
// history's rows and the saved document. This file keeps the page's elements in step with it and
// the browser's storage.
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
    // A view that showed the newest line goes on showing it when it changes size (the history
    // opened or closed beside it, a phone turned).
    this.atEnd = true;
    view.addEventListener('scroll', () => {
      this.atEnd = this.view.scrollTop + this.view.clientHeight >= this.view.scrollHeight - 2;
    }, {passive: true});
    new ResizeObserver(() => {
      if (this.following || this.atEnd)
        this.view.scrollTop = this.view.scrollHeight;
    }).observe(view);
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

  // The index just after the n-th line break of text, or its length when it has fewer.
  static after(text, n) {
    let at = 0;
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

  // Drops the oldest n lines, as the session's bound dropped them.
  drop(n) {
    while (n > 0 && this.chunks.length > 0) {
      const first = this.chunks[0];
      const data = first.node.firstChild;
      const end = Log.after(data.data, n);
      if (end === data.length) {
        first.node.remove();
        this.chunks.shift();
        n -= first.lines;
      } else {
        data.deleteData(0, end);
        first.lines -= n;
        this.sized(first);
        n = 0;
      }
    }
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

  // The log's text in the place of what it held.
  replace(text) {
    this.view.firstElementChild.replaceChildren();
    this.chunks = [];
    this.append(text);
  }

  showEnd() {
    this.following = true;
    this.atEnd = true;
    this.view.scrollTop = this.view.scrollHeight;
  }
}

// The history of presses: the session's rows, each group of presses under its heading. Arrows
// and a click select a press, which shows its lines in the log; Enter, a double click or a click
// on the selected row activate it, which puts its algorithm and field texts back.
class History {
  constructor(list, empty, onSelect, onActivate) {
    this.list = list;
    this.empty = empty;
    this.onSelect = onSelect;
    this.onActivate = onActivate;
    this.chosen = null; // the selected row
    list.addEventListener('click', (event) => {
      const row = event.target instanceof Element ? event.target.closest('[role="option"]') : null;
      if (row && row === this.chosen)
        this.onActivate(History.pressId(row));
      else if (row)
        this.choose(row);
    });
    list.addEventListener('keydown', (event) => this.key(event));
  }

  static pressId(row) {
    return Number(row.dataset.press);
  }

  static row({pressId, text}) {
    const row = document.createElement('li');
    row.textContent = text;
    if (pressId < 0) {
      row.className = 'heading';
      row.setAttribute('role', 'presentation');
    } else {
      row.id = 'press_' + pressId;
      row.dataset.press = pressId;
      row.setAttribute('role', 'option');
      row.setAttribute('aria-selected', 'false');
    }
    return row;
  }

  // The rows of a new press after the others; with anew (after a restore, "c", its undo, or
  // presses the bound dropped) in the place of them.
  show(rows, anew = true) {
    const made = document.createDocumentFragment();
    for (const row of rows)
      made.appendChild(History.row(row));
    if (anew) {
      this.chosen = null;
      this.list.removeAttribute('aria-activedescendant');
    }
    this.list[anew ? 'replaceChildren' : 'appendChild'](made);
    const last = this.list.lastElementChild;
    this.list.hidden = last === null;
    this.empty.hidden = last !== null;
    this.showNewest();
  }

  // The newest row in view (a list not shown has nothing to scroll: the panel calls this again
  // when it opens).
  showNewest() {
    this.list.scrollTop = this.list.scrollHeight;
  }

  choose(row) {
    if (!row)
      return;
    if (this.chosen)
      this.chosen.setAttribute('aria-selected', 'false');
    this.chosen = row;
    row.setAttribute('aria-selected', 'true');
    this.list.setAttribute('aria-activedescendant', row.id);
    row.scrollIntoView({block: 'nearest'});
    this.onSelect(History.pressId(row));
  }

  key(event) {
    if (event.ctrlKey || event.altKey || event.metaKey)
      return;
    const options = [...this.list.querySelectorAll('[role="option"]')];
    const at = options.indexOf(this.chosen);
    const last = options.length - 1;
    const moves = {ArrowDown: Math.min(at + 1, last), ArrowUp: at < 0 ? last : Math.max(at - 1, 0),
      Home: 0, End: last};
    if (event.key in moves)
      this.choose(options[moves[event.key]]);
    else if (event.key === 'Enter' && this.chosen)
      this.onActivate(History.pressId(this.chosen));
    else if (event.key !== 'Enter')
      return;
    // Enter here never calculates.
    event.preventDefault();
    event.stopPropagation();
  }
}

// What the page keeps in the browser's storage, so that a reload or a tab the browser threw
// away loses nothing: the face (algorithm, field texts, active field), written whenever it
// changes, and the session's kept text (the log's newest lines with the presses' records),
// written after each press, "c" and undo. A storage that is full or refused leaves the
// calculator working and says so (onKept(false); onKept(true) once the session is kept again).
class Store {
  static faceKey = 'modcalc.face';
  static logKey = 'modcalc.log';
  // Where earlier versions kept the session, in a form no longer read.
  static oldSessionKey = 'modcalc.session';

  constructor(onKept) {
    this.onKept = onKept;
  }

  // What use(localStorage) returns, or fallback where the storage is full or turned off (the
  // getter throws then).
  static attempt(use, fallback) {
    try {
      return use(window.localStorage);
    } catch (error) {
      return fallback;
    }
  }

  static write(key, text) {
    return Store.attempt((storage) => {
      storage.setItem(key, text);
      return true;
    }, false);
  }

  writeFace(face) {
    if (!Store.write(Store.faceKey, JSON.stringify(face)))
      this.onKept(false);
  }

  writeLog(text) {
    const kept = Store.write(Store.logKey, text);
    if (!kept) // an older session must not come back
      Store.attempt((storage) => storage.removeItem(Store.logKey));
    this.onKept(kept);
  }

  readFace() {
    const face = Store.attempt((storage) => JSON.parse(storage.getItem(Store.faceKey)), null);
    if (face === null || typeof face !== 'object' || typeof face.algorithm !== 'string' ||
        !Number.isInteger(face.active) || face.active < 0 || face.active > 3 ||
        !Array.isArray(face.fields) || face.fields.length !== 4 ||
        !face.fields.every((text) => typeof text === 'string'))
      return null;
    return face;
  }

  readLog() {
    Store.attempt((storage) => storage.removeItem(Store.oldSessionKey));
    return Store.attempt((storage) => storage.getItem(Store.logKey), null);
  }
}

// The calculator's face: the four fields with their captions, the algorithm on the calculate
// button, and the active field, the one enabled, which the keypad and the keyboard type into.
class Face {
  constructor(fields, captions, button, list, onChange) {
    this.fields = fields;
    this.captions = captions;
    this.button = button;
    this.list = list; // a <select> of every algorithm, the current one selected
    this.onChange = onChange;
    this.algorithms = []; // the module's, once loaded
    this.current = 0; // index into algorithms
    this.active = 0; // index into fields
  }

  algorithm() {
    return this.algorithms[this.current];
  }

  setAlgorithms(algorithms) {
    this.algorithms = algorithms;
    this.list.replaceChildren(...algorithms.map((algorithm) => new Option(algorithm.key)));
  }

  texts() {
    return this.fields.map((field) => field.value);
  }

  activeField() {
    return this.fields[this.active];
  }

  setText(index, text) {
    this.fields[index].value = text;
    this.onChange();
  }

  type(text) {
    this.setText(this.active, this.activeField().value + text);
  }

  setActive(index) {
    this.activeField().disabled = true;
    this.active = index;
    this.activeField().disabled = false;
    this.onChange();
  }

  // The active field with the focus and the cursor at its end, its text not selected, so that a
  // key typed next adds to it as on the window.
  focusActiveField() {
    const field = this.activeField();
    field.focus();
    field.setSelectionRange(field.value.length, field.value.length);
  }

  select(index, preset = true) {
    this.current = index;
    const algorithm = this.algorithm();
    this.button.textContent = algorithm.key;
    this.list.selectedIndex = index;
    algorithm.captions.forEach((caption, i) => {
      this.captions[i].textContent = caption;
    });
    if (preset && algorithm.firstFieldPreset !== '')
      this.fields[0].value = algorithm.firstFieldPreset;
    this.onChange();
  }

  // The field Tab (forward) or Shift+Tab makes active: the next or the one before among those
  // the algorithm reads; a field it does not read (">" or a click made it active) goes on to its
  // first or its last. -1: past the last (or before the first), where Tab leaves the fields as
  // on any page, so that the keyboard is never held in them.
  tabTarget(forward) {
    const read = this.algorithm().fieldsRead;
    if (read === 0)
      return -1;
    if (this.active >= read)
      return forward ? 0 : read - 1;
    const next = this.active + (forward ? 1 : -1);
    return next >= 0 && next < read ? next : -1;
  }

  step(by) {
    if (this.algorithms.length > 0)
      this.select((this.current + by + this.algorithms.length) % this.algorithms.length);
  }

  // An algorithm and field texts put back (a history row, a reload), without its preset.
  putBack(key, texts) {
    const index = this.algorithms.findIndex((algorithm) => algorithm.key === key);
    if (index >= 0)
      this.select(index, false);
    texts.forEach((text, i) => {
      this.fields[i].value = text;
    });
    this.onChange();
  }

  state() {
    return {algorithm: this.algorithm().key, active: this.active, fields: this.texts()};
  }
}

// The page: its parts and the commands, on the module's session.
class Page {
  constructor() {
    const byId = (id) => document.getElementById(id);
    this.byId = byId;
    this.calcButton = byId('calcButton');
    this.undoButton = byId('undoButton');
    this.copyButton = byId('copyButton');
    this.logView = byId('output');
    this.notice = byId('notice');
    this.calculator = null; // the module, once loaded
    this.log = new Log(this.logView);
    this.algorithmList = byId('algorithmList');
    this.face = new Face([1, 2, 3, 4].map((n) => byId('lineEdit_' + n)),
      [1, 2, 3, 4].map((n) => byId('label_' + n)), this.calcButton, this.algorithmList,
      () => this.saveFace());
    this.history = new History(byId('history'), byId('historyEmpty'),
      (id) => this.showPress(id), (id) => this.putPressBack(id));
    this.store = new Store((kept) => {
      this.notice.textContent = kept ? '' : 'This browser does not keep your work (its storage ' +
        'is full or turned off): it is lost when the page closes. Save it to keep it.';
      this.notice.hidden = kept;
    });
  }

  session() {
    return this.calculator.session;
  }

  saveFace() {
    if (this.calculator)
      this.store.writeFace(this.face.state());
  }

  saveLog() {
    this.store.writeLog(this.session().keptText());
  }

  // The log and the history anew from the session.
  showSession() {
    this.log.replace(this.session().text());
    this.log.showEnd();
    this.history.show(this.session().history());
    this.undoButton.disabled = !this.canUndoClear();
  }

  showPress(id) {
    const press = this.session().pressAt(id);
    if (press)
      this.log.showLines(press.firstLine, press.firstLine + press.lines);
  }

  putPressBack(id) {
    const press = this.session().pressAt(id);
    if (press)
      this.face.putBack(press.key, press.fields);
  }

  announce(text) {
    const lines = text.split('\n');
    this.byId('announce').textContent = lines[lines.length - 2] || '';
  }

  calculate() {
    if (!this.calculator)
      return;
    const press = this.session().press(this.face.algorithm().key, ...this.face.texts());
    this.log.drop(press.droppedLines);
    this.log.append(press.text);
    if (press.droppedPresses)
      this.history.show(this.session().history());
    else if (press.pressId >= 0)
      this.history.show(this.session().history(press.pressId), false);
    this.log.showEnd();
    this.announce(press.text);
    this.undoButton.disabled = !this.canUndoClear();
    this.saveLog();
  }

  clear() {
    if (this.calculator)
      this.session().clear(this.face.active, this.face.activeField().value);
    this.face.setText(this.face.active, '');
    if (this.calculator) {
      this.showSession();
      this.saveLog();
    }
  }

  canUndoClear() {
    return this.calculator !== null && this.session().canUndoClear();
  }

  undoClear() {
    const cleared = this.calculator ? this.session().undoClear() : null;
    if (!cleared)
      return;
    if (cleared.field >= 0)
      this.face.setText(cleared.field, cleared.text);
    this.showSession();
    this.saveLog();
  }

  copyLog() {
    const done = () => {
      this.copyButton.textContent = 'Copied';
      setTimeout(() => {
        this.copyButton.textContent = 'Copy';
      }, 2000);
    };
    const byCommand = () => {
      getSelection().selectAllChildren(this.logView);
      if (document.execCommand('copy'))
        done();
      getSelection().removeAllRanges();
    };
    if (navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(this.log.text()).then(done, byCommand);
    else
      byCommand();
  }

  // Downloads the session as the same document the window's save writes.
  saveDocument() {
    if (!this.calculator)
      return;
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const date = `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
    const time = `${two(now.getHours())}${two(now.getMinutes())}-${two(now.getSeconds())}`;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([this.session().document(date)],
      {type: 'text/plain;charset=utf-8'}));
    link.download = `modcalc-${date}-${time}.txt`;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The module loaded: the face and the session the browser kept from the last visit, read
  // before the module is set, so that nothing is written back while they are read.
  start(module) {
    this.face.setAlgorithms(module.algorithms());
    this.face.select(0);
    const face = this.store.readFace();
    if (face) {
      this.face.putBack(face.algorithm, face.fields);
      this.face.setActive(face.active);
    }
    const kept = this.store.readLog();
    if (kept)
      module.session.restore(kept);
    this.calculator = module;
    this.showSession();
    this.calcButton.disabled = false;
    this.algorithmList.disabled = false;
    // The active field has the focus, as in the window at start, unless the user has gone on
    // elsewhere while the module loaded.
    const focused = document.activeElement;
    if (!focused || focused === document.body || this.face.fields.includes(focused))
      this.face.focusActiveField();
  }
}

function inside(element, selector) {
  return element instanceof Element && element.closest(selector) !== null;
}

// The keys of the window, tried in order; the first whose test holds acts, and a null action
// leaves the key to the browser. A keyboard types into the active field wherever the focus is:
// digits and "-" append, Backspace takes the last character, Return or Enter calculates, Escape
// empties the active field; Tab and Shift+Tab in the active field make the next or the one
// before active among the fields the algorithm reads, going round them; Ctrl+Down and Ctrl+Up
// (or Page Down and Page Up) step through the algorithms; Ctrl+Z right after "c" undoes it. The
// active field, when it has the focus, edits itself; no key presses a button of the keypad or
// "c", so none clears. Copy, Save, Undo and the history take Enter and Space as a page's buttons
// and lists do; the log is read-only: its keys (Page Up and Page Down too) scroll it, and Ctrl+A
// selects it.
function keyTable(page) {
  const face = page.face;
  const control = (event) => (event.ctrlKey || event.metaKey) && !event.altKey;
  const isStep = (event, down, up) => event.key === down || event.key === up;
  // The tools (Copy, Save, Undo) and the history's summary take Enter and Space as their own.
  const pressesItself = (target) =>
    inside(target, '.tools, summary') && target.id !== 'clearButton';
  return [
    [(event, target) => target === page.logView && control(event) && event.key === 'a',
      () => getSelection().selectAllChildren(page.logView)],
    [(event) => control(event) && !event.shiftKey && (event.key === 'z' || event.key === 'Z') &&
      page.canUndoClear(), () => page.undoClear()],
    [(event) => control(event) && isStep(event, 'ArrowDown', 'ArrowUp'),
      (event) => face.step(event.key === 'ArrowDown' ? 1 : -1)],
    [(event) => event.ctrlKey || event.altKey || event.metaKey, null],
    [(event, target) => isStep(event, 'PageDown', 'PageUp') &&
      !(inside(target, '.tools, .history') || target === page.logView),
    (event) => face.step(event.key === 'PageDown' ? 1 : -1)],
    [(event) => event.key === 'Escape', () => face.setText(face.active, '')],
    [(event, target) => event.key === 'Tab' && target === face.activeField() &&
      face.algorithms.length > 0 && face.tabTarget(!event.shiftKey) >= 0, (event) => {
      face.setActive(face.tabTarget(!event.shiftKey));
      face.focusActiveField();
    }],
    [(event) => event.key === 'Tab', null],
    [(event, target) => event.key === 'Enter' && !pressesItself(target), () => page.calculate()],
    [(event, target) => event.key === 'Enter' || target === face.activeField(), null],
    [(event) => event.key === 'Backspace',
      () => face.setText(face.active, face.activeField().value.slice(0, -1))],
    [(event) => event.key.length === 1 && /[0-9-]/.test(event.key),
      (event) => face.type(event.key)],
    // Space presses no button but the tools.
    [(event, target) => event.key === ' ' && target instanceof HTMLButtonElement &&
      !pressesItself(target), () => {}],
  ];
}

function connect(page) {
  const buttons = {
    forwardButton: () => page.face.setActive((page.face.active + 1) % page.face.fields.length),
    nextAlgoButton: () => page.face.step(1),
    calcButton: () => page.calculate(),
    clearButton: () => page.clear(),
    undoButton: () => page.undoClear(),
    copyButton: () => page.copyLog(),
    saveButton: () => page.saveDocument(),
  };
  for (let digit = 0; digit <= 9; ++digit)
    buttons['pushButton_' + digit] = () => page.face.type(String(digit));
  for (const [id, press] of Object.entries(buttons))
    page.byId(id).addEventListener('click', press);

  const keys = keyTable(page);
  document.addEventListener('keydown', (event) => {
    const key = keys.find(([applies]) => applies(event, event.target));
    if (key && key[1]) {
      event.preventDefault();
      key[1](event);
    }
  });
  document.addEventListener('keyup', (event) => {
    if (event.key === ' ' && event.target instanceof HTMLButtonElement &&
        (!inside(event.target, '.tools') || event.target.id === 'clearButton'))
      event.preventDefault();
  });
  page.algorithmList.addEventListener('change', () => {
    if (page.algorithmList.selectedIndex >= 0)
      page.face.select(page.algorithmList.selectedIndex);
  });
  page.face.fields.forEach((field, index) => {
    // A click or a tap on a field that is not active (disabled, so page.css lets the click
    // through to the field's box) makes it the active one, with the focus and the cursor at
    // its end. So does one on its caption.
    field.parentElement.addEventListener('click', () => {
      if (index === page.face.active)
        return;
      page.face.setActive(index);
      page.face.focusActiveField();
    });
  });
  for (const field of page.face.fields) {
    field.addEventListener('input', () => page.saveFace());
    // A field reached with Tab from elsewhere gets the cursor at its end instead of its text
    // selected, so that typing adds to it.
    field.addEventListener('keyup', (event) => {
      if (event.key === 'Tab' && field.selectionStart === 0 &&
          field.selectionEnd === field.value.length)
        field.setSelectionRange(field.value.length, field.value.length);
    });
  }
}

(function () {
  const page = new Page();
  connect(page);
  const historyPanel = page.byId('historyPanel');
  historyPanel.open = matchMedia('(min-width: 900px)').matches;
  historyPanel.addEventListener('toggle', () => {
    if (historyPanel.open)
      page.history.showNewest();
  });
  if (navigator.serviceWorker && /^https?:$/.test(location.protocol))
    navigator.serviceWorker.register('sw.js').catch(() => {});
  createModcalc().then((module) => page.start(module), (error) => {
    page.calcButton.textContent = 'unavailable';
    page.log.append('The calculator could not start in this browser: ' + error + '\n');
  });
})();

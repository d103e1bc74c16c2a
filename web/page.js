// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator's face in a page: the same fields, keypad, commands and log as the window, with
// every calculation done by the WebAssembly module (modcalc.js), which also keeps the session as
// the window keeps it: the presses with their records, the log's bound, the undo of "c", the
// history's rows and the saved document. This file keeps the page's elements in step with it and
// with the store (store.js). The page's scripts: log.js, history.js, face.js, store.js,
// explanation.js, then this.
//
// After a reload the session comes back as after the window's restart: the log's newest lines
// and the history of every press. The fields and the algorithm start as at a first visit, as on
// every face: the history puts any press's back.
'use strict';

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
      () => {});
    this.where = byId('historyWhere');
    this.history = new PressList(byId('history'), byId('historyEmpty'),
      (id) => this.showPress(id), (id) => this.putPressBack(id));
    this.explanation = new ExplanationPanel(byId('explanationPanel'), byId('explanation'));
    this.store = new JournalStore((presses, why) => this.showHeld(presses, why));
  }

  session() {
    return this.calculator.session;
  }

  // The standing notice while presses are held in memory only, as the window's.
  showHeld(presses, why) {
    const reason = why ? ` (${why})` : '';
    this.notice.textContent = presses === 0 ? '' : (presses === 1
      ? `1 press is held in memory only: this browser's storage cannot keep it${reason}. `
      : `${presses} presses are held in memory only: this browser's storage cannot keep ` +
        `them${reason}. `) + 'Save the session to keep them.';
    this.notice.hidden = presses === 0;
  }

  // The log and the history anew from the session; the history's rows.
  showSession() {
    this.log.replace(this.session().text(), this.session().earlierLines(),
      this.session().headings());
    this.log.showEnd();
    const rows = this.session().history();
    this.history.show(rows);
    this.undoButton.disabled = !this.canUndoClear();
    return rows;
  }

  // The explanation of the session's latest press, as after a reload (none for a new session).
  explainLatest(rows) {
    const latest = rows.length > 0 ? rows[rows.length - 1].pressId : -1;
    const press = latest >= 0 ? this.session().pressAt(latest) : null;
    if (press) {
      const fields = [0, 1, 2, 3].map((i) => press.fields[i] ?? '');
      this.explanation.show(this.calculator, press.key, fields, press.summary);
    }
  }

  // A press whose lines have left the log says where they are instead.
  showPress(id) {
    const press = this.session().pressAt(id);
    this.where.hidden = !press || press.elsewhere === null;
    if (!press)
      return;
    if (press.elsewhere === null) {
      this.log.showLines(press.firstLine, press.firstLine + press.lines);
    } else {
      this.where.textContent = press.elsewhere;
      getSelection().removeAllRanges();
    }
  }

  putPressBack(id) {
    const press = this.session().pressAt(id);
    if (press)
      this.face.putBack(press.key, press.fields);
  }

  // The controls named and described as on the window, from the module's table.
  nameControls(module) {
    for (const control of module.controlNames()) {
      const element = this.byId(control.id);
      if (!element)
        continue;
      element.setAttribute('aria-label', control.name);
      element.title = control.description;
    }
  }

  calculate() {
    if (!this.calculator)
      return;
    const key = this.face.algorithm().key;
    const fields = this.face.texts();
    const press = this.session().press(key, ...fields);
    // In the storage's transaction before any of it shows.
    this.store.append(this.session().takeStored());
    if (press.pressId >= 0)
      this.store.pressed();
    this.log.drop(press.droppedLines);
    this.log.append(press.text, false,
      press.pressId >= 0 ? [{line: press.pressFrom, text: press.summary}] : []);
    if (press.droppedPresses)
      this.history.show(this.session().history());
    else if (press.pressId >= 0)
      this.history.show(this.session().history(press.pressId), false);
    this.log.showEnd();
    this.byId('announce').textContent = press.said;
    this.explanation.show(this.calculator, key, fields, press.summary || key);
    this.undoButton.disabled = !this.canUndoClear();
  }

  clear() {
    if (this.calculator) {
      this.session().clear(this.face.active, this.face.activeField().value);
      this.store.startOver();
    }
    this.face.setText(this.face.active, '');
    if (this.calculator)
      this.showSession();
  }

  canUndoClear() {
    return this.calculator !== null && this.session().canUndoClear();
  }

  undoClear() {
    const cleared = this.calculator ? this.session().undoClear() : null;
    if (!cleared)
      return;
    this.store.undoStartOver();
    if (cleared.field >= 0)
      this.face.setText(cleared.field, cleared.text);
    this.showSession();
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

  // Downloads the whole session, as kept, as the same document the window's save writes from its
  // journal.
  saveDocument() {
    if (!this.calculator)
      return;
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const date = `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
    const time = `${two(now.getHours())}${two(now.getMinutes())}-${two(now.getSeconds())}`;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([this.session().keptDocument(this.store.text(), date)],
      {type: 'text/plain;charset=utf-8'}));
    link.download = `modcalc-${date}-${time}.txt`;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The module loaded: the session the browser kept, read before the module is set, so that no
  // press comes while it is read.
  async start(module) {
    this.nameControls(module);
    this.face.setAlgorithms(module.algorithms());
    this.face.select(0);
    const kept = await this.store.open();
    if (kept)
      module.session.restore(Page.restorable(kept));
    this.calculator = module;
    this.explainLatest(this.showSession());
    this.calcButton.disabled = false;
    this.algorithmList.disabled = false;
    // The active field has the focus, as in the window at start, unless the user has gone on
    // elsewhere while the module loaded.
    const focused = document.activeElement;
    if (!focused || focused === document.body || this.face.fields.includes(focused))
      this.face.focusActiveField();
  }
}

// What the module reads back of a kept session: all of it, or past the most it reads, the
// newest lines (the history then starts later).
Page.restorable = (kept) => {
  const most = 64 * 1024 * 1024;
  if (kept.length <= most)
    return kept;
  const cut = kept.indexOf('\n', kept.length - most);
  return cut < 0 ? '' : kept.slice(cut + 1);
};

function inside(element, selector) {
  return element instanceof Element && element.closest(selector) !== null;
}

// The keys of the window, tried in order; the first whose test holds acts, and a null action
// leaves the key to the browser. A keyboard types into the active field wherever the focus is:
// digits and "-" append, Backspace takes the last character, Return or Enter calculates, Escape
// empties the active field; Tab and Shift+Tab in the active field make the next or the one
// before active among the fields the algorithm reads, going round them; Ctrl+Down and Ctrl+Up
// (or Page Down and Page Up) step through the algorithms; Ctrl+Z right after "c" undoes it;
// Ctrl+S saves the session (not the browser's save of the page). The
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
    [(event) => control(event) && !event.shiftKey && (event.key === 's' || event.key === 'S'),
      () => page.saveDocument()],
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
    // A field reached with Tab from elsewhere gets the cursor at its end instead of its text
    // selected, so that typing adds to it.
    field.addEventListener('keyup', (event) => {
      if (event.key === 'Tab' && field.selectionStart === 0 &&
          field.selectionEnd === field.value.length)
        field.setSelectionRange(field.value.length, field.value.length);
    });
  }
}

// The controls before or after the log in the document as on the screen (page.css orders them
// by the screen's shape), so that Tab goes through the page in the order it is read.
function followScreenOrder() {
  const controls = document.querySelector('.controls');
  const session = document.querySelector('.session');
  const place = () => {
    const after = getComputedStyle(controls).order !== '0';
    if (after === (controls.previousElementSibling === session))
      return;
    const focused = document.activeElement;
    if (after)
      session.after(controls);
    else
      session.before(controls);
    if (focused instanceof HTMLElement && focused !== document.activeElement)
      focused.focus({preventScroll: true});
  };
  place();
  addEventListener('resize', place);
}

(function () {
  const page = new Page();
  connect(page);
  followScreenOrder();
  const historyPanel = page.byId('historyPanel');
  historyPanel.open = matchMedia('(min-width: 900px)').matches;
  const explanationPanel = page.byId('explanationPanel');
  explanationPanel.open = historyPanel.open;
  // Below a wide screen there is room for one of them open beside the log: opening one folds
  // the other.
  const panels = [historyPanel, explanationPanel];
  for (const [panel, other] of [panels, [...panels].reverse()]) {
    panel.addEventListener('toggle', () => {
      if (panel.open && !matchMedia('(min-width: 900px) and (min-height: 521px)').matches)
        other.open = false;
    });
  }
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

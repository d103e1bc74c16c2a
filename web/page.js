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

  // The index just after the n-th line break of text (n >= 1), or its length when it has fewer.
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

  // Drops the oldest lines until at most `keep` remain, counted as the window counts the blocks
  // of its log: a log that ends in a line break has one more, empty, line.
  trim(keep) {
    let excess = 1 - keep;
    for (const chunk of this.chunks)
      excess += chunk.lines;
    while (excess > 0 && this.chunks.length > 0) {
      const first = this.chunks[0];
      if (first.lines <= excess) {
        first.node.remove();
        this.chunks.shift();
        excess -= first.lines;
      } else {
        const data = first.node.firstChild;
        data.deleteData(0, Log.after(data.data, excess));
        first.lines -= excess;
        this.sized(first);
        excess = 0;
      }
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

(function () {
  // Before each calculation the log drops its oldest lines down to this many, as the window does:
  // a long session stays light, and the calculation shown is always there in full.
  const keptLogLines = 20000;

  const byId = (id) => document.getElementById(id);
  const fields = [1, 2, 3, 4].map((n) => byId('lineEdit_' + n));
  const captions = [1, 2, 3, 4].map((n) => byId('label_' + n));
  const calcButton = byId('calcButton');
  const logView = byId('output');
  const log = new Log(logView);

  let calculator = null; // the module, once loaded
  let algorithms = [];
  let current = 0; // index into algorithms
  let active = 0; // index into fields: the one enabled field, which the keypad types into

  function setActive(index) {
    fields[active].disabled = true;
    active = index;
    fields[active].disabled = false;
  }

  function select(index) {
    current = index;
    const algorithm = algorithms[current];
    calcButton.textContent = algorithm.key;
    algorithm.captions.forEach((caption, i) => {
      captions[i].textContent = caption;
    });
    if (algorithm.firstFieldPreset !== '')
      fields[0].value = algorithm.firstFieldPreset;
  }

  function typeIntoActiveField(text) {
    fields[active].value += text;
  }

  function calculate() {
    if (!calculator)
      return;
    log.trim(keptLogLines);
    log.append(calculator.calc(algorithms[current].key, fields[0].value, fields[1].value,
      fields[2].value, fields[3].value));
    log.showEnd();
  }

  function clear() {
    fields[active].value = '';
    log.clear();
  }

  function connect() {
    for (let digit = 0; digit <= 9; ++digit)
      byId('pushButton_' + digit).addEventListener('click', () => typeIntoActiveField(String(digit)));
    byId('forwardButton').addEventListener('click', () => setActive((active + 1) % fields.length));
    byId('clearButton').addEventListener('click', clear);
    byId('nextAlgoButton').addEventListener('click', () => {
      if (algorithms.length > 0)
        select((current + 1) % algorithms.length);
    });
    calcButton.addEventListener('click', calculate);

    // A keyboard types into the active field wherever the focus is, as on the window: digits and
    // "-" append, Backspace takes the last character, Return or Enter calculates. The active
    // field, when it has the focus, edits itself; no key presses a button, so none clears or
    // changes the algorithm. The log is read-only: its keys scroll it, and Ctrl+A selects it.
    document.addEventListener('keydown', (event) => {
      if (event.target === logView && (event.ctrlKey || event.metaKey) && event.key === 'a') {
        event.preventDefault();
        getSelection().selectAllChildren(logView);
        return;
      }
      if (event.ctrlKey || event.altKey || event.metaKey)
        return;
      if (event.key === 'Enter') {
        event.preventDefault();
        calculate();
        return;
      }
      if (event.target === fields[active])
        return;
      if (event.key === 'Backspace') {
        event.preventDefault();
        fields[active].value = fields[active].value.slice(0, -1);
      } else if (event.key.length === 1 && /[0-9-]/.test(event.key)) {
        event.preventDefault();
        typeIntoActiveField(event.key);
      } else if (event.key === ' ' && event.target instanceof HTMLButtonElement) {
        event.preventDefault();
      }
    });
    document.addEventListener('keyup', (event) => {
      if (event.key === ' ' && event.target instanceof HTMLButtonElement)
        event.preventDefault();
    });
  }

  connect();
  createModcalc().then((module) => {
    calculator = module;
    algorithms = module.algorithms();
    calcButton.disabled = false;
    select(0);
  }, (error) => {
    calcButton.textContent = 'unavailable';
    log.append('The calculator could not start in this browser: ' + error + '\n');
  });
})();

// SPDX-License-Identifier: GPL-3.0-or-later
// The page's history of presses (see log.js for how the page's scripts load).
'use strict';

// The history of presses: the session's rows, each group of presses under its heading. Arrows
// and a click select a press, which shows its lines in the log; Enter, a double click or a click
// on the selected row activate it, which puts its algorithm and field texts back.
class PressList {
  constructor(list, empty, onSelect, onActivate) {
    this.list = list;
    this.empty = empty;
    this.onSelect = onSelect;
    this.onActivate = onActivate;
    this.chosen = null; // the selected row
    list.addEventListener('click', (event) => {
      const row = event.target instanceof Element ? event.target.closest('[role="option"]') : null;
      if (row && row === this.chosen)
        this.onActivate(PressList.pressId(row));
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
      made.appendChild(PressList.row(row));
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
    this.onSelect(PressList.pressId(row));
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
      this.onActivate(PressList.pressId(this.chosen));
    else if (event.key !== 'Enter')
      return;
    // Enter here never calculates.
    event.preventDefault();
    event.stopPropagation();
  }
}

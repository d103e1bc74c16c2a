// SPDX-License-Identifier: GPL-3.0-or-later
// The page's face: fields, captions and the algorithm (see log.js for how the page's scripts
// load).
'use strict';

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
      // Named as on the window: a field the algorithm does not read says so.
      this.fields[i].setAttribute('aria-label', algorithm.fieldNames[i]);
    });
    this.button.setAttribute('aria-label', algorithm.calculateName);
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

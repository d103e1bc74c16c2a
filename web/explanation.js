// SPDX-License-Identifier: GPL-3.0-or-later
// The page's explanation of the latest press (see log.js for how the page's scripts load).
'use strict';

// The method behind the latest press, in the module's labelled steps: a heading for the press,
// one for each step over its text. The steps are made only while the panel is open, as the
// window's pane makes them only while it shows, so that a closed panel costs a press nothing.
class ExplanationPanel {
  constructor(panel, steps) {
    this.panel = panel;
    this.steps = steps;
    this.calculator = null;
    this.press = null; // {key, fields, summary} of the latest press
    this.stale = false;
    panel.addEventListener('toggle', () => {
      if (panel.open && this.stale)
        this.refresh();
    });
  }

  // The latest press: key, the four field texts it was pressed with, its summary (a heading).
  show(calculator, key, fields, summary) {
    this.calculator = calculator;
    this.press = {key, fields, summary};
    this.stale = true;
    if (this.panel.open)
      this.refresh();
  }

  refresh() {
    this.stale = false;
    if (!this.press)
      return;
    const {key, fields, summary} = this.press;
    const steps = this.calculator.explain(key, ...fields);
    const heading = (level, text) => {
      const element = document.createElement('h' + level);
      element.textContent = text;
      return element;
    };
    const shown = [heading(3, summary)];
    for (const {label, text} of steps) {
      const step = document.createElement('p');
      step.textContent = text;
      shown.push(heading(4, label), step);
    }
    if (steps.length === 0) {
      const none = document.createElement('p');
      none.textContent = 'Nothing is calculated, so there is nothing to explain.';
      shown.push(none);
    }
    this.steps.replaceChildren(...shown);
    this.steps.scrollTop = 0;
  }
}

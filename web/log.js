// SPDX-License-Identifier: GPL-3.0-or-later
// The page's log (a classic script, as a page opened from disk may load no module; index.html
// loads the page's scripts in order).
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

  // Off screen, a block is as tall as its lines unwrapped (and its heading) until it was once
  // laid out.
  sized(chunk) {
    const lines = chunk.lines + ('heading' in chunk.node.dataset ? 1 : 0);
    chunk.node.style.containIntrinsicSize = `auto 0px auto ${lines * this.lineHeight}px`;
    return chunk;
  }

  // Text at the end of the log; earlier: an earlier session's lines, dimmed (page.css);
  // headings: [{line, text}], a press's summary over the line of the text it starts on (its
  // block's own heading, drawn by page.css: it is no text of the log, and neither Copy nor a
  // selection takes it).
  append(text, earlier = false, headings = []) {
    let rest = text;
    let line = 0;
    let heading = null;
    for (const next of headings) {
      const end = Log.after(rest, next.line - line);
      this.appendPiece(rest.slice(0, end), earlier, heading);
      rest = rest.slice(end);
      line = next.line;
      heading = next.text;
    }
    this.appendPiece(rest, earlier, heading);
  }

  // Text under heading (or null): a heading starts a block of its own.
  appendPiece(text, earlier, heading) {
    let rest = text;
    const last = this.lastChunk();
    if (heading === null && last && last.lines < Log.linesPerChunk && last.earlier === earlier) {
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
      if (earlier)
        node.className = 'earlier';
      if (heading !== null) {
        node.dataset.heading = heading;
        heading = null;
      }
      node.appendChild(document.createTextNode(rest.slice(0, end)));
      const chunk = {node, lines: Log.lineBreaks(rest.slice(0, end)), earlier};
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
        delete first.node.dataset.heading; // its press's first line went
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
    // A press that fits in the view shows whole, its last line too (the view may be a few lines
    // tall on a phone with the history open).
    const lines = document.createRange();
    lines.setStart(start[0], start[1]);
    lines.setEnd(end[0], end[1]);
    const rects = lines.getClientRects();
    if (rects.length === 0)
      return;
    const view = this.view.getBoundingClientRect();
    const first = rects[0].top;
    const last = [...rects].reduce((bottom, rect) => Math.max(bottom, rect.bottom), first);
    const room = this.view.clientHeight - 12;
    if (last - first <= room && last > view.top + 6 + this.view.clientHeight - 12)
      this.view.scrollTop += last - (view.top + 6 + room);
  }

  // The log's text in the place of what it held, its first earlierLines lines an earlier
  // session's, with the presses' headings.
  replace(text, earlierLines = 0, headings = []) {
    this.view.firstElementChild.replaceChildren();
    this.chunks = [];
    const end = Log.after(text, earlierLines);
    this.append(text.slice(0, end), true, headings.filter((h) => h.line < earlierLines));
    this.append(text.slice(end), false, headings.filter((h) => h.line >= earlierLines)
      .map((h) => ({line: h.line - earlierLines, text: h.text})));
  }

  showEnd() {
    this.following = true;
    this.atEnd = true;
    this.view.scrollTop = this.view.scrollHeight;
  }
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Where the page keeps the session: the browser's IndexedDB, in the journal's own format (each
// press's record line before its lines, a restart's line before the first press of a new run),
// so that a reload shows the session as the window's restart does and Save writes all of it.
// (See log.js for how the page's scripts load.)
//  - One object store, "journal": each press is one entry, key [session, n], written in a
//    transaction begun before the press shows (right after the press's own code, off its path;
//    presses one script makes in a row share one); "state" says which session is the current one
//    and how many characters each kept session holds.
//  - "c" starts a new session; its undo goes back to the one before. The oldest sessions go once
//    all of them hold more than byteBound characters; the current one and the one before it
//    always stay.
//  - The page also holds the current session's text (and the one before, for the undo of "c"):
//    Save writes it whole at once, whatever the storage is doing.
//  - A storage that refuses (full, turned off, a private window, an error) leaves the presses
//    it did not take in memory, tries them again with the next press, and says how many there
//    are (onHeld); nothing claims they are kept.
//  - The previous page kept the log's newest lines in localStorage: they are read once into the
//    first session here, and taken out of localStorage once that is written.
'use strict';

class JournalStore {
  static databaseName = 'modcalc';
  static storeName = 'journal';
  static stateKey = 'state';
  static byteBound = 64 * 1024 * 1024;
  // Where the previous pages kept the session: the log's newest lines with their records, and
  // before that the log's text with its records in JSON.
  static previousLogKey = 'modcalc.log';
  static olderSessionKey = 'modcalc.session';
  static previousFaceKey = 'modcalc.face';

  // onHeld(presses, why): the presses held in memory only, and why (0: everything is kept).
  constructor(onHeld) {
    this.onHeld = onHeld;
    this.database = null;
    this.problem = '';
    this.state = {current: 1, previous: 0, sizes: {}};
    this.chunks = []; // the current session's texts, in order
    this.previousChunks = null; // the session "c" set apart, while it can be taken back
    this.next = 0; // the key number of the current session's next entry
    this.previousNext = 0;
    this.held = new Map(); // JSON of a key → [key, text] not written yet
    this.scheduled = false; // a write waits for the running script to end
  }

  // Opens the storage and reads the current session's text ('' for none); never fails.
  async open() {
    let previous = JournalStore.readPrevious();
    try {
      this.database = await JournalStore.request(() => {
        const opening = indexedDB.open(JournalStore.databaseName, 1);
        opening.onupgradeneeded = () => opening.result.createObjectStore(JournalStore.storeName);
        return opening;
      });
      // Another page deleting or upgrading the storage is not held up by this one.
      this.database.onversionchange = () => this.database.close();
      const store = this.transaction('readonly').objectStore(JournalStore.storeName);
      const state = await JournalStore.request(() => store.get(JournalStore.stateKey));
      if (state) {
        this.state = state;
        const range = JournalStore.sessionRange(state.current);
        const [texts, keys] = await Promise.all([JournalStore.request(() => store.getAll(range)),
          JournalStore.request(() => store.getAllKeys(range))]);
        this.chunks = texts;
        this.next = keys.length > 0 ? keys[keys.length - 1][1] + 1 : 0;
        if (previous !== null)
          await this.forgetPrevious(); // carried over by an earlier visit
        previous = null;
      }
    } catch (error) {
      this.fail(error);
    }
    if (previous !== null) {
      this.append(previous);
      this.write(); // now, to forget the old keys only once it is written
      if (this.database)
        this.written().then(() => this.forgetPrevious(), () => {});
    }
    if (navigator.storage && navigator.storage.persist)
      navigator.storage.persist().catch(() => {});
    return this.chunks.join('');
  }

  // The previous page's session as the journal's text, or null.
  static readPrevious() {
    try {
      const log = localStorage.getItem(JournalStore.previousLogKey);
      const older = JSON.parse(localStorage.getItem(JournalStore.olderSessionKey));
      // The oldest pages kept the log's text beside records without a date: the lines come over
      // as text, which they are to the saved document.
      const olderText = older && typeof older.log === 'string' ? older.log : '';
      if (log === null && olderText === '')
        return null;
      return olderText + (olderText !== '' && !olderText.endsWith('\n') ? '\n' : '') + (log || '');
    } catch (error) {
      return null;
    }
  }

  async forgetPrevious() {
    try {
      for (const key of [JournalStore.previousLogKey, JournalStore.olderSessionKey,
        JournalStore.previousFaceKey])
        localStorage.removeItem(key);
    } catch (error) {
      // nothing to forget where localStorage is off
    }
  }

  static request(make) {
    return new Promise((resolve, reject) => {
      const request = make();
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  static sessionRange(session) {
    return IDBKeyRange.bound([session, 0], [session, Infinity]);
  }

  transaction(mode) {
    return this.database.transaction(JournalStore.storeName, mode);
  }

  // The current session's whole text.
  text() {
    return this.chunks.join('');
  }

  // A press's text (what the session handed its store) at the end of the current session: into
  // the storage in a transaction begun once the press's own code is done, before the page shows
  // it (a microtask), with whatever is still held before it. Presses made by one script in a row
  // share a transaction.
  append(text) {
    if (text === '')
      return;
    const key = [this.state.current, this.next++];
    this.chunks.push(text);
    this.state.sizes[this.state.current] = (this.state.sizes[this.state.current] || 0) +
      text.length;
    this.held.set(JSON.stringify(key), [key, text]);
    if (!this.scheduled) {
      this.scheduled = true;
      queueMicrotask(() => {
        this.scheduled = false;
        if (this.held.size > 0)
          this.write();
      });
    }
  }

  // Everything held, and the state, in one transaction.
  write(change = null) {
    if (!this.database) {
      this.tell();
      return;
    }
    const writing = [...this.held.entries()];
    let transaction;
    try {
      transaction = this.transaction('readwrite');
      const store = transaction.objectStore(JournalStore.storeName);
      for (const [, [key, text]] of writing)
        store.put(text, key);
      if (change)
        change(store);
      store.put(this.state, JournalStore.stateKey);
      // Nothing more comes: the storage may write it now, before the press shows.
      if (transaction.commit)
        transaction.commit();
    } catch (error) {
      this.fail(error);
      return;
    }
    this.pending = new Promise((resolve, reject) => {
      transaction.oncomplete = () => {
        for (const [name] of writing)
          this.held.delete(name);
        if (this.held.size === 0)
          this.problem = '';
        this.tell();
        resolve();
      };
      transaction.onabort = () => {
        this.fail(transaction.error);
        reject(transaction.error);
      };
    });
    this.pending.catch(() => {});
  }

  // Resolves once the last write is done (rejects when it failed).
  written() {
    return this.pending || Promise.resolve();
  }

  fail(error) {
    this.problem = error && error.message ? error.message : String(error || 'refused');
    this.tell();
  }

  tell() {
    let presses = 0;
    for (const [, text] of this.held.values())
      presses += JournalStore.records(text);
    this.onHeld(this.held.size > 0 ? Math.max(presses, 1) : 0, this.problem);
  }

  // The presses a text holds: its record lines.
  static records(text) {
    let count = text.startsWith('\x1epress ') ? 1 : 0;
    for (let at = text.indexOf('\n\x1epress '); at >= 0; at = text.indexOf('\n\x1epress ', at + 1))
      ++count;
    return count;
  }

  // "c": a new session; the one before stays, for the undo, and the oldest go past the bound.
  startOver() {
    this.previousChunks = this.chunks;
    this.previousNext = this.next;
    this.chunks = [];
    this.next = 0;
    const previous = this.state.current;
    this.state = {current: previous + 1, previous, sizes: {...this.state.sizes}};
    const dropped = [];
    let total = Object.values(this.state.sizes).reduce((sum, size) => sum + size, 0);
    for (const session of Object.keys(this.state.sizes).map(Number).sort((a, b) => a - b)) {
      if (total <= JournalStore.byteBound || session >= previous)
        break;
      total -= this.state.sizes[session];
      delete this.state.sizes[session];
      dropped.push(session);
    }
    this.write((store) => {
      for (const session of dropped)
        store.delete(JournalStore.sessionRange(session));
    });
  }

  // Takes the last "c" back: false when there is none.
  undoStartOver() {
    if (this.previousChunks === null)
      return false;
    const abandoned = this.state.current;
    this.chunks = this.previousChunks;
    this.next = this.previousNext;
    this.previousChunks = null;
    this.state = {current: this.state.previous, previous: this.state.previous - 1,
      sizes: {...this.state.sizes}};
    delete this.state.sizes[abandoned];
    this.write((store) => store.delete(JournalStore.sessionRange(abandoned)));
    return true;
  }

  // A press came: the "c" before it can no longer be taken back.
  pressed() {
    this.previousChunks = null;
  }
}

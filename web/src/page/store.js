// The one state every view renders from. A view never keeps a value of its
// own, and never writes the state: it changes it through the named updates
// below, the state's only writers, and every view is drawn again from it.
// What a person has made (the songs, their order and marks, the question)
// is kept in the browser and comes back on reload.
import { encoder, toBase64, fromBase64 } from './page_io.js';

const STORAGE_KEY = 'reelcalc-page';

export const defaultTape = () => ({
  kind: 'C90', minutes: '90', minText: '44:00', maxText: '45:00', gapText: '0', stopText: '0',
  sides: 'both', question: 'best', bestText: '10', form: 'long',
  // The shape: the list's order kept across the tape, and the albums (by
  // name) kept together.
  inOrder: false, keptAlbums: [],
});

export function defaultRecord() {
  return { leadIn: '0', loudness: '', rate: '44100', tone: '', toneHz: '', toneLevel: '', peak: '', leadOut: '', format: 'wav' };
}

export const state = {
  // Each: key (for the table's rows), title (bytes, without the '*'),
  // seconds, required, path (relative to the chosen folder) or null,
  // lengthMs (the audio's length, 0 when not known), and, while the time
  // box holds what is no time, timeText (as typed) with timeProblem.
  songs: [],
  listName: 'songs.txt',
  // The bytes of an opened or pasted list while nothing has changed them:
  // the report is then the program's on those very bytes.
  sourceBytes: null,
  tape: defaultTape(),
  // The last plan, as plan_run.js makes it. Null before the first.
  results: null,
  // The lines under the song inputs: { text, problem, action }.
  messages: [],
  // Each removal since the page was opened, the last at the end, for
  // Undo: { songs: [{ song, index }] }; and those undone, for Redo.
  undo: [],
  redo: [],
  // The name of the folder the songs' paths start from, where a folder
  // was chosen; null where none was or it is not known (a list read back).
  folder: null,
  // The title on the case insert.
  jcardTitle: 'My tape',
  // Edits not yet saved to a file (leaving the page asks first).
  unsaved: false,
  // The files of the chosen folder, by path, for the recording (not kept).
  files: new Map(),
  // The Record view's options as typed, each box's text (an empty one is
  // the option not given), read by reelcalc-render's rules when used.
  record: defaultRecord(),
};

let nextKey = 1;
export function newSong(fields) {
  return Object.assign({ key: nextKey++, title: encoder.encode('New song'), seconds: 180, required: false,
    path: null, lengthMs: 0, timeText: null, timeProblem: null, album: '', side: '' }, fields);
}

const views = [];
// Views: objects with render(state, what), `what` a Set of 'songs',
// 'tape', 'results', 'rows' (plans added to the results), 'jcard' (the
// case insert's title), 'messages', 'record'.
export function addView(view) { views.push(view); }

// The views draw with the module's rules (times, names), so nothing is
// drawn before it is loaded; what is edited before then is drawn once it is.
let drawing = false;
export function startDrawing() { drawing = true; }

export function render(...what) {
  if (!drawing) return;
  const parts = new Set(what);
  for (const view of views) view.render(state, parts);
}

// The songs or the question changed: the plans are out of date and the
// work is kept. A change to what the list file holds (the songs, the
// window, the stop count; not the options of the run) also makes the
// list no longer the bytes that were opened, and unsaved.
export function edited(what, listChanged = true) {
  if (listChanged) {
    state.sourceBytes = null;
    state.unsaved = state.songs.length > 0;
  }
  if (state.results && !state.results.stale) {
    state.results.stale = true;
    render(what, 'results');
  } else {
    render(what);
  }
  save();
}

// What the last visit left is put back before anything is saved: on a
// slow machine the module may still be loading when the page is left
// again, and saving the empty page then would lose the work.
let restored = false;

export function save() {
  if (!restored) return;
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify({
      songs: state.songs.map((song) => ({ title: toBase64(song.title), seconds: song.seconds, required: song.required,
        path: song.path, lengthMs: song.lengthMs, timeText: song.timeText, album: song.album, side: song.side })),
      listName: state.listName,
      sourceBytes: state.sourceBytes && state.sourceBytes.length < 1 << 20 ? toBase64(state.sourceBytes) : null,
      tape: state.tape,
      unsaved: state.unsaved,
      folder: state.folder,
      jcardTitle: state.jcardTitle,
    }));
  } catch (_) {
    // A browser that keeps nothing (private windows, a full store): the
    // page still works, only a reload forgets.
  }
}

// What the last visit left; false when there is nothing.
export function restore() {
  restored = true;
  let kept;
  try { kept = JSON.parse(localStorage.getItem(STORAGE_KEY) || 'null'); } catch (_) { kept = null; }
  if (!kept || !Array.isArray(kept.songs)) return false;
  state.songs = kept.songs.map((song) => newSong({ title: fromBase64(song.title), seconds: Number(song.seconds) || 0,
    required: !!song.required, path: song.path || null, lengthMs: Number(song.lengthMs) || 0,
    timeText: typeof song.timeText === 'string' ? song.timeText : null,
    album: typeof song.album === 'string' ? song.album : '', side: song.side === 'A' || song.side === 'B' ? song.side : '' }));
  state.listName = typeof kept.listName === 'string' ? kept.listName : 'songs.txt';
  state.sourceBytes = kept.sourceBytes ? fromBase64(kept.sourceBytes) : null;
  state.tape = Object.assign(defaultTape(), kept.tape || {});
  state.unsaved = !!kept.unsaved;
  state.folder = typeof kept.folder === 'string' ? kept.folder : null;
  if (typeof kept.jcardTitle === 'string') state.jcardTitle = kept.jcardTitle;
  return true;
}

export function setMessages(messages) {
  state.messages = messages;
  render('messages');
}

// One of the Record view's options typed or chosen (a key of
// state.record): what a side is played or saved with from now on.
export function setRecordOption(name, text) {
  if (!Object.prototype.hasOwnProperty.call(state.record, name)) throw new Error('no record option ' + name);
  if (state.record[name] === text) return;
  state.record[name] = String(text);
  render('record');
}

// ---- The named updates.

// The boxes of the tape and the question; listChanged where the list file
// holds what changed (the window, the stop count).
export function setTape(fields, { listChanged = false, what = 'tape' } = {}) {
  state.tape = Object.assign({}, state.tape, fields);
  edited(what, listChanged);
}

function songByKey(key) { return state.songs.find((song) => song.key === key); }

// A song's fields as its row edits them; listChanged false for what the
// list file does not hold (the side it is pinned to).
export function updateSong(key, fields, listChanged = true) {
  const song = songByKey(key);
  if (!song) return;
  Object.assign(song, fields);
  edited('songs', listChanged);
}

// A new song at the end of the table, which it returns.
export function addSong() {
  const song = newSong({});
  state.songs.push(song);
  edited('songs');
  return song;
}

export function moveSong(from, to) {
  to = Math.max(0, Math.min(state.songs.length - 1, to));
  if (from === to) return;
  const [song] = state.songs.splice(from, 1);
  state.songs.splice(to, 0, song);
  edited('songs');
}

// Takes out the songs at `indices` (rising), which Undo puts back; returns
// what it removed: [{ song, index }].
export function removeSongs(indices) {
  const removed = indices.map((index) => ({ song: state.songs[index], index }));
  state.undo.push({ songs: removed });
  state.redo = [];
  takeOut(removed);
  return removed;
}

function takeOut(removed) {
  for (const { index } of [...removed].reverse()) state.songs.splice(index, 1);
  edited('songs');
}

// Puts back the last removal not yet undone, where its songs stood; returns
// it, or null where there is none.
export function undoRemoval() {
  const last = state.undo.pop();
  if (!last) return null;
  for (const { song, index } of last.songs) state.songs.splice(Math.min(index, state.songs.length), 0, song);
  state.redo.push(last);
  edited('songs');
  return last;
}

// Removes again what the last Undo put back; returns what it removed, or
// null where nothing was undone.
export function redoRemoval() {
  const again = state.redo.pop();
  if (!again) return null;
  const removed = again.songs
    .map(({ song }) => ({ song, index: state.songs.indexOf(song) }))
    .filter(({ index }) => index >= 0)
    .sort((a, b) => a.index - b.index);
  state.undo.push({ songs: removed });
  takeOut(removed);
  return removed;
}

// A song list read: its songs (newSong's fields), its name (null: kept),
// the tape's fields it gives, and the bytes it came as, which are then
// saved and planned as they are. Its paths start from its own folder, and
// removals from the table it replaces are not undone into it.
export function takeList({ songs, name, tape, bytes }) {
  state.songs = songs.map((fields) => newSong(fields));
  if (name) state.listName = name;
  state.folder = null;
  state.undo = [];
  state.redo = [];
  state.tape = Object.assign({}, state.tape, tape);
  edited('songs');
  state.sourceBytes = bytes;
  state.unsaved = false;
  save();
  render('tape', 'songs');
}

// The folder the songs' paths start from.
export function setFolder(folder) { state.folder = folder; }

// A song read from an audio file ({ path, file, title, seconds, lengthMs,
// album }): linked to the song of the table with its path, which takes the
// length and album it lacks, or else added at the end. True for a song
// added. The songs of a reading are drawn as they come and kept by
// readingDone, or taken back by dropSongsFrom.
export function takeReadSong(read) {
  if (read.file) state.files.set(read.path, read.file);
  // Of songs that share a path, the last in the table.
  let known = null;
  for (let i = state.songs.length - 1; i >= 0 && !known; --i) if (state.songs[i].path && state.songs[i].path === read.path) known = state.songs[i];
  if (known) {
    if (!known.lengthMs) known.lengthMs = read.lengthMs || 0;
    if (!known.album) known.album = read.album || '';
    return false;
  }
  const title = typeof read.title === 'string' ? encoder.encode(read.title) : read.title;
  state.songs.push(newSong({ title, seconds: read.seconds, path: read.path, lengthMs: read.lengthMs || 0, album: read.album || '' }));
  return true;
}

export function dropSongsFrom(index) {
  state.songs.splice(index);
  render('songs');
}

export function readingDone(added) {
  if (added) {
    edited('songs');
  } else {
    render('songs');
    save();
  }
}

// The song list was saved to a file.
export function markSaved() {
  state.unsaved = false;
  save();
}

// The case insert's title: part of the work kept; it changes no plan.
export function setJcardTitle(title) {
  state.jcardTitle = title;
  save();
  render('jcard');
}

// A run's results, the page's from now on.
export function setResults(results) {
  state.results = results;
  render('results');
}

// The results of a run change (fields), drawn again as `what` says (no
// part: drawn with the next change).
export function updateResults(results, fields, ...what) {
  Object.assign(results, fields);
  render(...what);
}

// A batch of plans to the results of a run, and the fields that follow
// from them: fieldsOf(results) once they are added.
export function addBlocks(results, batch, fieldsOf) {
  results.blocks.add(batch);
  Object.assign(results, fieldsOf(results));
  render('rows');
}

// Where the list of plans is scrolled to: `top` pixels down the full
// height of its rows. The rows in view are drawn again.
export function scrollPlans(results, top) {
  results.viewTop = top;
  render('rows');
}

// The chosen plan, the i-th of the results.
export function selectPlan(i) {
  const results = state.results;
  if (!results || !results.blocks || i < 0 || i >= results.blocks.count) return false;
  results.selected = i;
  render('results');
  return true;
}

// The one state every view renders from. A view never keeps a value of its
// own: it changes the state through these functions, and every view is
// drawn again from it. What a person has made (the songs, their order and
// marks, the question) is kept in the browser and comes back on reload.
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
  return { leadIn: '0', loudness: '', rate: '44100', tone: '', toneHz: '', toneLevel: '', peak: '', leadOut: '' };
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
// 'tape', 'results', 'messages', 'record'.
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

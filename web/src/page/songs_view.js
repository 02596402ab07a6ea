// The songs: the inputs that bring them (audio files, a song list) and the
// table to edit them. Rows are kept by song, so that an edit never takes
// the box a person is typing in or the focus away; only what changed is
// written.
import { state, render, setMessages, updateSong, addSong, moveSong, removeSongs as takeOutSongs, undoRemoval, redoRemoval,
  takeList, setFolder, takeReadSong, dropSongsFrom, readingDone } from './store.js';
import { engine, engineReady, moduleReady } from './engine_here.js';
import { readAudioItems } from '../read/audio_files.js';
import { $, encoder, shown, counted } from './page_io.js';
import { makeShapeCells, renderShapeCells, albumRuns } from './shape_view.js';

// ---- Reading lists and files.

// Reads a song list with the program's own reader.
export async function openList(bytes, name) {
  const e = await engineReady;
  const read = e.readList(bytes);
  if (read.status === 1) { setMessages([{ text: e.message('too many songs'), problem: true }]); return false; }
  if (read.status === 3) { setMessages([{ text: e.message('too large', name || state.listName), problem: true }]); return false; }
  const extras = e.listExtras(bytes);
  const sources = new Map(extras.sources.map((source) => [source.number, source]));
  const songs = read.songs.map((song, i) => {
    const required = song.title[0] === 0x2a;
    const source = sources.get(i + 1);
    return { title: required ? song.title.slice(1) : song.title, seconds: song.seconds, required,
      path: source ? shown(source.path) : null, lengthMs: source ? source.lengthMs : 0, album: source ? source.album : '' };
  });
  const messages = e.listReadMessages(bytes, read.songs.length);
  // The list's paths start from its own folder, whichever it is: the next
  // folder chosen is taken for it. Untouched, the list is saved and
  // planned as the bytes it came as.
  takeList({ songs, name, bytes, tape: { stopText: String(read.stop), kind: 'limits',
    minText: e.timeText(read.minTime), maxText: e.timeText(read.maxTime) } });
  setMessages(messages);
  return true;
}

// Songs from audio files: a song whose path is already in the table (a
// list saved with its sources, read back) is linked to its file again,
// the others are added at the end, each as soon as it is read.
export async function addAudio(source) {
  // The songs' paths start from one folder, as a song list's do: files of
  // another folder would make a list whose paths break for one of them.
  const folder = chosenFolder(source);
  const hasPaths = state.songs.some((song) => song.path);
  if (folder !== null && hasPaths && state.folder !== null && folder !== state.folder) {
    setMessages([{ problem: true, text: 'The songs\' paths start from the folder "' + state.folder + '", and these files are in the folder "' +
      folder + '": a song list holds paths from one folder only, so they were not added. Choose files of "' + state.folder +
      '", or a folder that holds both, after "Remove all songs".' }]);
    return;
  }
  // The first folder chosen, or the first after a list read back (whose
  // paths start from its own folder), is the one.
  if (folder !== null) setFolder(folder);
  setMessages([{ text: 'Reading the files…', progress: { value: 0, max: 0 } }]);
  const before = state.songs.length;
  let linked = 0;
  let drawing = 0;
  const draw = () => { drawing = drawing || requestAnimationFrame(() => { drawing = 0; render('songs'); }); };
  // Nothing may wait before the reading starts: a drop's items are there
  // only while its event runs.
  const reading = readAudioItems(source, ({ index, count, song }) => {
    setMessages([{ text: 'Reading the files: ' + (index + 1) + ' of ' + count + '…', progress: { value: index + 1, max: count } }]);
    if (!song) return;
    if (takeReadSong(song)) draw(); else linked++;
  }, { module: moduleReady });
  const e = await engineReady;
  let result;
  try {
    result = await reading;
  } catch (error) {
    cancelAnimationFrame(drawing);
    dropSongsFrom(before);
    setMessages([{ problem: true, text: 'The files could not be read: ' + String(error && error.message ? error.message : error) +
      ' Choose the files or the folder with the buttons instead.' }]);
    return;
  }
  cancelAnimationFrame(drawing);
  const added = state.songs.length - before;
  const messages = result.messages.map((text) => ({ text, problem: true }));
  // The songs of one reading come in whole or not at all.
  if (state.songs.length > e.mostSongs()) {
    dropSongsFrom(before);
    setMessages([{ text: e.message('too many songs'), problem: true }].concat(messages));
    return;
  }
  if (linked) messages.push({ text: counted(linked, 'song', 'songs') + ' linked to ' + (linked === 1 ? 'its file' : 'their files') + ' again.' });
  if (added || !linked) messages.push({ text: counted(added, 'song', 'songs') + ' read from the files.' });
  setMessages(messages);
  readingDone(added > 0);
}

// The name of the folder a chooser's or a drop's files come from, where
// they come from one: the folder chooser's, or a single folder dropped;
// null for files chosen or dropped as files.
function chosenFolder(source) {
  const isDrop = source && typeof source.getData === 'function';
  if (isDrop) {
    const items = [...(source.items || [])].filter((item) => item.kind === 'file');
    const entry = items.length === 1 && items[0].webkitGetAsEntry ? items[0].webkitGetAsEntry() : null;
    return entry && entry.isDirectory ? entry.name : null;
  }
  const first = [...(source || [])].find((file) => file.webkitRelativePath);
  return first ? first.webkitRelativePath.split('/')[0] : null;
}

// ---- Editing.

function songByKey(key) { return state.songs.find((song) => song.key === key); }
function indexOfKey(key) { return state.songs.findIndex((song) => song.key === key); }

// A title as typed, as the list's line takes it: a leading '*' is the
// Required mark, shown in its box and never in the title.
function takeTitle(key, text) {
  const typed = engine().typedTitle(text);
  updateSong(key, typed.required ? typed : { title: typed.title });
}

function takeTime(key, text) {
  const read = engine().readTime(text);
  updateSong(key, read.ok ? { seconds: read.seconds, timeText: null } : { timeText: text });
}

// Undo and Redo, where there is something to undo or redo.
function undoActions() {
  const actions = [];
  if (state.undo.length) actions.push({ label: 'Undo', id: 'undo-remove', run: undoRemove });
  if (state.redo.length) actions.push({ label: 'Redo', id: 'redo-remove', run: redoRemove });
  return actions;
}

function toldRemoved(removed) {
  const what = removed.length === 1 ? 'Song ' + (removed[0].index + 1) + ', ' + shown(removed[0].song.title) + ', removed.'
    : counted(removed.length, 'song', 'songs') + ' removed.';
  setMessages([{ text: what, actions: undoActions() }]);
}

function removeSongs(indices) { toldRemoved(takeOutSongs(indices)); }

// Each Undo puts back the last removal not yet undone, where its songs
// stood, so that removals come back in turn to the table the page opened
// with.
export function undoRemove() {
  const last = undoRemoval();
  if (!last) return;
  setMessages([{ text: counted(last.songs.length, 'song', 'songs') + ' back in the table.', actions: undoActions() }]);
  refocus('undo-remove', 'redo-remove');
}

// The message's buttons are made anew: the focus goes to the same one, or
// the other where it is gone.
function refocus(...ids) {
  if (document.activeElement && document.activeElement !== document.body && document.activeElement.isConnected) return;
  const target = ids.map((id) => $(id)).find((b) => b) || $('add-song');
  target.focus();
}

// Redo removes again what the last Undo put back.
export function redoRemove() {
  const removed = redoRemoval();
  if (!removed) return;
  toldRemoved(removed);
  refocus('redo-remove', 'undo-remove');
}

// ---- The table.

function cellButton(text, className) {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = text;
  b.className = className;
  return b;
}

function makeRow(song) {
  const row = document.createElement('tr');
  row.dataset.key = String(song.key);
  const key = song.key;
  const number = row.insertCell();
  number.className = 'number';
  const star = document.createElement('input');
  star.type = 'checkbox';
  star.addEventListener('change', () => { updateSong(key, { required: star.checked }); });
  const req = row.insertCell();
  req.className = 'required';
  req.append(star);

  const title = document.createElement('input');
  title.className = 'title';
  title.spellcheck = false;
  title.addEventListener('input', () => { takeTitle(key, title.value); });
  title.addEventListener('change', () => { title.value = shown(songByKey(key).title); });
  const titleCell = row.insertCell();
  titleCell.className = 'title';
  titleCell.append(title);

  const time = document.createElement('input');
  time.className = 'time';
  time.inputMode = 'decimal';
  const problem = document.createElement('span');
  problem.className = 'time-problem';
  problem.id = 'time-problem-' + key;
  time.addEventListener('input', () => { takeTime(key, time.value); });
  time.addEventListener('change', () => {
    const song = songByKey(key);
    if (song.timeText === null) time.value = engine().timeText(song.seconds);
  });
  const timeCell = row.insertCell();
  timeCell.className = 'time';
  timeCell.append(time, problem);

  const order = row.insertCell();
  order.className = 'order';
  const handle = cellButton('⠿', 'handle');
  const up = cellButton('↑', 'up');
  const down = cellButton('↓', 'down');
  const remove = cellButton('✕', 'remove');
  up.addEventListener('click', () => { const i = indexOfKey(key); moveSong(i, i - 1); focusIn(key, i > 1 ? '.up' : '.down'); });
  down.addEventListener('click', () => {
    const i = indexOfKey(key);
    moveSong(i, i + 1);
    focusIn(key, i + 2 < state.songs.length ? '.down' : '.up');
  });
  remove.addEventListener('click', () => {
    const i = indexOfKey(key);
    removeSongs([i]);
    const next = state.songs[Math.min(i, state.songs.length - 1)];
    if (next) focusIn(next.key, '.remove'); else $('undo-remove') ? $('undo-remove').focus() : $('add-song').focus();
  });
  // The keyboard's way to drag: the arrows move the song a place, Page Up
  // and Page Down five, Home and End to either end.
  handle.addEventListener('keydown', (event) => {
    const i = indexOfKey(key);
    const moves = { ArrowUp: i - 1, ArrowDown: i + 1, PageUp: i - 5, PageDown: i + 5, Home: 0, End: state.songs.length - 1 };
    if (!(event.key in moves)) return;
    event.preventDefault();
    moveSong(i, moves[event.key]);
    focusIn(key, '.handle');
  });
  handle.addEventListener('pointerdown', (event) => startDrag(event, key, row));
  order.append(handle, up, down, remove);
  makeShapeCells(row, key);
  return row;
}

function focusIn(key, selector) {
  const row = $('song-table').tBodies[0].querySelector('tr[data-key="' + key + '"]');
  const target = row && row.querySelector(selector);
  if (target && !target.disabled) target.focus();
  else if (row) row.querySelector('.handle').focus();
}

// Dragging a row by its handle, with a mouse, a pen or a finger: the row
// follows the pointer and takes the place it is let go at.
function startDrag(event, key, row) {
  if (event.button !== 0) return;
  event.preventDefault();
  const handle = event.currentTarget;
  handle.setPointerCapture(event.pointerId);
  row.classList.add('dragging');
  const rows = () => [...$('song-table').tBodies[0].rows];
  let target = indexOfKey(key);
  const move = (e) => {
    const list = rows();
    target = list.length - 1;
    for (let i = 0; i < list.length; ++i) {
      const box = list[i].getBoundingClientRect();
      if (e.clientY < box.top + box.height / 2) { target = i; break; }
    }
    const from = indexOfKey(key);
    if (target > from) target -= 1;
    for (const [i, r] of list.entries()) r.classList.toggle('drop-before', i === (target >= from ? target + 1 : target) && r !== row);
  };
  const end = () => {
    handle.removeEventListener('pointermove', move);
    handle.removeEventListener('pointerup', end);
    handle.removeEventListener('pointercancel', end);
    for (const r of rows()) r.classList.remove('drop-before', 'dragging');
    moveSong(indexOfKey(key), target);
    focusIn(key, '.handle');
  };
  handle.addEventListener('pointermove', move);
  handle.addEventListener('pointerup', end);
  handle.addEventListener('pointercancel', end);
}

function setValue(input, value) {
  if (document.activeElement !== input && input.value !== value) input.value = value;
}

function renderTable() {
  const e = engine();
  const body = $('song-table').tBodies[0];
  const rows = new Map([...body.rows].map((row) => [Number(row.dataset.key), row]));
  const keep = new Set(state.songs.map((song) => song.key));
  const runs = albumRuns();
  for (const [key, row] of rows) if (!keep.has(key)) row.remove();
  let previous = null;
  state.songs.forEach((song, i) => {
    let row = rows.get(song.key);
    if (!row) row = makeRow(song);
    // Only a row out of place is moved: moving a row takes the focus from it.
    const wanted = previous ? previous.nextSibling : body.firstChild;
    if (row !== wanted) body.insertBefore(row, wanted);
    previous = row;
    const n = i + 1;
    row.cells[0].textContent = String(n);
    const [star] = row.cells[1].children;
    star.checked = song.required;
    star.setAttribute('aria-label', 'Song ' + n + ' required');
    const title = row.cells[2].querySelector('input');
    title.setAttribute('aria-label', 'Song ' + n + ' title');
    if (document.activeElement !== title) title.value = shown(song.title);
    const time = row.cells[3].querySelector('input');
    const problemText = song.timeText === null ? null : e.songTimeProblem(song.timeText);
    time.setAttribute('aria-label', 'Song ' + n + ' time');
    setValue(time, song.timeText === null ? e.timeText(song.seconds) : song.timeText);
    const problem = row.cells[3].querySelector('.time-problem');
    problem.textContent = problemText || '';
    if (problemText) {
      time.setAttribute('aria-invalid', 'true');
      time.setAttribute('aria-describedby', problem.id);
    } else {
      time.removeAttribute('aria-invalid');
      time.removeAttribute('aria-describedby');
    }
    const [handle, up, down, remove] = row.cells[4].children;
    handle.setAttribute('aria-label', 'Move song ' + n + ': drag, or the arrow keys');
    up.setAttribute('aria-label', 'Move song ' + n + ' up');
    up.disabled = i === 0;
    down.setAttribute('aria-label', 'Move song ' + n + ' down');
    down.disabled = i === state.songs.length - 1;
    remove.setAttribute('aria-label', 'Remove song ' + n);
    renderShapeCells(row, song, i, runs);
  });
  const total = state.songs.reduce((n, song) => n + song.seconds, 0);
  $('song-caption').textContent = state.songs.length
    ? counted(state.songs.length, 'song', 'songs') + ', ' + e.timeText(total) + ' in all' : 'No songs yet';
  $('clear-songs').disabled = !state.songs.length;
}

function renderMessages() {
  const box = $('song-messages');
  box.textContent = '';
  for (const message of state.messages) {
    const p = document.createElement('p');
    p.textContent = message.text;
    if (message.problem) p.className = 'problem';
    if (message.progress) {
      const bar = document.createElement('progress');
      bar.setAttribute('aria-label', 'Files read');
      if (message.progress.max) { bar.max = message.progress.max; bar.value = message.progress.value; }
      p.append(' ', bar);
    }
    for (const action of message.actions || (message.action ? [message.action] : [])) {
      const b = cellButton(action.label, 'action');
      b.id = action.id;
      b.addEventListener('click', action.run);
      p.append(' ', b);
    }
    box.append(p);
  }
}

export const songsView = {
  render(_, what) {
    if (what.has('songs')) renderTable();
    if (what.has('messages')) renderMessages();
  },
};

export function wireSongs() {
  $('audio-files').addEventListener('change', (e) => { addAudio([...e.target.files]); });
  $('audio-folder').addEventListener('change', (e) => { addAudio([...e.target.files]); });
  const drop = $('drop-zone');
  drop.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    addAudio(e.dataTransfer);
  });
  $('list-file').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    if (file) openList(new Uint8Array(await file.arrayBuffer()), file.name);
  });
  $('read-list').addEventListener('click', () => openList(encoder.encode($('list-text').value), null));
  $('add-song').addEventListener('click', async () => {
    const e = await engineReady;
    if (state.songs.length >= e.mostSongs()) { setMessages([{ text: e.message('too many songs'), problem: true }]); return; }
    const song = addSong();
    focusIn(song.key, 'input.title');
    // What is typed replaces the title the new song is given.
    const title = document.activeElement;
    if (title && title.matches('input.title')) title.select();
  });
  $('clear-songs').addEventListener('click', () => {
    if (!state.songs.length) return;
    if (!window.confirm('Remove all ' + counted(state.songs.length, 'song', 'songs') + ' from the table?')) return;
    removeSongs(state.songs.map((_, i) => i));
    $('undo-remove').focus();
  });
}

// The shape of the tape a person asks for: the list's order kept across
// the tape, albums kept together, songs pinned to a side. The module
// writes them into the command line (tape_view.js, formArgs), reads and
// checks them, and finds the albums' runs of songs.
import { state, setTape, updateSong } from './store.js';
import { engine } from './engine_here.js';
import { $ } from './page_io.js';

// The runs of songs of one album, as the module finds them.
export function albumRuns(songs = state.songs) {
  return songs.some((song) => song.album) ? engine().albumRuns(songs.map((song) => song.album || '')) : [];
}

// The song table's cells of the shape, after the Order cell: the side
// chooser and the album.
export function makeShapeCells(row, key) {
  const side = document.createElement('select');
  side.className = 'side';
  for (const [value, text] of [['', 'either'], ['A', 'A'], ['B', 'B']]) side.add(new Option(text, value));
  side.addEventListener('change', () => { updateSong(key, { side: side.value }, false); });
  const sideCell = row.insertCell();
  sideCell.className = 'side';
  sideCell.append(side);
  const albumCell = row.insertCell();
  albumCell.className = 'album';
  const name = document.createElement('span');
  name.className = 'album-name';
  albumCell.append(name);
}

// The box that keeps an album together, on the first row of its run only.
function keepAlbumLabel(key) {
  const songOf = () => state.songs.find((song) => song.key === key);
  const keep = document.createElement('input');
  keep.type = 'checkbox';
  keep.className = 'keep-album';
  keep.addEventListener('change', () => {
    const album = songOf().album;
    const kept = new Set(state.tape.keptAlbums || []);
    if (keep.checked) kept.add(album); else kept.delete(album);
    setTape({ keptAlbums: [...kept] }, { what: 'songs' });
  });
  const label = document.createElement('label');
  label.className = 'keep-album';
  label.append(keep, ' Keep this album together');
  return label;
}

// Draws the shape's cells of song i: its side, and on the first row of an
// album's run the album's name and whether it is kept together; the rows
// of a run are marked as one group.
export function renderShapeCells(row, song, i, runs) {
  const n = i + 1;
  const side = row.querySelector('select.side');
  side.value = song.side || '';
  side.setAttribute('aria-label', 'Song ' + n + ' side');
  const run = runs.find((r) => r.first <= n && n <= r.last);
  const grouped = !!run && !!song.album && run.last > run.first;
  const first = grouped && run.first === n;
  row.classList.toggle('album-start', first);
  row.classList.toggle('in-album', grouped && !first);
  row.querySelector('.album-name').textContent = first ? song.album : '';
  let label = row.querySelector('label.keep-album');
  if (!first) {
    if (label) label.remove();
    return;
  }
  if (!label) {
    label = keepAlbumLabel(song.key);
    row.querySelector('td.album').append(label);
  }
  const keep = label.querySelector('input');
  keep.checked = (state.tape.keptAlbums || []).includes(song.album);
  keep.setAttribute('aria-label', 'Keep the album ' + song.album + ' together');
}

// The choice of the order across the tape, beside the sides.
export function renderOrderChoice(tape = state.tape) {
  const box = $('in-order');
  box.checked = !!tape.inOrder;
  box.disabled = tape.sides !== 'both';
}

export function wireShape() {
  $('in-order').addEventListener('change', () => {
    setTape({ inOrder: $('in-order').checked });
  });
}

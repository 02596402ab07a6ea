// The page's one state, in Node: its named updates are its only writers,
// each draws the views again with the parts it changed, and marks the
// plans out of date and the work unsaved where the songs or the question
// changed, and only there; no module of the page writes the state itself.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');

const pageFolder = path.resolve(__dirname, '..', '..', 'web', 'src', 'page');

let store;
const drawn = [];
test.before(async () => {
  store = await import(pathToFileURL(path.join(pageFolder, 'store.js')).href);
  store.addView({ render: (state, what) => drawn.push([...what].sort().join(' ')) });
  store.restore();
  store.startDrawing();
});

// Fresh songs A, B, C and plans made from them, with nothing drawn yet.
function planned() {
  const { state } = store;
  state.songs = ['A', 'B', 'C'].map((title) => store.newSong({ title: new TextEncoder().encode(title) }));
  state.undo = [];
  state.redo = [];
  state.unsaved = false;
  state.sourceBytes = new Uint8Array([1]);
  state.results = { run: 1, stale: false, blocks: { count: 3 }, selected: 0 };
  drawn.length = 0;
  return state;
}

test('each named update draws what it changed; edits of the songs and the question put the plans out of date', () => {
  const titles = (state) => state.songs.map((song) => new TextDecoder().decode(song.title)).join('');
  const cases = [
    // [what, update, the parts drawn, stale, unsaved, check]
    ['a box of the tape', (s) => store.setTape({ minText: '40:00' }, { listChanged: true }), ['results tape'], true, true,
      (s) => assert.strictEqual(s.tape.minText, '40:00')],
    ['the question', () => store.setTape({ question: 'count' }), ['results tape'], true, false,
      (s) => assert.strictEqual(s.tape.question, 'count')],
    ['an album kept together', () => store.setTape({ keptAlbums: ['X'] }, { what: 'songs' }), ['results songs'], true, false, null],
    ['a song\'s time', (s) => store.updateSong(s.songs[1].key, { seconds: 99 }), ['results songs'], true, true,
      (s) => assert.strictEqual(s.songs[1].seconds, 99)],
    ['a song pinned to a side', (s) => store.updateSong(s.songs[0].key, { side: 'B' }, false), ['results songs'], true, false, null],
    ['a song moved', () => store.moveSong(0, 2), ['results songs'], true, true, (s) => assert.strictEqual(titles(s), 'BCA')],
    ['a song added', () => store.addSong(), ['results songs'], true, true, (s) => assert.strictEqual(s.songs.length, 4)],
    ['songs removed', () => store.removeSongs([0, 2]), ['results songs'], true, true, (s) => {
      assert.strictEqual(titles(s), 'B');
      assert.strictEqual(s.undo.length, 1);
    }],
    ['a plan chosen', () => store.selectPlan(2), ['results'], false, false, (s) => assert.strictEqual(s.results.selected, 2)],
    ['a plan that is not there', () => store.selectPlan(3), [], false, false, (s) => assert.strictEqual(s.results.selected, 0)],
    ['the case insert\'s title', () => store.setJcardTitle('Road trip'), ['jcard'], false, false,
      (s) => assert.strictEqual(s.jcardTitle, 'Road trip')],
    ['the results of a run', (s) => store.updateResults(s.results, { status: 'Planning…' }, 'results'), ['results'], false, false,
      (s) => assert.strictEqual(s.results.status, 'Planning…')],
  ];
  for (const [what, update, parts, stale, unsaved, check] of cases) {
    const state = planned();
    update(state);
    assert.deepStrictEqual(drawn, parts, what + ': drawn');
    assert.strictEqual(state.results.stale, stale, what + ': out of date');
    assert.strictEqual(state.unsaved, unsaved, what + ': unsaved');
    assert.strictEqual(state.sourceBytes !== null, !unsaved, what + ': the bytes opened');
    if (check) check(state);
  }
});

test('undo puts each removal back where it stood, redo takes it out again, and a new removal ends the redo', () => {
  const state = planned();
  const titles = () => state.songs.map((song) => new TextDecoder().decode(song.title)).join('');
  store.removeSongs([1]);
  store.removeSongs([0, 1]);
  assert.strictEqual(titles(), '');
  assert.strictEqual(store.undoRemoval().songs.length, 2);
  assert.strictEqual(titles(), 'AC');
  assert.strictEqual(store.undoRemoval().songs.length, 1);
  assert.strictEqual(titles(), 'ABC');
  assert.strictEqual(store.undoRemoval(), null);
  assert.deepStrictEqual(store.redoRemoval().map(({ index }) => index), [1]);
  assert.strictEqual(titles(), 'AC');
  store.removeSongs([0]);
  assert.strictEqual(store.redoRemoval(), null);
  assert.strictEqual(titles(), 'C');
});

test('a song read from a file links to the song of its path, or comes in at the end until the reading is taken back', () => {
  const state = planned();
  state.songs[1].path = 'b.flac';
  state.songs[1].lengthMs = 0;
  assert.strictEqual(store.takeReadSong({ path: 'b.flac', title: 'B again', seconds: 5, lengthMs: 4200, album: 'Disc' }), false);
  assert.deepStrictEqual([state.songs.length, state.songs[1].lengthMs, state.songs[1].album], [3, 4200, 'Disc']);
  assert.strictEqual(store.takeReadSong({ path: 'd.flac', title: 'D', seconds: 7, lengthMs: 6100 }), true);
  assert.strictEqual(store.takeReadSong({ path: 'e.flac', title: 'E', seconds: 7, lengthMs: 6100 }), true);
  assert.strictEqual(state.songs.length, 5);
  assert.strictEqual(new TextDecoder().decode(state.songs[3].title), 'D');
  store.dropSongsFrom(3);
  assert.strictEqual(state.songs.length, 3);
  assert.strictEqual(state.results.stale, false, 'a reading taken back changes no plan');
});

// A module that wrote the state itself would leave the views it does not
// draw stale and the plans not marked out of date.
test('no module of the page but the store writes the state', () => {
  const writes = [
    /\bstate\.\w+(\.\w+)*\s*(=(?!=)|\+=|-=)/,
    /\bstate\.\w+\.(push|splice|pop|shift|unshift|set|delete|clear|add)\(/,
    /\bresults\.\w+\s*(=(?!=)|\+=|-=)/,
    /\bsongOf\(\)\.\w+\s*=(?!=)|\bsongByKey\([^)]*\)\.\w+\s*=(?!=)/,
  ];
  for (const name of fs.readdirSync(pageFolder).filter((file) => file.endsWith('.js') && file !== 'store.js')) {
    fs.readFileSync(path.join(pageFolder, name), 'utf8').split('\n').forEach((line, i) => {
      for (const write of writes) assert.doesNotMatch(line, write, name + ':' + (i + 1) + ' writes the state: ' + line.trim());
    });
  }
});

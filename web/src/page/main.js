// The page: songs in (audio files, a song list, the table), the tape and
// the question, the plans drawn, the report, and what the recording needs.
// The planning and every rule and text of the program come from the
// WebAssembly module; the views render from one state (store.js).
import { state, addView, render, restore, save, startDrawing } from './store.js';
import { engineReady, moduleReady, moduleSource } from './engine_here.js';
import { readAudioItems } from '../read/audio_files.js';
import { WorkerClient } from './worker_client.js';
import { songsView, wireSongs, openList } from './songs_view.js';
import { tapeView, wireTape, formArgs } from './tape_view.js';
import { wireShape } from './shape_view.js';
import { plansView, wirePlans, planOf } from './plans_view.js';
import { filesView, wireFiles, m3u8, jcardSvg, usablePlan } from './files_view.js';
import { plan, stopPlanning, songListBytes, useWorkers } from './plan_run.js';
import { $, encoder, shown, download, counted } from './page_io.js';
import { recordView, wireRecord, renderSide, playerState, useTestClock } from '../record/record_view.js';

const workers = new WorkerClient(moduleSource + '\n' + document.getElementById('worker-source').textContent);
useWorkers(workers);

// The work of the last visit is taken back at once, not when the module
// is loaded: the page may be left again before that.
if (restore() && state.songs.length) $('song-caption').textContent = 'Putting back your ' + counted(state.songs.length, 'song', 'songs') + '…';

addView(songsView);
addView(tapeView);
addView(plansView);
addView(filesView);
addView(recordView);

wireSongs();
wireTape();
wireShape();
wirePlans();
wireFiles();
wireRecord({ state, filesOf: (path) => state.files.get(path) || null, planOf, download, releaseWorkers: () => workers.releaseIdle() });
$('plan').addEventListener('click', plan);
$('stop-button').addEventListener('click', stopPlanning);

// Leaving with edits not saved to a file asks first (the browser keeps
// them too, but a person may not know that).
window.addEventListener('beforeunload', (event) => {
  if (!state.unsaved) return;
  event.preventDefault();
  event.returnValue = '';
});
window.addEventListener('pagehide', save);

// ---- The scripting hooks (see the README).
self.reelcalc = {
  // What `reelcalc NAME ARGS...` gives for a file NAME holding `list`.
  async run({ name, list, args = [] }) {
    const bytes = typeof list === 'string' ? encoder.encode(list) : new Uint8Array(list);
    const answer = await workers.request('run', { op: 'run', request: { name, list: bytes, args } });
    return answer.result;
  },
  songListText() { return shown(songListBytes()); },
  songListBytes() { return songListBytes(); },
  // The command line the page plans with, after the list's name.
  formArgs() { return formArgs(); },
  // For the tests: the plans drawn, the chosen plan's exports, timings.
  state: () => {
    const r = state.results;
    return {
      blocks: r && r.blocks ? r.blocks.count : 0, selected: r ? r.selected : -1,
      firstBlockMs: r ? r.firstBlockMs : null, planMs: r ? r.planMs : null, stale: !!(r && r.stale),
    };
  },
  // A plan out of date is refused with the reason, as its buttons are.
  m3u8: (s) => { usablePlan(s); return shown(m3u8(Number(s))); },
  m3u8Bytes: (s) => { usablePlan(s); return m3u8(Number(s)); },
  jcardSvg: () => { usablePlan(); return jcardSvg(); },
  openList: (text, name) => openList(typeof text === 'string' ? encoder.encode(text) : new Uint8Array(text), name),
  // The reader of audio files alone, as the choosers and a drop use it.
  readAudioItems: (source, onSong) => readAudioItems(source, onSong, { module: moduleReady }),
  // The Record view: a side's WAV file, the player, a clock for its view.
  renderSide,
  recordPlayer: playerState,
  recordClock: useTestClock,
  ready: null,
};

self.reelcalc.ready = engineReady.then(() => {
  workers.warm('plan');
  startDrawing();
  render('songs', 'tape', 'results', 'messages');
  document.body.dataset.ready = 'yes';
});

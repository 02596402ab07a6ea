// What the recording needs, for the plan chosen: its playlists, its case
// insert and the song list, each named after the plan. Out of date plans
// offer none of their files.
import { state, markSaved, setJcardTitle } from './store.js';
import { engine } from './engine_here.js';
import { caseInsertSvg } from '../draw/case_insert.js';
import { planDrawingSvg } from '../draw/plan_drawing.js';
import { planOf } from './plans_view.js';
import { songListBytes } from './plan_run.js';
import { $, download, encoder } from './page_io.js';

export function chosenPlan() {
  const results = state.results;
  if (!results || !results.blocks || results.selected < 0 || results.selected >= results.blocks.count) return null;
  return planOf(results, results.selected);
}

// The chosen plan's playlist of side s (bytes), written by the program's
// own writer: the playlist --playlists writes for that block, with the
// paths from the chosen folder.
export function m3u8(s) {
  const plan = chosenPlan();
  if (!plan || !plan.sides[s]) return null;
  const side = plan.sides[s];
  const songs = side.songs.map((song) => ({ title: encoder.encode(song.title), seconds: song.seconds, path: song.path, lengthMs: song.lengthMs }));
  return engine().sidePlaylist(engine().playlistName(plan.number, side.name), side.gap, side.maxTime, songs);
}

// The plan with each song's start along its side, as its playlist gives
// it: from the songs' recorded lengths where they have them.
function withStarts(plan) {
  for (const side of plan.sides) {
    const starts = engine().songStarts(side.gap, side.songs);
    side.songs.forEach((song, i) => { song.start = starts[i]; });
  }
  return plan;
}

export function jcardSvg() {
  const plan = chosenPlan();
  return plan ? caseInsertSvg(withStarts(plan), { title: state.jcardTitle }) : '';
}

// For the scripting hooks: the chosen plan's files, refused as the
// buttons are for a plan out of date, in the module's words; with `side`,
// a side of it (0 or 1) that it has.
export function usablePlan(...side) {
  const plan = chosenPlan();
  if (!plan) throw new Error(engine().planFilesRefusal(0));
  if (state.results.stale) throw new Error(engine().planFilesRefusal(plan.number));
  if (side.length && !(/^[01]$/.test(String(side[0])) && plan.sides[Number(side[0])])) {
    throw new Error(engine().planSideRefusal(plan.number, plan.sides.length, side[0]));
  }
  return plan;
}

// A plan's playlists are named as reelcalc --playlists=plan names them:
// plan-3-A.m3u8, plan-3.m3u8 for one side.
export function playlistFileName(plan, s) {
  return engine().playlistFileName('plan', plan.number, plan.sides[s].name);
}

function baseName() { return engine().savedFilesStem(state.listName); }

function render() {
  const results = state.results;
  const plan = chosenPlan();
  const usable = plan && !results.stale;
  $('download-m3u-a').disabled = !usable;
  $('download-m3u-b').disabled = !usable || plan.sides.length < 2;
  $('download-jcard').disabled = !usable;
  $('print-jcard').disabled = !usable;
  if (!plan) {
    $('chosen-plan').textContent = 'Choose a plan above.';
    $('chosen-drawing').textContent = '';
    $('jcard').textContent = '';
    return;
  }
  $('chosen-plan').textContent = 'Plan ' + plan.number + ' is chosen.' + (results.stale ? ' It is out of date: plan the tape again.' : '');
  // The chosen plan in full: every song's title listed under its bars.
  $('chosen-drawing').innerHTML = planDrawingSvg(plan, { width: Math.max(240, $('record').clientWidth) });
  $('jcard').innerHTML = caseInsertSvg(withStarts(plan), { title: state.jcardTitle });
}

export const filesView = {
  render(_, what) {
    const title = $('jcard-title');
    if (document.activeElement !== title && title.value !== state.jcardTitle) title.value = state.jcardTitle;
    if (what.has('results') || what.has('jcard')) render();
  },
};

export function wireFiles() {
  $('download-report').addEventListener('click', () => {
    const results = state.results;
    if (results && results.report && !results.stale) download(baseName() + '-report.txt', results.report.stdout, 'text/plain');
  });
  $('download-list').addEventListener('click', () => {
    download(baseName() + '.txt', songListBytes(), 'text/plain');
    markSaved();
  });
  for (const [id, s] of [['download-m3u-a', 0], ['download-m3u-b', 1]]) {
    $(id).addEventListener('click', () => {
      const plan = chosenPlan();
      if (plan && !state.results.stale && plan.sides[s]) download(playlistFileName(plan, s), m3u8(s), 'audio/x-mpegurl');
    });
  }
  $('download-jcard').addEventListener('click', () => {
    const plan = chosenPlan();
    if (plan && !state.results.stale) download('plan-' + plan.number + '-case-insert.svg', jcardSvg(), 'image/svg+xml');
  });
  $('print-jcard').addEventListener('click', () => window.print());
  // The title is part of the work kept; it changes no plan.
  $('jcard-title').addEventListener('input', () => setJcardTitle($('jcard-title').value));
}

// What the recording needs, for the plan chosen: its playlists, its case
// insert and the song list, each named after the plan. Out of date plans
// offer none of their files.
import { state, save } from './store.js';
import { engine } from './engine_here.js';
import { caseInsertSvg } from '../draw/case_insert.js';
import { planDrawingSvg } from '../draw/plan_drawing.js';
import { planOf } from './plans_view.js';
import { songListBytes } from './plan_run.js';
import { $, download, encoder } from './text.js';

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
  const songs = side.songs.map((song) => ({ title: encoder.encode(song.title), seconds: song.seconds, path: song.path }));
  return engine().sidePlaylist(engine().playlistName(plan.number, side.name), side.gap, side.maxTime, songs);
}

export function jcardSvg() {
  const plan = chosenPlan();
  return plan ? caseInsertSvg(plan, { title: $('jcard-title').value }) : '';
}

// Files named after the plan: plan-3-side-A.m3u8, plan-3.m3u8 for one side.
export function playlistFileName(plan, s) {
  const side = plan.sides[s].name;
  return 'plan-' + plan.number + (side ? '-side-' + side : '') + '.m3u8';
}

function baseName() { return state.listName.replace(/\.[^.]*$/, '') || 'songs'; }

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
  $('jcard').innerHTML = caseInsertSvg(plan, { title: $('jcard-title').value });
}

export const filesView = {
  render(_, what) { if (what.has('results')) render(); },
};

export function wireFiles() {
  $('download-report').addEventListener('click', () => {
    const results = state.results;
    if (results && results.report && !results.stale) download(baseName() + '-report.txt', results.report.stdout, 'text/plain');
  });
  $('download-list').addEventListener('click', () => {
    download(baseName() + '.txt', songListBytes(), 'text/plain');
    state.unsaved = false;
    save();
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
  $('jcard-title').addEventListener('input', render);
}

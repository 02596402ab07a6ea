// Planning: the list and the command line made from the state, the blocks
// streamed from the worker into state.results, the report and a listing's
// count asked beside them.
import { state, render } from './store.js';
import { engine, engineReady } from './engine_here.js';
import { BlockStore, KEEP_AT_MOST } from './block_store.js';
import { sideWindow, gapSeconds, stopCount, bestCount, formArgs, questionProblem } from './tape_view.js';
import { counted } from './page_io.js';

let client = null;
export function useWorkers(workerClient) { client = workerClient; }

// The page's song list in reelcalc's format (bytes): the bytes opened
// while nothing changed them, else the list with the songs' sources when
// every song has a path.
export function songListBytes() {
  if (state.sourceBytes) return state.sourceBytes;
  const w = sideWindow();
  const window = w.problem ? { min: 0, max: 0, note: '' } : w;
  return engine().listWithSources(stopCount() || 0, window.min, window.max, window.note, state.songs);
}

// A report of more than this many blocks is not made in the page.
export const REPORT_AT_MOST = 200000;

let planRun = 0;

function setStatus(text) {
  if (state.results) state.results.status = text;
  render('results');
}

export async function plan() {
  await engineReady;
  const e = engine();
  const badTime = state.songs.findIndex((song) => song.timeText !== null);
  const problem = !state.songs.length ? 'There are no songs to plan.'
    : badTime >= 0 ? 'The time of song ' + (badTime + 1) + ' is not a time; mend the marked box first.'
    : questionProblem();
  if (problem) {
    state.results = Object.assign(state.results || emptyResults(), { status: problem });
    render('results');
    return;
  }
  client.stop('plan');
  client.stop('side');
  const run = ++planRun;
  const list = songListBytes();
  const args = formArgs();
  const tape = state.tape;
  const stop = stopCount();
  const results = {
    run, stale: false, planning: true,
    question: tape.question, sides: tape.sides === 'both', window: sideWindow(), gap: gapSeconds(),
    inOrder: tape.sides === 'both' && !!tape.inOrder,
    planSongs: state.songs.map((song) => Object.assign({}, song)),
    blocks: new BlockStore(), selected: -1,
    // The blocks to come, when known: a best fit's N, a listing's count.
    expected: tape.question === 'best' ? Math.min(e.blockLimit(stop, 'best', bestCount()), KEEP_AT_MOST) : 0,
    report: null, reportNote: null, status: 'Planning…', count: null,
    started: performance.now(), firstBlockMs: null, planMs: null, listName: state.listName,
  };
  state.results = results;
  document.body.dataset.planning = 'yes';
  render('results');

  let drawn = false;
  const onBatch = (batch) => {
    if (run !== planRun) return;
    results.blocks.add(batch);
    if (!drawn) { drawn = true; results.firstBlockMs = performance.now() - results.started; }
    results.status = counted(results.blocks.count, 'plan', 'plans') + ' so far…';
    render('rows');
  };
  const report = results.question === 'list' ? reportForListing(list, args, stop, results) : runReport(list, args, results);
  try {
    const answer = await client.request('plan', { op: 'plan', list, args, intervalMs: 40, limit: KEEP_AT_MOST }, onBatch);
    if (run !== planRun) return;
    const result = answer.result;
    results.planMs = performance.now() - results.started;
    if (result.status !== 0) {
      results.status = result.error;
    } else if (results.question === 'count') {
      results.count = result.count;
      results.status = 'Combinations within the window: ' + result.count;
    } else {
      const kept = results.blocks.count;
      results.status = (kept === 0 ? 'No plan fits the window.' : counted(kept, 'plan', 'plans') + '.') +
        (answer.blocks >= KEEP_AT_MOST ? ' The page shows the first ' + KEEP_AT_MOST.toLocaleString('en') + '; the count tells how many there are.' : '');
      if (kept > 0 && results.selected < 0) results.selected = 0;
    }
  } catch (error) {
    if (run === planRun) results.status = error.message === 'stopped' ? 'Stopped.' : String(error.message);
  } finally {
    if (run === planRun) {
      results.planning = false;
      delete document.body.dataset.planning;
      render('results');
    }
  }
  await report.catch(() => {});
  if (run === planRun) document.body.dataset.done = String(run);
}

function emptyResults() {
  return { run: 0, stale: false, planning: false, blocks: null, selected: -1, status: '', report: null, reportNote: null, expected: 0 };
}

export function stopPlanning() {
  if (!state.results || !state.results.planning) return;
  planRun++;
  client.stop('plan');
  client.stop('side');
  const results = state.results;
  results.planning = false;
  delete document.body.dataset.planning;
  results.status = 'Stopped after ' + counted(results.blocks ? results.blocks.count : 0, 'plan', 'plans') + '.';
  render('results');
}

// A listing may run to millions of blocks, far past what a page can hold
// as text; it is counted first, which also tells the plans to come.
async function reportForListing(list, args, stop, results) {
  const counted = await client.request('side', { op: 'plan', list, args: args.filter((a) => !a.startsWith('--best')).concat(['--count']), intervalMs: 1e9 });
  if (results.run !== planRun) return;
  const all = counted.result.status === 0 ? BigInt(counted.result.count) : 0n;
  const limit = BigInt(engine().blockLimit(stop, 'list', 0));
  const blocks = limit > 0n && limit < all ? limit : all;
  results.expected = Number(blocks < BigInt(KEEP_AT_MOST) ? blocks : BigInt(KEEP_AT_MOST));
  if (blocks > BigInt(REPORT_AT_MOST)) {
    results.reportNote = 'This report holds ' + blocks.toLocaleString('en') +
      ' combinations, too many for the page to show or save. Set a stop count, ask for the best ones, or run reelcalc on the song list.';
    render('results');
    return;
  }
  await runReport(list, args, results);
}

async function runReport(list, args, results) {
  const answer = await client.request('side', { op: 'run', request: { name: results.listName, list, args } });
  if (results.run !== planRun) return;
  results.report = answer.result;
  render('results');
}

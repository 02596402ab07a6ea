// Planning: the list and the command line made from the state, the blocks
// streamed from the worker into state.results, the report and a listing's
// count asked beside them.
import { state, setResults, updateResults, addBlocks } from './store.js';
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

let planRun = 0;

export async function plan() {
  await engineReady;
  const e = engine();
  const badTime = state.songs.findIndex((song) => song.timeText !== null);
  const problem = e.songsProblem(state.songs.length, badTime + 1) || questionProblem();
  if (problem) {
    setResults(Object.assign(state.results || emptyResults(), { status: problem }));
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
  document.body.dataset.planning = 'yes';
  setResults(results);

  let drawn = false;
  const onBatch = (batch) => {
    if (run !== planRun) return;
    const first = !drawn;
    drawn = true;
    addBlocks(results, batch, (r) => Object.assign({ status: counted(r.blocks.count, 'plan', 'plans') + ' so far…' },
      first ? { firstBlockMs: performance.now() - r.started } : {}));
  };
  const report = results.question === 'list' ? reportForListing(list, args, stop, results) : runReport(list, args, results);
  const done = { planning: false };
  try {
    const answer = await client.request('plan', { op: 'plan', list, args, intervalMs: 40, limit: KEEP_AT_MOST }, onBatch);
    if (run !== planRun) return;
    const result = answer.result;
    done.planMs = performance.now() - results.started;
    if (result.status !== 0) {
      done.status = result.error;
    } else if (results.question === 'count') {
      done.count = result.count;
      done.status = 'Combinations within the window: ' + result.count;
    } else {
      const kept = results.blocks.count;
      done.status = (kept === 0 ? 'No plan fits the window.' : counted(kept, 'plan', 'plans') + '.') +
        (answer.blocks >= KEEP_AT_MOST ? ' The page shows the first ' + KEEP_AT_MOST.toLocaleString('en') + '; the count tells how many there are.' : '');
      if (kept > 0 && results.selected < 0) done.selected = 0;
    }
  } catch (error) {
    if (run === planRun) done.status = error.message === 'stopped' ? 'Stopped.' : String(error.message);
  } finally {
    if (run === planRun) {
      delete document.body.dataset.planning;
      updateResults(results, done, 'results');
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
  delete document.body.dataset.planning;
  updateResults(results, { planning: false,
    status: 'Stopped after ' + counted(results.blocks ? results.blocks.count : 0, 'plan', 'plans') + '.' }, 'results');
}

// A listing may run to millions of blocks, far past what a page can hold
// as text; it is counted first, which also tells the plans to come.
async function reportForListing(list, args, stop, results) {
  const counted = await client.request('side', { op: 'plan', list, args: args.filter((a) => !a.startsWith('--best')).concat(['--count']), intervalMs: 1e9 });
  if (results.run !== planRun) return;
  const all = counted.result.status === 0 ? BigInt(counted.result.count) : 0n;
  const limit = BigInt(engine().blockLimit(stop, 'list', 0));
  const blocks = limit > 0n && limit < all ? limit : all;
  updateResults(results, { expected: Number(blocks < BigInt(KEEP_AT_MOST) ? blocks : BigInt(KEEP_AT_MOST)) });
  // A report of more blocks than this is not made in the page.
  if (blocks > BigInt(engine().reportAtMost())) {
    updateResults(results, { reportNote: 'This report holds ' + blocks.toLocaleString('en') +
      ' combinations, too many for the page to show or save. Set a stop count, ask for the best ones, or run reelcalc on the song list.' }, 'results');
    return;
  }
  await runReport(list, args, results);
}

async function runReport(list, args, results) {
  const answer = await client.request('side', { op: 'run', request: { name: results.listName, list, args } });
  if (results.run !== planRun) return;
  updateResults(results, { report: answer.result }, 'results');
}

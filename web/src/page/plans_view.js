// The plans: the list of kept plans drawn as bars (only the rows in view
// are in the page), the status with its progress bar, and the report
// beside them. A list of more rows than one element may be tall is
// scrolled through a shorter one, its scroll position scaled, so that
// every plan is reached by scrolling and by keyboard.
import { state, selectPlan, scrollPlans } from './store.js';
import { engine } from './engine_here.js';
import { planDrawingHeight, planDrawingSvg } from '../draw/plan_drawing.js';
import { $, shown, counted } from './page_io.js';

// The row's heading above its drawing.
const ROW_HEAD = 34;
// Well below the tallest element browsers lay out (about 33 million
// pixels in Chromium, 17 million in Firefox).
export const TALLEST = 8000000;

function drawingWidth() { return Math.max(300, $('plan-list').clientWidth - 20); }

// Every row is as tall as the first: a row draws its bars only, whose
// height follows the width and the window, not the songs; its heading
// takes the lines the longest one needs at that width (two or three on a
// phone), so that no heading is cut.
function rowHeight(results) {
  if (!results.blocks || !results.blocks.count) return ROW_HEAD;
  const width = drawingWidth();
  return ROW_HEAD + (headLines(results, width) - 1) * HEAD_LINE +
    planDrawingHeight(planOf(results, 0), { width, songList: false });
}

// A heading's line, as page.css sets it.
const HEAD_LINE = 20;
let measured = { key: '', lines: 1 };
function headLines(results, width) {
  const key = results.run + ' ' + width;
  if (measured.key === key) return measured.lines;
  // The last plan's heading, the longest number, set as a row sets it.
  const probe = document.createElement('div');
  probe.className = 'plan-row';
  probe.style.visibility = 'hidden';
  probe.style.height = 'auto';
  const head = document.createElement('div');
  head.className = 'head';
  head.textContent = headText(planOf(results, results.blocks.count - 1), results.blocks.count - 1).replace(/\d/g, '0');
  probe.append(head);
  $('plan-list').append(probe);
  const lines = Math.max(1, Math.round(head.getBoundingClientRect().height / HEAD_LINE));
  probe.remove();
  measured = { key, lines: Math.min(lines, 4) };
  return measured.lines;
}

function headText(plan, i) {
  const e = engine();
  const sides = plan.sides;
  return 'Plan ' + (i + 1) + ': ' + sides.map((side) => (side.name ? 'side ' + side.name + ' ' : '') + e.timeText(side.total)).join(', ') +
    (sides.length > 1 ? ', difference ' + e.timeText(Math.abs(sides[0].total - sides[1].total)) : '') +
    ', unused ' + sides.map((side) => e.timeText(side.maxTime - side.total)).join(' and ');
}

// Where the view stands in the full height of the rows, in pixels, is
// the results' viewTop (a scaled scroll position cannot say it exactly).
function viewTopOf(results) { return results.viewTop || 0; }
// The scroll position the page last set, which stands for the viewTop.
let setScrollTop = -1;

function geometry(results) {
  const list = $('plan-list');
  const h = rowHeight(results);
  const count = results.blocks ? results.blocks.count : 0;
  const full = count * h;
  const spacer = Math.min(full, TALLEST);
  const room = Math.max(1, list.clientHeight);
  return { list, h, count, full, spacer, room };
}

// The scroll position that shows the view from `top`.
function scrollTopFor(g, top) {
  return g.full > g.room ? top * (g.spacer - g.room) / (g.full - g.room) : 0;
}

function clampedTop(g, top) { return Math.max(0, Math.min(top, Math.max(0, g.full - g.room))); }

// The list shows the rows from the results' viewTop: its scroll position
// is set to stand for it where it does not.
function syncScroll(g, results) {
  const wanted = scrollTopFor(g, clampedTop(g, viewTopOf(results)));
  if (Math.abs(g.list.scrollTop - wanted) >= 1) g.list.scrollTop = wanted;
  setScrollTop = g.list.scrollTop;
}

function scrollToTop(g, top) {
  const results = state.results;
  scrollPlans(results, clampedTop(g, top));
  syncScroll(g, results);
}

function onScroll() {
  if (Math.abs($('plan-list').scrollTop - setScrollTop) < 1) { scheduleRows(); return; }
  setScrollTop = -1;
  const results = state.results;
  if (!results || !results.blocks) return;
  const g = geometry(results);
  const scrollable = g.spacer - g.room;
  scrollPlans(results, scrollable > 0 ? g.list.scrollTop * (g.full - g.room) / scrollable : 0);
}

let rowsScheduled = false;
function scheduleRows() {
  if (rowsScheduled) return;
  rowsScheduled = true;
  requestAnimationFrame(() => { rowsScheduled = false; renderRows(); });
}

// The plan in the form the drawings take (see draw/plan_drawing.js).
export function planOf(results, i) {
  const sides = results.blocks.get(i);
  return {
    number: i + 1,
    // With the list's order kept, the song side A ends on: where the tape turns.
    turnAfter: results.inOrder && sides.length > 1 && sides[0].songs.length ? Math.max(...sides[0].songs) : 0,
    sides: sides.map((side, s) => ({
      name: sides.length > 1 ? 'AB'[s] : '', minTime: results.window.min, maxTime: results.window.max, gap: results.gap,
      total: side.total,
      songs: side.songs.map((k) => {
        const song = results.planSongs[k - 1];
        return { number: k, title: shown(song.title), seconds: song.seconds, required: song.required, path: song.path, lengthMs: song.lengthMs };
      }),
    })),
  };
}

function planRow(results, i, top, h, width) {
  const plan = planOf(results, i);
  const row = document.createElement('div');
  row.className = 'plan-row';
  row.id = 'plan-' + i;
  row.setAttribute('role', 'option');
  row.setAttribute('aria-selected', String(i === results.selected));
  row.setAttribute('aria-setsize', String(results.blocks.count));
  row.setAttribute('aria-posinset', String(i + 1));
  row.style.top = top + 'px';
  row.style.height = h + 'px';
  const head = document.createElement('div');
  head.className = 'head';
  head.textContent = headText(plan, i);
  row.append(head);
  row.insertAdjacentHTML('beforeend', planDrawingSvg(plan, { width, songList: false }));
  row.addEventListener('click', () => select(i));
  return row;
}

function renderRows() {
  const results = state.results;
  const list = $('plan-list');
  for (const row of [...list.querySelectorAll('.plan-row')]) row.remove();
  if (!results || !results.blocks || !results.blocks.count) {
    $('plan-spacer').style.height = '0px';
    list.removeAttribute('aria-activedescendant');
    return;
  }
  const g = geometry(results);
  $('plan-spacer').style.height = g.spacer + 'px';
  const viewTop = clampedTop(g, viewTopOf(results));
  syncScroll(g, results);
  const first = Math.max(0, Math.floor(viewTop / g.h) - 2);
  const last = Math.min(g.count, Math.ceil((viewTop + g.room) / g.h) + 2);
  // Rows stand where the view is: the scroll position, plus their place
  // from the view's top.
  const offset = list.scrollTop - viewTop;
  const width = drawingWidth();
  const fragment = document.createDocumentFragment();
  for (let i = first; i < last; ++i) fragment.append(planRow(results, i, offset + i * g.h, g.h, width));
  list.append(fragment);
  if (results.selected >= 0) list.setAttribute('aria-activedescendant', 'plan-' + results.selected);
  else list.removeAttribute('aria-activedescendant');
}

export function select(i) {
  const results = state.results;
  if (!results || !results.blocks || i < 0 || i >= results.blocks.count) return;
  const g = geometry(results);
  const viewTop = viewTopOf(results);
  if (i * g.h < viewTop) scrollToTop(g, i * g.h);
  else if ((i + 1) * g.h > viewTop + g.room) scrollToTop(g, (i + 1) * g.h - g.room);
  selectPlan(i);
}

function renderSummary(results) {
  const summary = $('plans-summary');
  const notice = $('results-notice');
  if (!results || !results.blocks) { summary.textContent = ''; notice.hidden = true; return; }
  const count = results.blocks.count;
  summary.textContent = count ? counted(count, 'plan', 'plans') + (results.question === 'best' ? ', the best first.' : ', in the order of the report.') : '';
  notice.hidden = !results.stale;
  notice.textContent = results.stale
    ? 'These plans are out of date: the songs or the question changed after they were made. Plan the tape again to bring them up to date.' : '';
  $('results').classList.toggle('stale', !!results.stale);
}

function renderStatus(results) {
  $('plan-status').textContent = results ? results.status : '';
  $('stop-button').disabled = !(results && results.planning);
  const bar = $('plan-progress');
  bar.hidden = !(results && results.planning);
  if (results && results.planning) {
    if (results.expected > 0) {
      bar.max = results.expected;
      bar.value = Math.min(results.blocks.count, results.expected);
    } else {
      bar.removeAttribute('value');
    }
  }
}

function renderReport(results) {
  const pane = $('report');
  const stale = !!(results && results.stale);
  $('report-heading').textContent = 'The report, as reelcalc writes it' + (stale ? ' (out of date)' : '');
  if (!results || (!results.report && !results.reportNote)) {
    pane.textContent = '';
    pane.classList.remove('note');
  } else if (results.reportNote) {
    pane.classList.add('note');
    pane.textContent = results.reportNote;
  } else {
    pane.classList.remove('note');
    const r = results.report;
    pane.textContent = shown(r.stdout) + (r.stderr.length ? '\n' + shown(r.stderr) : '');
  }
  $('download-report').disabled = !(results && results.report) || stale;
}

export const plansView = {
  render(_, what) {
    const results = state.results;
    if (what.has('rows')) { renderStatus(results); scheduleRows(); return; }
    if (!what.has('results')) return;
    renderSummary(results);
    renderStatus(results);
    renderReport(results);
    renderRows();
  },
};

export function wirePlans() {
  const list = $('plan-list');
  list.addEventListener('scroll', onScroll);
  // Where the scroll position is scaled, the wheel moves the rows by its
  // own distance, so that no row is passed over.
  list.addEventListener('wheel', (e) => {
    const results = state.results;
    if (!results || !results.blocks || e.ctrlKey) return;
    const g = geometry(results);
    if (g.full <= g.spacer) return;
    e.preventDefault();
    const step = e.deltaMode === 1 ? 40 : e.deltaMode === 2 ? g.room : 1;
    scrollToTop(g, viewTopOf(results) + e.deltaY * step);
  }, { passive: false });
  list.addEventListener('keydown', (e) => {
    const results = state.results;
    if (!results || !results.blocks || !results.blocks.count) return;
    const page = Math.max(1, Math.floor(list.clientHeight / rowHeight(results)));
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
    const last = results.blocks.count - 1;
    if (e.key in moves) { e.preventDefault(); select(Math.max(0, Math.min(last, results.selected + moves[e.key]))); }
    if (e.key === 'Home') { e.preventDefault(); select(0); }
    if (e.key === 'End') { e.preventDefault(); select(last); }
  });
  list.addEventListener('focus', () => { if (state.results && state.results.selected < 0) select(0); });
  window.addEventListener('resize', scheduleRows);
}

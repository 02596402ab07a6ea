// The case insert of a plan (a J-card): one SVG document at its true size,
// to print and cut out. The card is 101.6 mm square and folds into three
// panels that stand as tall as the case: the flap (25.4 mm) that tucks in
// at the back, the spine (12.7 mm) with the title, and the front (63.5 mm)
// with the title and each side's songs in a panel of its own under the
// side's name and total, each song after its start along the side. Around
// the card a margin holds the cut marks at its corners and the fold marks
// above and below each fold.
//
//   caseInsertSvg(plan, { title }) -> the SVG document (text)
//
// Units are millimetres. Titles wrap, and shrink where wrapping is not
// enough, by the widths of text_layout.js: nothing is cut and nothing overlaps.
// For scripts and tests: each panel is a g.panel with data-panel (flap,
// spine, front, side-A, side-B, or side for a plan of one side) whose
// rect.panel-box bounds every text in it; each song a g.entry with
// data-song and data-start (seconds).
import { FONT_FAMILY, countLines, escapeXml, fitText, textWidth, timeText, wrapText, ASCENT, DESCENT } from './text_layout.js';

export const CARD = 101.6;
export const FLAP = 25.4;
export const SPINE = 12.7;
export const FRONT = CARD - FLAP - SPINE;
const MARGIN = 10;
const PAD = 3;
const LEADING = 1.25;
const ENTRY_MAX = 3.2, ENTRY_MIN = 0.3;
// A side's name and total, never smaller than its songs.
const HEAD_SIZE = 3.6;
const COLUMNS_MAX = 4;

const n = (x) => String(Math.round(x * 1000) / 1000);
const blockHeight = (lines, size) => (lines - 1) * LEADING * size + (ASCENT + DESCENT) * size;

function textElement(x, y, size, content, { anchor = 'start', bold = false, cls = '', rotate = false } = {}) {
  return `<text${cls ? ` class="${cls}"` : ''} x="${n(x)}" y="${n(y)}" font-size="${n(size)}"` +
    (anchor !== 'start' ? ` text-anchor="${anchor}"` : '') + (bold ? ' font-weight="bold"' : '') +
    (rotate ? ` transform="rotate(90 ${n(x)} ${n(y)})"` : '') + `>${escapeXml(content)}</text>`;
}

// Each song of a side with where it starts along the side, pauses
// included: song.start where the plan gives it (the second its playlist
// says, from the songs' recorded lengths), else the times before it added.
function timeline(side) {
  let at = 0;
  return side.songs.map((song, i) => {
    if (i > 0) at += Math.max(0, side.gap || 0);
    const entry = { song, start: typeof song.start === 'number' ? song.start : at };
    at += Math.max(0, song.seconds);
    return entry;
  });
}

// The songs of one side set at `size` in `columns` columns of a box
// `width` wide: each entry's lines and the height of the tallest column.
function setEntries(entries, width, size, columns) {
  const gutter = 1.6 * size;
  const columnWidth = (width - gutter * (columns - 1)) / columns;
  const startWidth = Math.max(...entries.map((e) => textWidth(timeText(e.start), size)), textWidth('0:00', size));
  const indent = startWidth + 0.8 * size;
  if (columnWidth - indent < 4 * size) return null;
  const set = entries.map((e) => ({ ...e, count: countLines(e.song.title, columnWidth - indent, size) }));
  const total = set.reduce((k, e) => k + e.count, 0);
  const perColumn = Math.ceil(total / columns);
  let column = 0, used = 0, tallest = 0;
  for (const e of set) {
    if (used > 0 && used + e.count > perColumn && column < columns - 1) { column++; used = 0; }
    e.column = column;
    e.line = used;
    used += e.count;
    tallest = Math.max(tallest, used);
  }
  return { set, size, columnWidth, gutter, startWidth, indent, height: tallest ? blockHeight(tallest, size) : 0 };
}

// The fewest columns that set a side lowest, at one size.
function bestSetting(entries, width, size) {
  let best = null;
  for (let columns = 1; columns <= COLUMNS_MAX; ++columns) {
    const setting = setEntries(entries, width, size, columns);
    if (setting && (!best || setting.height < best.height - 1e-9)) best = setting;
  }
  return best;
}

// The side panels' heights at one entry size, headings and padding included.
const SIDE_PAD = 1.5;
const headHeight = () => blockHeight(1, HEAD_SIZE) + 1.2;
function sidesAt(sides, width, size) {
  return sides.map((side) => {
    const entries = timeline(side);
    const setting = entries.length ? bestSetting(entries, width - 2 * SIDE_PAD, size) : { set: [], height: 0, size };
    return setting && { side, setting, height: 2 * SIDE_PAD + headHeight() + (entries.length ? 1 + setting.height : 0) };
  });
}

// The largest entry size, in steps of 0.05 mm, at which every side fits.
function fitSides(sides, width, height) {
  const gaps = (sides.length - 1) * 2;
  const fits = (size) => {
    const set = sidesAt(sides, width, size);
    return set.every(Boolean) && set.reduce((k, s) => k + s.height, 0) + gaps <= height ? set : null;
  };
  let lo = Math.round(ENTRY_MIN / 0.05), hi = Math.round(ENTRY_MAX / 0.05);
  const largest = fits(hi * 0.05);
  if (largest) return largest;
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (fits(mid * 0.05)) lo = mid; else hi = mid;
  }
  const found = fits(lo * 0.05);
  if (found) return found;
  // Titles past all reason: smaller still, until they fit.
  for (let size = ENTRY_MIN * 0.8; ; size *= 0.8) {
    const set = fits(size);
    if (set || size < 1e-3) return set || sidesAt(sides, width, size).map((s, i) => s || { side: sides[i], setting: { set: [], height: 0, size }, height: 0 });
  }
}

function drawSidePanel(out, { side, setting, height }, x, y, width) {
  const id = escapeXml(side.name ? 'side-' + side.name : 'side');
  out.push(`<g class="panel" data-panel="${id}"><rect class="panel-box" x="${n(x)}" y="${n(y)}" width="${n(width)}" height="${n(height)}" fill="none" stroke="#1b1b1b" stroke-width="0.25" rx="1"/>`);
  const inner = width - 2 * SIDE_PAD;
  const headY = y + SIDE_PAD + ASCENT * HEAD_SIZE;
  const total = timeText(side.total);
  const totalW = textWidth(total, HEAD_SIZE, true);
  const name = side.name ? 'Side ' + side.name : 'Songs';
  // A side's name never runs into its total: it shrinks first.
  const nameFit = fitText(name, { width: inner - totalW - 2, height: HEAD_SIZE * 1.3, max: HEAD_SIZE, min: 0.5, bold: true });
  out.push(textElement(x + SIDE_PAD, headY, nameFit.size, nameFit.lines[0], { bold: true, cls: 'side-name' }));
  out.push(textElement(x + width - SIDE_PAD, headY, HEAD_SIZE, total, { anchor: 'end', bold: true, cls: 'side-total' }));
  const top = y + SIDE_PAD + headHeight() + 1;
  const { size } = setting;
  for (const e of setting.set) {
    const ex = x + SIDE_PAD + e.column * (setting.columnWidth + setting.gutter);
    const ey = top + e.line * LEADING * size + ASCENT * size;
    out.push(`<g class="entry" data-song="${escapeXml(String(e.song.number))}" data-start="${e.start}">` +
      textElement(ex + setting.startWidth, ey, size, timeText(e.start), { anchor: 'end', cls: 'start' }) +
      wrapText(e.song.title, setting.columnWidth - setting.indent, size).map((text, i) => textElement(ex + setting.indent, ey + i * LEADING * size, size, text, { cls: 'title' })).join('') + '</g>');
  }
  out.push('</g>');
}

// Lines set across a tall narrow panel, turned to read from top to bottom,
// the first line nearest the panel's right edge; centred both ways.
function drawTurned(out, fit, { left, right, top, bottom }, bold, cls) {
  const across = blockHeight(fit.lines.length, fit.size);
  const first = (left + right) / 2 + across / 2 - ASCENT * fit.size;
  fit.lines.forEach((text, i) => out.push(textElement(first - i * LEADING * fit.size, (top + bottom) / 2, fit.size, text,
    { anchor: 'middle', bold, rotate: true, cls })));
}

function panelBox(id, x, width) {
  return `<g class="panel" data-panel="${id}"><rect class="panel-box" x="${n(x)}" y="${MARGIN}" width="${n(width)}" height="${CARD}" fill="none"/>`;
}

export function caseInsertSvg(plan, options = {}) {
  const title = String(options.title || '').trim();
  const size = CARD + 2 * MARGIN;
  const out = [];
  const x0 = MARGIN, y0 = MARGIN;
  out.push(`<rect class="card" x="${x0}" y="${y0}" width="${CARD}" height="${CARD}" fill="#ffffff" stroke="#c8c8c8" stroke-width="0.1"/>`);

  // Cut marks at the corners, fold marks beyond the edges, the folds faint across the card.
  let marks = '';
  for (const x of [x0, x0 + CARD]) for (const [y, d] of [[y0, -1], [y0 + CARD, 1]]) {
    marks += `M${n(x)} ${n(y + d * 2)}v${n(d * 6)}M${n(x + (x === x0 ? -2 : 2))} ${n(y)}h${n(x === x0 ? -6 : 6)}`;
  }
  out.push(`<path class="cut-marks" d="${marks}" stroke="#1b1b1b" stroke-width="0.2" fill="none"/>`);
  let folds = '', faint = '';
  for (const x of [x0 + FLAP, x0 + FLAP + SPINE]) {
    folds += `M${n(x)} 1.5V${n(y0 - 2)}M${n(x)} ${n(y0 + CARD + 2)}V${n(size - 1.5)}`;
    faint += `M${n(x)} ${n(y0)}V${n(y0 + CARD)}`;
  }
  out.push(`<path class="fold-marks" d="${folds}" stroke="#1b1b1b" stroke-width="0.2" stroke-dasharray="1 0.7" fill="none"/>`);
  out.push(`<path class="folds" d="${faint}" stroke="#c8c8c8" stroke-width="0.15" stroke-dasharray="0.6 0.6" fill="none"/>`);

  // The flap: the title and the sides' totals.
  const totals = plan.sides.map((side) => (side.name ? 'Side ' + side.name + ' ' : '') + timeText(side.total)).join(' · ') +
    (plan.sides.length > 1 ? ' · ' + timeText(plan.sides.reduce((k, side) => k + side.total, 0)) + ' in all' : '');
  out.push(panelBox('flap', x0, FLAP));
  {
    const length = CARD - 2 * PAD, across = FLAP - 2 * PAD;
    const titleFit = title ? fitText(title, { width: length, height: across * 0.55, max: 5, min: 2.5, maxLines: 2, leading: LEADING, bold: true }) : null;
    const titleAcross = titleFit ? blockHeight(titleFit.lines.length, titleFit.size) : 0;
    const totalsFit = fitText(totals, { width: length, height: across - titleAcross - (titleFit ? 1.5 : 0), max: 3.5, min: 2, maxLines: 3, leading: LEADING });
    const totalsAcross = blockHeight(totalsFit.lines.length, totalsFit.size);
    // Both blocks centred across the flap as one, the title first (rightmost).
    const block = titleAcross + (titleFit ? 1.5 : 0) + totalsAcross;
    const right = x0 + FLAP / 2 + block / 2;
    const span = { top: y0 + PAD, bottom: y0 + CARD - PAD };
    if (titleFit) drawTurned(out, titleFit, { left: right - titleAcross, right, ...span }, true, 'flap-title');
    drawTurned(out, totalsFit, { left: right - block, right: right - block + totalsAcross, ...span }, false, 'flap-totals');
  }
  out.push('</g>');

  // The spine: the title alone.
  out.push(panelBox('spine', x0 + FLAP, SPINE));
  if (title) {
    const fit = fitText(title, { width: CARD - 2 * PAD, height: SPINE - 2 * 1.2, max: 6, min: 2.5, maxLines: 2, leading: LEADING, bold: true });
    drawTurned(out, fit, { left: x0 + FLAP + 1.2, right: x0 + FLAP + SPINE - 1.2, top: y0 + PAD, bottom: y0 + CARD - PAD }, true, 'spine-title');
  }
  out.push('</g>');

  // The front: the title over the sides' panels.
  const fx = x0 + FLAP + SPINE + PAD, fw = FRONT - 2 * PAD;
  out.push(panelBox('front', x0 + FLAP + SPINE, FRONT));
  // The title takes up to a quarter of the front, less where the songs
  // would otherwise be set smaller than they read well.
  const setFront = (titleHeight) => {
    const fit = title ? fitText(title, { width: fw, height: titleHeight, max: 7, min: 3, maxLines: 3, leading: LEADING, bold: true }) : null;
    const top = y0 + PAD + (fit ? blockHeight(fit.lines.length, fit.size) + 2.5 : 0);
    return { fit, top, sides: fitSides(plan.sides, fw, y0 + CARD - PAD - top) };
  };
  let front = setFront(24);
  const entrySize = (f) => Math.min(...f.sides.map((s) => s.setting.size));
  if (title && entrySize(front) < 2) {
    const smaller = setFront(10);
    if (entrySize(smaller) > entrySize(front)) front = smaller;
  }
  if (front.fit) {
    front.fit.lines.forEach((text, i) => out.push(textElement(fx, y0 + PAD + ASCENT * front.fit.size + i * LEADING * front.fit.size, front.fit.size, text,
      { bold: true, cls: 'front-title' })));
  }
  let y = front.top;
  const sides = front.sides;
  // The panels share what room is left, so that they end with the front.
  const left = y0 + CARD - PAD - y - sides.reduce((k, s) => k + s.height, 0) - 2 * Math.max(0, sides.length - 1);
  if (left > 0) for (const s of sides) s.height += left / sides.length;
  sides.forEach((s, i) => {
    drawSidePanel(out, s, fx, y, fw);
    y += s.height + (i < sides.length - 1 ? 2 : 0);
  });
  out.push('</g>');

  const name = 'Case insert' + (title ? ' for ' + title : '') + ', plan ' + plan.number;
  return '<?xml version="1.0" encoding="UTF-8"?>\n' +
    `<svg xmlns="http://www.w3.org/2000/svg" width="${n(size)}mm" height="${n(size)}mm" viewBox="0 0 ${n(size)} ${n(size)}"` +
    ` role="img" aria-label="${escapeXml(name)}" font-family="${FONT_FAMILY.replace(/'/g, '&apos;')}" fill="#1b1b1b">` +
    `<title>${escapeXml(name)}</title>${out.join('')}</svg>\n`;
}

// A plan drawn: for each side a bar as long as its window's upper limit,
// one segment per song to scale, the pauses, the window's limits, a minute
// scale, and under the bar the side's songs listed with their numbers,
// titles and times.
//
//   planDrawingSvg(plan, { width, songList }) -> SVG markup
//   planDrawingHeight(plan, options) -> its height
//   plan = { number, sides: [{ name: 'A' | 'B' | '', minTime, maxTime, gap,
//            total, songs: [{ number, title, seconds, required }] }] }
//
// width is at least 240. songList: false leaves out the list (and the
// legend of the required mark): the bars alone, whose height then depends
// only on the width and the sides' windows, the same for every plan of one
// question.
//
// Lengths are CSS pixels, one unit a pixel, so the text keeps its size in
// a narrow window. Times are seconds. Colours come from the page's custom
// properties (--ink, --paper, --line, --gap, --window, --side-a, --side-a-2,
// --side-b, --side-b-2, --on-side) where it sets them, text from
// currentColor, so that a dark scheme reaches the drawing; without them it
// draws in its own light colours.
//
// For scripts and tests: each song's segment is a g.song with data-song
// (its number), data-seconds and a <title> naming it; each pause a g.pause
// with data-pause (the song it follows, counted along the side) and
// data-seconds; a required song's segment holds a path.required-mark; the
// window's rect.window spans the bar, g.unused the tape left over.
import { FONT_FAMILY, escapeXml, textWidth, timeText, wrapText, ASCENT, DESCENT } from './text_layout.js';

// A pause narrower than this is still drawn this wide, over the ends of
// the songs beside it, so that it shows at any scale.
export const MIN_PAUSE_PX = 3;

const PAD = 4;
const BAR = 30;
const MARK = 9;            // the strip above the bar that holds required marks
const HEAD_SIZE = 14, SCALE_SIZE = 11, NUMBER_SIZE = 12, ENTRY_SIZE = 13, LEADING = 1.3;
const COLUMN_MIN = 250, COLUMNS_MAX = 3;

// One style attribute for a shape: fill and stroke from the page's custom
// properties, with fallbacks.
const paint = (fill, stroke) => 'style="' + [fill && `fill:var(--${fill[0]},${fill[1]})`,
  stroke && `stroke:var(--${stroke[0]},${stroke[1]})`].filter(Boolean).join(';') + '"';
const INK = ['ink', '#1b1b1b'];
const FILLS = {
  A: ['side-a', '#1f5f99', 'side-a-2', '#3d7fbf'],
  B: ['side-b', '#8a3b12', 'side-b-2', '#b35a26'],
};
const n = (x) => String(Math.round(x * 100) / 100);

function textElement(x, y, size, content, { anchor = 'start', bold = false, cls = '', fill = null } = {}) {
  return `<text${cls ? ` class="${cls}"` : ''} x="${n(x)}" y="${n(y)}" font-size="${size}"` +
    (anchor !== 'start' ? ` text-anchor="${anchor}"` : '') + (bold ? ' font-weight="bold"' : '') +
    (fill ? ' ' + paint(fill) : ' fill="currentColor"') + `>${escapeXml(content)}</text>`;
}

// A downward triangle: the mark of a required song, on the bar and in the list.
function requiredMark(cx, top, size) {
  return `<path class="required-mark" d="M${n(cx - size / 2)} ${n(top)}h${n(size)}l${n(-size / 2)} ${n(size)}z" ${paint(INK)}/>`;
}

// Minute steps between labelled ticks, the smallest that leaves room for a
// label: room enough that "0 min" at the start and a last label pushed in
// from the drawing's edge never meet their neighbours.
function scaleStep(scale) {
  const room = textWidth('000 min', SCALE_SIZE) + 8;
  for (const minutes of [1, 2, 5, 10, 15, 20, 30, 60, 120, 300, 600]) if (minutes * 60 * scale >= room) return minutes;
  return 1200;
}

function drawScale(out, x0, scale, seconds, y, right) {
  const step = scaleStep(scale);
  const minor = step >= 5 && 60 * scale >= 4 ? 1 : step >= 10 ? step / 5 : step;
  let ticks = `<path class="scale" d="`;
  for (let m = 0; m * 60 <= seconds; m += minor) ticks += `M${n(x0 + m * 60 * scale)} ${n(y)}v${m % step === 0 ? 6 : 3}`;
  out.push(ticks + `" stroke-width="1" ${paint(null, INK)}/>`);
  const baseline = y + 6 + SCALE_SIZE * ASCENT;
  for (let m = 0; m * 60 <= seconds; m += step) {
    const x = x0 + m * 60 * scale;
    if (m === 0) { out.push(textElement(x, baseline, SCALE_SIZE, '0 min', { cls: 'scale-label' })); continue; }
    const w = textWidth(String(m), SCALE_SIZE);
    if (x + w / 2 <= right) out.push(textElement(x, baseline, SCALE_SIZE, String(m), { anchor: 'middle', cls: 'scale-label' }));
    else out.push(textElement(right, baseline, SCALE_SIZE, String(m), { anchor: 'end', cls: 'scale-label' }));
  }
  return baseline + SCALE_SIZE * DESCENT;
}

// The songs of a side, listed in columns: mark, number, title (wrapped),
// time. Returns the height used.
function drawSongList(out, side, x0, width, top) {
  const columns = Math.max(1, Math.min(COLUMNS_MAX, Math.floor(width / COLUMN_MIN)));
  const gutter = 12;
  const columnWidth = (width - gutter * (columns - 1)) / columns;
  const markW = MARK + 3;
  const numberW = textWidth('99', ENTRY_SIZE, true);
  const timeW = textWidth('999:99', ENTRY_SIZE);
  const titleW = Math.max(20, columnWidth - markW - numberW - 6 - timeW - 6);
  const line = ENTRY_SIZE * LEADING;
  const entries = side.songs.map((song) => ({ song, lines: wrapText(song.title, titleW, ENTRY_SIZE) }));
  const totalLines = entries.reduce((k, e) => k + e.lines.length, 0);
  const perColumn = Math.ceil(totalLines / columns);
  let column = 0, used = 0, tallest = 0;
  for (const { song, lines } of entries) {
    if (used > 0 && used + lines.length > perColumn && column < columns - 1) { column++; used = 0; }
    const x = x0 + column * (columnWidth + gutter);
    const y = top + used * line + ENTRY_SIZE * ASCENT;
    out.push(`<g class="entry" data-song="${escapeXml(String(song.number))}">`);
    if (song.required) out.push(requiredMark(x + MARK / 2, y - ENTRY_SIZE * 0.7, MARK));
    out.push(textElement(x + markW + numberW, y, ENTRY_SIZE, String(song.number), { anchor: 'end', bold: true, cls: 'number' }));
    lines.forEach((text, i) => out.push(textElement(x + markW + numberW + 6, y + i * line, ENTRY_SIZE, text, { cls: 'title' })));
    out.push(textElement(x + columnWidth, y, ENTRY_SIZE, timeText(song.seconds), { anchor: 'end', cls: 'time' }));
    out.push('</g>');
    used += lines.length;
    tallest = Math.max(tallest, used);
  }
  return tallest ? (tallest - 1) * line + (ASCENT + DESCENT) * ENTRY_SIZE : 0;
}

function drawSide(out, side, width, top, songList) {
  const x0 = PAD, x1 = width - PAD, inner = x1 - x0;
  const gap = Math.max(0, side.gap || 0);
  const used = side.songs.reduce((k, s) => k + Math.max(0, s.seconds), 0) + gap * Math.max(0, side.songs.length - 1);
  const span = Math.max(1, side.maxTime, used);
  const scale = inner / span;
  const unused = side.maxTime - used;

  // The side's name and totals.
  const head = (side.name ? 'Side ' + side.name + ': ' : '') + timeText(side.total) + ' of ' + timeText(side.maxTime) +
    ', ' + timeText(unused) + ' unused';
  const headLines = wrapText(head, inner, HEAD_SIZE, true);
  // Without the list the height must not depend on the plan (a list of
  // plans places rows by it): room for the longest heading the window allows.
  const longest = timeText(-Math.max(side.maxTime, used));
  const room = songList ? headLines.length
    : Math.max(headLines.length, wrapText((side.name ? 'Side ' + side.name + ': ' : '') + longest + ' of ' + longest + ', ' + longest + ' unused', inner, HEAD_SIZE, true).length);
  let y = top;
  headLines.forEach((text, i) => out.push(textElement(x0, y + HEAD_SIZE * ASCENT + i * HEAD_SIZE * LEADING, HEAD_SIZE, text, { bold: true, cls: 'side-head' })));
  y += (room - 1) * HEAD_SIZE * LEADING + (ASCENT + DESCENT) * HEAD_SIZE + 4;

  // The window: a bracket from its lower limit to its upper, named above it.
  const minX = x0 + Math.max(0, Math.min(side.minTime, span)) * scale;
  const maxX = x0 + Math.max(0, Math.min(side.maxTime, span)) * scale;
  const label = 'window ' + timeText(side.minTime) + ' to ' + timeText(side.maxTime);
  const labelW = textWidth(label, SCALE_SIZE);
  const labelX = Math.max(x0, Math.min(maxX, x1) - labelW);
  out.push(textElement(labelX, y + SCALE_SIZE * ASCENT, SCALE_SIZE, label, { cls: 'window-label' }));
  y += (ASCENT + DESCENT) * SCALE_SIZE + 2;
  const bracketY = y + 2;
  out.push(`<path class="window-limits" d="M${n(minX)} ${n(bracketY + 5)}V${n(bracketY)}H${n(maxX)}V${n(bracketY + 5)}" fill="none" stroke-width="2" ${paint(null, INK)}/>`);
  y = bracketY + 4;
  const markTop = y;
  const barTop = markTop + MARK + 2;

  // The bar and its segments keep their exact lengths, for a script to
  // measure against their times.
  out.push(`<rect class="window" x="${x0}" y="${n(barTop)}" width="${inner}" height="${BAR}" stroke-width="1" ${paint(['paper', '#ffffff'], ['line', '#8a8a8a'])}/>`);
  // The stretch where the side may end, tinted behind the songs.
  out.push(`<rect class="window-range" x="${n(minX)}" y="${n(barTop)}" width="${n(Math.max(0, maxX - minX))}" height="${BAR}" ${paint(['window', '#dcebd3'])}/>`);
  const fills = FILLS[side.name] || FILLS.A;
  let x = x0;
  const pauses = [];
  side.songs.forEach((song, i) => {
    if (i > 0 && gap > 0) { pauses.push({ after: i, x, w: gap * scale }); x += gap * scale; }
    const w = Math.max(0, song.seconds) * scale;
    const shade = i % 2 === 0 ? fills.slice(0, 2) : fills.slice(2, 4);
    const name = song.number + '. ' + song.title + ', ' + timeText(song.seconds) + (song.required ? ', required' : '');
    out.push(`<g class="song${song.required ? ' required' : ''}" data-song="${escapeXml(String(song.number))}" data-seconds="${escapeXml(String(song.seconds))}" role="img">` +
      `<title>${escapeXml(name)}</title>` +
      `<rect x="${x}" y="${n(barTop)}" width="${w}" height="${BAR}" ${paint(shade)}/>`);
    const label = String(song.number);
    if (textWidth(label, NUMBER_SIZE, true) + 4 <= w) {
      out.push(textElement(x + w / 2, barTop + BAR / 2 + NUMBER_SIZE * 0.36, NUMBER_SIZE, label,
        { anchor: 'middle', bold: true, fill: ['on-side', '#ffffff'], cls: 'number' }));
    }
    if (song.required) out.push(requiredMark(x + w / 2, markTop, MARK));
    out.push('</g>');
    x += w;
  });
  // Pauses over the songs, centred where they fall.
  for (const p of pauses) {
    const w = Math.max(MIN_PAUSE_PX, p.w);
    out.push(`<g class="pause" data-pause="${p.after}" data-seconds="${gap}"><rect x="${n(p.x + p.w / 2 - w / 2)}" y="${n(barTop - 1)}" width="${n(w)}" height="${BAR + 2}" stroke-width="0.5" ${paint(['gap', '#e4e4e4'], INK)}/></g>`);
  }
  out.push(`<g class="unused" data-seconds="${unused}"><rect x="${n(x)}" y="${n(barTop)}" width="${n(Math.max(0, x1 - x))}" height="${BAR}" fill="none"/></g>`);
  // The limits across the bar.
  out.push(`<path class="window-limits" d="M${n(minX)} ${n(barTop - 2)}v${BAR + 4}M${n(maxX)} ${n(barTop - 2)}v${BAR + 4}" stroke-width="2" ${paint(null, INK)}/>`);
  y = drawScale(out, x0, scale, span, barTop + BAR + 2, x1) + 6;
  if (songList && side.songs.length) y += drawSongList(out, side, x0, inner, y) + 4;
  return y;
}

// Where the tape turns, between the sides of a plan in the list's order:
// the rule between them, broken by the words.
function drawTurn(out, afterSong, width, y) {
  const size = ENTRY_SIZE - 1;
  const words = 'turn the tape after song ' + afterSong;
  const mid = y + 4 + size * 0.5;
  out.push(`<g class="tape-turn" data-after="${afterSong}">` +
    `<path d="M${PAD} ${n(mid)}H${PAD + 12}" stroke-width="1" ${paint(null, ['line', '#8a8a8a'])}/>` +
    textElement(PAD + 16, mid + size * (ASCENT - 0.5 * (ASCENT + DESCENT)), size, words, { cls: 'turn' }) + '</g>');
  return y + 8 + size * (ASCENT + DESCENT);
}

function layout(plan, options = {}) {
  const width = Math.max(240, Math.round(options.width || 600));
  const songList = options.songList !== false;
  const out = [];
  let y = PAD;
  plan.sides.forEach((side, s) => {
    if (s > 0 && plan.turnAfter) {
      y = drawTurn(out, plan.turnAfter, width, y);
    } else if (s > 0) {
      out.push(`<path class="side-rule" d="M${PAD} ${n(y + 4)}H${width - PAD}" stroke-width="1" ${paint(null, ['line', '#8a8a8a'])}/>`);
      y += 10;
    }
    out.push(`<g class="side" data-side="${escapeXml(side.name || '')}">`);
    y = drawSide(out, side, width, y, songList);
    out.push('</g>');
  });
  if (songList && plan.sides.some((side) => side.songs.some((song) => song.required))) {
    const legendY = y + 2;
    out.push(`<g class="legend">${requiredMark(PAD + MARK / 2, legendY + 2, MARK)}` +
      textElement(PAD + MARK + 5, legendY + ENTRY_SIZE * ASCENT, ENTRY_SIZE - 1, 'required song') + '</g>');
    y = legendY + (ASCENT + DESCENT) * ENTRY_SIZE + 2;
  }
  return { width, height: Math.ceil(y + PAD), body: out.join('') };
}

// The height the drawing of `plan` takes at these options.
export function planDrawingHeight(plan, options) {
  return layout(plan, options).height;
}

export function planDrawingSvg(plan, options) {
  const { width, height, body } = layout(plan, options);
  const name = 'Plan ' + plan.number + ': ' + plan.sides.map((side) =>
    (side.name ? 'side ' + side.name + ', ' : '') + timeText(side.total) + ', songs ' + side.songs.map((song) => song.number).join(', ')).join('; ');
  return `<svg xmlns="http://www.w3.org/2000/svg" class="plan-drawing" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}"` +
    ` role="group" aria-label="${escapeXml(name)}" font-family="${FONT_FAMILY.replace(/'/g, '&apos;')}">${body}</svg>`;
}

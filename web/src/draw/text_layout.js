// Text for the drawings: made safe for SVG, measured without a browser, and
// wrapped or shrunk to fit a box.
//
// There are no font metrics outside a browser, so widths come from a table
// of the font the drawings name first (DejaVu Sans, among the widest sans
// faces, so that Verdana, Arial, Helvetica or another sans-serif that a
// system puts in its place is no wider), each width rounded up by a margin.
// A text laid out by these widths fits its box in any of those faces.

export const FONT_FAMILY = "'DejaVu Sans', Verdana, sans-serif";

// Advance widths of the printable ASCII characters, from ' ' to '~', in
// thousandths of an em.
const REGULAR = [318, 401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337,
  636, 636, 636, 636, 636, 636, 636, 636, 636, 636, 337, 337, 838, 838, 838, 531, 1000, 684, 686, 698,
  770, 632, 575, 775, 752, 295, 295, 656, 557, 863, 748, 787, 603, 787, 695, 635, 611, 732, 684, 989,
  685, 611, 685, 390, 337, 390, 838, 500, 500, 613, 635, 550, 635, 615, 352, 635, 634, 278, 278, 579,
  278, 974, 634, 612, 635, 635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636, 337, 636, 838];
const BOLD = [348, 456, 521, 838, 696, 1002, 872, 306, 457, 457, 523, 838, 380, 415, 380, 365, 696,
  696, 696, 696, 696, 696, 696, 696, 696, 696, 400, 400, 838, 838, 838, 580, 1000, 774, 762, 734, 830,
  683, 683, 821, 837, 372, 372, 775, 637, 995, 837, 850, 733, 850, 770, 720, 682, 812, 774, 1103, 771,
  724, 725, 457, 365, 457, 838, 500, 500, 675, 716, 593, 716, 678, 435, 716, 712, 343, 343, 665, 343,
  1042, 712, 687, 716, 716, 493, 595, 478, 712, 652, 924, 645, 652, 582, 712, 365, 712, 838];
// Room for a face a little wider than the table's, and for hinting.
const MARGIN = 1.08;
// Characters outside the table: East Asian wide ones take a full em, a
// pictograph somewhat more; any other letter is taken as wide as the widest
// capital.
const WIDE = 1.05, PICTOGRAPH = 1.35, OTHER = 1.25;
const WIDE_RANGES = [[0x1100, 0x115f], [0x2e80, 0xa4cf], [0xac00, 0xd7a3], [0xf900, 0xfaff],
  [0xfe30, 0xfe4f], [0xff00, 0xff60], [0xffe0, 0xffe6]];

// A line of text: one line, no character that XML refuses (control
// characters, unpaired surrogates), tabs and line ends as spaces.
export function cleanText(text) {
  return String(text)
    .replace(/[\t\r\n]/g, ' ')
    .replace(/[\u0000-\u001f\u007f\ufffe\uffff]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, '\ufffd');
}

export function escapeXml(text) {
  return cleanText(text).replace(/[<>&"']/g, (c) => ({ '<': '&lt;', '>': '&gt;', '&': '&amp;', '"': '&quot;', "'": '&apos;' }[c]));
}

// Seconds as the report writes them (M:SS, minutes past 59 kept as
// minutes), by the program's own writer: the page hands it over from its
// module once that is loaded, before anything is drawn.
let writeTime = null;
export function useTimeText(write) { writeTime = write; }

export function timeText(seconds) {
  if (!writeTime) throw new Error('the drawings write their times with the page\'s module, which is not loaded yet');
  return writeTime(seconds);
}

function charWidth(ch, bold) {
  const code = ch.codePointAt(0);
  if (code >= 0x20 && code < 0x7f) return (bold ? BOLD : REGULAR)[code - 0x20] / 1000;
  if (/\p{M}/u.test(ch) || code === 0x200b || code === 0x200d || code === 0xfe0f) return 0;
  const base = ch.normalize('NFD')[0];
  if (base !== ch && base.codePointAt(0) < 0x7f) return charWidth(base, bold);
  if (/\p{Extended_Pictographic}/u.test(ch) || code > 0xffff) return PICTOGRAPH;
  if (WIDE_RANGES.some(([lo, hi]) => code >= lo && code <= hi)) return WIDE;
  return OTHER;
}

function emWidth(text, bold) {
  let em = 0;
  for (const ch of text) em += charWidth(ch, bold);
  return em;
}

// The width of a line of text at a font size, in the font size's units,
// never less than a browser draws it in the drawings' faces.
export function textWidth(text, size, bold = false) {
  return emWidth(cleanText(text), bold) * size * MARGIN;
}

// A glyph's box above and below its baseline, as parts of the font size
// (the face's ascent and descent, a little more).
export const ASCENT = 0.96, DESCENT = 0.26;

// The characters as a reader sees them, so that a word broken across lines
// keeps each accent with its letter.
const segmenter = typeof Intl !== 'undefined' && Intl.Segmenter ? new Intl.Segmenter('en', { granularity: 'grapheme' }) : null;
function graphemes(word) {
  if (!segmenter || /^[\u0000-\u007f]*$/.test(word)) return [...word];
  return Array.from(segmenter.segment(word), (s) => s.segment);
}

// A layout tries a text at many sizes: its words are measured once.
const measured = [new Map(), new Map()];
function measuredWords(text, bold) {
  const cache = measured[bold ? 1 : 0];
  let words = cache.get(text);
  if (!words) {
    words = cleanText(text).split(' ').filter((word) => word).map((word) => ({ word, em: emWidth(word, bold), pieces: null }));
    if (cache.size >= 2000) cache.clear();
    cache.set(text, words);
  }
  return words;
}

// Breaks text into lines no wider than `width`: at spaces where it can, and
// inside a word too long for a line of its own. Widths add up (the
// estimate knows no kerning), so each word is measured once. Builds the
// lines, or only counts them.
function breakText(text, width, size, bold, build) {
  const limit = width / (size * MARGIN);
  const space = charWidth(' ', bold);
  const lines = [];
  let count = 0, parts = null, lineEm = -1;   // lineEm < 0: no line open
  const close = () => { count++; if (build) lines.push(parts.join('')); lineEm = -1; };
  const open = (piece, em) => { lineEm = em; if (build) parts = [piece]; };
  for (const w of measuredWords(String(text), bold)) {
    if (lineEm >= 0 && lineEm + space + w.em <= limit) { lineEm += space + w.em; if (build) parts.push(' ', w.word); continue; }
    if (lineEm >= 0) close();
    if (w.em <= limit) { open(w.word, w.em); continue; }
    if (!w.pieces) w.pieces = graphemes(w.word).map((piece) => ({ piece, em: emWidth(piece, bold) }));
    for (const { piece, em } of w.pieces) {
      if (lineEm >= 0 && lineEm + em > limit) close();
      if (lineEm < 0) open(piece, em);
      else { lineEm += em; if (build) parts.push(piece); }
    }
  }
  if (lineEm >= 0) close();
  if (!count) { count = 1; lines.push(''); }
  return build ? lines : count;
}

export function wrapText(text, width, size, bold = false) {
  return breakText(text, width, size, bold, true);
}

// As many lines as wrapText gives, without making them.
export function countLines(text, width, size, bold = false) {
  return breakText(text, width, size, bold, false);
}

// The largest size, from `max` down to `min` in steps of `step`, at which
// text wraps into at most `maxLines` lines of `width` whose lines (each
// `leading` sizes apart) fit `height`; at `min` it takes the lines it needs
// and, if they still do not fit, shrinks on until they do.
export function fitText(text, { width, height, max, min, step = 0.25, maxLines = 1, leading = 1.2, bold = false }) {
  const needed = (n, size) => (n - 1) * leading * size + (ASCENT + DESCENT) * size;
  for (let size = max; size >= min - 1e-9; size -= step) {
    const lines = wrapText(text, width, size, bold);
    if (lines.length <= maxLines && needed(lines.length, size) <= height) return { size, lines };
  }
  for (let size = min; size > 0.05; size *= 0.92) {
    const lines = wrapText(text, width, size, bold);
    if (needed(lines.length, size) <= height) return { size, lines };
  }
  return { size: 0.05, lines: wrapText(text, width, 0.05, bold) };
}

// What the drawing tests share: the drawing modules (ES modules, loaded
// from CommonJS), a strict reader of the SVG they write, the box a text
// takes by the modules' own width estimate, and the plans to draw.
'use strict';
const path = require('path');
const { pathToFileURL } = require('url');

const webSource = path.resolve(__dirname, '..', '..', 'web', 'src');
const drawFolder = path.join(webSource, 'draw');
// The page's module as the build made it, beside the page: the drawings
// write their times with it, as the page's do.
const moduleFile = path.join(path.dirname(process.env.REELCALC_PAGE || path.resolve(__dirname, '..', '..', 'build-web', 'reelcalc.html')),
  'module', 'reelcalc-module.js');
async function loadDraw() {
  const load = (name) => import(pathToFileURL(path.join(drawFolder, name)).href);
  const [text, drawing, card, { makeEngine }] = await Promise.all([load('text_layout.js'), load('plan_drawing.js'), load('case_insert.js'),
    import(pathToFileURL(path.join(webSource, 'engine.js')).href)]);
  text.useTimeText(makeEngine(await require(moduleFile)()).timeText);
  return { ...text, ...drawing, ...card };
}

// A well-formed XML document into elements { name, attrs, children, text,
// parent }, or an exception: an unclosed or crossed tag, a stray '<' or '&',
// an attribute twice, a character XML does not allow.
function parseXml(source) {
  const entities = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };
  const decode = (raw, where) => {
    if (/<|&(?!(?:lt|gt|amp|quot|apos|#\d+|#x[0-9a-f]+);)/i.test(raw)) throw new Error('a stray < or & in ' + where + ': ' + raw.slice(0, 80));
    if (/[\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff]/.test(raw)) throw new Error('a character XML refuses in ' + where);
    return raw.replace(/&(#x[0-9a-f]+|#\d+|\w+);/gi, (_, e) => e[0] === '#' ? String.fromCodePoint(e[1] === 'x' ? parseInt(e.slice(2), 16) : Number(e.slice(1))) : entities[e]);
  };
  const root = { name: '#document', attrs: {}, children: [], text: '' };
  let node = root;
  let at = 0;
  const body = source.replace(/^<\?xml[^?]*\?>\s*/, '');
  const tag = /<(\/?)([A-Za-z][\w:.-]*)((?:\s+[\w:.-]+\s*=\s*(?:"[^"]*"|'[^']*'))*)\s*(\/?)>/y;
  while (at < body.length) {
    const lt = body.indexOf('<', at);
    const text = decode(body.slice(at, lt < 0 ? body.length : lt), 'text');
    node.text += text;
    if (node.children.length) node.children[node.children.length - 1].tail = (node.children[node.children.length - 1].tail || '') + text;
    if (lt < 0) break;
    tag.lastIndex = lt;
    const m = tag.exec(body);
    if (!m) throw new Error('a malformed tag at ' + lt + ': ' + body.slice(lt, lt + 80));
    const [, close, name, rawAttrs, selfClosing] = m;
    if (close) {
      if (node.name !== name) throw new Error('</' + name + '> closes <' + node.name + '>');
      node = node.parent;
    } else {
      const attrs = {};
      for (const a of rawAttrs.matchAll(/([\w:.-]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g)) {
        if (a[1] in attrs) throw new Error('attribute ' + a[1] + ' twice on <' + name + '>');
        attrs[a[1]] = decode(a[2] !== undefined ? a[2] : a[3], 'an attribute');
      }
      const element = { name, attrs, children: [], text: '', parent: node };
      node.children.push(element);
      if (!selfClosing) node = element;
    }
    at = tag.lastIndex;
  }
  if (node !== root) throw new Error('<' + node.name + '> is never closed');
  if (root.children.length !== 1) throw new Error('a document holds one root element');
  return root.children[0];
}

function* elements(node) {
  yield node;
  for (const child of node.children) yield* elements(child);
}
const all = (root, test) => [...elements(root)].filter(test);
const hasClass = (node, name) => (node.attrs.class || '').split(/\s+/).includes(name);
function closest(node, test) {
  for (let n = node; n; n = n.parent) if (test(n)) return n;
  return null;
}

// A text element's box by the modules' estimate, in its SVG's units,
// turned when the element turns (rotate(90 x y) about its anchor).
function textBox(draw, node) {
  const x = Number(node.attrs.x), y = Number(node.attrs.y), size = Number(node.attrs['font-size']);
  const w = draw.textWidth(node.text, size, node.attrs['font-weight'] === 'bold');
  const anchor = node.attrs['text-anchor'] || 'start';
  const start = anchor === 'middle' ? -w / 2 : anchor === 'end' ? -w : 0;
  let box = { left: x + start, right: x + start + w, top: y - draw.ASCENT * size, bottom: y + draw.DESCENT * size };
  const turn = (node.attrs.transform || '').match(/^rotate\(90 ([-\d.]+) ([-\d.]+)\)$/);
  if (node.attrs.transform && !turn) throw new Error('a transform the test does not know: ' + node.attrs.transform);
  if (turn) {
    // (x + dx, y + dy) goes to (x - dy, y + dx).
    box = { left: x - (box.bottom - y), right: x - (box.top - y), top: y + (box.left - x), bottom: y + (box.right - x) };
  }
  return box;
}
const inside = (box, outer, slack = 1e-6) => box.left >= outer.left - slack && box.right <= outer.right + slack &&
  box.top >= outer.top - slack && box.bottom <= outer.bottom + slack;
const overlap = (a, b) => a.left < b.right - 1e-6 && b.left < a.right - 1e-6 && a.top < b.bottom - 1e-6 && b.top < a.bottom - 1e-6;
function rectBox(node) {
  const x = Number(node.attrs.x), y = Number(node.attrs.y);
  return { left: x, top: y, right: x + Number(node.attrs.width), bottom: y + Number(node.attrs.height) };
}
// Pairs of boxes that overlap, by a sweep along x.
function overlaps(items) {
  const sorted = [...items].sort((a, b) => a.box.left - b.box.left);
  const found = [];
  for (let i = 0; i < sorted.length; ++i) {
    for (let j = i + 1; j < sorted.length && sorted[j].box.left < sorted[i].box.right; ++j) {
      if (overlap(sorted[i].box, sorted[j].box)) found.push([sorted[i], sorted[j]]);
    }
  }
  return found;
}

// Plans to draw: a fixed seed's songs, long and hostile titles, the
// largest plans (99 songs a side).
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 4294967296;
  };
}
const HOSTILE = '</text><script>alert(1)</script><g onload="x()"> & &amp; "quoted" \'single\' ]]> <!-- \u0001\u0007 \ud800 end';
const LONG_WORD = 'Supercalifragilisticexpialidocious'.repeat(4);
const TITLES = ['Open Road', 'Kingfisher', 'Café Noir', 'Straße', 'Harbour Lights', 'Ünïcödé ✓', '東京の夜 (Tokyo Night)',
  'Artist With A Long Name - A Song Whose Title Goes On Well Past Twenty Characters',
  'The Extraordinarily Long-Winded Orchestra - Variations On A Theme That Nobody Asked For (Live At The Hall, 1978) [Remastered]',
  LONG_WORD, '😀 Emoji 🎸 song', 'W'.repeat(60), HOSTILE,
  // Long words to be broken between the characters a reader sees only:
  // letters with accents of their own, pictographs joined into one.
  'Cafe\u0301'.repeat(24), '\u{1f469}\u200d\u{1f469}\u200d\u{1f467}'.repeat(30)];

function makePlan(seed, { sides = 2, songs = 12, gap = 2, min = 44 * 60, max = 46 * 60, titles = TITLES, number = 1 } = {}) {
  const rand = random(seed);
  let k = 0;
  const made = [];
  for (let s = 0; s < sides; ++s) {
    const list = [];
    for (let i = 0; i < songs; ++i) {
      ++k;
      list.push({ number: k, title: titles[Math.floor(rand() * titles.length)] + (rand() < 0.3 ? ' ' + k : ''),
        seconds: 30 + Math.floor(rand() * 300), required: rand() < 0.2 });
    }
    const total = list.reduce((t, song) => t + song.seconds, 0) + gap * (list.length - 1);
    made.push({ name: sides > 1 ? 'AB'[s] : '', minTime: min, maxTime: Math.max(max, total), gap, total, songs: list });
  }
  return { number, sides: made };
}

// The plans every drawing test draws, by name.
function planCases() {
  return {
    'a C90 of 12 songs a side': makePlan(1),
    'one side of 3 songs': makePlan(2, { sides: 1, songs: 3, gap: 0, min: 10 * 60, max: 12 * 60 }),
    '99 songs a side, the longest titles': makePlan(3, { songs: 99, gap: 3, min: 0, max: 300 * 60, titles: TITLES.slice(7) }),
    'one song a side': makePlan(4, { songs: 1, gap: 5 }),
    'hostile titles': makePlan(5, { songs: 4, titles: [HOSTILE] }),
    'a side left empty': { number: 9, sides: [{ ...makePlan(6, { sides: 1, songs: 5 }).sides[0], name: 'A' }, { name: 'B', minTime: 0, maxTime: 600, gap: 0, total: 0, songs: [] }] },
  };
}

module.exports = { loadDraw, parseXml, elements, all, hasClass, closest, textBox, inside, overlaps, rectBox, makePlan, planCases, HOSTILE, LONG_WORD };

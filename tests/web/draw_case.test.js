// The case insert, in Node: a document at its true size in millimetres,
// the flap, the spine and the front side by side with the cut and fold
// marks around them, each side in a panel of its own with its total, and
// every text inside its panel and clear of the others by the width
// estimate, with nothing cut from any title.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadDraw, parseXml, all, hasClass, closest, textBox, inside, overlaps, rectBox, makePlan, planCases, HOSTILE, LONG_WORD } = require('./draw_support');

let draw;
test.before(async () => { draw = await loadDraw(); });

const TITLES = ['Harbour mix', '', 'A case title long enough that it cannot possibly stand on one line of the spine, nor of the front',
  'W'.repeat(120), LONG_WORD, HOSTILE, '東京の夜 🎸'];
const squeeze = (text) => text.replace(/\s+/g, '');
const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-6, what + ': ' + a + ' is not ' + b);

function cases() {
  const out = [];
  for (const [name, plan] of Object.entries(planCases())) for (const title of TITLES) out.push({ what: name + ', title "' + title.slice(0, 20) + '"', plan, title });
  return out;
}
const panelOf = (node) => closest(node, (n) => n.name === 'g' && hasClass(n, 'panel'));
const panelBox = (panel) => rectBox(panel.children.find((n) => hasClass(n, 'panel-box')));

test('the card is 101.6 mm square at its true size, a flap, a spine and a front side by side, with cut and fold marks', () => {
  const svg = parseXml(draw.caseInsertSvg(planCases()['a C90 of 12 songs a side'], { title: 'Harbour mix' }));
  const [, , w, h] = svg.attrs.viewBox.split(' ').map(Number);
  assert.strictEqual(svg.attrs.width, w + 'mm', 'one unit a millimetre');
  assert.strictEqual(svg.attrs.height, h + 'mm');
  const card = rectBox(all(svg, (n) => hasClass(n, 'card'))[0]);
  near(card.right - card.left, 101.6, 'the card\'s width');
  near(card.bottom - card.top, 101.6, 'the card\'s height');
  assert.ok(card.left >= 8 && card.top >= 8 && w - card.right >= 8 && h - card.bottom >= 8, 'room for the marks around the card');
  const panels = Object.fromEntries(all(svg, (n) => hasClass(n, 'panel')).map((g) => [g.attrs['data-panel'], panelBox(g)]));
  assert.deepStrictEqual(Object.keys(panels), ['flap', 'spine', 'front', 'side-A', 'side-B']);
  let x = card.left;
  for (const [id, width] of [['flap', 25.4], ['spine', 12.7], ['front', 63.5]]) {
    near(panels[id].left, x, id + ' starts');
    near(panels[id].right - panels[id].left, width, id + '\'s width');
    near(panels[id].top, card.top, id + ' top');
    near(panels[id].bottom, card.bottom, id + ' bottom');
    x += width;
  }
  for (const id of ['side-A', 'side-B']) assert.ok(inside(panels[id], panels.front), id + ' on the front');
  assert.ok(panels['side-A'].bottom <= panels['side-B'].top, 'side A above side B, apart');

  // Fold marks beyond both edges at each fold; cut marks off each corner, none on the card.
  const folds = all(svg, (n) => hasClass(n, 'fold-marks'))[0].attrs.d;
  const foldXs = [...folds.matchAll(/M([\d.]+) ([\d.]+)V([\d.]+)/g)].map((m) => ({ x: Number(m[1]), from: Number(m[2]), to: Number(m[3]) }));
  assert.deepStrictEqual([...new Set(foldXs.map((f) => f.x))], [card.left + 25.4, card.left + 38.1].map((v) => Math.round(v * 1000) / 1000));
  for (const f of foldXs) assert.ok(f.to <= card.top || f.from >= card.bottom, 'a fold mark off the card');
  const cuts = all(svg, (n) => hasClass(n, 'cut-marks'))[0].attrs.d;
  const segments = [...cuts.matchAll(/M([\d.]+) ([\d.]+)([vh])(-?[\d.]+)/g)];
  assert.strictEqual(segments.length, 8, 'two marks a corner');
  for (const [, sx, sy, dir, len] of segments) {
    const x1 = Number(sx), y1 = Number(sy), x2 = dir === 'h' ? x1 + Number(len) : x1, y2 = dir === 'v' ? y1 + Number(len) : y1;
    const onCard = (px, py) => px > card.left && px < card.right && py > card.top && py < card.bottom;
    assert.ok(!onCard(x1, y1) && !onCard(x2, y2), 'a cut mark off the card');
    assert.ok([card.left, card.right].includes(dir === 'v' ? x1 : NaN) || [card.top, card.bottom].includes(dir === 'h' ? y1 : NaN), 'a cut mark in line with an edge');
  }
});

test('every text is inside its panel and clear of every other, for long titles and 2 x 99 songs', () => {
  for (const { what, plan, title } of cases()) {
    const svg = parseXml(draw.caseInsertSvg(plan, { title }));
    const texts = all(svg, (n) => n.name === 'text').map((node) => ({ node, box: textBox(draw, node) }));
    for (const { node, box } of texts) {
      const panel = panelOf(node);
      assert.ok(panel, what + ': "' + node.text + '" is in no panel');
      assert.ok(inside(box, panelBox(panel), 0.001), what + ': "' + node.text + '" leaves ' + panel.attrs['data-panel'] + ': ' + JSON.stringify(box));
      assert.ok(Number(node.attrs['font-size']) > 0);
    }
    const crossed = overlaps(texts);
    assert.deepStrictEqual(crossed.map(([a, b]) => a.node.text + ' / ' + b.node.text), [], what);
    const sidePanels = all(svg, (n) => hasClass(n, 'panel') && n.attrs['data-panel'].startsWith('side')).map(panelBox);
    assert.deepStrictEqual(overlaps(sidePanels.map((box) => ({ box }))), [], what + ': side panels apart');
  }
});

test('nothing is cut: every song with its start, each side\'s total, the title on the front, the spine and the flap', () => {
  for (const { what, plan, title } of cases()) {
    const svg = parseXml(draw.caseInsertSvg(plan, { title }));
    const texts = (root, cls) => all(root, (n) => n.name === 'text' && hasClass(n, cls)).map((n) => n.text);
    for (const cls of ['front-title', 'spine-title', 'flap-title']) {
      assert.strictEqual(squeeze(texts(svg, cls).join('')), squeeze(draw.cleanText(title)), what + ': ' + cls);
    }
    plan.sides.forEach((side) => {
      const panel = all(svg, (n) => hasClass(n, 'panel') && n.attrs['data-panel'] === (side.name ? 'side-' + side.name : 'side'))[0];
      assert.ok(panel, what + ': the panel of side ' + side.name);
      assert.deepStrictEqual(texts(panel, 'side-total'), [draw.timeText(side.total)]);
      assert.deepStrictEqual(texts(panel, 'side-name'), [side.name ? 'Side ' + side.name : 'Songs']);
      const entries = all(panel, (n) => n.name === 'g' && hasClass(n, 'entry'));
      assert.deepStrictEqual(entries.map((g) => Number(g.attrs['data-song'])), side.songs.map((s) => s.number), what);
      let at = 0;
      entries.forEach((g, i) => {
        if (i) at += side.gap;
        assert.strictEqual(Number(g.attrs['data-start']), at);
        assert.deepStrictEqual(texts(g, 'start'), [draw.timeText(at)]);
        assert.strictEqual(squeeze(texts(g, 'title').join('')), squeeze(draw.cleanText(side.songs[i].title)), what + ': song ' + side.songs[i].number);
        for (const line of texts(g, 'title')) assert.ok(!/^\p{M}|\u200d$/u.test(line), what + ': a character split across lines: ' + line);
        at += side.songs[i].seconds;
      });
    });
    const totals = texts(svg, 'flap-totals').join(' ');
    for (const side of plan.sides) assert.ok(totals.includes(draw.timeText(side.total)), what + ': ' + totals);
  }
});

test('the sizes are as large as the card allows: a short plan reads at full size, 2 x 99 songs still fit', () => {
  const sizes = (plan, title) => all(parseXml(draw.caseInsertSvg(plan, { title })), (n) => n.name === 'text' && hasClass(n, 'title')).map((n) => Number(n.attrs['font-size']));
  const short = makePlan(21, { songs: 5, titles: ['Open Road', 'Kingfisher'] });
  assert.ok(Math.min(...sizes(short, 'Mix')) >= 3, 'five short titles a side at ' + Math.min(...sizes(short, 'Mix')) + ' mm');
  const c90 = sizes(planCases()['a C90 of 12 songs a side'], 'Harbour mix');
  assert.ok(Math.min(...c90) >= 1.2, 'twelve mixed titles a side at ' + Math.min(...c90) + ' mm');
  const worst = sizes(planCases()['99 songs a side, the longest titles'], 'W'.repeat(120));
  assert.strictEqual(worst.length > 198, true);
});

test('titles, however hostile, stay text, and the document is well formed', () => {
  const source = draw.caseInsertSvg(makePlan(22, { songs: 3, titles: [HOSTILE] }), { title: HOSTILE });
  assert.ok(source.startsWith('<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg"'));
  const svg = parseXml(source);
  assert.strictEqual(all(svg, (n) => n.name === 'script').length, 0);
  for (const node of all(svg, () => true)) for (const attr of Object.keys(node.attrs)) assert.ok(!/^on/i.test(attr), attr);
  assert.strictEqual(all(svg, (n) => n.name === 'title')[0].text, 'Case insert for ' + draw.cleanText(HOSTILE).trim() + ', plan 1');
});

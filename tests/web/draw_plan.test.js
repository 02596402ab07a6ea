// The plan drawing, in Node: every song drawn to scale and listed in full
// under its bar, pauses that show at any scale, required songs marked, the
// minute scale and the window, no text outside the drawing or over another
// by the width estimate, and titles that cannot reach the markup.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadDraw, parseXml, all, hasClass, textBox, inside, overlaps, rectBox, makePlan, planCases, HOSTILE } = require('./draw_support');

let draw;
test.before(async () => { draw = await loadDraw(); });

const WIDTHS = [240, 390, 800, 1280];
const near = (a, b, what) => assert.ok(Math.abs(a - b) < 0.02, what + ': ' + a + ' is not ' + b);
const used = (side) => side.songs.reduce((t, s) => t + s.seconds, 0) + side.gap * Math.max(0, side.songs.length - 1);
const squeeze = (text) => text.replace(/\s+/g, '');

function drawn(plan, width, options = {}) {
  const source = draw.planDrawingSvg(plan, { width, ...options });
  const svg = parseXml(source);
  return { source, svg, sides: all(svg, (n) => n.name === 'g' && hasClass(n, 'side')) };
}

test('every song is a segment to scale, named by its title, and listed in full under its bar', () => {
  for (const [name, plan] of Object.entries(planCases())) {
    for (const width of WIDTHS) {
      const what = name + ' at ' + width + ' px';
      const { svg, sides } = drawn(plan, width);
      assert.strictEqual(svg.attrs.width, String(width), what);
      assert.strictEqual(Number(svg.attrs.height), draw.planDrawingHeight(plan, { width }), what + ': planDrawingHeight');
      assert.strictEqual(sides.length, plan.sides.length, what);
      plan.sides.forEach((side, s) => {
        const bar = rectBox(all(sides[s], (n) => n.name === 'rect' && hasClass(n, 'window'))[0]);
        const scale = (bar.right - bar.left) / Math.max(1, side.maxTime, used(side));
        const segments = all(sides[s], (n) => n.name === 'g' && hasClass(n, 'song'));
        assert.deepStrictEqual(segments.map((g) => Number(g.attrs['data-song'])), side.songs.map((song) => song.number), what);
        let x = bar.left;
        segments.forEach((g, i) => {
          const song = side.songs[i];
          if (i) x += side.gap * scale;
          const rect = rectBox(g.children.find((n) => n.name === 'rect'));
          near(rect.left, x, what + ', song ' + song.number + ' starts');
          near(rect.right - rect.left, song.seconds * scale, what + ', song ' + song.number + ' is as long as its time');
          const title = g.children.find((n) => n.name === 'title').text;
          assert.ok(title.includes(draw.cleanText(song.title)), what + ': the name of song ' + song.number + ' is ' + title);
          assert.strictEqual(all(g, (n) => hasClass(n, 'required-mark')).length, song.required ? 1 : 0, what + ', the mark of song ' + song.number);
          assert.strictEqual(hasClass(g, 'required'), song.required);
          x += song.seconds * scale;
        });
        const unused = all(sides[s], (n) => hasClass(n, 'unused'))[0];
        assert.strictEqual(Number(unused.attrs['data-seconds']), side.maxTime - used(side));

        const entries = all(sides[s], (n) => n.name === 'g' && hasClass(n, 'entry'));
        assert.deepStrictEqual(entries.map((g) => Number(g.attrs['data-song'])), side.songs.map((song) => song.number), what + ': the list');
        entries.forEach((g, i) => {
          const song = side.songs[i];
          const texts = (cls) => all(g, (n) => n.name === 'text' && hasClass(n, cls)).map((n) => n.text);
          assert.deepStrictEqual(texts('number'), [String(song.number)]);
          assert.strictEqual(squeeze(texts('title').join('')), squeeze(draw.cleanText(song.title)), what + ': song ' + song.number + "'s title is all there");
          for (const line of texts('title')) assert.ok(!/^\p{M}|\u200d$/u.test(line), what + ': a character split across lines: ' + line);
          assert.deepStrictEqual(texts('time'), [draw.timeText(song.seconds)]);
          assert.strictEqual(all(g, (n) => hasClass(n, 'required-mark')).length, song.required ? 1 : 0);
        });
      });
    }
  }
});

test('no text leaves the drawing or lies over another, and a segment\'s number stays on it', () => {
  for (const [name, plan] of Object.entries(planCases())) {
    for (const width of WIDTHS) {
      for (const songList of [true, false]) {
        const what = name + ' at ' + width + ' px' + (songList ? '' : ', bars only');
        const { svg } = drawn(plan, width, { songList });
        const frame = { left: 0, top: 0, right: width, bottom: Number(svg.attrs.height) };
        const texts = all(svg, (n) => n.name === 'text').map((node) => ({ node, box: textBox(draw, node) }));
        assert.ok(texts.length > 0);
        for (const { node, box } of texts) assert.ok(inside(box, frame), what + ': "' + node.text + '" at ' + JSON.stringify(box));
        const crossed = overlaps(texts);
        assert.deepStrictEqual(crossed.map(([a, b]) => a.node.text + ' / ' + b.node.text), [], what);
        for (const g of all(svg, (n) => n.name === 'g' && hasClass(n, 'song'))) {
          const number = g.children.find((n) => n.name === 'text');
          if (number) assert.ok(inside(textBox(draw, number), rectBox(g.children.find((n) => n.name === 'rect'))), what + ': number ' + number.text);
        }
        if (!songList) assert.strictEqual(all(svg, (n) => hasClass(n, 'entry')).length, 0);
      }
    }
  }
});

test('a 3-second pause in a 90-minute side shows, where it falls', () => {
  const plan = makePlan(11, { sides: 1, songs: 20, gap: 3, min: 88 * 60, max: 90 * 60 });
  for (const width of WIDTHS) {
    const { sides } = drawn(plan, width);
    const side = plan.sides[0];
    const bar = rectBox(all(sides[0], (n) => n.name === 'rect' && hasClass(n, 'window'))[0]);
    const scale = (bar.right - bar.left) / Math.max(side.maxTime, used(side));
    assert.ok(3 * scale < 1, 'at ' + width + ' px the pause is ' + 3 * scale + ' px to scale');
    const pauses = all(sides[0], (n) => n.name === 'g' && hasClass(n, 'pause'));
    assert.deepStrictEqual(pauses.map((g) => Number(g.attrs['data-pause'])), side.songs.slice(1).map((_, i) => i + 1));
    let at = 0;
    pauses.forEach((g, i) => {
      at += side.songs[i].seconds;
      const rect = rectBox(g.children[0]);
      assert.ok(Number(g.children[0].attrs.width) >= draw.MIN_PAUSE_PX, 'pause ' + (i + 1) + ' is ' + g.children[0].attrs.width + ' px wide');
      near((rect.left + rect.right) / 2, bar.left + (at + 1.5) * scale, 'pause ' + (i + 1) + ' is centred where it falls');
      assert.strictEqual(g.attrs['data-seconds'], '3');
      at += 3;
    });
  }
  // No pause, none drawn.
  assert.strictEqual(all(drawn(makePlan(12, { gap: 0 }), 390).svg, (n) => hasClass(n, 'pause')).length, 0);
});

test('the window\'s limits and a minute scale are drawn on each bar', () => {
  const cases = [[44 * 60, 46 * 60, 10], [0, 300 * 60, 60], [10 * 60, 12 * 60, 2]];
  for (const [min, max, songs] of cases) {
    const plan = makePlan(13, { songs, min, max });
    for (const width of WIDTHS) {
      const { sides } = drawn(plan, width);
      plan.sides.forEach((side, s) => {
        const bar = rectBox(all(sides[s], (n) => n.name === 'rect' && hasClass(n, 'window'))[0]);
        const span = Math.max(side.maxTime, used(side));
        const scale = (bar.right - bar.left) / span;
        const limits = all(sides[s], (n) => hasClass(n, 'window-limits')).map((n) => [...n.attrs.d.matchAll(/M([-\d.]+)/g)].map((m) => Number(m[1])));
        const across = limits.find((xs) => xs.length === 2);
        near(across[0], bar.left + side.minTime * scale, 'the lower limit');
        near(across[1], bar.left + side.maxTime * scale, 'the upper limit');
        const label = all(sides[s], (n) => hasClass(n, 'window-label'))[0].text;
        assert.strictEqual(label, 'window ' + draw.timeText(side.minTime) + ' to ' + draw.timeText(side.maxTime));
        const labels = all(sides[s], (n) => hasClass(n, 'scale-label')).map((n) => n.text);
        assert.strictEqual(labels[0], '0 min');
        const minutes = labels.slice(1).map(Number);
        assert.ok(minutes.length >= 2, 'at ' + width + ' px the scale has ' + labels.join(', '));
        const step = minutes[0];
        minutes.forEach((m, i) => assert.strictEqual(m, step * (i + 1), 'the scale: ' + labels.join(', ')));
        assert.ok(minutes[minutes.length - 1] * 60 <= span && (minutes[minutes.length - 1] + 2 * step) * 60 > span, 'the scale reaches the end: ' + labels.join(', '));
        const ticks = (all(sides[s], (n) => hasClass(n, 'scale'))[0].attrs.d.match(/M/g) || []).length;
        assert.ok(ticks >= Math.floor(span / 60 / step) + 1);
      });
    }
  }
});

test('titles, however hostile, are text in the drawing and in its name', () => {
  const plan = makePlan(14, { songs: 3, titles: [HOSTILE] });
  const { source, svg } = drawn(plan, 390);
  assert.ok(!/<script|onload=/i.test(source.replace(/&lt;script|onload=&quot;/g, '')), 'no script and no handler in the markup');
  assert.strictEqual(all(svg, (n) => n.name === 'script').length, 0);
  for (const node of all(svg, () => true)) for (const attr of Object.keys(node.attrs)) assert.ok(!/^on/i.test(attr), attr);
  const clean = draw.cleanText(HOSTILE);
  assert.ok(!clean.includes('\u0001') && !clean.includes('\ud800') && clean.includes('\ufffd'), 'characters XML refuses are replaced');
  const names = all(svg, (n) => n.name === 'title').map((n) => n.text);
  assert.ok(names.length === 6 && names.every((t) => t.includes(clean)), names[0]);
});

test('without the list the drawing is as tall for every plan of one window, whatever its songs', () => {
  for (const width of [240, 390, 1280]) {
    for (const sides of [1, 2]) {
      const heights = new Set();
      for (let seed = 0; seed < 30; ++seed) {
        const plan = makePlan(100 + seed, { sides, songs: 1 + (seed % 9), gap: seed % 3, min: 40 * 60, max: 50 * 60 });
        for (const side of plan.sides) side.maxTime = 50 * 60;
        if (seed % 5 === 0) for (const side of plan.sides) { side.songs = []; side.total = 0; }
        heights.add(draw.planDrawingHeight(plan, { width, songList: false }));
      }
      assert.strictEqual(heights.size, 1, sides + ' sides at ' + width + ' px: ' + [...heights].join(', '));
    }
  }
});

// The plan drawing and the case insert in Chromium: every text's real box
// inside its panel and clear of the others, the width estimate never short
// of the real width, the insert a well-formed document at its true size,
// pauses at least their minimum width on the screen; and screenshots of
// both, on a desktop and a phone-sized window, light and dark, kept under
// the build folder (web-artefacts/) for a person to look at.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { settings, launch } = require('./browser');
const { loadDraw, makePlan, planCases, HOSTILE, LONG_WORD } = require('./draw_support');

let browser, draw;
test.before(async () => { [browser, draw] = await Promise.all([launch(), loadDraw()]); });
test.after(async () => { await browser.close(); });

// The colours a page gives the drawing, light and dark.
const HARNESS = `<!doctype html><meta charset="utf-8"><style>
  :root { color-scheme: light dark; --ink: #1b1b1b; --paper: #ffffff; --line: #8a8a8a; --gap: #e4e4e4; --window: #dcebd3;
    --side-a: #1f5f99; --side-a-2: #3d7fbf; --side-b: #8a3b12; --side-b-2: #b35a26; --on-side: #ffffff; }
  @media (prefers-color-scheme: dark) {
    :root { --ink: #ececec; --paper: #1e1e1e; --line: #9a9a9a; --gap: #4a4a4a; --window: #2f4a2a;
      --side-a: #3f7fc0; --side-a-2: #2a5b8e; --side-b: #b5622f; --side-b-2: #87421c; --on-side: #ffffff; }
  }
  body { margin: 0; padding: 8px; font-family: sans-serif; color: var(--ink); background: var(--paper); }
  #out svg.plan-drawing { display: block; }
  #out.card svg { display: block; width: 100%; height: auto; background: #fff; }
</style><div id="out"></div>`;

// Puts markup in the harness and measures every text against its panel
// (the case insert) or the drawing (the plan), in CSS pixels.
async function measure(page, markup, { card, scale = 1 }) {
  return page.evaluate(({ markup, card, scale }) => {
    const out = document.getElementById('out');
    out.className = card ? 'card' : '';
    out.style.width = card ? scale + 'px' : '';
    if (card) {
      const doc = new DOMParser().parseFromString(markup, 'image/svg+xml');
      if (doc.querySelector('parsererror')) return { error: doc.querySelector('parsererror').textContent };
      out.replaceChildren(document.importNode(doc.documentElement, true));
    } else {
      out.innerHTML = markup;
    }
    const svg = out.querySelector('svg');
    const box = (r) => ({ left: r.left, right: r.right, top: r.top, bottom: r.bottom });
    const texts = [...svg.querySelectorAll('text')].map((t) => {
      const panel = card ? t.closest('g.panel').querySelector(':scope > rect.panel-box') : svg;
      return { text: t.textContent, size: Number(t.getAttribute('font-size')), bold: t.getAttribute('font-weight') === 'bold',
        length: t.getComputedTextLength(), box: box(t.getBoundingClientRect()), panel: box(panel.getBoundingClientRect()),
        id: card ? t.closest('g.panel').dataset.panel : '' };
    });
    const pauses = [...svg.querySelectorAll('g.pause rect')].map((r) => r.getBoundingClientRect().width);
    const scripts = out.querySelectorAll('script').length;
    return { texts, pauses, scripts, width: svg.getBoundingClientRect().width };
  }, { markup, card, scale });
}

// Boxes may cross their panel by `slack` px, and each other by a pixel:
// Chromium rounds a font's ascent and descent to whole pixels at the size
// it draws, which a line of small text spaced by 1.25 of its size can meet.
function check(what, measured, slack) {
  assert.ok(!measured.error, what + ': ' + measured.error);
  assert.strictEqual(measured.scripts, 0, what + ': a script got in');
  assert.ok(measured.texts.length > 0);
  for (const t of measured.texts) {
    const { box, panel } = t;
    assert.ok(box.left >= panel.left - slack && box.right <= panel.right + slack && box.top >= panel.top - slack && box.bottom <= panel.bottom + slack,
      what + ': "' + t.text + '" (' + JSON.stringify(box) + ') leaves ' + (t.id || 'the drawing') + ' (' + JSON.stringify(panel) + ')');
    const estimate = draw.textWidth(t.text, t.size, t.bold);
    assert.ok(t.length <= estimate + 1e-6, what + ': "' + t.text + '" is ' + t.length + ' wide, estimated ' + estimate);
  }
  const sorted = [...measured.texts].sort((a, b) => a.box.left - b.box.left);
  for (let i = 0; i < sorted.length; ++i) {
    for (let j = i + 1; j < sorted.length && sorted[j].box.left < sorted[i].box.right - 1; ++j) {
      const a = sorted[i].box, b = sorted[j].box;
      assert.ok(!(a.top < b.bottom - 1 && b.top < a.bottom - 1), what + ': "' + sorted[i].text + '" overlaps "' + sorted[j].text + '" ' + JSON.stringify([a, b]));
    }
  }
}

const CARD_TITLES = ['Harbour mix', 'A case title long enough that it cannot possibly stand on one line of the spine, nor of the front',
  'W'.repeat(120), LONG_WORD, HOSTILE];

test('every text of the case insert is inside its panel and clear of the others, in Chromium', async () => {
  const page = await browser.context.newPage();
  await page.setContent(HARNESS);
  // Drawn 1200 px wide, about ten pixels a millimetre.
  for (const [name, plan] of Object.entries(planCases())) {
    for (const title of CARD_TITLES) {
      const measured = await measure(page, draw.caseInsertSvg(plan, { title }), { card: true, scale: 1200 });
      check(name + ', title "' + title.slice(0, 20) + '"', measured, 0.5);
    }
  }
  await page.close();
});

test('the case insert opened on its own is a document at its true size', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-case-'));
  const file = path.join(folder, 'case.svg');
  fs.writeFileSync(file, draw.caseInsertSvg(planCases()['a C90 of 12 songs a side'], { title: 'Harbour mix' }));
  const page = await browser.context.newPage();
  await page.goto('file://' + file);
  const shown = await page.evaluate(() => ({ root: document.documentElement.localName, width: document.documentElement.getBoundingClientRect().width,
    card: document.querySelector('rect.card').getBoundingClientRect().width, error: !!document.querySelector('parsererror') }));
  assert.deepStrictEqual({ root: shown.root, error: shown.error }, { root: 'svg', error: false });
  // CSS pixels are 96 to the inch.
  assert.ok(Math.abs(shown.card - 101.6 / 25.4 * 96) < 0.5, 'the card is ' + shown.card + ' px wide');
  await page.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

test('every text of the plan drawing is inside it and clear of the others, and pauses show, in Chromium', async () => {
  const page = await browser.context.newPage();
  await page.setContent(HARNESS);
  const pauses = makePlan(31, { sides: 1, songs: 20, gap: 3, min: 88 * 60, max: 90 * 60 });
  for (const [name, plan] of Object.entries({ ...planCases(), 'a 90-minute side with 3-second pauses': pauses })) {
    for (const width of [390, 1280]) {
      for (const songList of [true, false]) {
        const measured = await measure(page, draw.planDrawingSvg(plan, { width, songList }), { card: false });
        assert.strictEqual(measured.width, width);
        check(name + ' at ' + width + ' px', measured, 0.5);
        for (const w of measured.pauses) assert.ok(w >= draw.MIN_PAUSE_PX - 0.01, name + ': a pause ' + w + ' px wide');
      }
    }
  }
  await page.close();
});

test('screenshots of the drawing and the case insert, desktop and phone, light and dark', async () => {
  fs.mkdirSync(settings.artefacts, { recursive: true });
  const plan = makePlan(41, { songs: 11, gap: 4, titles: ['Open Road', 'Kingfisher', 'Café Noir', 'Harbour Lights',
    'Artist With A Long Name - A Song Whose Title Goes On Well Past Twenty Characters', '東京の夜 (Tokyo Night)'] });
  for (const [view, viewport] of [['desktop', { width: 1280, height: 900 }], ['phone', { width: 390, height: 844 }]]) {
    for (const scheme of ['light', 'dark']) {
      const page = await browser.context.newPage();
      await page.setViewportSize(viewport);
      await page.emulateMedia({ colorScheme: scheme });
      await page.setContent(HARNESS);
      await page.evaluate((markup) => { document.getElementById('out').innerHTML = markup; }, draw.planDrawingSvg(plan, { width: viewport.width - 16 }));
      await page.locator('#out').screenshot({ path: path.join(settings.artefacts, `drawing-${view}-${scheme}.png`) });
      if (scheme === 'light') {
        for (const [which, p, title] of [['', plan, 'Harbour mix'], ['-99-songs', planCases()['99 songs a side, the longest titles'], 'W'.repeat(120)]]) {
          const measured = await measure(page, draw.caseInsertSvg(p, { title }), { card: true, scale: Math.min(viewport.width - 16, 800) });
          assert.ok(!measured.error);
          await page.locator('#out').screenshot({ path: path.join(settings.artefacts, `case-insert${which}-${view}.png`) });
        }
      }
      await page.close();
    }
  }
});

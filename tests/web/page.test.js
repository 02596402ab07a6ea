// The page as a person uses it, in Chromium opened from file://: the plans
// drawn to scale, the report beside them, the recording's files, a listing
// of millions of blocks, the keyboard, a phone-sized window and the
// accessibility check. A screenshot of each main view is kept under the
// build folder (web-artefacts/) for a person to look at.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { settings, launch, openPage, screenshot, screenshotOf } = require('./browser');
const { runReelcalc } = require('./native');

const c46 = fs.readFileSync(path.join(settings.top, 'examples', 'c46-both-sides.txt'));

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

// Sets the form and plans; resolves once the plans and the report are in.
async function planWith(page, { sides = 'both', question = 'best', best = 3, gap = 0, form = 'long' } = {}) {
  await page.check(`input[name="sides"][value="${sides}"]`);
  await page.check(`input[name="question"][value="${question}"]`);
  await page.fill('#best-n', String(best));
  await page.fill('#gap', String(gap));
  await page.check(`input[name="form"][value="${form}"]`);
  const before = await page.evaluate(() => document.body.dataset.done || '');
  await page.click('#plan');
  await page.waitForFunction((b) => document.body.dataset.done && document.body.dataset.done !== b, before, { timeout: 60000 });
}

// The song numbers of each side of block `n` (from 1) of a long report.
function reportBlock(report, n) {
  const blocks = report.split('------------------------------\n').slice(1);
  const sides = blocks[n - 1].split(/^(?=Side B)/m);
  return sides.map((side) => [...side.matchAll(/^Song \((\d+)\)/gm)].map((m) => Number(m[1])));
}

test('a plan is drawn to scale beside the program\'s report, and its files hold its songs', async () => {
  const page = await openPage(browser.context);
  await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
  await page.fill('#jcard-title', 'Harbour mix');
  await planWith(page, { best: 3, gap: 4 });
  const args = ['--best=3', '--gap=4', '--sides'];
  const native = runReelcalc(settings.reelcalc, { name: 'c46-both-sides.txt', list: c46, args });
  const shownReport = await page.textContent('#report');
  assert.strictEqual(shownReport, native.stdout.toString('utf8'), 'the report pane');

  // One segment per song, each as wide as its time, and the unused tape.
  const drawing = await page.evaluate(() => {
    const row = document.querySelector('#plan-0');
    const bars = [];
    for (const svg of row.querySelectorAll('svg')) {
      const windowWidth = Number(svg.querySelector('rect.window').getAttribute('width'));
      let side = null;
      for (const g of svg.querySelectorAll('g.song, g.unused, rect.window')) {
        if (g.matches('rect.window')) { side = { windowWidth, songs: [] }; bars.push(side); continue; }
        const rect = g.querySelector('rect');
        const item = { seconds: Number(g.dataset.seconds), width: Number(rect.getAttribute('width')), x: Number(rect.getAttribute('x')) };
        if (g.matches('.song')) side.songs.push(Object.assign(item, { number: Number(g.dataset.song) }));
        else side.unused = item;
      }
    }
    return { bars, head: row.querySelector('.head').textContent };
  });
  const expected = reportBlock(native.stdout.toString('utf8'), 1);
  assert.deepStrictEqual(drawing.bars.map((bar) => bar.songs.map((s) => s.number)), expected, 'the songs of each side');
  const windowSeconds = 23 * 60;
  for (const bar of drawing.bars) {
    const scale = bar.windowWidth / windowSeconds;
    for (const song of bar.songs) assert.ok(Math.abs(song.width - song.seconds * scale) < 1e-6, 'song ' + song.number + ' is drawn to scale');
    const used = bar.songs.reduce((n, s) => n + s.seconds, 0) + 4 * (bar.songs.length - 1);
    assert.strictEqual(bar.unused.seconds, windowSeconds - used, 'the unused tape');
    assert.ok(Math.abs(bar.unused.width - bar.unused.seconds * scale) < 1, 'the unused tape is drawn to scale');
  }
  assert.match(drawing.head, /difference \d+:\d\d/);

  // The playlists and the case insert: the chosen plan's songs, in order,
  // with their starts along the side, the pauses included.
  const titles = (await page.evaluate(() => window.reelcalc.songListText())).split('\n').slice(3).filter((_, i) => i % 2 === 0);
  const seconds = (await page.evaluate(() => window.reelcalc.songListText())).split('\n').slice(3).filter((_, i) => i % 2 === 1)
    .map((t) => Number(t.split(':')[0]) * 60 + Number(t.split(':')[1]));
  for (const [s, numbers] of expected.entries()) {
    const m3u = await page.evaluate((s) => window.reelcalc.m3u8(s), s);
    const lines = m3u.trimEnd().split('\n');
    assert.strictEqual(lines[0], '#EXTM3U');
    assert.deepStrictEqual(lines.filter((line) => line.startsWith('#EXTINF:')),
      numbers.map((k) => '#EXTINF:' + seconds[k - 1] + ',' + titles[k - 1].replace(/^\*/, '')), 'side ' + 'AB'[s] + ' playlist');
    let at = 0;
    const startLines = numbers.map((k, i) => {
      if (i) at += 4;
      const line = '# starts at ' + Math.floor(at / 60) + ':' + String(at % 60).padStart(2, '0');
      at += seconds[k - 1];
      return line;
    });
    assert.deepStrictEqual(lines.filter((line) => line.startsWith('# starts at ')), startLines, 'side ' + 'AB'[s] + ' starts');
    assert.strictEqual(lines[1].replace(/:.*/, ''), '# Combination 1, side ' + 'AB'[s]);
  }
  const jcard = await page.evaluate(() => window.reelcalc.jcardSvg());
  assert.match(jcard, /Harbour mix/);
  const starts = [...jcard.matchAll(/data-start="(\d+)"/g)].map((m) => Number(m[1]));
  const want = [];
  for (const numbers of expected) {
    let at = 0;
    numbers.forEach((k, i) => { if (i) at += 4; want.push(at); at += seconds[k - 1]; });
  }
  assert.deepStrictEqual(starts, want, 'the start of each song on the case insert');

  // The downloads: the song list reads back to the same list, the report
  // is the program's bytes.
  const [listDownload] = await Promise.all([page.waitForEvent('download'), page.click('#download-list')]);
  const listBytes = fs.readFileSync(await listDownload.path());
  assert.deepStrictEqual(listBytes, c46, 'an untouched list is saved as it was opened');
  const [reportDownload] = await Promise.all([page.waitForEvent('download'), page.click('#download-report')]);
  assert.deepStrictEqual(fs.readFileSync(await reportDownload.path()), native.stdout, 'the downloaded report');
  const [svgDownload] = await Promise.all([page.waitForEvent('download'), page.click('#download-jcard')]);
  assert.strictEqual(fs.readFileSync(await svgDownload.path(), 'utf8'), jcard);

  await screenshot(page, 'plans-both-sides');
  await screenshotOf(page, '#results', 'plans-both-sides-drawing');
  await screenshotOf(page, '#jcard', 'case-insert');
  await page.emulateMedia({ media: 'print' });
  await screenshot(page, 'case-insert-print');
  await page.emulateMedia({ media: 'screen' });
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('an edited table is what the list text, the report and a download hold', async () => {
  const page = await openPage(browser.context);
  await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
  // Song 2 renamed and made required, song 1 removed, song 3 moved up.
  await page.fill('#song-table tbody tr:nth-child(2) td.title input', 'Night Train (live)');
  await page.press('#song-table tbody tr:nth-child(2) td.title input', 'Tab');
  await page.check('#song-table tbody tr:nth-child(2) input[type="checkbox"]');
  await page.click('#song-table tbody tr:nth-child(1) button[aria-label="Remove song 1"]');
  await page.click('#song-table tbody tr:nth-child(2) button[aria-label="Move song 2 up"]');
  await page.fill('#song-table tbody tr:nth-child(1) td.time input', '4.5');
  await page.press('#song-table tbody tr:nth-child(1) td.time input', 'Tab');
  const text = await page.evaluate(() => window.reelcalc.songListText());
  const lines = text.split('\n');
  assert.deepStrictEqual(lines.slice(0, 3), ['0', '22:30', '23:00']);
  assert.strictEqual(lines[3], 'Blue Moon');
  assert.strictEqual(lines[4], '4:50', '"4.5" reads as the list reads it: 4:50');
  assert.strictEqual(lines[5], '*Night Train (live)');
  await planWith(page, { sides: 'one', question: 'best', best: 2, form: 'short' });
  const native = runReelcalc(settings.reelcalc, { name: 'c46-both-sides.txt', list: Buffer.from(text), args: ['/s', '--best=2'] });
  assert.strictEqual(await page.textContent('#report'), native.stdout.toString('utf8'));
  await screenshot(page, 'songs-table-edited');
  await page.close();
});

test('a listing of millions of blocks shows its first at once, stops on a click and keeps its memory', async (t) => {
  const lines = ['0', '25:00', '35:00'];
  let seed = 7;
  for (let k = 1; k <= 30; ++k) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const s = 60 + (seed % 91);
    lines.push('Song ' + k, Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0'));
  }
  const list = lines.join('\n') + '\n';
  const counted = runReelcalc(settings.reelcalc, { name: 'big.txt', list: Buffer.from(list), args: ['--count'] });
  const blocks = Number(counted.stdout.toString().match(/window: (\d+)/)[1]);
  assert.ok(blocks > 5e6, 'the list has ' + blocks + ' combinations');

  const page = await openPage(browser.context);
  await page.evaluate((text) => window.reelcalc.openList(text, 'big.txt'), list);
  await page.check('input[name="sides"][value="one"]');
  await page.check('input[name="question"][value="list"]');
  // The first rows are drawn while the listing still runs: they stream in
  // (the time it takes is bench/web_bench.js's to measure).
  const first = await page.evaluate(() => new Promise((resolve) => {
    const started = performance.now();
    const seen = new MutationObserver(() => {
      if (document.querySelector('.plan-row')) {
        seen.disconnect();
        resolve({ ms: performance.now() - started, planning: document.body.dataset.planning === 'yes' });
      }
    });
    seen.observe(document.getElementById('plan-list'), { childList: true });
    document.getElementById('plan').click();
  }));
  t.diagnostic('first block drawn ' + first.ms.toFixed(0) + ' ms after the click');
  assert.strictEqual(first.planning, true, 'the first rows came only at the end');

  // While it streams, the page answers, draws only the rows in view, and
  // its memory stays within bounds.
  await page.waitForFunction(() => window.reelcalc.state().blocks > 1000, null, { timeout: 60000 });
  const during = await page.evaluate(() => ({
    rows: document.querySelectorAll('.plan-row').length,
    blocks: window.reelcalc.state().blocks,
    heap: performance.memory ? performance.memory.usedJSHeapSize : 0,
    status: document.getElementById('plan-status').textContent,
    planning: document.body.dataset.planning,
  }));
  t.diagnostic(during.blocks + ' blocks streamed, ' + (during.heap / 1e6).toFixed(0) + ' MB of script heap, ' + during.rows + ' rows in the page');
  assert.strictEqual(during.planning, 'yes');
  assert.ok(during.rows < 60, during.rows + ' rows in the page');
  assert.match(during.status, /plans so far/);

  // Stop ends the listing within the click: the status, the button and
  // the count are final before the click's task is over.
  const stop = await page.evaluate(() => {
    document.getElementById('stop-button').click();
    return { blocks: window.reelcalc.state().blocks, planning: document.body.dataset.planning || '',
      status: document.getElementById('plan-status').textContent, button: document.getElementById('stop-button').disabled };
  });
  assert.deepStrictEqual([stop.planning, stop.button], ['', true]);
  assert.strictEqual(stop.status, 'Stopped after ' + stop.blocks.toLocaleString('en') + ' plans.');
  // Nothing comes in after it: a run through another worker and two
  // frames later, the count is the same.
  await page.evaluate(() => window.reelcalc.run({ name: 'a.txt', list: '0\n0:01\n0:02\nA\n0:01\n' }));
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const after = await page.evaluate(() => ({ blocks: window.reelcalc.state().blocks, status: document.getElementById('plan-status').textContent,
    heap: performance.memory ? performance.memory.usedJSHeapSize : 0 }));
  assert.strictEqual(after.blocks, stop.blocks, 'no block came in after Stop');
  assert.match(after.status, /^Stopped/);
  await page.focus('#plan-list');
  await page.keyboard.press('End');
  await screenshot(page, 'listing-stopped');
  assert.ok(after.heap < 150e6, (after.heap / 1e6) + ' MB of script heap');
  // The report of half a billion blocks is not made; the page says so.
  assert.match(await page.textContent('#report'), /too many for the page/);
  // The page plans again after a Stop.
  await planWith(page, { sides: 'one', question: 'best', best: 4 });
  assert.strictEqual(await page.evaluate(() => window.reelcalc.state().blocks), 4);
  await page.close();
});

test('the page works offline from file://, by keyboard alone', async () => {
  await browser.context.setOffline(true);
  try {
    const page = await openPage(browser.context);
    assert.match(page.url(), /^file:\/\//);
    await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
    await page.focus('#plan');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.body.dataset.done);
    await page.focus('#plan-list');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    const state = await page.evaluate(() => window.reelcalc.state());
    assert.strictEqual(state.selected, 2);
    assert.strictEqual(await page.getAttribute('#plan-list', 'aria-activedescendant'), 'plan-2');
    assert.match(await page.textContent('#chosen-plan'), /Plan 3/);
    await page.close();
  } finally {
    await browser.context.setOffline(false);
  }
});

test('no serious accessibility violation, on a desktop and on a phone-sized window', async () => {
  const axe = path.join(settings.top, 'web', 'node_modules', 'axe-core', 'axe.min.js');
  for (const [view, viewport] of [['desktop', { width: 1280, height: 900 }], ['phone', { width: 390, height: 844 }]]) {
    const page = await openPage(browser.context, { viewport });
    await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
    await planWith(page, { best: 5 });
    await page.addScriptTag({ path: axe });
    const violations = await page.evaluate(async () => {
      const result = await window.axe.run(document, { resultTypes: ['violations'] });
      return result.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.slice(0, 3).map((n) => n.target.join(' ')) }));
    });
    const serious = violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
    assert.deepStrictEqual(serious, [], view + ': ' + JSON.stringify(serious));
    // Nothing is wider than the window.
    const wide = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(wide <= 0, view + ': the page is ' + wide + ' px wider than the window');
    await screenshot(page, 'page-' + view);
    await screenshotOf(page, '#results', 'plans-' + view);
    await page.close();
  }
});

test('more than 99 songs are refused with the program\'s message, and the table stays as it was', async () => {
  const page = await openPage(browser.context);
  await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
  const many = '0\n1:00\n2:00\n' + Array.from({ length: 100 }, (_, k) => 'Song ' + k + '\n0:10\n').join('');
  await page.fill('#list-text', many);
  await page.click('#read-list');
  assert.match(await page.textContent('#song-messages'), /too many songs in the list \(at most 99\)/);
  assert.strictEqual(await page.locator('#song-table tbody tr').count(), 14);
  // 99 are taken; one more by hand is not.
  await page.fill('#list-text', many.split('\n').slice(0, 3 + 2 * 99).join('\n') + '\n');
  await page.click('#read-list');
  assert.strictEqual(await page.locator('#song-table tbody tr').count(), 99);
  await page.click('#add-song');
  assert.strictEqual(await page.locator('#song-table tbody tr').count(), 99);
  assert.match(await page.textContent('#song-messages'), /too many songs in the list \(at most 99\)/);
  await page.close();
});

// The plans as a person relies on them, in Chromium from file://: results
// of songs or a question since changed say they are out of date and offer
// none of their files; the files are named after the plan; every kept plan
// of a listing of a million is reached by scrolling and by keyboard, with
// a progress bar while they come.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { settings, launch, openPage, planAndWait, screenshot } = require('./browser');

const c46 = fs.readFileSync(path.join(settings.top, 'examples', 'c46-both-sides.txt'));

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

const EXPORTS = ['#download-report', '#download-m3u-a', '#download-m3u-b', '#download-jcard', '#print-jcard'];
const enabled = (page) => Promise.all(EXPORTS.map((id) => page.isEnabled(id)));

test('a change to the songs or the question marks the results out of date at once and disables their files', async () => {
  const page = await openPage(browser.context);
  await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
  await page.fill('#best-n', '3');
  await planAndWait(page);
  assert.deepStrictEqual(await enabled(page), [true, true, true, true, true]);
  assert.doesNotMatch(await page.textContent('#results'), /out of date/);

  const edits = [
    ['a song removed', () => page.click('#song-table tbody tr:nth-child(1) button[aria-label="Remove song 1"]')],
    ['a title typed', () => page.fill('#song-table tbody tr:nth-child(2) td.title input', 'Renamed')],
    ['a time typed', () => page.fill('#song-table tbody tr:nth-child(2) td.time input', '1:00')],
    ['a song marked', () => page.check('#song-table tbody tr:nth-child(3) input[type="checkbox"]')],
    ['a song moved', () => page.click('#song-table tbody tr:nth-child(2) button[aria-label="Move song 2 up"]')],
    ['the count of the best', () => page.fill('#best-n', '4')],
    ['the pause', () => page.fill('#gap', '2')],
    ['one side', () => page.check('input[name="sides"][value="one"]')],
    ['the upper limit', () => page.fill('#max-time', '23:30')],
  ];
  for (const [what, edit] of edits) {
    await planAndWait(page);
    assert.strictEqual(await page.evaluate(() => window.reelcalc.state().stale), false);
    await edit();
    assert.match(await page.textContent('#results-notice'), /out of date/, what);
    assert.ok(await page.isVisible('#results-notice'), what);
    assert.match(await page.textContent('#report-heading'), /out of date/, what);
    assert.deepStrictEqual(await enabled(page), [false, false, false, false, false], what + ': the files are offered');
    assert.strictEqual(await page.evaluate(() => window.reelcalc.state().stale), true, what);
  }
  await screenshot(page, 'plans-out-of-date');
  // Planning again brings them up to date.
  await planAndWait(page);
  assert.ok(!(await page.isVisible('#results-notice')));
  assert.strictEqual(await page.isEnabled('#download-m3u-a'), true);
  await page.close();
});

test('exported files are named after the plan', async () => {
  const page = await openPage(browser.context);
  await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
  await page.fill('#best-n', '5');
  await planAndWait(page);
  await page.click('#plan-2');
  const name = async (id) => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(id)]);
    return download.suggestedFilename();
  };
  // The playlists are named as reelcalc --playlists=plan names its files.
  assert.strictEqual(await name('#download-m3u-a'), 'plan-3-A.m3u8');
  assert.strictEqual(await name('#download-m3u-b'), 'plan-3-B.m3u8');
  assert.strictEqual(await name('#download-jcard'), 'plan-3-case-insert.svg');
  await page.check('input[name="sides"][value="one"]');
  await planAndWait(page);
  await page.click('#plan-1');
  assert.strictEqual(await name('#download-m3u-a'), 'plan-2.m3u8');
  assert.match(await page.evaluate(() => window.reelcalc.m3u8(0)), /^#EXTM3U\n# Combination 2:/);
  await page.close();
});

test('every plan of a listing of a million is reached by scrolling and by keyboard', async () => {
  const KEPT = 1000000;
  const lines = [String(KEPT), '25:00', '35:00'];
  let seed = 7;
  for (let k = 1; k <= 30; ++k) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const s = 60 + (seed % 91);
    lines.push('Song ' + k, Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0'));
  }
  const page = await openPage(browser.context);
  await page.evaluate((text) => window.reelcalc.openList(text, 'big.txt'), lines.join('\n') + '\n');
  await page.check('input[name="sides"][value="one"]');
  await page.check('input[name="question"][value="list"]');
  // The progress bar while the plans come: the total is the stop count.
  await page.evaluate(() => {
    window.progressSeen = [];
    const bar = document.getElementById('plan-progress');
    if (bar) new MutationObserver(() => { if (!bar.hidden) window.progressSeen.push([bar.max, bar.value]); })
      .observe(bar, { attributes: true });
  });
  await planAndWait(page);
  assert.strictEqual(await page.evaluate(() => window.reelcalc.state().blocks), KEPT);

  const inView = (n) => page.evaluate((n) => {
    const list = document.getElementById('plan-list').getBoundingClientRect();
    const row = document.getElementById('plan-' + (n - 1));
    if (!row) return false;
    const box = row.getBoundingClientRect();
    return box.top >= list.top - 1 && box.bottom <= list.bottom + 1;
  }, n);
  const rowsShown = () => page.$$eval('.plan-row', (rows) => rows.map((r) => Number(r.getAttribute('aria-posinset'))));

  // By keyboard: End is the last plan, shown and chosen.
  await page.focus('#plan-list');
  await page.keyboard.press('End');
  assert.strictEqual(await page.textContent('#chosen-plan'), 'Plan 1000000 is chosen.');
  assert.ok(await inView(KEPT), 'the last plan is in view');
  assert.strictEqual(await page.getAttribute('#plan-999999', 'aria-setsize'), String(KEPT));
  await page.keyboard.press('ArrowUp');
  assert.ok(await inView(KEPT - 1), 'the one before it');
  await page.keyboard.press('PageUp');
  const chosen = await page.evaluate(() => window.reelcalc.state().selected + 1);
  assert.ok(chosen < KEPT - 1 && await inView(chosen), 'Page Up shows plan ' + chosen);
  await page.keyboard.press('Home');
  assert.ok(await inView(1));
  // The wheel moves the rows by its own distance, however scaled the
  // scroll position: three rows down, plan 4 stands at the top.
  const list = await page.locator('#plan-list').boundingBox();
  await page.mouse.move(list.x + list.width / 2, list.y + list.height / 2);
  const rowHeight = await page.evaluate(() => document.getElementById('plan-0').getBoundingClientRect().height);
  await page.mouse.wheel(0, 3 * rowHeight);
  // Waited for: the rows are drawn again on the next frame.
  const offsetOf4 = () => page.evaluate(() => {
    const row = document.getElementById('plan-3');
    const list = document.getElementById('plan-list');
    return row ? row.getBoundingClientRect().top - list.getBoundingClientRect().top - list.clientTop : null;
  });
  const atTop = await page.waitForFunction(() => {
    const row = document.getElementById('plan-3');
    const list = document.getElementById('plan-list');
    return row && Math.abs(row.getBoundingClientRect().top - list.getBoundingClientRect().top - list.clientTop) < 2;
  }, null, { timeout: 10000 }).then(() => true, () => false);
  assert.ok(atTop, 'plan 4 is ' + (await offsetOf4()) + ' px from the top');

  // By scrolling: the bottom of the list shows the last plans, its middle
  // the middle ones.
  await page.evaluate(() => { const l = document.getElementById('plan-list'); l.scrollTop = l.scrollHeight; });
  await page.waitForFunction((n) => document.getElementById('plan-' + (n - 1)), KEPT);
  assert.ok(await inView(KEPT), 'scrolled to the end');
  await page.evaluate(() => { const l = document.getElementById('plan-list'); l.scrollTop = (l.scrollHeight - l.clientHeight) / 2; });
  const middle = await page.waitForFunction((kept) => {
    const shown = [...document.querySelectorAll('.plan-row')].map((r) => Number(r.getAttribute('aria-posinset')));
    return shown.some((n) => Math.abs(n - kept / 2) < 50);
  }, KEPT, { timeout: 10000 }).then(() => true, () => false);
  assert.ok(middle, 'the middle: ' + (await rowsShown()).join(' '));
  // No row is taller than the list leaves room for, whatever the count.
  const tallest = await page.evaluate(() => document.getElementById('plan-list').scrollHeight);
  assert.ok(tallest <= 10e6, 'the list is ' + tallest + ' px tall');
  const seen = await page.evaluate(() => window.progressSeen);
  assert.ok(seen.some(([max]) => max === KEPT), 'a bar with the total: ' + JSON.stringify(seen.slice(0, 5)));
  assert.ok(seen.some(([max, value]) => max === KEPT && value > 0 && value < KEPT), 'a bar part full');
  await screenshot(page, 'listing-of-a-million');
  await page.close();
});

// Where the list is scrolled to belongs to the plans it shows: a new plan
// starts at its top, and a plan chosen by keyboard stays in view when the
// rows are drawn again (a resize) while the plans are the same.
test('the plans of a new plan start at the top; the same plans keep their place', async () => {
  const page = await openPage(browser.context);
  await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
  await page.fill('#best-n', '60');
  await planAndWait(page);
  const firstShown = () => page.evaluate(() => {
    const list = document.getElementById('plan-list').getBoundingClientRect();
    const rows = [...document.querySelectorAll('.plan-row')].filter((row) => row.getBoundingClientRect().bottom > list.top + 1);
    return Math.min(...rows.map((row) => Number(row.getAttribute('aria-posinset'))));
  });
  await page.focus('#plan-list');
  await page.keyboard.press('End');
  const atEnd = await firstShown();
  assert.ok(atEnd > 30, 'the list shows plans from ' + atEnd);
  await page.setViewportSize({ width: 1280, height: 901 });
  await page.waitForFunction(() => document.getElementById('plan-59'));
  assert.strictEqual(await firstShown(), atEnd, 'drawn again in place');
  await page.fill('#best-n', '50');
  await planAndWait(page);
  assert.strictEqual(await page.evaluate(() => document.getElementById('plan-list').scrollTop), 0);
  assert.strictEqual(await firstShown(), 1);
  await page.close();
});

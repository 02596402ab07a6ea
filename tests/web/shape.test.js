// The shape of the tape in the page: the album of 14 tagged songs shown as
// one group with "Keep this album together", a side chooser for each song,
// "Keep the list's order across the tape"; the plan and its report are the
// program's for the same list and command line, and the drawing shows
// where the tape turns.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { settings, launch, openPage, planAndWait, screenshot } = require('./browser');
const { runReelcalc } = require('./native');

const album = path.join(settings.top, 'tests', 'fixtures', 'audio', 'album');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

async function planAndCompare(page) {
  await planAndWait(page);
  await page.waitForFunction(() => document.getElementById('report').textContent.length > 0);
  const { list, args, report } = await page.evaluate(() => ({
    list: [...window.reelcalc.songListBytes()], args: window.reelcalc.formArgs(),
    report: document.getElementById('report').textContent,
  }));
  const native = runReelcalc(settings.reelcalc, { name: 'songs.txt', list: Buffer.from(list), args });
  const expected = native.stdout.toString('utf8') + (native.stderr.length ? '\n' + native.stderr.toString('utf8') : '');
  assert.strictEqual(report, expected, 'reelcalc songs.txt ' + args.join(' '));
  return { args, report };
}

test('an album in its order, pinned songs and the album kept whole plan as the program does', async () => {
  const page = await openPage(browser.context);
  await page.setInputFiles('#audio-folder', album);
  await page.waitForFunction(() => /14 songs read from the files/.test(document.getElementById('song-messages').textContent));

  // One group of 14 songs, its name from the tags, one box to keep it whole.
  const groups = await page.$$eval('#song-table tbody tr.album-start', (rows) => rows.map((r) => r.querySelector('.album-name').textContent));
  assert.deepStrictEqual(groups, ['Estuary']);
  assert.strictEqual(await page.$$eval('#song-table tbody tr.in-album', (rows) => rows.length), 13);
  assert.strictEqual(await page.$$eval('#song-table input.keep-album', (boxes) => boxes.length), 1);

  await page.selectOption('#tape-kind', 'limits');
  await page.fill('#min-time', '0:14');
  await page.fill('#max-time', '0:18');
  await page.dispatchEvent('#max-time', 'change');
  await page.fill('#gap', '1');
  await page.check('#in-order');
  await page.selectOption('select[aria-label="Song 1 side"]', 'A');
  await page.selectOption('select[aria-label="Song 14 side"]', 'B');
  const ordered = await planAndCompare(page);
  assert.deepStrictEqual(ordered.args, ['--best=10', '--gap=1', '--sides', '--in-order', '--side-a=1', '--side-b=14']);
  assert.match(ordered.report, /Order of the songs: as listed, side A then side B\nOn side A: 1\nOn side B: 14\n/);
  // Each drawn plan says where the tape turns: after side A's last song.
  const turns = await page.$$eval('#plan-list .tape-turn', (marks) => marks.map((m) => Number(m.dataset.after)));
  assert.ok(turns.length > 0);
  const firstA = ordered.report.split('Side B')[0].match(/Song \((\d+)\)/g).map((s) => Number(s.match(/\d+/)[0]));
  assert.strictEqual(turns[0], Math.max(...firstA));
  await screenshot(page, 'shape-in-order');

  // The album kept whole cannot be split where the tape turns: no plan, as
  // the program says; on one side the pin to B is refused by the module.
  await page.check('input.keep-album');
  const whole = await planAndCompare(page);
  assert.ok(whole.args.includes('--together=1-14'));
  await page.check('input[name="sides"][value="one"]');
  assert.ok(await page.isDisabled('#in-order'));
  const refused = await planAndCompare(page);
  assert.match(refused.report, /--side-b=LIST needs --sides/);
  await page.close();
});

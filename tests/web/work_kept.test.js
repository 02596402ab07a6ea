// A person's work survives: the songs, their order and marks and the
// question come back after a reload, leaving with unsaved edits asks, and
// the song list the page saves carries its sources, so that reelcalc
// --playlists takes it and reading it back with the folder links the
// songs to their files again.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { settings, launch, openPage, waitReady } = require('./browser');

const fixtures = path.join(settings.top, 'tests', 'fixtures', 'audio');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

const row = (n) => '#song-table tbody tr:nth-child(' + n + ')';

async function tableOf(page) {
  return page.$$eval('#song-table tbody tr', (rows) => rows.map((r) => [
    r.querySelector('td.title input').value, r.querySelector('td.time input').value, r.querySelector('input[type="checkbox"]').checked]));
}

test('the songs, their order and marks and the question come back after a reload', async () => {
  const page = await openPage(browser.context);
  await page.fill('#list-text', '0\n10:00\n12:00\nFirst\n3:00\nSecond\n2:30\nThird\n2:00\n');
  await page.click('#read-list');
  await page.fill(row(1) + ' td.title input', 'First (edit)');
  await page.check(row(3) + ' input[type="checkbox"]');
  await page.click(row(3) + ' button[aria-label="Move song 3 up"]');
  await page.fill(row(1) + ' td.time input', '3:33');
  await page.check('input[name="sides"][value="one"]');
  await page.check('input[name="question"][value="count"]');
  await page.fill('#gap', '0:03');
  await page.fill('#best-n', '7');
  await page.selectOption('#tape-kind', 'C60');
  const before = { table: await tableOf(page), list: await page.evaluate(() => window.reelcalc.songListText()) };
  assert.deepStrictEqual(before.table, [['First (edit)', '3:33', false], ['Third', '2:00', true], ['Second', '2:30', false]]);

  await page.reload();
  await waitReady(page);
  assert.deepStrictEqual(await tableOf(page), before.table);
  assert.strictEqual(await page.evaluate(() => window.reelcalc.songListText()), before.list);
  assert.strictEqual(await page.isChecked('input[name="sides"][value="one"]'), true);
  assert.strictEqual(await page.isChecked('input[name="question"][value="count"]'), true);
  assert.strictEqual(await page.inputValue('#gap'), '0:03');
  assert.strictEqual(await page.inputValue('#best-n'), '7');
  assert.strictEqual(await page.inputValue('#tape-kind'), 'C60');

  // Leaving with edits not saved to a file asks first; once saved, not.
  const asked = [];
  page.on('dialog', (dialog) => { asked.push(dialog.type()); dialog.dismiss(); });
  // (Chromium asks only on a page the person has typed into.)
  await page.click(row(2) + ' td.title input');
  await page.keyboard.press('End');
  await page.keyboard.type(' (edit)');
  const asking = page.waitForEvent('dialog');
  await page.close({ runBeforeUnload: true });
  await asking;
  // The page answers once the question is dismissed: it stayed.
  assert.strictEqual(await page.evaluate(() => document.body.dataset.ready), 'yes');
  assert.deepStrictEqual(asked, ['beforeunload']);
  assert.strictEqual(page.isClosed(), false, 'the page stays when the person says so');
  await Promise.all([page.waitForEvent('download'), page.click('#download-list')]);
  const closed = page.waitForEvent('close');
  await page.close({ runBeforeUnload: true });
  await closed;
  assert.deepStrictEqual(asked, ['beforeunload']);
  assert.strictEqual(page.isClosed(), true);
});

// The module loads only when the test lets it: the page as a slow machine
// shows it, before its planner is there.
const HOLD_MODULE = () => {
  const held = new Promise((resolve) => { window.letModuleLoad = resolve; });
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const real = WebAssembly[name];
    WebAssembly[name] = (...args) => held.then(() => real.apply(WebAssembly, args));
  }
};

test('a reload while the module is still loading keeps the work, and so does leaving again before it is loaded', async () => {
  const page = await openPage(browser.context);
  await page.fill('#list-text', '0\n10:00\n12:00\nFirst\n3:00\nSecond\n2:30\n');
  await page.click('#read-list');
  await page.fill(row(2) + ' td.title input', 'Second (edit)');
  await page.fill('#gap', '4');
  const table = await tableOf(page);
  assert.deepStrictEqual(table, [['First', '3:00', false], ['Second (edit)', '2:30', false]]);

  await page.addInitScript(HOLD_MODULE);
  await page.reload();
  await page.waitForFunction(() => typeof window.letModuleLoad === 'function');
  assert.strictEqual(await page.evaluate(() => document.body.dataset.ready), undefined);
  // Not yet drawn, the songs are not said to be gone.
  assert.doesNotMatch(await page.textContent('#song-caption'), /No songs/);
  // Left and opened again before the module is there.
  await page.reload();
  await page.waitForFunction(() => typeof window.letModuleLoad === 'function');
  await page.evaluate(() => window.letModuleLoad());
  await waitReady(page);
  assert.deepStrictEqual(await tableOf(page), table);
  assert.strictEqual(await page.inputValue('#gap'), '4');
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('the saved list carries its sources: reelcalc --playlists takes it, and with the folder the songs are linked again', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-kept-'));
  try {
    fs.cpSync(path.join(fixtures, 'mix'), folder, { recursive: true });
    const page = await openPage(browser.context);
    await page.setInputFiles('#audio-folder', path.join(fixtures, 'mix'));
    await page.waitForFunction(() => /read from the files/.test(document.getElementById('song-messages').textContent));
    await page.selectOption('#tape-kind', 'limits');
    await page.fill('#min-time', '0:10');
    await page.fill('#max-time', '0:20');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-list')]);
    const listFile = path.join(folder, download.suggestedFilename());
    fs.copyFileSync(await download.path(), listFile);
    const saved = fs.readFileSync(listFile, 'utf8');
    assert.match(saved, /\n\nSong sources written by reelcalc-list, with lengths and albums, paths from the list's folder:\n1\tfile\t/);

    // The program plans from it and writes playlists naming the files.
    const run = spawnSync(settings.reelcalc, [listFile, '--best=1', '--playlists=' + path.join(folder, 'pl')]);
    assert.strictEqual(run.status, 0, run.stderr.toString());
    const playlist = fs.readFileSync(path.join(folder, 'pl-1.m3u8'), 'utf8');
    const files = playlist.trimEnd().split('\n').filter((line) => !line.startsWith('#'));
    assert.ok(files.length > 0);
    for (const file of files) assert.ok(fs.existsSync(path.join(folder, file)), file);
    await page.close();

    // Read back in a fresh page, the songs keep their paths: the playlists
    // name the files; choosing the folder again links them, adding none.
    const again = await openPage(browser.context);
    await again.setInputFiles('#list-file', listFile);
    await again.waitForFunction(() => /read from the list/.test(document.getElementById('song-messages').textContent));
    const rows = await again.locator('#song-table tbody tr').count();
    await again.check('input[name="sides"][value="one"]');
    await again.fill('#best-n', '1');
    const before = await again.evaluate(() => document.body.dataset.done || '');
    await again.click('#plan');
    await again.waitForFunction((b) => document.body.dataset.done && document.body.dataset.done !== b, before);
    assert.strictEqual(await again.evaluate(() => window.reelcalc.m3u8(0)), playlist);
    await again.setInputFiles('#audio-folder', path.join(fixtures, 'mix'));
    await again.waitForFunction(() => /linked to their files again/.test(document.getElementById('song-messages').textContent));
    assert.match(await again.textContent('#song-messages'), new RegExp(rows + ' songs linked to their files again'));
    assert.strictEqual(await again.locator('#song-table tbody tr').count(), rows);
    await again.close();
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

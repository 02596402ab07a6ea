// Audio files chosen in the page give the song list reelcalc-list writes
// for them, byte for byte: a folder with a subfolder, files chosen
// together, and files that cannot be read (listed with the reason, left
// out). The fixtures hold one file of each format the page reads.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { settings, launch, openPage, screenshot } = require('./browser');

const fixtures = path.join(settings.top, 'tests', 'fixtures', 'audio');

function reelcalcList(args, cwd) {
  const run = spawnSync(settings.reelcalcList, args, { cwd });
  return { status: run.status, stdout: run.stdout.toString('utf8'), stderr: run.stderr.toString('utf8') };
}

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

async function listAfter(page, choose) {
  await choose();
  await page.waitForFunction(() => /songs read from the files|too many songs/.test(document.getElementById('song-messages').textContent));
  return page.evaluate(() => window.reelcalc.songListText());
}

test('a folder chosen in the page gives reelcalc-list\'s list of that folder', async () => {
  const page = await openPage(browser.context);
  const text = await listAfter(page, () => page.setInputFiles('#audio-folder', path.join(fixtures, 'mix')));
  const native = reelcalcList(['--no-sources', 'mix'], fixtures);
  assert.strictEqual(native.status, 0);
  assert.strictEqual(text, native.stdout);

  // The playlists name the files relative to the chosen folder.
  await page.selectOption('#tape-kind', 'limits');
  await page.fill('#min-time', '0:10');
  await page.fill('#max-time', '0:20');
  await page.dispatchEvent('#max-time', 'change');
  await page.check('input[name="sides"][value="one"]');
  await page.check('input[name="question"][value="best"]');
  await page.fill('#best-n', '1');
  await page.click('#plan');
  await page.waitForFunction(() => document.body.dataset.done);
  const m3u = await page.evaluate(() => window.reelcalc.m3u8(0));
  const paths = m3u.trimEnd().split('\n').slice(1).filter((line) => !line.startsWith('#'));
  assert.ok(paths.length >= 5, m3u);
  for (const p of paths) assert.ok(fs.existsSync(path.join(fixtures, 'mix', p)), p + ' is no file of the folder');
  assert.ok(paths.includes('bonus/07-hidden.flac') || paths.includes('bonus/08-untagged.wav'), 'a file of the subfolder');

  // It is the playlist reelcalc --playlists writes for the same plan, beside
  // a list reelcalc-list made with its sources in that folder.
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-page-playlist-'));
  try {
    fs.cpSync(path.join(fixtures, 'mix'), copy, { recursive: true });
    const listFile = path.join(copy, 'list.txt');
    const made = reelcalcList(['--sources', '--min=0:10', '--max=0:20', '-o', listFile, copy], copy);
    assert.strictEqual(made.status, 0, made.stderr);
    const run = spawnSync(settings.reelcalc, [listFile, '--best=1', '--playlists=' + path.join(copy, 'pl')]);
    assert.strictEqual(run.status, 0, run.stderr.toString());
    const bytes = Buffer.from(await page.evaluate(() => [...window.reelcalc.m3u8Bytes(0)]));
    assert.strictEqual(bytes.toString('latin1'), fs.readFileSync(path.join(copy, 'pl-1.m3u8'), 'latin1'));
  } finally {
    fs.rmSync(copy, { recursive: true, force: true });
  }
  await screenshot(page, 'songs-from-audio');
  await page.close();
});

test('files chosen together are ordered as reelcalc-list orders a folder', async () => {
  // The files of the fixture folder, flat and in a shuffled order.
  const names = ['06-morning.wav', 'notes.txt', '02-kingfisher.mp3', 'bonus/08-untagged.wav', '04-night-train.opus',
    '01-open-road.flac', 'bonus/07-hidden.flac', '05-blue-moon.m4a', '03-ashes.ogg'];
  const flat = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-flat-'));
  try {
    for (const name of names) fs.copyFileSync(path.join(fixtures, 'mix', name), path.join(flat, path.basename(name)));
    const page = await openPage(browser.context);
    const text = await listAfter(page, () => page.setInputFiles('#audio-files', names.map((n) => path.join(fixtures, 'mix', n))));
    assert.strictEqual(text, reelcalcList(['--no-sources', flat]).stdout);
    await page.close();
  } finally {
    fs.rmSync(flat, { recursive: true, force: true });
  }
});

test('files chosen together follow reelcalc-list\'s name order: digits by value, case alike', async () => {
  const renamed = { 'track10.flac': '01-open-road.flac', 'Track2.mp3': '02-kingfisher.mp3', 'track1.ogg': '03-ashes.ogg',
    'Intro (live).opus': '04-night-train.opus', 'intro.m4a': '05-blue-moon.m4a', 'a02.wav': '06-morning.wav' };
  const flat = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-names-'));
  try {
    for (const [name, from] of Object.entries(renamed)) fs.copyFileSync(path.join(fixtures, 'mix', from), path.join(flat, name));
    const page = await openPage(browser.context);
    const files = Object.keys(renamed).map((name) => path.join(flat, name));
    const text = await listAfter(page, () => page.setInputFiles('#audio-files', files));
    const native = reelcalcList(['--no-sources', flat]).stdout;
    assert.strictEqual(text, native);
    await page.close();
  } finally {
    fs.rmSync(flat, { recursive: true, force: true });
  }
});

test('a file that cannot be read is listed with the reason and left out', async () => {
  const page = await openPage(browser.context);
  const text = await listAfter(page, () => page.setInputFiles('#audio-folder', path.join(fixtures, 'odd')));
  const native = reelcalcList(['--no-sources', 'odd'], fixtures);
  assert.strictEqual(native.status, 1);
  // The rest of the list is reelcalc-list's, the starred title made harmless.
  assert.strictEqual(text, native.stdout);
  assert.match(text, /^ \*Starlight$/m);
  const messages = await page.textContent('#song-messages');
  assert.match(messages, /broken\.mp3: [^(]+\(left out\)/);
  assert.match(messages, /empty\.wav: the file gives no playing time \(left out\)/);
  // The reason is reelcalc-list's own text.
  const reason = (native.stderr.match(/empty\.wav: (.*)/) || [])[1];
  assert.strictEqual(reason, 'the file gives no playing time', native.stderr);
  assert.ok(messages.includes('empty.wav: ' + reason + ' (left out)'), messages);
  await page.close();
});

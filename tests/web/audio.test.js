// Audio files chosen in the page give the song list reelcalc-list writes
// for them, byte for byte, with its sources as `reelcalc-list --sources`
// writes them into the chosen folder: a folder with a subfolder, files
// chosen together, and files that cannot be read (listed with the reason,
// left out). The fixtures hold one file of each format the page reads.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { settings, launch, openPage, screenshot } = require('./browser');
const { listPart } = require('./native');

const fixtures = path.join(settings.top, 'tests', 'fixtures', 'audio');

function reelcalcList(args, cwd) {
  const run = spawnSync(settings.reelcalcList, args, { cwd });
  return { status: run.status, stdout: run.stdout.toString('utf8'), stderr: run.stderr.toString('utf8') };
}

// reelcalc-list --sources of a copy of `folder` (or of the files given),
// its list written into the copy, so that the paths start from there. The
// copy has the folder's name, which untagged songs take as their album.
// Files chosen one by one come without their folder's name, so that the
// page names no album for them where the tags name none: with filesAlone
// the folder's name is taken out of the album fields.
function reelcalcListWithSources(folder, files, filesAlone = false) {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-sources-'));
  const copy = path.join(top, path.basename(folder));
  try {
    fs.mkdirSync(copy);
    if (files) for (const [name, from] of files) fs.copyFileSync(from, path.join(copy, name));
    else fs.cpSync(folder, copy, { recursive: true });
    const run = reelcalcList(['--sources', '-o', path.join(copy, 'reelcalc-list.txt'), copy]);
    let text = '';
    try { text = fs.readFileSync(path.join(copy, 'reelcalc-list.txt'), 'utf8'); } catch (_) { /* none written */ }
    if (filesAlone) text = text.split('\t' + path.basename(folder) + '\t').join('\t\t');
    return { status: run.status, text, stderr: run.stderr.split(copy + '/').join('') };
  } finally {
    fs.rmSync(top, { recursive: true, force: true });
  }
}

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

async function listAfter(page, choose) {
  await choose();
  await page.waitForFunction(() => /songs? read from the files|too many songs/.test(document.getElementById('song-messages').textContent));
  return page.evaluate(() => window.reelcalc.songListText());
}

test('a folder chosen in the page gives reelcalc-list\'s list of that folder', async () => {
  const page = await openPage(browser.context);
  const text = await listAfter(page, () => page.setInputFiles('#audio-folder', path.join(fixtures, 'mix')));
  const native = reelcalcListWithSources(path.join(fixtures, 'mix'));
  assert.strictEqual(native.status, 0);
  assert.strictEqual(text, native.text);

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
    assert.strictEqual(text, reelcalcListWithSources(flat, null, true).text);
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
    assert.strictEqual(text, reelcalcListWithSources(flat, null, true).text);
    await page.close();
  } finally {
    fs.rmSync(flat, { recursive: true, force: true });
  }
});

test('a file that cannot be read is listed with the reason and left out', async () => {
  const page = await openPage(browser.context);
  const text = await listAfter(page, () => page.setInputFiles('#audio-folder', path.join(fixtures, 'odd')));
  const native = reelcalcListWithSources(path.join(fixtures, 'odd'));
  assert.strictEqual(native.status, 1);
  // The rest of the list is reelcalc-list's, the starred title made harmless.
  assert.strictEqual(text, native.text);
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

// Songs as the list gives them: [title, time] pairs.
function songsOf(listText) {
  const lines = listText.split('\n').slice(3, -1);
  const songs = [];
  for (let i = 0; i + 1 < lines.length; i += 2) songs.push([lines[i], lines[i + 1]]);
  return songs;
}

// The files whose lengths their headers, an estimate or milliseconds
// rounded first get wrong, with the times the rules give: the ceiling of
// the exact sample count over the rate, and where a player that ignores a
// LAME tag or iTunSMPB plays every frame, of that longer count (see the
// fixtures' README for the counts).
const hardLengths = {
  lengths: [
    ['Mara Vell - No Gap', '0:03'], // 17024 samples in its frames, 16000 played
    ['Low Tide - Seamless', '0:03'], // 30 frames of 576, 16000 played
    ['Deep Water', '0:02'], // the last page's granule position
    ['Low Tide - Long Way Round', '0:03'], // 37 frames counted, no Xing frame
  ],
  rounding: [
    ['Mara Vell - Two Hundred Ten', '0:11'], // 210 frames, 10.972 s; by the file's size 11.024 s
    ['Low Tide - Seventy-Five', '1:16'], // 75.168 s in its frames, 75.000 s played
    ['Just Over', '0:03'], // Opus: 96018 samples at 48 kHz, 2.000375 s
    ['Just Over', '0:03'], // Vorbis: 16003 samples at 8 kHz
  ],
};

test('files whose lengths a header, an estimate or a rounding gets wrong are listed as reelcalc-list lists them', async (t) => {
  for (const [folder, expected] of Object.entries(hardLengths)) {
    const page = await openPage(browser.context);
    const text = await listAfter(page, () => page.setInputFiles('#audio-folder', path.join(fixtures, folder)));
    await page.close();
    assert.deepStrictEqual(songsOf(listPart(text)), expected, folder);
    const native = reelcalcList([folder], fixtures);
    assert.strictEqual(native.status, 0, native.stderr);
    assert.deepStrictEqual(songsOf(listPart(text)).map((song) => song[0]), songsOf(listPart(native.stdout)).map((song) => song[0]));
    assert.strictEqual(listPart(text), listPart(native.stdout), folder + ' byte for byte');
  }
});

test('each song is shown as it is read, in list order, with a count', async () => {
  const page = await openPage(browser.context);
  await page.evaluate(() => {
    window.seen = { notes: new Set(), rows: [] };
    const messages = document.getElementById('song-messages');
    const body = document.querySelector('#song-table tbody');
    new MutationObserver(() => {
      window.seen.notes.add(messages.textContent);
      window.seen.rows.push(body.rows.length);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  const text = await listAfter(page, () => page.setInputFiles('#audio-folder', path.join(fixtures, 'mix')));
  const seen = await page.evaluate(() => ({ notes: [...window.seen.notes], rows: window.seen.rows }));
  assert.ok(seen.notes.some((note) => /Reading the files: \d of 8/.test(note)), seen.notes.join(' | '));
  assert.ok(seen.rows.every((n, i) => i === 0 || n >= seen.rows[i - 1]), 'the table only grows: ' + seen.rows);
  assert.strictEqual(seen.rows[seen.rows.length - 1], 8);

  // The reader itself: one call for each file, in list order, before it
  // resolves, with the songs of the list.
  const names = ['02-kingfisher.mp3', '06-morning.wav', '03-ashes.ogg', 'notes.txt'];
  const files = names.map((name) => ({ name, bytes: [...fs.readFileSync(path.join(fixtures, 'mix', name))] }));
  const read = await page.evaluate(async (files) => {
    const chosen = files.map(({ name, bytes }) => new File([new Uint8Array(bytes)], name));
    const calls = [];
    const plain = ({ title, seconds, path, lengthMs }) => ({ title, seconds, path, lengthMs });
    const result = await window.reelcalc.readAudioItems(chosen, ({ index, count, song }) => calls.push({ index, count, song }));
    return {
      calls: calls.map((call) => ({ ...call, song: call.song && plain(call.song) })),
      result: { songs: result.songs.map(plain), messages: result.messages },
    };
  }, files);
  assert.deepStrictEqual(read.calls.map((c) => [c.index, c.count]), [[0, 3], [1, 3], [2, 3]]);
  assert.deepStrictEqual(read.calls.map((c) => c.song), read.result.songs);
  assert.deepStrictEqual(read.result.songs.map((s) => [s.title, s.seconds, s.path, s.lengthMs]), [
    ['Low Tide - Kingfisher', 3, '02-kingfisher.mp3', 2664],
    ['Mara Vell - Ashes in the Rain', 2, '03-ashes.ogg', 1500],
    ['Mara Vell - Morning', 3, '06-morning.wav', 3000],
  ]);
  assert.deepStrictEqual(read.result.messages, []);
  assert.match(text, /^Mara Vell - Morning$/m);
  await page.close();
});

test('a long file is read only as far as its length needs', async () => {
  // A WAV file of 40 MB: its length is in its first 44 bytes.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-long-'));
  try {
    const samples = 20 << 20;
    const header = Buffer.alloc(44);
    header.write('RIFF', 0); header.writeUInt32LE(36 + samples * 2, 4); header.write('WAVEfmt ', 8);
    header.writeUInt32LE(16, 16); header.writeUInt16LE(1, 20); header.writeUInt16LE(1, 22);
    header.writeUInt32LE(44100, 24); header.writeUInt32LE(88200, 28); header.writeUInt16LE(2, 32);
    header.writeUInt16LE(16, 34); header.write('data', 36); header.writeUInt32LE(samples * 2, 40);
    const file = path.join(folder, 'long.wav');
    fs.writeFileSync(file, Buffer.concat([header, Buffer.alloc(samples * 2)]));
    const page = await openPage(browser.context);
    await page.evaluate(() => {
      window.bytesRead = 0;
      for (const method of ['arrayBuffer', 'text', 'stream', 'bytes']) {
        const plain = Blob.prototype[method];
        if (!plain) continue;
        Blob.prototype[method] = function (...args) { window.bytesRead += this.size; return plain.apply(this, args); };
      }
    });
    const text = await listAfter(page, () => page.setInputFiles('#audio-files', file));
    assert.strictEqual(listPart(text), listPart(reelcalcList([folder]).stdout));
    const bytesRead = await page.evaluate(() => window.bytesRead);
    assert.ok(bytesRead < 1 << 20, bytesRead + ' bytes read of ' + samples * 2);
    await page.close();
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('files of each kind that hold no audio give reelcalc-list\'s reasons; names it does not read are passed over', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-junk-'));
  try {
    for (const extension of ['mp3', 'wav', 'aiff', 'flac', 'ogg', 'opus', 'm4a', 'dsf', 'aac'])
      fs.writeFileSync(path.join(folder, 'junk.' + extension), 'not audio at all\n');
    const native = reelcalcList([folder]);
    const reasons = native.stderr.trim().split('\n').map((line) => line.slice(line.lastIndexOf('/') + 1) + ' (left out)');
    assert.strictEqual(reasons.length, 7, native.stderr);
    const page = await openPage(browser.context);
    const text = await listAfter(page, () => page.setInputFiles('#audio-folder', folder));
    assert.strictEqual(listPart(text), listPart(native.stdout));
    const shown = await page.$$eval('#song-messages p.problem', (ps) => ps.map((p) => p.textContent));
    assert.deepStrictEqual(shown, reasons);
    await page.close();
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

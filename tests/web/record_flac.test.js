// The Record view's FLAC files: a side's FLAC decodes (by Debian's flac)
// to the samples of the page's WAV of the same side; where its songs pass
// bit for bit (lossless, at the side's rate) it is reelcalc-render's FLAC
// of the same playlist byte for byte, but for the encoder each names in
// its comments; its TITLE and CUESHEET read back by metaflac as the
// program's. The sink alone, in Node, fed the program's WAV of a side with
// a level tone, makes the program's FLAC of it. Downloaded, chosen in the view: saved as the hook makes it,
// to a file chosen as it is made, and a failed save said as a failure.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { pathToFileURL } = require('url');
const { settings, launch, openPage, planTheFiles } = require('./browser');
const { savePicker, withoutSavePicker } = require('./save_picker');

const renderBinary = process.env.REELCALC_RENDER_BINARY || '';
const noRender = !renderBinary && 'REELCALC_RENDER_BINARY is not set: no reelcalc-render to compare with';

let browser, folder;
// Songs made for the side, lossless at 44.1 kHz, the first two longer than
// the pieces a side's FLAC is encoded in (three seconds): a tone in noise,
// its channels alike for a while and apart after; noise; a sweep. And a
// song of the fixtures the browser decodes through a resampler.
const SONGS = [
  ['one.wav', 'aevalsrc=0.3*sin(2*PI*440*t)+0.05*sin(2*PI*5000*t)|0.3*sin(2*PI*440*t)+0.05*sin(2*PI*5000*t)*lt(t\\,3):d=7:s=44100', ['-c:a', 'pcm_s16le']],
  ['two.flac', 'anoisesrc=d=4.5:c=pink:a=0.25:seed=7:r=44100,aformat=channel_layouts=stereo', ['-c:a', 'flac']],
  ['three.wav', 'aevalsrc=0.4*sin(2*PI*(100+400*t)*t)|0.2*sin(2*PI*(300+200*t)*t):d=2.5:s=44100', ['-c:a', 'pcm_s16le']],
];
test.before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-flac-'));
  for (const [name, source, codec] of SONGS) {
    const made = spawnSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', source, '-ac', '2', ...codec, path.join(folder, name)], { encoding: 'utf8' });
    assert.strictEqual(made.status, 0, made.stderr);
  }
  fs.copyFileSync(path.join(settings.top, 'tests', 'fixtures', 'render', 'tones', 'tone.ogg'), path.join(folder, 'tone.ogg'));
  browser = await launch();
});
test.after(async () => {
  await browser.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

// The page with `names` of the folder chosen, in one plan on one side, a
// second between songs.
async function pageWithPlan(names) {
  const page = await openPage(browser.context);
  await planTheFiles(page, names.map((name) => path.join(folder, name)));
  assert.strictEqual(await page.textContent('#plan-status'), '1 plan.');
  return page;
}

// A FLAC file's metadata blocks: [{ type, bytes (the block with its
// header) }], and where its frames start.
function flacBlocks(file) {
  assert.strictEqual(file.toString('latin1', 0, 4), 'fLaC');
  const blocks = [];
  let at = 4;
  for (let last = false; !last;) {
    last = (file[at] & 0x80) !== 0;
    const size = file.readUIntBE(at + 1, 3);
    blocks.push({ type: file[at] & 0x7F, bytes: file.subarray(at, at + 4 + size) });
    at += 4 + size;
  }
  return { blocks, frames: at };
}

// The PCM of a 16-bit WAV file's data chunk.
function wavData(bytes) {
  for (let at = 12; at + 8 <= bytes.length;) {
    const size = bytes.readUInt32LE(at + 4);
    if (bytes.toString('latin1', at, at + 4) === 'data') return bytes.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  throw new Error('no data chunk');
}

function run(command, args) {
  const done = spawnSync(command, args, { encoding: 'latin1', maxBuffer: 1 << 30 });
  assert.strictEqual(done.status, 0, command + ' ' + args.join(' ') + ': ' + done.stderr);
  return done.stdout;
}

// What metaflac reads of a FLAC file: its tags and its cue sheet.
function labels(file) {
  return {
    tags: run('metaflac', ['--export-tags-to=-', file]),
    cue: run('metaflac', ['--export-cuesheet-to=-', file]).replace(/^FILE .*\n/, ''),
  };
}

// The samples of the program's WAV of a side with a tone, handed to the
// page's FLAC sink as the Record view hands a side over (the tone, the
// lead-in, each song after its pause, the lead-out, in parts of the
// page's size): the program's FLAC of the same side, but for the encoder.
test('the page\'s FLAC sink, fed the program\'s samples of a side with a tone, makes the program\'s FLAC', { skip: noRender }, async () => {
  const load = (name) => import(pathToFileURL(path.join(settings.top, 'web', 'src', 'record', name)).href);
  (await load('side_rules.js')).useModule(await require(path.join(path.dirname(settings.page), 'module', 'reelcalc-module.js'))());
  const { flacBlobSink } = await load('flac_side.js');
  const rate = 44100, tone = 4 * rate, leadIn = rate, gap = rate, leadOut = 2 * rate;
  const counts = [7 * rate, 4.5 * rate, 2.5 * rate];
  fs.writeFileSync(path.join(folder, 'tone.m3u8'), '#EXTM3U\n# Combination 2: 3 songs, 0:16 of 0:40, 0:24 unused\n# 0:01 between two songs\n' +
    '#EXTINF:7,One\none.wav\n#EXTINF:5,Two\ntwo.flac\n#EXTINF:3,Three\nthree.wav\n');
  const args = ['--tone=4', '--lead-in=1', '--lead-out=2'];
  run(renderBinary, [...args, '-o', path.join(folder, 'tone-side.wav'), path.join(folder, 'tone.m3u8')]);
  fs.rmSync(path.join(folder, 'tone-side.cue'));
  run(renderBinary, [...args, '-o', path.join(folder, 'tone-side.flac'), path.join(folder, 'tone.m3u8')]);
  const pcm = wavData(fs.readFileSync(path.join(folder, 'tone-side.wav')));
  const theirs = fs.readFileSync(path.join(folder, 'tone-side.flac'));
  assert.strictEqual(pcm.length / 4, tone + leadIn + counts.reduce((a, b) => a + b) + 2 * gap + leadOut);
  const sink = flacBlobSink({ rate, title: 'Combination 2', songs: counts.length });
  const samples = async (from, frames) => {
    for (let at = 0; at < frames; at += 1 << 15) await sink.write(pcm.subarray(4 * (from + at), 4 * (from + Math.min(frames, at + (1 << 15)))));
  };
  await samples(0, tone);
  await sink.silence(leadIn);
  let at = tone + leadIn;
  for (const [i, count] of counts.entries()) {
    if (i > 0) { await sink.silence(gap); at += gap; }
    await sink.songStart();
    await samples(at, count);
    at += count;
  }
  await sink.silence(leadOut);
  const ours = Buffer.from(await (await sink.finish()).arrayBuffer());
  const [mine, program] = [flacBlocks(ours), flacBlocks(theirs)];
  const swapped = Buffer.concat([ours.subarray(0, 4), ...mine.blocks.map((block, i) => (block.type === 4 ? program.blocks[i].bytes : block.bytes)), ours.subarray(mine.frames)]);
  assert.ok(swapped.equals(theirs), 'the first byte that differs is at ' + [...swapped].findIndex((x, i) => x !== theirs[i]) + ' of ' + theirs.length);
  // The tone is a track of its own, the lead-in the first song's pregap.
  const file = path.join(folder, 'sink.flac');
  fs.writeFileSync(file, ours);
  assert.match(labels(file).cue, /TRACK 01 AUDIO\n\s+INDEX 01 00:00:00\n\s+TRACK 02 AUDIO\n\s+INDEX 00 00:04:00\n\s+INDEX 01 00:05:00\n/);
});

test('the page\'s FLAC of a side is its WAV\'s samples, and reelcalc-render\'s file but for the encoder\'s name', { skip: noRender }, async () => {
  const page = await pageWithPlan(SONGS.map(([name]) => name));
  const playlist = Buffer.from(await page.evaluate(() => [...window.reelcalc.m3u8Bytes(0)]));
  fs.writeFileSync(path.join(folder, 'plan-1.m3u8'), playlist);
  // As the files are; after a lead-in; with the program's other parts, a
  // level tone (a track of its own), one gain for the side's peak and a
  // lead-out.
  for (const options of [{ leadIn: 0 }, { leadIn: 1.5 }, { tone: 4, leadIn: 1, peak: -1, leadOut: 1.5 }]) {
    const label = JSON.stringify(options);
    const native = path.join(folder, 'native.flac');
    const args = Object.entries(options).map(([key, value]) => '--' + key.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase()) + '=' + value);
    run(renderBinary, ['--rate=44100', ...args, '-o', native, path.join(folder, 'plan-1.m3u8')]);
    const theirs = fs.readFileSync(native);
    const ours = Buffer.from(await page.evaluate(async (o) => [...await window.reelcalc.renderSide(1, 'A', Object.assign({ rate: 44100, format: 'flac' }, o))], options));
    const wav = Buffer.from(await page.evaluate(async (o) => [...await window.reelcalc.renderSide(1, 'A', Object.assign({ rate: 44100 }, o))], options));
    const leadIn = options.leadIn;
    const file = path.join(folder, 'page.flac');
    fs.writeFileSync(file, ours);
    // Decoded by flac, its frames' checksums checked, it is the WAV's PCM.
    const decoded = path.join(folder, 'decoded.wav');
    run('flac', ['-s', '-d', '-f', '-o', decoded, file]);
    assert.ok(wavData(fs.readFileSync(decoded)).equals(wavData(wav)), label + ': the FLAC decodes to the WAV file\'s samples');
    // The program's labels: TITLE from the playlist's name, the same cue
    // sheet; each names its own encoder.
    const [a, b] = [labels(file), labels(native)];
    assert.strictEqual(a.cue, b.cue, label + ': the cue sheets');
    assert.match(a.cue, options.tone ? /TRACK 01 AUDIO\n\s+INDEX 01 00:00:00\n\s+TRACK 02 AUDIO\n\s+INDEX 00 00:04:00\n\s+INDEX 01 00:05:00\n/
      : leadIn ? /TRACK 01 AUDIO\n\s+INDEX 00 00:00:00\n\s+INDEX 01 00:01:37\n/ : /TRACK 01 AUDIO\n\s+INDEX 01 00:00:00\n/, label);
    assert.strictEqual(a.cue.match(/TRACK \d\d/g).length, options.tone ? 4 : 3, label + ': a track a song, and the tone\'s');
    assert.match(b.tags, /^TITLE=.+\nENCODER=reelcalc-render [\d.]+\n$/, label + ': the program\'s tags');
    assert.strictEqual(a.tags, b.tags.replace('=reelcalc-render ', '=reelcalc page '), label + ': the tags');
    // Byte for byte, once the program's comments stand in for the page's.
    const [mine, program] = [flacBlocks(ours), flacBlocks(theirs)];
    assert.deepStrictEqual(mine.blocks.map((block) => block.type), [0, 4, 5, 1], label + ': STREAMINFO, comments, CUESHEET, padding');
    const swapped = Buffer.concat([ours.subarray(0, 4), ...mine.blocks.map((block, i) => (block.type === 4 ? program.blocks[i].bytes : block.bytes)), ours.subarray(mine.frames)]);
    assert.strictEqual(swapped.length, theirs.length, label + ': the sizes, the comments apart');
    assert.ok(swapped.equals(theirs), label + ': the first byte that differs is at ' + [...swapped].findIndex((x, i) => x !== theirs[i]));
    // About half the WAV's size, whatever the music.
    assert.ok(ours.length < wav.length * 0.9, label + ': ' + ours.length + ' bytes of FLAC, ' + wav.length + ' of WAV');
  }
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('a side resampled at 48 kHz, FLAC as the WAV, and the hook refuses a format it has not', async () => {
  const page = await pageWithPlan(['tone.ogg', 'three.wav']);
  const ours = Buffer.from(await page.evaluate(async () => [...await window.reelcalc.renderSide(1, 'A', { rate: 48000, leadIn: 0.25, format: 'flac' })]));
  const wav = Buffer.from(await page.evaluate(async () => [...await window.reelcalc.renderSide(1, 'A', { rate: 48000, leadIn: 0.25 })]));
  const file = path.join(folder, 'resampled.flac');
  fs.writeFileSync(file, ours);
  run('flac', ['-s', '-d', '-f', '-o', path.join(folder, 'resampled.wav'), file]);
  assert.ok(wavData(fs.readFileSync(path.join(folder, 'resampled.wav'))).equals(wavData(wav)));
  // Not a CD's rate: the cue sheet is no CD's, its marks still in place.
  assert.match(run('metaflac', ['--list', '--block-type=CUESHEET', file]), /is CD: false/);
  for (const format of ['mp3', 'constructor', 7]) {
    const refused = await page.evaluate((f) => window.reelcalc.renderSide(1, 'A', { format: f }).then(() => 'made', (e) => e.message), format);
    assert.strictEqual(refused, 'The format must be \'wav\' or \'flac\': ' + format);
  }
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('FLAC chosen in the view: downloaded as the hook makes it, written to the file chosen as it is made, a failure said as one', async () => {
  const names = ['one.wav', 'three.wav'];
  const page = await pageWithPlan(names);
  await withoutSavePicker(page);
  await page.selectOption('#record-format', 'flac');
  assert.strictEqual(await page.textContent('#download-side-a'), 'Download the side (FLAC)');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-side-a')]);
  assert.strictEqual(download.suggestedFilename(), 'plan-1.flac');
  const hooked = Buffer.from(await page.evaluate(async () => [...await window.reelcalc.renderSide(1, 'A', { format: 'flac' })]));
  assert.ok(fs.readFileSync(await download.path()).equals(hooked), 'the file saved differs from the hook\'s bytes');
  await page.waitForFunction(() => /^plan-1\.flac: /.test(document.getElementById('record-status').textContent));
  assert.match(await page.textContent('#record-status'), /^plan-1\.flac: 0:\d\d, [\d,]+ samples a channel at 44100 a second, 0:\d\d of tape left\.$/);
  await page.close();

  const chosen = await pageWithPlan(names);
  const file = path.join(folder, 'chosen.flac');
  const seen = await savePicker(chosen, file);
  await chosen.selectOption('#record-format', 'flac');
  await chosen.click('#download-side-a');
  await chosen.waitForFunction(() => /^plan-1\.flac: /.test(document.getElementById('record-status').textContent));
  assert.deepStrictEqual([seen.chosen, seen.types, seen.ended], ['plan-1.flac', ['.flac'], 'closed']);
  assert.ok(fs.readFileSync(file).equals(hooked), 'the file written differs from the hook\'s bytes');
  // Written in parts, the header at its place apart, never the side at once.
  assert.ok(seen.largest < hooked.length, 'the largest write is ' + seen.largest + ' bytes of ' + hooked.length);
  assert.deepStrictEqual(chosen.errors, []);
  await chosen.close();

  const full = await pageWithPlan(names);
  const failed = await savePicker(full, path.join(folder, 'failed.flac'), { failAt: 60000 });
  await full.selectOption('#record-format', 'flac');
  await full.click('#download-side-a');
  await full.waitForFunction(() => / not saved/.test(document.getElementById('record-status').textContent));
  assert.match(await full.textContent('#record-status'), /^plan-1\.flac was not saved\. The disk is full\.$/);
  assert.strictEqual(failed.ended, 'aborted');
  assert.strictEqual(await full.getAttribute('#download-side-a', 'aria-disabled'), null, 'the button can be used again');
  assert.deepStrictEqual(full.errors, []);
  await full.close();
});

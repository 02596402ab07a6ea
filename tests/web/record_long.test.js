// A whole C120 saved from the Record view: both 60-minute sides written to
// the files chosen as they are made, each with reelcalc-render's sample
// count, while the browser's processes hold a few parts of songs at a
// time, never a side: every process's peak resident memory stays under
// 400 MB while it saves (a side is 635 MB as a WAV file).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { launch, openPage, browserPeaks, resetPeaks } = require('./browser');

const renderBinary = process.env.REELCALC_RENDER_BINARY || '';
const SONGS = 30;
const SONG_SECONDS = 240;
const RATE = 44100;

// A mono 16-bit WAV file of a tone, `seconds` long at `rate`.
function toneWav(seconds, rate, frequency) {
  const frames = seconds * rate;
  const b = Buffer.alloc(44 + frames * 2);
  b.write('RIFF', 0, 'latin1'); b.writeUInt32LE(36 + frames * 2, 4); b.write('WAVEfmt ', 8, 'latin1');
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22); b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 2, 28); b.writeUInt16LE(2, 32); b.writeUInt16LE(16, 34);
  b.write('data', 36, 'latin1'); b.writeUInt32LE(frames * 2, 40);
  for (let i = 0; i < frames; ++i) b.writeInt16LE(Math.round(3000 * Math.sin(2 * Math.PI * frequency * i / rate)), 44 + 2 * i);
  return b;
}

// A save picker whose writable stream counts what reaches the file and
// keeps its header, as the browser's own would take it.
async function countingPicker(page) {
  const seen = { files: [] };
  await page.exposeFunction('testSaved', (name, size, header, ended) => { seen.files.push({ name, size, header: Buffer.from(header), ended }); });
  await page.evaluate(() => {
    window.showSaveFilePicker = async (options) => ({
      name: options.suggestedName,
      async createWritable() {
        let at = 0, size = 0, header = [];
        return {
          async write(chunk) {
            const positioned = chunk && chunk.type === 'write';
            const data = positioned ? chunk.data : chunk;
            if (positioned) at = chunk.position;
            if (at === 0) header = [...data.subarray(0, 44)];
            at += data.length;
            size = Math.max(size, at);
          },
          async close() { await window.testSaved(options.suggestedName, size, header, 'closed'); },
          async abort() { await window.testSaved(options.suggestedName, size, header, 'aborted'); },
        };
      },
    });
  });
  return seen;
}

test('both sides of a C120 saved whole, each as reelcalc-render counts it, every browser process under 400 MB', { skip: !renderBinary && 'REELCALC_RENDER_BINARY is not set: no reelcalc-render to compare with' }, async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-c120-'));
  const browser = await launch();
  try {
    const tone = toneWav(SONG_SECONDS, RATE, 440);
    const files = [];
    for (let i = 1; i <= SONGS; ++i) {
      const file = path.join(folder, 'song-' + String(i).padStart(2, '0') + '.wav');
      if (i === 1) fs.writeFileSync(file, tone); else fs.linkSync(files[0], file);
      files.push(file);
    }
    const page = await openPage(browser.context);
    await page.setInputFiles('#audio-files', files);
    await page.waitForFunction((n) => new RegExp('^' + n + ' songs? read from the files').test(document.getElementById('song-messages').textContent), SONGS, { timeout: 120000 });
    await page.selectOption('#tape-kind', 'limits');
    await page.fill('#min-time', '60:00');
    await page.fill('#max-time', '60:00');
    await page.fill('#gap', '0');
    await page.check('input[name="sides"][value="both"]');
    await page.fill('#best-n', '1');
    const before = await page.evaluate(() => document.body.dataset.done || '');
    await page.click('#plan');
    await page.waitForFunction((b) => document.body.dataset.done && document.body.dataset.done !== b, before, { timeout: 120000 });
    assert.strictEqual(await page.textContent('#plan-status'), '1 plan.');
    const seen = await countingPicker(page);
    const resident = new Map(browserPeaks().map((p) => [p.pid, p.now]));
    resetPeaks();
    for (const [s, letter] of [[0, 'A'], [1, 'B']]) {
      await page.click('#download-side-' + letter.toLowerCase());
      const name = 'plan-1-' + letter + '.wav';
      await page.waitForFunction((n) => document.getElementById('record-status').textContent.startsWith(n), name, { timeout: 600000 });
      assert.match(await page.textContent('#record-status'), new RegExp('^' + name.replace(/\./g, '\\.') + ': 60:00, 158,760,000 samples a channel at 44100 a second, 0:00 of tape left\\.$'));
      const saved = seen.files[s];
      assert.deepStrictEqual([saved.name, saved.ended], [name, 'closed']);
      // The program's count for the same playlist.
      const playlist = path.join(folder, 'side-' + letter + '.m3u8');
      fs.writeFileSync(playlist, Buffer.from(await page.evaluate((i) => [...window.reelcalc.m3u8Bytes(i)], s)));
      const out = path.join(folder, 'native.flac');
      const run = spawnSync(renderBinary, ['--rate=44100', '-o', out, playlist], { encoding: 'utf8' });
      assert.strictEqual(run.status, 0, run.stderr);
      fs.rmSync(out, { force: true });
      const samples = Number(run.stdout.match(/\((\d+) samples at 44100 Hz\)/)[1]);
      assert.strictEqual(saved.header.toString('latin1', 0, 4), 'RIFF');
      assert.strictEqual(saved.header.readUInt32LE(40), samples * 4, 'side ' + letter + ': the data chunk');
      assert.strictEqual(saved.size, 44 + samples * 4, 'side ' + letter + ': the file\'s size');
    }
    // Each song is decoded in a worker part by part (a WAV file's PCM
    // through WebCodecs) and written in order: what the page holds is its
    // workers' modules and their parts, never a song whole (85 MB as the
    // browser's floats) nor the side. The peaks are the kernel's own
    // (VmHWM), whatever the machine's load.
    const peaks = browserPeaks();
    assert.ok(peaks.length >= 2, JSON.stringify(peaks));
    console.log('peaks while saving (MB): ' + peaks.map((p) => p.type + ' ' + Math.round((resident.get(p.pid) || 0) / 1048576) + ' before, ' + Math.round(p.peak / 1048576) + ' at the peak').join('; '));
    for (const { pid, type, peak } of peaks) {
      assert.ok(peak < 400 * 1024 * 1024, type + ' process ' + pid + ' reached ' + Math.round(peak / 1048576) + ' MB while saving');
    }
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  } finally {
    await browser.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

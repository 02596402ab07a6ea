// The Record view against reelcalc-render: a side of the page's chosen plan
// downloaded as WAV has the program's length to the sample and its songs'
// onsets at the program's places, from short tones in every format
// Chromium decodes; Play side shows each planned song at its planned start;
// screenshots of the view, desktop and phone, light and dark.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { pathToFileURL } = require('url');
const { settings, launch, openPage, planTheFiles, screenshotOf } = require('./browser');
const { savePicker, withoutSavePicker } = require('./save_picker');

const axe = path.join(settings.top, 'web', 'node_modules', 'axe-core', 'axe.min.js');
// The accessibility rules' serious and critical breaches within the Record view.
async function breaches(page) {
  await page.addScriptTag({ path: axe });
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run('#record-view', { resultTypes: ['violations'] });
    return result.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.slice(0, 3).map((n) => n.target.join(' ')) }));
  });
  return violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
}

const fixtures = path.join(settings.top, 'tests', 'fixtures', 'render');
// Each fixture's file: the tones, and one of six channels.
const fileOf = (name) => path.join(fixtures, name === 'centre.flac' ? 'surround' : 'tones', name);
const renderBinary = process.env.REELCALC_RENDER_BINARY || '';
// Every tone but one of the two WAV files, and the one of six channels, in
// the order a folder lists them.
const FILES = ['cbr-gapless.mp3', 'cbr-no-tag.mp3', 'centre.flac', 'itunes-gapless.m4a', 'stereo.wav', 'tone.flac', 'tone.oga',
  'tone.ogg', 'tone.opus', 'vbr-gapless.mp3', 'vbr-no-xing.mp3'];

// The samples each plays at its own rate, as the fixtures' README counts them.
const PLAYED = {
  'cbr-gapless.mp3': [10500, 8000], 'cbr-no-tag.mp3': [9792, 8000], 'centre.flac': [4000, 8000], 'itunes-gapless.m4a': [12000, 8000],
  'stereo.wav': [9876, 8000], 'tone.flac': [10007, 8000], 'tone.oga': [10300, 8000], 'tone.ogg': [9001, 8000],
  'tone.opus': [52800, 48000], 'vbr-gapless.mp3': [9500, 8000], 'vbr-no-xing.mp3': [10368, 8000],
};

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

// The samples of a 16-bit stereo WAV file: { rate, frames, left (Int16Array) }.
function readWav(bytes) {
  const b = Buffer.from(bytes);
  assert.strictEqual(b.toString('latin1', 0, 4), 'RIFF');
  let rate = 0, channels = 0, bits = 0, data = null;
  for (let at = 12; at + 8 <= b.length;) {
    const id = b.toString('latin1', at, at + 4), size = b.readUInt32LE(at + 4);
    if (id === 'fmt ') { channels = b.readUInt16LE(at + 10); rate = b.readUInt32LE(at + 12); bits = b.readUInt16LE(at + 22); }
    if (id === 'data') data = b.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  assert.deepStrictEqual([channels, bits], [2, 16]);
  const frames = data.length / 4;
  const left = new Int16Array(frames), right = new Int16Array(frames);
  for (let i = 0; i < frames; ++i) { left[i] = data.readInt16LE(i * 4); right[i] = data.readInt16LE(i * 4 + 2); }
  return { rate, frames, left, right };
}

// Where each tone starts: the first loud sample after at least half a
// second of near silence (the pauses are a second of digital silence).
function onsets(wav) {
  const found = [];
  let quiet = wav.rate;  // the side's start counts as after silence
  for (let i = 0; i < wav.frames; ++i) {
    if (Math.abs(wav.left[i]) >= 64) {
      if (quiet >= wav.rate / 2) found.push(i);
      quiet = 0;
    } else {
      quiet++;
    }
  }
  return found;
}

// Waits until the element shows exactly this text, as a person sees it:
// rendered, not hidden.
function shownText(page, selector, text) {
  return page.waitForFunction(([sel, t]) => {
    const element = document.querySelector(sel);
    return element && element.checkVisibility() && element.innerText === t;
  }, [selector, text]);
}

// The page with the tones chosen and the one plan of them all on one side,
// a second between songs.
// With options.bothSides, the best plan over two sides instead; with
// options.files, those of the tones alone.
async function pageWithPlan(options = {}) {
  const files = options.files || FILES;
  const page = await openPage(browser.context, options);
  const caption = await planTheFiles(page, files.map(fileOf), options);
  assert.match(caption, new RegExp('^' + files.length + ' songs, '), caption);
  assert.strictEqual(await page.textContent('#plan-status'), '1 plan.');
  return page;
}

// reelcalc-render's WAV file of the page's side playlist of plan 1 (side
// s, from 0).
function renderNatively(page, folder, args, s = 0) {
  return nativeBytes(page, folder, args, s).then(readWav);
}

// The bytes of reelcalc-render's WAV file of the page's side playlist of
// plan 1 (side s), and what it said: { bytes, said }.
function nativeRun(page, folder, args, s = 0) {
  return page.evaluate((i) => [...window.reelcalc.m3u8Bytes(i)], s).then((playlist) => {
    fs.writeFileSync(path.join(folder, 'plan-1.m3u8'), Buffer.from(playlist));
    const out = path.join(folder, 'native.wav');
    const run = spawnSync(renderBinary, [...args, '-o', out, path.join(folder, 'plan-1.m3u8')], { encoding: 'utf8' });
    assert.strictEqual(run.status, 0, run.stderr);
    return { bytes: fs.readFileSync(out), said: run.stdout };
  });
}
const nativeBytes = (page, folder, args, s = 0) => nativeRun(page, folder, args, s).then((run) => run.bytes);

test('a side downloaded as WAV has reelcalc-render\'s length to the sample and its onsets', { skip: !renderBinary && 'REELCALC_RENDER_BINARY is not set: no reelcalc-render to compare with' }, async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-record-'));
  try {
    for (const name of FILES) fs.copyFileSync(fileOf(name), path.join(folder, name));
    const page = await pageWithPlan();
    for (const [rate, leadIn] of [[44100, 0.5], [8000, 0], [48000, 1.25]]) {
      const native = renderNatively(page, folder, ['--rate=' + rate, '--lead-in=' + leadIn]);
      const bytes = await page.evaluate(async (o) => [...await window.reelcalc.renderSide(1, 'A', o)], { rate, leadIn, loudness: null });
      const ours = readWav(bytes);
      const theirs = await native;
      const label = rate + ' Hz, lead-in ' + leadIn + ' s';
      assert.strictEqual(ours.rate, rate, label);
      assert.strictEqual(ours.frames, theirs.frames, label + ': the frames');
      const expected = onsets(theirs);
      assert.strictEqual(expected.length, FILES.length, label + ': the program\'s onsets ' + expected);
      // Each song starts at the program's sample. The two MP3 files without
      // gapless data start with the decoder's silence, their tone within it:
      // where resampled, two resamplers' filters find its edge a few samples
      // apart.
      const found = onsets(ours);
      const near = (i) => rate !== 8000 && /no-(tag|xing)/.test(FILES[i]) ? 4 : 0;
      assert.strictEqual(found.length, expected.length, label + ': the onsets ' + found);
      found.forEach((at, i) => assert.ok(Math.abs(at - expected[i]) <= near(i), label + ': ' + FILES[i] + ' at ' + at + ', the program\'s at ' + expected[i]));
      assert.strictEqual(expected[0], Math.floor(Math.round(leadIn * 1000) * rate / 1000), label + ': the lead-in');
      // Lossless songs at their own rate pass bit for bit, as in the program.
      if (rate === 8000) {
        for (const name of ['stereo.wav', 'tone.flac', 'tone.oga']) {
          const i = FILES.indexOf(name);
          const from = expected[i];
          const differs = (channel) => {
            for (let k = from; k < from + PLAYED[name][0]; ++k) if (ours[channel][k] !== theirs[channel][k]) return k - from;
            return -1;
          };
          assert.deepStrictEqual([differs('left'), differs('right')], [-1, -1], name + ': the first sample that differs, by channel');
        }
      }
      // The six channels mixed down as the program mixes them: the tone's
      // level within its half second (away from its edges, where two
      // resamplers ring differently).
      const at = onsets(theirs)[FILES.indexOf('centre.flac')];
      const peak = (wav) => wav.left.subarray(at + rate / 10, at + rate * 4 / 10).reduce((m, x) => Math.max(m, Math.abs(x)), 0);
      assert.ok(Math.abs(peak(ours) / peak(theirs) - 1) < 0.02, label + ': the mixed-down peak ' + peak(ours) + ', the program\'s ' + peak(theirs));
    }
    // Matched loudness: each song of the page's side measures as the same
    // song of the program's, within half a LU, and near the target.
    const record = (name) => import(pathToFileURL(path.join(settings.top, 'web', 'src', 'record', name)).href);
    const { LoudnessMeter } = await record('loudness.js');
    (await record('side_rules.js')).useModule(await require(path.join(path.dirname(settings.page), 'module', 'reelcalc-module.js'))());
    const loudnessOf = (wav, from, to) => {
      const meter = new LoudnessMeter(wav.rate);
      const channel = (data) => Float32Array.from(data.subarray(from, to), (x) => x / 32768);
      meter.add(channel(wav.left), channel(wav.right));
      return meter.integrated();
    };
    const native = renderNatively(page, folder, ['--rate=44100', '--loudness=-16']);
    const ours = readWav(await page.evaluate(async () => [...await window.reelcalc.renderSide(1, 'A', { rate: 44100, loudness: -16 })]));
    const theirs = await native;
    assert.strictEqual(ours.frames, theirs.frames);
    const starts = onsets(theirs).concat([theirs.frames + 44100]);
    for (let i = 0; i < FILES.length; ++i) {
      const [from, to] = [starts[i], starts[i + 1] - 44100];
      const [a, b] = [loudnessOf(ours, from, to), loudnessOf(theirs, from, to)];
      assert.ok(Math.abs(a - b) < 0.5 && Math.abs(a + 16) < 1, FILES[i] + ': ' + a + ' LUFS in the page, ' + b + ' by the program');
    }

    // A song whose time was edited shorter than its audio takes the side past
    // its window: refused, as the program refuses it.
    const refused = await page.evaluate(() => window.reelcalc.renderSide(1, 'A', { rate: 8000, leadIn: 30 }).then(() => 'made', (e) => e.message));
    // The side holds an M4A file, whose length its headers do not state as
    // played: refused before the work, at the least it plays, as the
    // program refuses it.
    assert.match(refused, /^The side plays at least [\d:.]+ \(its songs as listed, the pauses, the lead-in\), past its 0:41\.$/);
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('both sides of a two-sided plan, each as reelcalc-render renders its playlist', { skip: !renderBinary && 'REELCALC_RENDER_BINARY is not set: no reelcalc-render to compare with' }, async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-record-'));
  try {
    for (const name of FILES) fs.copyFileSync(fileOf(name), path.join(folder, name));
    const page = await pageWithPlan({ bothSides: true });
    for (const [s, letter] of [[0, 'A'], [1, 'B']]) {
      const native = renderNatively(page, folder, ['--rate=44100', '--lead-in=1'], s);
      const ours = readWav(await page.evaluate(async (l) => [...await window.reelcalc.renderSide(1, l, { rate: 44100, leadIn: 1 })], letter));
      const theirs = await native;
      assert.strictEqual(ours.frames, theirs.frames, 'side ' + letter);
      const found = onsets(ours), expected = onsets(theirs);
      assert.strictEqual(found.length, expected.length, 'side ' + letter);
      found.forEach((at, i) => assert.ok(Math.abs(at - expected[i]) <= 4, 'side ' + letter + ': song ' + (i + 1) + ' at ' + at + ', the program\'s at ' + expected[i]));
    }
    const none = await page.evaluate(() => window.reelcalc.renderSide(2, 'A', {}).then(() => 'made', (e) => e.message));
    assert.strictEqual(none, 'There is no plan 2.');
    await page.close();
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('Play side shows each planned song at its planned start, after the countdown', async () => {
  const page = await pageWithPlan();
  // The planned starts, from the samples each fixture plays (its README's
  // table) at the rate the browser's audio plays at, a second apart after a
  // lead-in of two.
  const rate = await page.evaluate(async () => { const c = new AudioContext(); const r = c.sampleRate; await c.close(); return r; });
  const planned = [];
  let at = 2 * rate;
  for (const name of FILES) {
    planned.push(at / rate);
    const [count, from] = PLAYED[name];
    at += Math.floor((count * rate * 2 + from) / (from * 2)) + rate;
  }
  await page.evaluate(() => { window.testNow = 0; window.reelcalc.recordClock(() => window.testNow); });
  await page.fill('#record-lead-in', '2');
  await page.click('#play-side-a');
  // The click's answer is on screen as soon as it can be seen, before the
  // audio output has started or a song is decoded.
  await shownText(page, '#record-countdown', 'Press record on the deck: 5');
  await screenshotOf(page, '#record-view', 'record-countdown-desktop-light');
  await page.evaluate(() => { window.testNow = 3.2; });
  await page.waitForFunction(() => document.getElementById('record-countdown').textContent === 'Press record on the deck: 2');
  const titles = await page.$$eval('#plan-0 [data-song]', (segments) => segments.map((s) => s.dataset.song));
  assert.strictEqual(titles.length, FILES.length);
  await page.waitForFunction(() => { const p = window.reelcalc.recordPlayer(); return p && p.scheduled >= 1; });
  const { sideStart } = await page.evaluate(() => window.reelcalc.recordPlayer());
  assert.strictEqual(sideStart, 5);
  for (let i = 0; i < FILES.length; ++i) {
    await page.waitForFunction((n) => window.reelcalc.recordPlayer().scheduled >= n, i + 1);
    const starts = await page.evaluate(() => window.reelcalc.recordPlayer().starts);
    assert.ok(Math.abs(starts[i] - planned[i]) < 1e-9, FILES[i] + ' starts at ' + starts[i] + ' s, planned at ' + planned[i] + ' s');
    await page.evaluate((t) => { window.testNow = t; }, sideStart + starts[i] + 0.001);
    await page.waitForFunction((n) => document.getElementById('record-now').dataset.song === n, titles[i]);
    if (i === 3) {
      for (const [size, viewport] of [['desktop', { width: 1280, height: 900 }], ['phone', { width: 390, height: 844 }]]) {
        for (const scheme of ['light', 'dark']) {
          await page.setViewportSize(viewport);
          await page.emulateMedia({ colorScheme: scheme });
          await screenshotOf(page, '#record-view', 'record-playing-' + size + '-' + scheme);
        }
      }
      await page.setViewportSize({ width: 1280, height: 900 });
      await page.emulateMedia({ colorScheme: 'light' });
      assert.deepStrictEqual(await breaches(page), []);
    }
    // Just before it, the song before (or a pause) plays.
    await page.evaluate((t) => { window.testNow = t; }, sideStart + starts[i] - 0.002);
    await page.waitForFunction((n) => document.getElementById('record-now').dataset.song !== n, titles[i]);
    await page.evaluate((t) => { window.testNow = t; }, sideStart + starts[i] + 0.001);
    assert.match(await page.textContent('#record-clock'), /^0:\d\d$/);
  }
  await page.click('#record-stop');
  await page.waitForFunction(() => document.getElementById('record-player').hidden);
  assert.strictEqual(await page.textContent('#record-status'), 'The side has stopped.');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'play-side-a');

  // On the audio's own clock: the countdown runs out, the first song plays
  // after the lead-in, and Stop ends the side at once.
  await page.evaluate(() => window.reelcalc.recordClock(null));
  await page.click('#play-side-a');
  await page.waitForFunction((n) => document.getElementById('record-now').dataset.song === n, titles[0], { timeout: 15000 });
  const clock = await page.textContent('#record-clock');
  assert.ok(['0:02', '0:03'].includes(clock), clock);
  await page.click('#record-stop');
  await page.waitForFunction(() => document.getElementById('record-player').hidden, null, { timeout: 1000 });
  assert.deepStrictEqual(await page.evaluate(() => window.reelcalc.recordPlayer()), null);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('the download button saves the side\'s WAV file, named after the plan, where the browser cannot write a file as it is made', async () => {
  const page = await pageWithPlan();
  await withoutSavePicker(page);
  await page.selectOption('#record-rate', '48000');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-side-a')]);
  assert.strictEqual(download.suggestedFilename(), 'plan-1.wav');
  const saved = fs.readFileSync(await download.path());
  const hooked = await page.evaluate(async () => [...await window.reelcalc.renderSide(1, 'A', { rate: 48000 })]);
  assert.ok(saved.equals(Buffer.from(hooked)), 'the file saved differs from the hook\'s bytes');
  await page.waitForFunction(() => /^plan-1\.wav: /.test(document.getElementById('record-status').textContent));
  assert.match(await page.textContent('#record-status'), /^plan-1\.wav: 0:\d\d, [\d,]+ samples a channel at 48000 a second, 0:\d\d of tape left\.$/);
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'download-side-a');

  // A lead-in that is no time is marked, and holds the side back.
  await page.fill('#record-lead-in', 'soon');
  assert.strictEqual(await page.getAttribute('#record-lead-in', 'aria-invalid'), 'true');
  assert.strictEqual(await page.textContent('#record-status'), 'The lead-in must be seconds, to the millisecond, up to an hour: --lead-in=soon.');
  assert.ok(await page.isDisabled('#play-side-a'));
  await page.fill('#record-lead-in', '1.5');
  assert.ok(!(await page.isDisabled('#play-side-a')));
  assert.strictEqual(await page.textContent('#record-status'), '');
  // Plans out of date are not recorded.
  await page.fill('#gap', '2');
  assert.match(await page.textContent('#record-plan'), /^Plan 1 is out of date: plan the tape again to record it\.$/);
  assert.ok(await page.isDisabled('#play-side-a'));
  assert.ok(await page.isDisabled('#download-side-a'));
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('the side is written to the file chosen as it is made, and a failed save says so', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-record-'));
  try {
    const page = await pageWithPlan();
    const file = path.join(folder, 'chosen.wav');
    const seen = await savePicker(page, file);
    await page.selectOption('#record-rate', '44100');
    await page.click('#download-side-a');
    await page.waitForFunction(() => /^plan-1\.wav: /.test(document.getElementById('record-status').textContent));
    assert.match(await page.textContent('#record-status'), /^plan-1\.wav: 0:\d\d, [\d,]+ samples a channel at 44100 a second, 0:\d\d of tape left\.$/);
    assert.deepStrictEqual([seen.chosen, seen.ended], ['plan-1.wav', 'closed']);
    const hooked = Buffer.from(await page.evaluate(async () => [...await window.reelcalc.renderSide(1, 'A', { rate: 44100 })]));
    assert.ok(fs.readFileSync(file).equals(hooked), 'the file written differs from the hook\'s bytes');
    // Written in parts, never the side at once.
    assert.ok(seen.largest < hooked.length, 'the largest write is ' + seen.largest + ' bytes of ' + hooked.length);
    await page.close();

    // The disk fills half way: said as a failure, the browser's file
    // discarded, and never the success.
    for (const [what, options, status] of [
      ['a full disk', { failAt: 60000 }, /^plan-1\.wav was not saved\. The disk is full\.$/],
      ['no file chosen', { cancel: true }, /^The side was not saved: no file was chosen\.$/],
    ]) {
      const again = await pageWithPlan();
      const failed = await savePicker(again, path.join(folder, 'failed.wav'), options);
      await again.click('#download-side-a');
      await again.waitForFunction(() => / not saved/.test(document.getElementById('record-status').textContent));
      assert.match(await again.textContent('#record-status'), status, what);
      assert.strictEqual(failed.ended, options.cancel ? null : 'aborted', what);
      assert.strictEqual(await again.getAttribute('#download-side-a', 'aria-disabled'), null, what + ': the button can be used again');
      assert.deepStrictEqual(again.errors, [], what);
      await again.close();
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('a song that decodes far shorter than listed is refused by name, and nothing is saved', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-record-'));
  try {
    const page = await pageWithPlan();
    // tone.flac plays 1.25 s; listed as 0:05 it is as a file cut short
    // since it was listed.
    await page.fill('input[aria-label="Song 6 time"]', '0:05');
    await replan(page);
    const seen = await savePicker(page, path.join(folder, 'damaged.wav'));
    await page.click('#download-side-a');
    await page.waitForFunction(() => / not saved/.test(document.getElementById('record-status').textContent));
    assert.match(await page.textContent('#record-status'), /it decodes to 0:01\.250, listed as 0:05: the file is damaged or cut short/);
    assert.strictEqual(seen.ended, 'aborted');
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('songs without an audio file are named, and their side cannot be played', async () => {
  const page = await openPage(browser.context);
  await page.evaluate(() => window.reelcalc.openList('0\n0:03\n0:10\nTyped by hand\n0:04\n', 'hand.txt'));
  await page.check('input[name="sides"][value="one"]');
  const before = await page.evaluate(() => document.body.dataset.done || '');
  await page.click('#plan');
  await page.waitForFunction((b) => document.body.dataset.done && document.body.dataset.done !== b, before);
  assert.match(await page.textContent('#record-missing-a'), /^This song has no audio file, so the side cannot be played or saved\. Choose its file or folder above/);
  assert.strictEqual(await page.textContent('#record-side-a li'), '1. Typed by hand');
  await screenshotOf(page, '#record-view', 'record-missing-desktop-light');
  assert.ok(await page.isDisabled('#play-side-a'));
  assert.ok(await page.isDisabled('#download-side-a'));
  // The buttons are described by the note that names the songs, said once.
  assert.strictEqual(await page.getAttribute('#play-side-a', 'aria-describedby'), 'record-missing-a');
  assert.strictEqual(await page.textContent('#record-why-a'), '');
  await page.click('#play-side-a', { force: true });
  assert.strictEqual(await page.textContent('#record-status'), 'This song has no audio file: 1. Typed by hand.');
  const refused = await page.evaluate(() => window.reelcalc.renderSide(1, 'A', {}).then(() => 'made', (e) => e.message));
  assert.strictEqual(refused, 'Songs without an audio file: 1. Typed by hand.');
  await page.close();
});

for (const [size, viewport] of [['desktop', { width: 1280, height: 900 }], ['phone', { width: 390, height: 844 }]]) {
  for (const scheme of ['light', 'dark']) {
    test('the Record view, ' + size + ', ' + scheme + ' scheme', async () => {
      const page = await pageWithPlan({ viewport, colorScheme: scheme, bothSides: true });
      assert.deepStrictEqual(await page.$$eval('#record-sides h3', (heads) => heads.map((h) => h.textContent)), ['Side A', 'Side B']);
      await screenshotOf(page, '#record-view', 'record-' + size + '-' + scheme);
      assert.deepStrictEqual(await breaches(page), []);
      const wide = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(wide <= 0, 'the page is ' + wide + ' px wider than the window');
      assert.deepStrictEqual(page.errors, []);
      await page.close();
    });
  }
}

// Each reason Play cannot start is on its button before a click (marked
// disabled, described by the reason shown beside it), and a click says it
// in the view's status without starting anything.
test('Play side says why it cannot start: out of date, an option, a side playing, a side being saved', async () => {
  const page = await pageWithPlan({ bothSides: true });
  await withoutSavePicker(page);
  await page.evaluate(() => { window.testNow = 0; window.reelcalc.recordClock(() => window.testNow); });
  const refusals = [
    ['out of date', 'Plan 1 is out of date: plan the tape again to record it.',
      () => page.fill('#gap', '2'), () => page.fill('#gap', '1').then(() => replan(page))],
    ['an option', 'The lead-in must be seconds, to the millisecond, up to an hour: --lead-in=1,5.',
      () => page.fill('#record-lead-in', '1,5'), () => page.fill('#record-lead-in', '0')],
    ['a side playing', 'Side A is playing: stop it first.',
      async () => { await page.click('#play-side-a'); await shownText(page, '#record-countdown', 'Press record on the deck: 5'); },
      async () => { await page.click('#record-stop'); await page.waitForFunction(() => document.getElementById('record-player').hidden); }],
    ['a side being saved', 'Side A is being saved: wait until its file is made.',
      async () => {
        // The browser's decoding held until the test lets it go on.
        await page.evaluate(() => {
          const decode = OfflineAudioContext.prototype.decodeAudioData;
          window.held = new Promise((resolve) => { window.release = resolve; });
          OfflineAudioContext.prototype.decodeAudioData = async function (...args) { await window.held; return decode.apply(this, args); };
        });
        await page.click('#download-side-a');
        await page.waitForFunction(() => /^Making side A: song 1 of /.test(document.getElementById('record-status').textContent));
      },
      async () => {
        const [download] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => window.release())]);
        assert.strictEqual(download.suggestedFilename(), 'plan-1-A.wav');
        await page.waitForFunction(() => /^plan-1-A\.wav: /.test(document.getElementById('record-status').textContent));
      }],
  ];
  for (const [label, reason, make, undo] of refusals) {
    await make();
    for (const button of ['#play-side-b', '#download-side-b']) {
      assert.ok(await page.isDisabled(button), label + ': ' + button + ' is marked disabled');
      const described = await page.$eval(button, (b) => document.getElementById(b.getAttribute('aria-describedby')).textContent);
      assert.strictEqual(described, 'Not now: ' + reason, label + ': ' + button + '\'s description');
    }
    const wasHidden = await page.evaluate(() => document.getElementById('record-player').hidden);
    await page.click('#play-side-b', { force: true });
    await shownText(page, '#record-status', reason);
    assert.strictEqual(await page.evaluate(() => document.getElementById('record-player').hidden), wasHidden, label + ': the player is as it was');
    await undo();
    assert.ok(!(await page.isDisabled('#play-side-b')), label + ': Play side B once the reason is gone');
    assert.strictEqual(await page.getAttribute('#play-side-b', 'aria-describedby'), null);
  }
  await screenshotOf(page, '#record-view', 'record-refused-desktop-light');

  // An audio output that does not start: the countdown shows at once, the
  // status says so within a few seconds, and Stop ends it.
  await page.evaluate(() => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      get state() { return 'suspended'; }
      resume() { return new Promise(() => {}); }
    };
  });
  await page.click('#play-side-a');
  await shownText(page, '#record-countdown', 'Press record on the deck: 5');
  await shownText(page, '#record-status', 'The browser\'s audio output has not started yet: the side plays once it does, or Stop ends it.');
  await screenshotOf(page, '#record-view', 'record-no-audio-desktop-light');
  await page.click('#record-stop');
  await page.waitForFunction(() => document.getElementById('record-player').hidden);
  assert.strictEqual(await page.textContent('#record-status'), 'The side has stopped.');
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

// Plans the tape again, and waits for its report.
async function replan(page) {
  const before = await page.evaluate(() => document.body.dataset.done || '');
  await page.click('#plan');
  await page.waitForFunction((b) => document.body.dataset.done && document.body.dataset.done !== b, before, { timeout: 60000 });
}

// A mono 16-bit WAV file of a quiet tone, `seconds` long at 8 kHz.
function toneWav(seconds) {
  const rate = 8000, frames = seconds * rate;
  const b = Buffer.alloc(44 + frames * 2);
  b.write('RIFF', 0, 'latin1'); b.writeUInt32LE(36 + frames * 2, 4); b.write('WAVEfmt ', 8, 'latin1');
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22); b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 2, 28); b.writeUInt16LE(2, 32); b.writeUInt16LE(16, 34);
  b.write('data', 36, 'latin1'); b.writeUInt32LE(frames * 2, 40);
  for (let i = 0; i < frames; ++i) b.writeInt16LE(Math.round(2000 * Math.sin(2 * Math.PI * 440 * i / rate)), 44 + 2 * i);
  return b;
}

// reelcalc-render's refusal of the page's side playlist of plan 1 (side
// s), as the page writes a sentence: its message after the file's name,
// the side's own words.
function programRefusal(page, folder, args, s = 0) {
  return page.evaluate((i) => [...window.reelcalc.m3u8Bytes(i)], s).then((playlist) => {
    fs.writeFileSync(path.join(folder, 'plan-1.m3u8'), Buffer.from(playlist));
    const out = path.join(folder, 'refused.wav');
    const run = spawnSync(renderBinary, [...args, '-o', out, path.join(folder, 'plan-1.m3u8')], { encoding: 'utf8' });
    assert.strictEqual(run.status, 1, run.stderr);
    assert.ok(!fs.existsSync(out));
    // The program's last words say that no file was left: the page says so
    // its own way.
    const message = run.stderr.trim().replace(/^reelcalc-render: [^:]*: /, '').replace(/; nothing written$/, '');
    return message.charAt(0).toUpperCase() + message.slice(1) + '.';
  });
}

// Each side the program refuses, the page refuses in the same words: the
// hook's side, the buttons before a click, and Play after one (at the rate
// the browser's audio plays at).
test('the page refuses the sides reelcalc-render refuses, to the text: an hour and more, a lead-in past the window, a song longer than listed', { skip: !renderBinary && 'REELCALC_RENDER_BINARY is not set: no reelcalc-render to compare with' }, async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-refusals-'));
  try {
    for (const name of FILES) fs.copyFileSync(fileOf(name), path.join(folder, name));
    fs.writeFileSync(path.join(folder, 'hour.wav'), toneWav(3600));
    const cases = [
      ['a lead-in past the window', async () => pageWithPlan(), 30, 8000],
      ['a song longer than listed', async () => {
        // tone.flac plays 1.25 s: listed as 0:01, the side's window ends
        // where its listed times do.
        // The M4A file left out: every other file states what it plays.
        const page = await pageWithPlan();
        await page.click('[aria-label="Remove song ' + (FILES.indexOf('itunes-gapless.m4a') + 1) + '"]');
        const n = FILES.indexOf('tone.flac');
        await page.fill('#song-table tbody tr:nth-child(' + n + ') td.time input', '0:01');
        await page.press('#song-table tbody tr:nth-child(' + n + ') td.time input', 'Tab');
        const caption = await page.textContent('#song-caption');
        const [m, sec] = caption.match(/(\d+):(\d\d) in all/).slice(1).map(Number);
        const total = m * 60 + sec + FILES.length - 2;
        await page.fill('#min-time', String(total));
        await page.fill('#max-time', String(total));
        await replan(page);
        assert.strictEqual(await page.textContent('#plan-status'), '1 plan.');
        return page;
      }, 10, 8000],
      ['an hour and more', async () => {
        const page = await openPage(browser.context);
        await page.setInputFiles('#audio-files', [path.join(folder, 'hour.wav')]);
        await page.waitForFunction(() => /songs? read from the files/.test(document.getElementById('song-messages').textContent));
        await page.selectOption('#tape-kind', 'limits');
        await page.fill('#min-time', '60:00');
        await page.fill('#max-time', '60:00');
        await page.check('input[name="sides"][value="one"]');
        await page.fill('#best-n', '1');
        await replan(page);
        assert.strictEqual(await page.textContent('#plan-status'), '1 plan.');
        return page;
      }, 1, 8000],
    ];
    for (const [what, open, leadIn, rate] of cases) {
      const page = await open();
      const theirs = await programRefusal(page, folder, ['--rate=' + rate, '--lead-in=' + leadIn]);
      assert.match(theirs, what === 'a song longer than listed' ? /^The side plays [\d:.]+, past its 0:\d\d by [\d:.]+: longer than listed: song 5, Flac Tone plays 0:01.251, listed as 0:01\.$/ : /^The side plays /, what);
      const ours = await page.evaluate((o) => window.reelcalc.renderSide(1, 'A', o).then(() => 'made', (e) => e.message), { rate, leadIn });
      assert.strictEqual(ours, theirs, what + ': the hook');
      // The buttons say so before a click, at the WAV file's rate, once the
      // songs' lengths are read (decoded, where their bytes leave them open).
      await withoutSavePicker(page);
      await page.fill('#record-lead-in', String(leadIn));
      const at44100 = await programRefusal(page, folder, ['--rate=44100', '--lead-in=' + leadIn]);
      await shownText(page, '#record-why-a', 'Not now: ' + at44100);
      assert.ok(await page.isDisabled('#play-side-a'), what);
      assert.ok(await page.isDisabled('#download-side-a'), what);
      await page.click('#download-side-a', { force: true });
      await shownText(page, '#record-status', at44100);
      // Play, at the rate the browser's audio plays at (the WAV file's rate
      // chosen the same), clicked before the reason may be known.
      const deviceRate = await page.evaluate(async () => { const c = new AudioContext(); const r = c.sampleRate; await c.close(); return r; });
      const atDevice = await programRefusal(page, folder, ['--rate=' + deviceRate, '--lead-in=' + leadIn]);
      if ([44100, 48000].includes(deviceRate)) await page.selectOption('#record-rate', String(deviceRate));
      await page.fill('#record-lead-in', String(leadIn));
      await page.click('#play-side-a', { force: true });
      await page.waitForFunction(() => /^The side plays /.test(document.getElementById('record-status').textContent));
      assert.strictEqual(await page.textContent('#record-status'), atDevice, what + ': Play');
      assert.ok(await page.evaluate(() => document.getElementById('record-player').hidden), what + ': nothing plays');
      if (what === 'an hour and more') await screenshotOf(page, '#record-view', 'record-past-window-desktop-light');
      assert.deepStrictEqual(page.errors, [], what);
      await page.close();
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

// The tones the browser decodes to the program's very samples: lossless,
// at their own rate of 8 kHz.
const LOSSLESS = ['stereo.wav', 'tone.flac', 'tone.oga'];
const withRender = { skip: !renderBinary && 'REELCALC_RENDER_BINARY is not set: no reelcalc-render to compare with' };

// The first byte at which two files differ, or -1.
function firstDifference(a, b) {
  for (let i = 0; i < Math.min(a.length, b.length); ++i) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : Math.min(a.length, b.length);
}

test('a side with a level tone, one gain for its peak and a lead-out is reelcalc-render\'s WAV file byte for byte', withRender, async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-record-'));
  try {
    for (const name of LOSSLESS) fs.copyFileSync(fileOf(name), path.join(folder, name));
    const page = await pageWithPlan({ files: LOSSLESS });
    for (const [label, hook, args] of [
      ['a tone of 440 Hz at -20 dBFS, a lead-in, the peak at -3 dBFS, a lead-out',
        { rate: 8000, tone: 2, toneHz: 440, toneLevel: -20, leadIn: 0.5, peak: -3, leadOut: 1.5 },
        ['--rate=8000', '--tone=2', '--tone-hz=440', '--tone-level=-20', '--lead-in=0.5', '--peak=-3', '--lead-out=1.5']],
      ['the tone as it is by default, matched loudness and then the peak',
        { rate: 8000, tone: 1.25, loudness: -20, peak: -1, leadOut: 0.25 },
        ['--rate=8000', '--tone=1.25', '--loudness=-20', '--peak=-1', '--lead-out=0.25']],
      ['the peak at full scale, each song held under it', { rate: 8000, peak: 0 }, ['--rate=8000', '--peak=0']],
    ]) {
      const native = nativeBytes(page, folder, args);
      const ours = Buffer.from(await page.evaluate((o) => window.reelcalc.renderSide(1, 'A', o).then((b) => [...b]), hook));
      const theirs = await native;
      assert.strictEqual(ours.length, theirs.length, label + ': the file\'s size');
      if (hook.loudness === undefined) {
        assert.strictEqual(firstDifference(ours, theirs), -1, label + ': the first byte that differs');
      } else {
        // Matched loudness comes from libebur128 and the maths library of
        // two builds (the program's, the page's WebAssembly), which may
        // round the last bit of a song's gain apart: a dithered sample here
        // and there a step away, never more.
        assert.strictEqual(firstDifference(ours.subarray(0, 44), theirs.subarray(0, 44)), -1, label + ': the header');
        let apart = 0;
        for (let i = 44; i < ours.length; i += 2) {
          const step = Math.abs(ours.readInt16LE(i) - theirs.readInt16LE(i));
          assert.ok(step <= 1, label + ': sample ' + ((i - 44) / 2) + ' is ' + step + ' steps apart');
          apart += step;
        }
        assert.ok(apart <= (ours.length - 44) / 2 / 10000, label + ': ' + apart + ' samples a step apart');
      }
      // The file itself holds what was asked, whatever either made of it:
      // the tone's crests at its level and its cycles at its frequency, and
      // the lead-out digital silence of its exact length.
      const wav = readWav(ours);
      const tone = Math.floor((hook.tone || 0) * 8000);
      if (tone) {
        const level = 10 ** ((hook.toneLevel === undefined ? -18 : hook.toneLevel) / 20) * 32768;
        const crest = wav.left.subarray(0, tone).reduce((m, x) => Math.max(m, Math.abs(x)), 0);
        assert.ok(Math.abs(crest - level) <= 1, label + ': the tone\'s crest ' + crest + ' for ' + level);
        let rises = 0;
        for (let i = 1; i < tone; ++i) if (wav.left[i - 1] < 0 && wav.left[i] >= 0) ++rises;
        assert.ok(Math.abs(rises - (hook.toneHz || 1000) * tone / 8000) <= 1, label + ': ' + rises + ' cycles of the tone');
        assert.deepStrictEqual([...wav.left.subarray(0, tone)], [...wav.right.subarray(0, tone)], label + ': the tone alike in both channels');
      }
      const leadOut = Math.floor((hook.leadOut || 0) * 8000);
      const silentTail = (channel) => { let n = 0; for (let i = wav.frames - 1; i >= 0 && channel[i] === 0; --i) ++n; return n; };
      assert.ok(Math.min(silentTail(wav.left), silentTail(wav.right)) >= leadOut, label + ': the lead-out\'s silence');
    }
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

// reelcalc-render's refusal of an option, as the page writes a sentence.
function programOptionRefusal(args) {
  const run = spawnSync(renderBinary, [...args, 'plan-1.m3u8'], { encoding: 'utf8' });
  assert.strictEqual(run.status, 1, run.stderr);
  const message = run.stderr.trim().replace(/^reelcalc-render: /, '').replace(/ \(reelcalc-render --help shows the options\)$/, '');
  return message.charAt(0).toUpperCase() + message.slice(1) + '.';
}

// Each refusal in the program's words: the hook's, and where the view has
// a box for it, the status and the buttons once it is typed.
test('a tone and a lead-out that do not fit, and each bad value, refused in reelcalc-render\'s words', withRender, async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-refusals-'));
  try {
    for (const name of LOSSLESS) fs.copyFileSync(fileOf(name), path.join(folder, name));
    const page = await pageWithPlan({ files: LOSSLESS });
    await withoutSavePicker(page);
    // [what, the hook's options, the program's, the boxes typed (rate 44100)]
    const cases = [
      ['a tone and a lead-out past the window', { tone: 10, leadOut: 4 }, ['--tone=10', '--lead-out=4'], { 'record-tone': '10', 'record-lead-out': '4' }],
      ['the tone alone past the window', { tone: 13 }, ['--tone=13'], { 'record-tone': '13' }],
      ['a tone past ten minutes', { tone: 601 }, ['--tone=601'], { 'record-tone': '601' }],
      ['a tone that is no number', { tone: '2.5s' }, ['--tone=2.5s'], { 'record-tone': '2.5s' }],
      ['a frequency no one hears', { toneHz: 10 }, ['--tone-hz=10'], { 'record-tone-hz': '10' }],
      ['a tone at half the rate', { rate: 8000, toneHz: 4000 }, ['--rate=8000', '--tone-hz=4000'], null],
      ['a tone past full scale', { toneLevel: 3 }, ['--tone-level=3'], { 'record-tone-level': '3' }],
      ['a peak below the range', { peak: -61 }, ['--peak=-61'], { 'record-peak': '-61' }],
      ['a peak past full scale', { peak: 0.5 }, ['--peak=0.5'], { 'record-peak': '0.5' }],
      ['a lead-out below nothing', { leadOut: -1 }, ['--lead-out=-1'], { 'record-lead-out': '-1' }],
      ['a lead-in to the microsecond', { leadIn: 0.0005 }, ['--lead-in=0.0005'], { 'record-lead-in': '0.0005' }],
    ];
    for (const [what, hook, args, boxes] of cases) {
      const fits = /past the window/.test(what);
      const theirs = fits ? await programRefusal(page, folder, ['--rate=8000', ...args]) : programOptionRefusal(args);
      if (fits) assert.match(theirs, /^The side plays [\d:.]+, past its 0:\d\d by [\d:.]+: the tone (and the lead-out take|takes) it past the window\.$/, what);
      const ours = await page.evaluate((o) => window.reelcalc.renderSide(1, 'A', o).then(() => 'made', (e) => e.message), Object.assign({ rate: 8000 }, hook));
      assert.strictEqual(ours, theirs, what + ': the hook');
      if (!boxes) continue;
      for (const [id, text] of Object.entries(boxes)) await page.fill('#' + id, text);
      const shown = fits ? await programRefusal(page, folder, ['--rate=44100', ...args]) : theirs;
      if (fits) {
        await shownText(page, '#record-why-a', 'Not now: ' + shown);
      } else {
        assert.strictEqual(await page.textContent('#record-status'), shown, what + ': the status');
        assert.strictEqual(await page.getAttribute('#' + Object.keys(boxes)[0], 'aria-invalid'), 'true', what);
      }
      assert.ok(await page.isDisabled('#play-side-a'), what);
      assert.ok(await page.isDisabled('#download-side-a'), what);
      await page.click('#download-side-a', { force: true });
      await shownText(page, '#record-status', shown);
      if (what === 'a tone and a lead-out past the window') await screenshotOf(page, '#record-view', 'record-tone-past-window-desktop-light');
      for (const id of Object.keys(boxes)) await page.fill('#' + id, '');
      assert.ok(!(await page.isDisabled('#play-side-a')), what + ': mended');
      assert.strictEqual(await page.getAttribute('#' + Object.keys(boxes)[0], 'aria-invalid'), null, what + ': mended');
    }
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('Play side plays the tone, the lead-in, the songs and the lead-out, and Stop leaves no song marked as playing', async () => {
  const page = await pageWithPlan({ files: LOSSLESS });
  await page.evaluate(() => { window.testNow = 0; window.reelcalc.recordClock(() => window.testNow); });
  for (const [id, text] of [['#record-tone', '1.5'], ['#record-lead-in', '0.5'], ['#record-lead-out', '2'], ['#record-peak', '-1']]) await page.fill(id, text);
  // The options are the page's state, never the boxes': a box changed
  // behind the page's back is drawn again from the state.
  await page.evaluate(() => { document.getElementById('record-tone').value = '9'; });
  await replan(page);
  assert.strictEqual(await page.inputValue('#record-tone'), '1.5');
  await screenshotOf(page, '#record-view', 'record-options-desktop-light');
  const rate = await page.evaluate(async () => { const c = new AudioContext(); const r = c.sampleRate; await c.close(); return r; });
  await page.click('#play-side-a');
  await page.waitForFunction(() => { const p = window.reelcalc.recordPlayer(); return p && p.scheduled >= 1; });
  const { sideStart, starts } = await page.evaluate(() => window.reelcalc.recordPlayer());
  const first = await page.$eval('#plan-0 [data-song]', (segment) => segment.dataset.song);
  // The first song after the tone and the lead-in, to the sample.
  assert.strictEqual(starts[0], (Math.floor(1.5 * rate) + Math.floor(0.5 * rate)) / rate);
  const nowAt = async (t, text) => {
    await page.evaluate((x) => { window.testNow = x; }, sideStart + t);
    await shownText(page, '#record-now', text);
  };
  await nowAt(0.2, 'The level tone: set the deck\'s record level by it');
  await screenshotOf(page, '#record-view', 'record-tone-playing-desktop-light');
  await nowAt(1.7, 'The lead-in');
  await page.evaluate((x) => { window.testNow = x; }, sideStart + starts[0] + 0.01);
  await page.waitForFunction((n) => document.getElementById('record-now').dataset.song === n, first);
  // Each song is scheduled once the one before plays.
  for (let i = 1; i < LOSSLESS.length; ++i) {
    await page.waitForFunction((n) => window.reelcalc.recordPlayer().scheduled > n, i);
    const at = (await page.evaluate(() => window.reelcalc.recordPlayer())).starts[i];
    await page.evaluate((x) => { window.testNow = x; }, sideStart + at + 0.01);
  }
  const last = (await page.evaluate(() => window.reelcalc.recordPlayer())).starts[2];
  // tone.oga, the last, plays 10300 samples at 8 kHz.
  const end = last + Math.floor((10300 * rate * 2 + 8000) / 16000) / rate;
  await nowAt(end + 1, 'The lead-out');
  assert.strictEqual(await page.evaluate(() => document.getElementById('record-now').dataset.song), '');
  // Played to its end, the lead-out's two seconds included: what the
  // window leaves, in the program's words.
  const samples = Math.round(end * rate) + 2 * rate;
  await page.evaluate((x) => { window.testNow = x; }, sideStart + samples / rate + 0.01);
  await page.waitForFunction(() => document.getElementById('record-player').hidden);
  assert.strictEqual(await page.textContent('#record-status'), 'The side has played to its end: 0:' + String(Math.floor(18 - samples / rate)).padStart(2, '0') + ' of tape left.');
  assert.strictEqual(await page.evaluate(() => 'song' in document.getElementById('record-now').dataset), false, 'data-song once the side has played');
  // Stopped in a song, the song is no longer marked either.
  await page.evaluate(() => { window.testNow = 100; });
  await page.click('#play-side-a');
  await page.waitForFunction(() => { const p = window.reelcalc.recordPlayer(); return p && p.scheduled >= 1; });
  const again = (await page.evaluate(() => window.reelcalc.recordPlayer())).sideStart;
  await page.evaluate((x) => { window.testNow = x; }, again + starts[0] + 0.01);
  await page.waitForFunction((n) => document.getElementById('record-now').dataset.song === n, first);
  await page.click('#record-stop');
  await page.waitForFunction(() => document.getElementById('record-player').hidden);
  assert.strictEqual(await page.evaluate(() => 'song' in document.getElementById('record-now').dataset), false, 'data-song after Stop');
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

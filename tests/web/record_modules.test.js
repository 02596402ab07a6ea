// The Record view's modules in Node, over the page's WebAssembly module
// where the rules are reelcalc-render's: the loudness meter (libebur128) against
// signals of known loudness and true peak, the gain rule, the samples a
// side's parts take (reelcalc-render's rules), the rates and counts read
// from the render fixtures' bytes, and the WAV header.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');

const top = path.resolve(__dirname, '..', '..');
const load = (name) => import(pathToFileURL(path.join(top, 'web', 'src', 'record', name)).href);
const fixtures = path.join(top, 'tests', 'fixtures', 'render');
// The page's module as the build made it, beside the page.
const moduleFile = path.join(path.dirname(process.env.REELCALC_PAGE || path.join(top, 'build-web', 'reelcalc.html')), 'module', 'reelcalc-module.js');

// The record's rules, the meter and the shaper come from the page's module.
test.before(async () => {
  const { useModule } = await load('side_rules.js');
  useModule(await require(moduleFile)());
});

function sine(rate, seconds, dbfs, frequency = 997, phase = 0) {
  const out = new Float32Array(Math.round(seconds * rate));
  const amplitude = 10 ** (dbfs / 20);
  for (let i = 0; i < out.length; ++i) out[i] = amplitude * Math.sin(2 * Math.PI * frequency * i / rate + phase);
  return out;
}

// The signal through the meter in parts of an odd size, so that the
// meter's steps and its parts never line up.
function measure(LoudnessMeter, rate, left, right = left) {
  const meter = new LoudnessMeter(rate);
  for (let i = 0; i < left.length; i += 3001) meter.add(left, right, i, Math.min(left.length, i + 3001));
  return meter;
}

test('the loudness meter: a stereo sine at -23 dBFS reads -23 LUFS at common rates, one channel 3 LU less', async () => {
  const { LoudnessMeter } = await load('loudness.js');
  for (const rate of [44100, 48000, 96000, 32000]) {
    const tone = sine(rate, 10, -23);
    const both = measure(LoudnessMeter, rate, tone).integrated();
    assert.ok(Math.abs(both + 23) < 0.1, rate + ' Hz: ' + both);
    const one = measure(LoudnessMeter, rate, tone, new Float32Array(tone.length)).integrated();
    assert.ok(Math.abs(one + 23 + 10 * Math.log10(2)) < 0.1, rate + ' Hz, one channel: ' + one);
  }
  // At the render fixtures' 8 kHz the filters, made for that rate, stay
  // within a quarter of a LU of the curve at 48 kHz for their 500 Hz tone.
  const low = measure(LoudnessMeter, 8000, sine(8000, 10, -23, 500)).integrated();
  const high = measure(LoudnessMeter, 48000, sine(48000, 10, -23, 500)).integrated();
  assert.ok(Math.abs(low - high) < 0.25, low + ' at 8 kHz, ' + high + ' at 48 kHz');
});

test('the loudness meter gates: quiet passages and silence around a song do not lower it', async () => {
  const { LoudnessMeter } = await load('loudness.js');
  const rate = 48000;
  const parts = [sine(rate, 10, -36), sine(rate, 60, -23), sine(rate, 10, -36), new Float32Array(rate * 20)];
  const all = new Float32Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) { all.set(p, at); at += p.length; }
  assert.ok(Math.abs(measure(LoudnessMeter, rate, all).integrated() + 23) < 0.1);
  // Below the absolute gate, and silence, have no loudness.
  assert.strictEqual(measure(LoudnessMeter, rate, sine(rate, 5, -80)).integrated(), -Infinity);
  assert.strictEqual(measure(LoudnessMeter, rate, new Float32Array(rate * 5)).integrated(), -Infinity);
  // Shorter than one block of 400 ms: no block, no loudness.
  assert.strictEqual(measure(LoudnessMeter, rate, sine(rate, 0.3, -10)).integrated(), -Infinity);
});

test('the true peak is found between samples, where the samples alone miss it by 3 dB', async () => {
  const { LoudnessMeter } = await load('loudness.js');
  for (const rate of [44100, 48000]) {
    // A quarter of the rate, 45 degrees off: every sample at 0.707.
    const tone = sine(rate, 1, -0.5, rate / 4, Math.PI / 4);
    const samplePeak = tone.reduce((m, x) => Math.max(m, Math.abs(x)), 0);
    assert.ok(Math.abs(20 * Math.log10(samplePeak) + 3.51) < 0.01);
    const truePeak = 20 * Math.log10(measure(LoudnessMeter, rate, tone).truePeak());
    assert.ok(Math.abs(truePeak + 0.5) < 0.2, rate + ' Hz: ' + truePeak + ' dBTP');
  }
  // A peak on a sample is itself.
  const meter = measure(LoudnessMeter, 48000, Float32Array.from([0, 0, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]));
  assert.ok(meter.truePeak() >= 0.5);
});

test('the gain reaches the target, lowered below the true-peak ceiling; silence gets none', async () => {
  const { loudnessGainDb } = await load('loudness.js');
  const cases = [
    // integrated, true peak (linear), target, gain
    [-20, 0.5, -16, 4],                                 // room below the ceiling
    [-20, 0.9, -16, -1.05 - 20 * Math.log10(0.9)],      // held at -1.05 dBTP
    [-10, 1.0, -16, -6],                                // lowered to the target
    [-Infinity, 0, -16, 0],                             // silence
  ];
  for (const [integrated, peak, target, gain] of cases) {
    assert.ok(Math.abs(loudnessGainDb(integrated, peak, target) - gain) < 1e-9, JSON.stringify([integrated, peak, target]));
  }
});

test('a side\'s samples by reelcalc-render\'s rules, from the module: rates to the nearest, CUE frames, lead-in, pauses, the fit', async () => {
  const { samplesAtRate, samplesOfFrames, partSamples, sidePlan, sampleTimeText } = await load('side_rules.js');
  const { playedPart } = await load('side_samples.js');
  // The nearest sample, halves away from zero (as the program's integers round).
  for (const [samples, from, to, expected] of [[10500, 8000, 44100, 57881], [52800, 48000, 44100, 48510], [1, 44100, 8000, 0],
    [3, 16000, 8000, 2], [9001, 8000, 8000, 9001], [1, 2, 3, 2]]) {
    assert.strictEqual(samplesAtRate(samples, from, to), expected, [samples, from, to].join(' '));
  }
  assert.strictEqual(samplesOfFrames(105, 8000), 11200);
  assert.strictEqual(samplesOfFrames(1, 44100), 588);
  // The CUE fixture: three tracks of a 4-second file at 8 kHz.
  const tracks = [[0, 105], [105, 225], [225, -1]].map(([startFrames, endFrames]) => playedPart(32000, 8000, { startFrames, endFrames }));
  assert.deepStrictEqual(tracks, [{ skip: 0, count: 11200 }, { skip: 11200, count: 12800 }, { skip: 24000, count: 8000 }]);
  // A file that says it plays less than it decodes (Vorbis's last granule), or more.
  assert.deepStrictEqual(playedPart(8960, 8000, null, 9001), { skip: 0, count: 9001 });
  assert.deepStrictEqual(playedPart(9216, 8000, null, 9001), { skip: 0, count: 9001 });
  assert.strictEqual(partSamples({ leadInMs: 500 }, 44100).leadIn, 22050);
  assert.strictEqual(partSamples({ leadInMs: 1235 }, 8000).leadIn, 9880);
  const three = { gap: 2, maxTime: 100, songs: [{ title: 'a', seconds: 10 }, { title: 'b', seconds: 20 }, { title: 'c', seconds: 30 }] };
  const layout = sidePlan(three, [100, 200, 300], 10, { leadInMs: 5000 });
  assert.deepStrictEqual({ starts: layout.starts, total: layout.total }, { starts: [50, 170, 390], total: 690 });
  const side = (gap) => ({ gap, maxTime: 10, songs: [{ title: 'One', seconds: 4 }, { title: 'Two', seconds: 3 }] });
  assert.strictEqual(sidePlan(side(0), [40, 31], 10, {}).problem, null);
  assert.strictEqual(sidePlan(side(3), [40, 31], 10, {}).problem, 'The side plays 0:10.100, past its 0:10 by 0:00.100: longer than listed: song 2, Two plays 0:03.100, listed as 0:03.');
  assert.strictEqual(sidePlan(side(1), [40, 30], 10, { leadInMs: 2100 }).problem, 'The side plays 0:10.100, past its 0:10 by 0:00.100: the lead-in takes it past the window.');
  assert.strictEqual(sampleTimeText(44101, 44100), '0:01.001');
  // Past an hour, minutes as the program counts them.
  const hour = { gap: 0, maxTime: 3600, songs: [{ title: 'Long', seconds: 3600 }] };
  assert.strictEqual(sidePlan(hour, [3600 * 8000], 8000, { leadInMs: 1000 }).problem, 'The side plays 60:01.000, past its 60:00 by 0:01.000: the lead-in takes it past the window.');
});

test('the tone and the lead-out on a side, and the options\' values, by reelcalc-render\'s rules from the module', async () => {
  const { sidePlan, partSamples, renderValue, toneRateRefusal, levelTone, tapeLeftText, sideGains } = await load('side_rules.js');
  // The tone first, the lead-in after it, the lead-out after the last song.
  const three = { gap: 2, maxTime: 100, songs: [{ title: 'a', seconds: 10 }, { title: 'b', seconds: 20 }, { title: 'c', seconds: 30 }] };
  const parts = { toneMs: 2000, leadInMs: 5000, leadOutMs: 3050 };
  const layout = sidePlan(three, [100, 200, 300], 10, parts);
  assert.deepStrictEqual([layout.tone, layout.leadIn, layout.leadOut, layout.starts, layout.total], [20, 50, 30, [70, 190, 410], 740]);
  assert.deepStrictEqual(partSamples(parts, 8000), Object.assign(partSamples(parts, 8000), { tone: 16000, leadIn: 40000, leadOut: 24400 }));
  const side = { gap: 0, maxTime: 10, songs: [{ title: 'One', seconds: 4 }, { title: 'Two', seconds: 3 }] };
  assert.strictEqual(sidePlan(side, [40, 30], 10, { toneMs: 2000, leadOutMs: 1100 }).problem,
    'The side plays 0:10.100, past its 0:10 by 0:00.100: the tone and the lead-out take it past the window.');
  // Each value read as the program reads its option, refused in its words.
  for (const [name, text, expected] of [
    ['lead-in', '2.5', { value: 2500 }], ['lead-in', '', { value: 0 }], ['tone', '1.25', { value: 1250 }],
    ['tone-hz', '', { value: 1000 }], ['tone-hz', '440.5', { value: 440.5 }], ['tone-level', '', { value: -18 }],
    ['peak', '', { value: null }], ['peak', '-1', { value: -1 }], ['loudness', '-16', { value: -16 }], ['lead-out', '600', { value: 600000 }],
    ['rate', '48000', { value: 48000 }],
    ['lead-in', '1.2345', { problem: 'The lead-in must be seconds, to the millisecond, up to an hour: --lead-in=1.2345.' }],
    ['tone', '2.5s', { problem: 'The tone must be seconds, to the millisecond, up to ten minutes: --tone=2.5s.' }],
    ['tone', '601', { problem: 'The tone must be seconds, to the millisecond, up to ten minutes: --tone=601.' }],
    ['tone-hz', '10', { problem: 'The tone\'s frequency must be Hz from 20 to 20000, such as 1000: --tone-hz=10.' }],
    ['tone-level', '3', { problem: 'The tone\'s level must be dBFS from -60 to 0, such as -18: --tone-level=3.' }],
    ['peak', '-61', { problem: 'The peak must be dBFS from -60 to 0, such as -1: --peak=-61.' }],
    ['lead-out', '-1', { problem: 'The lead-out must be seconds, to the millisecond, up to an hour: --lead-out=-1.' }],
    ['rate', '100', { problem: 'The rate must be a whole number of samples a second from 8000 to 384000: --rate=100.' }],
  ]) {
    assert.deepStrictEqual(renderValue(name, text), expected, name + '=' + text);
  }
  assert.strictEqual(toneRateRefusal(4000, 8000), 'The tone\'s frequency must be below half the rate, 4000 Hz.');
  assert.strictEqual(toneRateRefusal(3999, 8000), null);
  // The tone: a sine from phase 0 whose crests reach its level, both
  // channels alike, and pieces of it join without a seam.
  const tone = levelTone({ toneHz: 1000, toneLevel: -6 }, 8000, 0, 16);
  assert.deepStrictEqual([tone[0], tone[1], tone[4], tone[5]], [0, 0, 16423, 16423]);
  assert.deepStrictEqual([...levelTone({ toneHz: 1000, toneLevel: -6 }, 8000, 5, 3)], [...tone.subarray(10, 16)]);
  assert.strictEqual(tapeLeftText(8000 * 100, 120, 8000), '0:20 of tape left');
  // One gain for the side: its highest true peak, at each song's own gain,
  // brought to the peak asked; a song whose samples would pass full scale held.
  const gains = sideGains([{ ownDb: 0, truePeak: 0.5, samplePeak: 0.5, exact: true }, { ownDb: -6, truePeak: 1, samplePeak: 0.99, exact: false }], -3);
  assert.ok(Math.abs(gains.sideDb - (-3 - 20 * Math.log10(10 ** (-6 / 20)))) < 1e-9, String(gains.sideDb));
  assert.ok(Math.abs(gains.gains[0] - 10 ** (gains.sideDb / 20)) < 1e-9);
  assert.deepStrictEqual(gains.held, [false, false]);
  const full = sideGains([{ ownDb: 0, truePeak: 0.5, samplePeak: 0.5, exact: false }, { ownDb: 0, truePeak: 0.9, samplePeak: 0.9, exact: false }], 0);
  assert.deepStrictEqual(full.held, [false, true]);
  assert.ok(full.gains[1] * 0.9 * 32768 < 32767, String(full.gains[1]));
});

test('a song decoded short is refused in reelcalc-render\'s words, from the module', async () => {
  const { songDamage } = await load('side_rules.js');
  // A song of 20 s at 8 kHz, listed as 0:20, decoded whole, within its
  // listed rounding, cut short, and to nothing.
  for (const [decoded, stated, expected] of [
    [160000, -1, null], [152001, -1, null], [160000, 160000, null],
    [76800, -1, 'it decodes to 0:09.600, listed as 0:20: the file is damaged or cut short'],
    [76800, 160000, 'it decodes to 0:09.600 where its header states 0:20.000: the file is damaged or cut short'],
    [0, -1, 'it plays no samples']]) {
    assert.strictEqual(songDamage(8000, decoded, stated, 20), expected, decoded + ' of ' + stated);
  }
});

test('channels mixed into the side\'s two as the program mixes them', async () => {
  const { mixWeights } = await load('side_samples.js');
  const h = Math.SQRT1_2, sum = 1 + 2 * h;
  assert.deepStrictEqual(mixWeights(1), [[1, 1]]);
  assert.deepStrictEqual(mixWeights(2), [[1, 0], [0, 1]]);
  // 5.1: the centre in both at -3 dB, the low frequencies left out, each
  // side scaled back by its weights' sum (the fixture's 0.293 of the tone).
  const six = mixWeights(6);
  const expected = [[1, 0], [0, 1], [h, h], [0, 0], [h, 0], [0, h]].map(([l, r]) => [l / sum, r / sum]);
  // The program's weights are single-precision floats.
  six.forEach(([l, r], c) => assert.ok(Math.abs(l - expected[c][0]) < 1e-7 && Math.abs(r - expected[c][1]) < 1e-7, 'channel ' + c));
  assert.ok(Math.abs(six[2][0] - 0.2929) < 1e-4);
  // Channels of no known place alternate, scaled so that no side passes full scale.
  assert.deepStrictEqual(mixWeights(10).slice(0, 2), [[Math.fround(0.2), 0], [0, Math.fround(0.2)]]);
});

test('the rate each render fixture is decoded at, and the samples Ogg Vorbis says it plays, from its bytes', async () => {
  const { songSource } = await load('source_rate.js');
  const tones = path.join(fixtures, 'tones');
  for (const name of fs.readdirSync(tones).concat(['../cue/side.flac'])) {
    const source = await songSource(new Blob([fs.readFileSync(path.join(tones, name))]), name);
    assert.strictEqual(source.rate, name.endsWith('.opus') ? 48000 : 8000, name);
    assert.strictEqual(source.limit, name === 'tone.ogg' ? 9001 : null, name);
    // A WAV file's PCM and a FLAC file's frames are walked for a decoder fed
    // their packets.
    assert.strictEqual(source.stream && source.stream.codec, name.endsWith('.wav') ? 'pcm-s16' : name.endsWith('.flac') ? 'flac' : null, name);
  }
  assert.strictEqual((await songSource(new Blob(['not audio at all']), 'x.mp3')).rate, null);
});

test('the WAV header of a 16-bit stereo side', async () => {
  const { wavHeader } = await load('side_samples.js');
  const header = Buffer.from(wavHeader(1000, 44100));
  assert.strictEqual(header.length, 44);
  assert.strictEqual(header.toString('latin1', 0, 4) + header.toString('latin1', 8, 16) + header.toString('latin1', 36, 40), 'RIFFWAVEfmt data');
  assert.deepStrictEqual([header.readUInt32LE(4), header.readUInt16LE(20), header.readUInt16LE(22), header.readUInt32LE(24),
    header.readUInt32LE(28), header.readUInt16LE(32), header.readUInt16LE(34), header.readUInt32LE(40)],
  [4036, 1, 2, 44100, 176400, 4, 16, 4000]);
});

test('samples shaped to 16 bits: exact ones bit for bit, others dithered within a step and held in range', async () => {
  const { SampleShaper, INTEGERS, SPLIT } = await load('side_samples.js');
  const exact = Float32Array.from([0, 1 / 32768, -1, 32767 / 32768, -12345 / 32768]);
  assert.strictEqual(SampleShaper.integers([exact]), INTEGERS);
  const out = new Int16Array(exact.length * 2);
  new SampleShaper(1, 1).shape([exact], 0, exact.length, out, INTEGERS);
  assert.deepStrictEqual([...out], [0, 0, 1, 1, -32768, -32768, 32767, 32767, -12345, -12345]);
  // As the browser decodes 16-bit files: positive samples over 32767.
  const split = Float32Array.from([0, 18164 / 32767, 32767 / 32767, -7524 / 32768, -32768 / 32768]);
  assert.strictEqual(SampleShaper.integers([split]), SPLIT);
  new SampleShaper(1, 1).shape([split], 0, split.length, out, SPLIT);
  assert.deepStrictEqual([...out], [0, 0, 18164, 18164, 32767, 32767, -7524, -7524, -32768, -32768]);
  const loud = Float32Array.from({ length: 1000 }, (_, i) => Math.sin(i) * 0.9);
  assert.strictEqual(SampleShaper.integers([loud]), 0);
  const shaped = new Int16Array(2000);
  new SampleShaper(2, 7).shape([loud, loud], 0, 1000, shaped, 0);
  for (let i = 0; i < 1000; ++i) {
    const ideal = Math.max(-32768, Math.min(32767, loud[i] * 2 * 32768));
    assert.ok(Math.abs(shaped[2 * i] - ideal) <= 1.5, i + ': ' + shaped[2 * i] + ' for ' + ideal);
  }
});

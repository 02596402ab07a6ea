// One song of a side as the side plays it: its file decoded by the browser
// at the file's own rate (so that its played samples are counted as
// reelcalc-render counts them), cut to its CUE span, brought to the side's
// rate and padded or trimmed to exactly its count there, in stereo (mixed
// down as the program mixes), and,
// with matched loudness, measured and given its gain. Only one song's
// samples are held at a time.
import { playedPart, mixWeights } from './side_samples.js';
import { samplesAtRate, songDamage } from './side_rules.js';
import { sourceRate, vorbisSamples } from './source_rate.js';
import { LoudnessMeter, loudnessGainDb } from './loudness.js';

// Frames handled between two looks at the page's events: a long song is
// measured and shaped in parts, so that the page never freezes.
export const PART = 1 << 15;

// Lets the page handle its events (clicks, the clock's redraw) and goes on,
// once a frame's time has passed since it last did: the work between is
// long enough to keep the page's round trips few, short enough that a
// click is answered at once.
let lastYield = 0;
export function yieldToPage() {
  const now = performance.now();
  if (now - lastYield < 12) return Promise.resolve();
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { channel.port1.close(); lastYield = performance.now(); resolve(); };
    channel.port2.postMessage(null);
  });
}

// The song's audio: { left, right (Float32Array of `count`), count,
// gainDb, loudness (LUFS or null) }. `song` carries its file and, for a
// CUE track, span { startFrames, endFrames }.
export async function songAudio(song, rate, loudnessTarget) {
  let bytes = new Uint8Array(await song.file.arrayBuffer());
  const fileRate = sourceRate(bytes.subarray(0, 1 << 16));
  const limit = vorbisSamples(bytes);
  // A file whose rate its bytes do not say is decoded at the side's rate,
  // its samples counted there.
  const decodeRate = fileRate || rate;
  let decoded;
  try {
    decoded = await new OfflineAudioContext(2, 1, decodeRate).decodeAudioData(bytes.buffer);
  } catch (_) {
    throw new Error(song.title + ': the browser cannot decode this file');
  }
  bytes = null;
  const part = playedPart(decoded.length, decodeRate, song.span || null, limit);
  // A song cut short or damaged since it was listed never reaches the
  // tape; the browser's decoder tells no more than the samples it gave.
  const damage = songDamage(decodeRate, part.count, -1, song.seconds || 0);
  if (damage) throw new Error(song.title + ': ' + damage);
  const count = samplesAtRate(part.count, decodeRate, rate);
  const stereo = mixedDown(decoded, part);
  const channels = decodeRate === rate ? stereo : await resampled(stereo, decodeRate, rate, count);
  const [left, right] = channels;
  let gainDb = 0, loudness = null;
  if (loudnessTarget !== null && loudnessTarget !== undefined) {
    const meter = new LoudnessMeter(rate);
    for (let from = 0; from < count; from += PART) {
      meter.add(left, right, from, Math.min(count, from + PART));
      await yieldToPage();
    }
    loudness = meter.integrated();
    gainDb = loudnessGainDb(loudness, meter.truePeak(), loudnessTarget);
    meter.close();
  }
  return { left, right, count, gainDb, loudness };
}

// count samples of data from skip on, padded with silence past its end.
function exactly(data, skip, count) {
  const out = new Float32Array(count);
  out.set(data.subarray(Math.min(skip, data.length), Math.min(skip + count, data.length)));
  return out;
}

// The played part of the decoded channels as the side's two: views of
// the decoded samples where they hold the whole part, so that a song's
// samples are held once.
function mixedDown(decoded, part) {
  const n = decoded.numberOfChannels;
  const channel = (c) => {
    const data = decoded.getChannelData(c);
    return part.skip + part.count <= data.length ? data.subarray(part.skip, part.skip + part.count) : exactly(data, part.skip, part.count);
  };
  if (n <= 2) return [channel(0), channel(n - 1)];
  const left = new Float32Array(part.count), right = new Float32Array(part.count);
  mixWeights(n).forEach(([wl, wr], c) => {
    if (!wl && !wr) return;
    const data = channel(c);
    for (let i = 0; i < data.length; ++i) { left[i] += wl * data[i]; right[i] += wr * data[i]; }
  });
  return [left, right];
}

// Stereo at the side's rate through the browser's own resampling, to
// exactly count frames.
async function resampled(stereo, fromRate, rate, count) {
  if (count === 0) return [new Float32Array(0), new Float32Array(0)];
  const played = new AudioBuffer({ length: Math.max(1, stereo[0].length), sampleRate: fromRate, numberOfChannels: 2 });
  played.copyToChannel(stereo[0], 0);
  played.copyToChannel(stereo[1], 1);
  const context = new OfflineAudioContext(2, count, rate);
  const source = context.createBufferSource();
  source.buffer = played;
  source.connect(context.destination);
  source.start(0);
  const out = await context.startRendering();
  return [out.getChannelData(0), out.getChannelData(1)];
}

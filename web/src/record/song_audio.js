// One song of a side as the side plays it: its file decoded by the browser
// at the file's own rate (so that its played samples are counted as
// reelcalc-render counts them), cut to its CUE span, brought to the side's
// rate and padded or trimmed to exactly its count there, in stereo (mixed
// down as the program mixes), and,
// with matched loudness, measured and given its gain. Only one song's
// samples are held at a time.
import { playedPart, mixWeights, mixedDown } from './side_samples.js';
import { samplesAtRate, songDamage } from './side_rules.js';
import { songSource } from './source_rate.js';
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
  const { left, right, count } = await decodedSong(song, rate);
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

// The song decoded whole by the browser, cut, mixed down and brought to
// the side's rate: { left, right, count }. source: what songSource read
// of its file, where the caller has it already.
export async function decodedSong(song, rate, source = null) {
  const { rate: fileRate, limit } = source || await songSource(song.file, song.path || song.file.name || '');
  let bytes = await song.file.arrayBuffer();
  // A file whose rate its headers do not say is decoded at the side's
  // rate, its samples counted there.
  const decodeRate = fileRate || rate;
  let decoded;
  try {
    decoded = await new OfflineAudioContext(2, 1, decodeRate).decodeAudioData(bytes);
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
  const channels = [];
  for (let c = 0; c < decoded.numberOfChannels; ++c) channels.push(played(decoded.getChannelData(c), part));
  decoded = null;
  const stereo = mixedDown(channels, mixWeights(channels.length));
  const [left, right] = decodeRate === rate ? stereo : await resampled(stereo, decodeRate, rate, count);
  return { left, right, count };
}

// The played part of a decoded channel: a view where the channel holds it
// whole, else padded with silence past its end.
function played(data, part) {
  if (part.skip + part.count <= data.length) return data.subarray(part.skip, part.skip + part.count);
  const out = new Float32Array(part.count);
  out.set(data.subarray(Math.min(part.skip, data.length), Math.min(part.skip + part.count, data.length)));
  return out;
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

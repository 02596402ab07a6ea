// A side rendered as reelcalc-render renders it, into a 16-bit stereo WAV
// file: the lead-in, each song's exact samples, the pauses as digital
// silence, checked against the side's window before the file is made. It
// streams song by song: one song's samples are held as floats at a time,
// the rest as 16-bit parts of a Blob, which the browser may keep on disk.
import { SampleShaper, INTEGERS, SPLIT, fitProblem, leadInSamples, wavHeader } from './side_samples.js';
import { songAudio, yieldToPage, PART } from './song_audio.js';

const SILENCE_FRAMES = 1 << 16;

// How the samples hold 16-bit integers (SampleShaper.integers), looked
// at in parts: 0 if any part holds none; SPLIT if any part is so (its
// other parts are then silence, which either way holds).
async function integersInParts(channels, count) {
  let found = INTEGERS;
  for (let from = 0; from < count; from += PART) {
    const here = SampleShaper.integers(channels.map((data) => data.subarray(from, Math.min(count, from + PART))));
    if (here === 0) return 0;
    if (here === SPLIT) found = SPLIT;
    await yieldToPage();
  }
  return found;
}

// The side's WAV file as a Blob: { blob, samples, starts, songs: [{ count,
// gainDb, loudness }] }. side: a plan's side (songs with title, seconds and
// file), options { rate, leadIn (seconds), loudness (LUFS or null) };
// onSong(index) hears of each song as it starts.
export async function renderSideWav(side, options, onSong) {
  const rate = options.rate || 44100;
  const silence = new Blob([new Int16Array(SILENCE_FRAMES * 2)]);
  const parts = [];
  const pause = (frames) => {
    for (; frames >= SILENCE_FRAMES; frames -= SILENCE_FRAMES) parts.push(silence);
    if (frames > 0) parts.push(silence.slice(0, frames * 4));
  };
  const lead = leadInSamples(options.leadIn || 0, rate);
  pause(lead);
  let written = lead;
  const starts = [], songs = [];
  for (let i = 0; i < side.songs.length; ++i) {
    if (onSong) onSong(i);
    const song = side.songs[i];
    const audio = await songAudio(song, rate, options.loudness);
    if (i > 0) { pause(side.gap * rate); written += side.gap * rate; }
    starts.push(written);
    const gain = 10 ** (audio.gainDb / 20);
    const channels = [audio.left, audio.right];
    const integers = gain === 1 ? await integersInParts(channels, audio.count) : 0;
    const shaper = new SampleShaper(gain, i + 1);
    for (let from = 0; from < audio.count; from += PART) {
      const to = Math.min(audio.count, from + PART);
      const out = new Int16Array((to - from) * 2);
      shaper.shape(channels, from, to, out, integers);
      parts.push(new Blob([out]));
      await yieldToPage();
    }
    written += audio.count;
    songs.push({ count: audio.count, gainDb: audio.gainDb, loudness: audio.loudness });
  }
  const problem = fitProblem(side, songs.map((s) => s.count), written, lead, rate);
  if (problem) throw new Error(problem);
  return { blob: new Blob([wavHeader(written, rate)].concat(parts), { type: 'audio/wav' }), samples: written, starts, songs };
}

// A side played through the browser's audio, to be recorded on a deck:
// after a countdown to press record, the level tone, then each song
// scheduled at its exact start (the lead-in and the pauses as silence
// between), decoded one song ahead of the one playing, then the lead-out;
// with a peak asked, each song at the side's one gain, measured first.
// What the view shows follows `where()`.
import { partSamples, levelTone } from './side_rules.js';
import { songAudio } from './song_audio.js';
import { measuredGains } from './wav_side.js';

export const COUNTDOWN_SECONDS = 5;
// Time allowed for a song to reach the audio output once scheduled.
const MARGIN = 0.25;
// How long the audio output may take to start before the view says so.
export const DEVICE_WAIT_SECONDS = 3;

// The clock the view reads, in seconds: the audio's own, or one a test
// sets (see the README).
let testClock = null;
export function useTestClock(clock) { testClock = clock; }

export class SidePlayer {
  // side: a plan's side whose songs carry their files; options as the
  // record's options read them (leadInMs, toneMs, toneHz, toneLevel,
  // leadOutMs, loudness, peak); onChange() is called when a song is
  // scheduled or the player ends.
  constructor(side, options, onChange) {
    this.side = side;
    this.options = options;
    this.onChange = onChange || (() => {});
    this.context = null;
    this.sources = [];
    this.starts = [];   // each song's start in the side, seconds (known once the one before is decoded)
    this.lengths = [];  // each song's length, seconds
    this.sideStart = null;
    this.problem = null;
    this.ended = false;
    // The audio output has not started DEVICE_WAIT_SECONDS after the click.
    this.deviceLate = false;
    // Seconds from the audio's clock to the view's, fixed once the audio runs.
    this.offset = null;
    // Settles when the side is stopped, so that no wait outlasts Stop.
    this.stopped = new Promise((resolve) => { this.onStopped = resolve; });
    // The countdown runs from the click, before the audio output starts.
    this.pressed = this.now();
    // The parts around the songs, in seconds once the audio's rate is known.
    this.parts = { tone: 0, leadIn: 0, leadOut: 0 };
    this.measuring = false;
  }

  // The view's clock: a test's, or the page's own until the audio output
  // runs and the audio's from then on, carried on from the page's.
  now() {
    if (testClock) return testClock();
    if (this.offset !== null) return this.context.currentTime + this.offset;
    return performance.now() / 1000;
  }

  async start() {
    const late = setTimeout(() => { if (!this.ended && this.offset === null) { this.deviceLate = true; this.onChange(); } },
      DEVICE_WAIT_SECONDS * 1000);
    try {
      this.context = new AudioContext();
      if (this.context.state !== 'running') await Promise.race([this.context.resume(), this.stopped]);
    } catch (error) {
      clearTimeout(late);
      if (!this.ended) this.problem = 'The browser\'s audio output cannot start: ' + String(error && error.message ? error.message : error);
      this.stop();
      return;
    }
    clearTimeout(late);
    if (this.ended) { this.stop(); return; }
    const before = this.now();
    this.offset = before - this.context.currentTime;
    if (this.deviceLate) { this.deviceLate = false; this.onChange(); }
    this.rate = this.context.sampleRate;
    const parts = partSamples(this.options, this.rate);
    this.parts = { tone: parts.tone / this.rate, leadIn: parts.leadIn / this.rate, leadOut: parts.leadOut / this.rate };
    const checks = this.options.checks || {};
    try {
      // A side past its window is refused before it plays, as its file is.
      const refused = checks.before ? await checks.before(this.rate) : null;
      if (refused) throw new Error(refused);
      let level = null;
      if (this.options.peak !== null && this.options.peak !== undefined) {
        this.measuring = true;
        this.onChange();
        level = await measuredGains(this.side, this.rate, this.options);
        this.measuring = false;
        if (this.ended) return;
      }
      const counts = [];
      // Counted in samples, so that no start drifts from its sample.
      let start = parts.tone + parts.leadIn;
      for (let i = 0; i < this.side.songs.length && !this.ended; ++i) {
        const audio = await songAudio(this.side.songs[i], this.rate, this.options.loudness);
        if (this.ended) return;
        counts.push(audio.count);
        if (checks.soFar && checks.soFar(counts, this.rate)) {
          // Past its window already: nothing more plays, and the rest is
          // decoded only for the side's length, to refuse it in the words
          // its file is refused in.
          this.silence();
          this.refusing = true;
          this.onChange();
          for (let j = i + 1; j < this.side.songs.length && !this.ended; ++j) {
            counts.push((await songAudio(this.side.songs[j], this.rate, null)).count);
          }
          if (this.ended) return;
          throw new Error(checks.soFar(counts, this.rate));
        }
        if (i > 0) start += this.side.gap * this.rate;
        if (this.sideStart === null) {
          this.sideStart = Math.max(this.pressed + COUNTDOWN_SECONDS, this.now() + MARGIN);
          if (parts.tone > 0) this.scheduleTone(parts.tone);
        }
        const at = this.sideStart + start / this.rate;
        if (at < this.now() + MARGIN / 5) throw new Error('Song ' + (i + 1) + ' could not be decoded before its start; the side was stopped.');
        this.schedule(audio, at, level ? level.gains[i] : 10 ** (audio.gainDb / 20));
        this.starts.push(start / this.rate);
        this.lengths.push(audio.count / this.rate);
        start += audio.count;
        this.onChange();
        // One song ahead: the next is decoded once this one plays.
        await this.until(at);
      }
      // The side's samples, played whole once the clock reaches its end.
      this.samples = start + parts.leadOut;
      await this.until(this.sideStart + this.samples / this.rate);
    } catch (error) {
      this.problem = String(error && error.message ? error.message : error);
    }
    this.stop();
  }

  // The level tone from the side's start, its samples the WAV file's.
  scheduleTone(frames) {
    const tone = levelTone(this.options, this.rate, 0, frames);
    const left = new Float32Array(frames);
    for (let i = 0; i < frames; ++i) left[i] = tone[2 * i] / 32768;
    this.schedule({ left, right: left, count: frames }, this.sideStart, 1);
  }

  schedule(audio, at, linearGain) {
    const context = this.context;
    const buffer = context.createBuffer(2, Math.max(1, audio.count), this.rate);
    buffer.copyToChannel(audio.left, 0);
    buffer.copyToChannel(audio.right, 1);
    const source = context.createBufferSource();
    source.buffer = buffer;
    // The song's gain (its matched loudness, the side's peak), applied as it plays.
    const gain = context.createGain();
    gain.gain.value = linearGain;
    source.connect(gain).connect(context.destination);
    // In the audio's own time, where the view's clock may be a test's.
    source.start(context.currentTime + Math.max(0, at - this.now()));
    this.sources.push(source);
  }

  until(time) {
    return new Promise((resolve) => {
      const check = () => {
        if (this.ended || this.now() >= time) resolve();
        else setTimeout(check, Math.min(250, Math.max(10, (time - this.now()) * 1000)));
      };
      check();
    });
  }

  // Where the side stands: { phase: 'countdown' | 'playing' | 'ended',
  // countdown (whole seconds left), time (seconds along the side), song
  // (the index playing, or -1), part ('song', 'tone', 'lead-in', 'pause',
  // 'lead-out' or 'ended'; 'measuring' in the countdown while the side's
  // peak is measured), next (the index of the song to come, or -1),
  // nextIn (seconds to it) }.
  where() {
    if (this.ended) return { phase: 'ended' };
    const now = this.now();
    if (this.sideStart === null || now < this.sideStart) {
      const left = this.sideStart === null ? this.pressed + COUNTDOWN_SECONDS - now : this.sideStart - now;
      return { phase: 'countdown', countdown: Math.max(0, Math.ceil(left)), part: this.measuring ? 'measuring' : null };
    }
    const time = now - this.sideStart;
    let song = -1, next = -1;
    for (let i = 0; i < this.starts.length; ++i) {
      if (time >= this.starts[i] && time < this.starts[i] + this.lengths[i]) song = i;
      if (this.starts[i] > time) { next = i; break; }
    }
    // A song not yet scheduled comes after the last one that is.
    if (next < 0 && this.starts.length < this.side.songs.length) next = this.starts.length;
    const nextIn = next >= 0 && next < this.starts.length ? this.starts[next] - time : null;
    const last = this.starts.length - 1;
    const part = song >= 0 ? 'song' : time < this.parts.tone ? 'tone' : time < this.parts.tone + this.parts.leadIn ? 'lead-in'
      : next >= 0 ? 'pause' : last >= 0 && time >= this.starts[last] + this.lengths[last] && this.starts.length === this.side.songs.length &&
        time < this.starts[last] + this.lengths[last] + this.parts.leadOut ? 'lead-out' : 'ended';
    return { phase: 'playing', time, song, part, next, nextIn };
  }

  // Stops every song scheduled.
  silence() {
    for (const source of this.sources) { try { source.stop(); } catch (_) { /* not started */ } }
  }

  // Ends the side at once.
  stop() {
    if (this.ended) return;
    this.ended = true;
    this.onStopped();
    this.silence();
    if (this.context) this.context.close().catch(() => {});
    this.onChange();
  }
}

// A side played through the browser's audio, to be recorded on a deck:
// after a countdown to press record, each song is scheduled at its exact
// start (the lead-in and the pauses as silence between), decoded one song
// ahead of the one playing. What the view shows follows `where()`.
import { leadInSamples } from './side_samples.js';
import { songAudio } from './song_audio.js';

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
  // side: a plan's side whose songs carry their files; options { leadIn,
  // loudness }; onChange() is called when a song is scheduled or the
  // player ends.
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
    this.leadIn = this.options.leadIn || 0;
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
    this.leadIn = leadInSamples(this.options.leadIn || 0, this.rate) / this.rate;
    try {
      // Counted in samples, so that no start drifts from its sample.
      let start = leadInSamples(this.options.leadIn || 0, this.rate);
      for (let i = 0; i < this.side.songs.length && !this.ended; ++i) {
        const audio = await songAudio(this.side.songs[i], this.rate, this.options.loudness);
        if (this.ended) return;
        if (i > 0) start += this.side.gap * this.rate;
        if (this.sideStart === null) this.sideStart = Math.max(this.pressed + COUNTDOWN_SECONDS, this.now() + MARGIN);
        const at = this.sideStart + start / this.rate;
        if (at < this.now() + MARGIN / 5) throw new Error('Song ' + (i + 1) + ' could not be decoded before its start; the side was stopped.');
        this.schedule(audio, at);
        this.starts.push(start / this.rate);
        this.lengths.push(audio.count / this.rate);
        start += audio.count;
        this.onChange();
        // One song ahead: the next is decoded once this one plays.
        await this.until(at);
      }
      await this.until(this.sideStart + start / this.rate);
    } catch (error) {
      this.problem = String(error && error.message ? error.message : error);
    }
    this.stop();
  }

  schedule(audio, at) {
    const context = this.context;
    const buffer = context.createBuffer(2, Math.max(1, audio.count), this.rate);
    buffer.copyToChannel(audio.left, 0);
    buffer.copyToChannel(audio.right, 1);
    const source = context.createBufferSource();
    source.buffer = buffer;
    // The matched loudness's gain, applied as the song plays.
    const gain = context.createGain();
    gain.gain.value = 10 ** (audio.gainDb / 20);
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
  // (the index playing, or -1 in a pause or the lead-in), next (the index
  // of the song to come, or -1), nextIn (seconds to it) }.
  where() {
    if (this.ended) return { phase: 'ended' };
    const now = this.now();
    if (this.sideStart === null || now < this.sideStart) {
      const left = this.sideStart === null ? this.pressed + COUNTDOWN_SECONDS - now : this.sideStart - now;
      return { phase: 'countdown', countdown: Math.max(0, Math.ceil(left)) };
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
    return { phase: 'playing', time, song, next, nextIn };
  }

  // Ends the side at once.
  stop() {
    if (this.ended) return;
    this.ended = true;
    this.onStopped();
    for (const source of this.sources) { try { source.stop(); } catch (_) { /* not started */ } }
    if (this.context) this.context.close().catch(() => {});
    this.onChange();
  }
}

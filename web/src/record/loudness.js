// Matched loudness as reelcalc-render matches it, from the page's module:
// libebur128's meter (integrated loudness and true peak) behind
// audio/loudness, and the program's gain rule. What the page adds is only
// the handing over of the browser's decoded channels.
import { moduleCall } from './side_rules.js';

// Frames handed to the meter at once.
const FRAMES = 1 << 14;

export class LoudnessMeter {
  constructor(rate) {
    this.meter = moduleCall((Module) => Module._rc_loudness_open(rate));
    if (!this.meter) throw new Error('the loudness meter cannot start at ' + rate + ' samples a second');
  }

  // Frames [from, to) of the two channels.
  add(left, right, from = 0, to = left.length) {
    moduleCall((Module, floats) => {
      for (let at = from; at < to; at += FRAMES) {
        const n = Math.min(FRAMES, to - at);
        const heap = floats(n * 2);
        for (let i = 0; i < n; ++i) { heap[2 * i] = left[at + i]; heap[2 * i + 1] = right[at + i]; }
        Module._rc_loudness_add(this.meter, heap.byteOffset, n);
      }
    });
  }

  // LUFS; -Infinity for silence.
  integrated() { return moduleCall((Module) => Module._rc_loudness_integrated(this.meter)); }

  // The larger channel's true peak, linear.
  truePeak() { return moduleCall((Module) => Module._rc_loudness_true_peak(this.meter)); }

  close() {
    if (this.meter) moduleCall((Module) => Module._rc_loudness_close(this.meter));
    this.meter = 0;
  }
}

// The gain in dB that brings a song of `integrated` LUFS to `target`,
// under the true-peak ceiling; 0 for a silent song.
export function loudnessGainDb(integrated, truePeak, target) {
  return moduleCall((Module) => Module._rc_loudness_gain_db(integrated, truePeak, target));
}

// The plans' blocks as the worker sends them, packed in batches (see
// worker.js), each batch with where its blocks start: a million blocks of
// ten songs take about twenty megabytes. Past KEEP_AT_MOST the page keeps
// no more.
export const KEEP_AT_MOST = 2000000;

export class BlockStore {
  constructor() { this.batches = []; this.starts = []; this.firsts = []; this.count = 0; }

  add(batch) {
    const starts = [];
    for (let at = 0; at < batch.length && this.count + starts.length < KEEP_AT_MOST;) {
      starts.push(at);
      const sides = batch[at++];
      for (let s = 0; s < sides; ++s) at += 9 + batch[at + 8];
    }
    if (!starts.length) return;
    this.batches.push({ bytes: batch, view: new DataView(batch.buffer, batch.byteOffset, batch.byteLength) });
    this.starts.push(Int32Array.from(starts));
    this.firsts.push(this.count);
    this.count += starts.length;
  }

  // Block i's sides: { total, songs: [song numbers from 1] }.
  get(i) {
    let lo = 0, hi = this.firsts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.firsts[mid] <= i) lo = mid; else hi = mid - 1;
    }
    const { bytes, view } = this.batches[lo];
    let at = this.starts[lo][i - this.firsts[lo]];
    const sides = [];
    for (let s = bytes[at++]; s > 0; --s) {
      const total = view.getFloat64(at, true), n = bytes[at + 8];
      sides.push({ total, songs: Array.from(bytes.subarray(at + 9, at + 9 + n)) });
      at += 9 + n;
    }
    return sides;
  }
}

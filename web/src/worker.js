// The page's worker: the planner runs here, so that a long search never
// holds up the page. The module comes before this script in the same
// text. The page stops a search by ending the worker.
import { makeEngine } from './engine.js';

const ready = self.createReelcalcModule().then((Module) => makeEngine(Module));

self.onmessage = async (event) => {
  const engine = await ready;
  const { id, op } = event.data;
  try {
    if (op === 'run') {
      const result = engine.run(event.data.request);
      self.postMessage({ id, result }, [result.stdout.buffer, result.stderr.buffer, result.report.buffer]);
    } else if (op === 'plan') {
      const { list, args, intervalMs } = event.data;
      let blocks = 0;
      const limit = event.data.limit || Infinity;
      const result = engine.plan(list, args, intervalMs, (batch) => {
        const copy = pack(batch);
        blocks += countBlocks(copy);
        self.postMessage({ id, batch: copy }, [copy.buffer]);
        return blocks < limit;
      });
      self.postMessage({ id, result, blocks });
    } else {
      self.postMessage({ id, error: 'unknown request ' + op });
    }
  } catch (error) {
    self.postMessage({ id, error: String(error && error.message ? error.message : error) });
  }
};

// A batch of blocks (see plan_blocks.h) in a fifth of its bytes: for each
// block a byte for the number of sides, then for each side its total as a
// 64-bit float, a byte for the number of songs and a byte for each song.
function pack(batch) {
  let size = 0;
  for (let at = 0; at < batch.length;) {
    const sides = batch[at++];
    size += 1;
    for (let s = 0; s < sides; ++s) { size += 9 + batch[at + 1]; at += 2 + batch[at + 1]; }
  }
  const out = new Uint8Array(size);
  const view = new DataView(out.buffer);
  let put = 0;
  for (let at = 0; at < batch.length;) {
    const sides = batch[at++];
    out[put++] = sides;
    for (let s = 0; s < sides; ++s) {
      view.setFloat64(put, batch[at], true);
      const n = batch[at + 1];
      out[put + 8] = n;
      for (let i = 0; i < n; ++i) out[put + 9 + i] = batch[at + 2 + i];
      put += 9 + n;
      at += 2 + n;
    }
  }
  return out;
}

function countBlocks(packed) {
  let n = 0;
  for (let at = 0; at < packed.length; ++n) {
    const sides = packed[at++];
    for (let s = 0; s < sides; ++s) at += 9 + packed[at + 8];
  }
  return n;
}

self.postMessage({ op: 'starting' });
ready.then(() => self.postMessage({ op: 'ready' }));

// The page's worker: the planner runs here, so that a long search never
// holds up the page. The module and engine.js come before this text in the
// same script. The page stops a search by ending the worker.
'use strict';

const ready = createReelcalcModule().then((Module) => makeReelcalcEngine(Module));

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
        // Whole seconds and song numbers: half the bytes of the module's
        // doubles, unless a total is past what 32 bits hold.
        const fits = batch.every((v) => v >= -2147483648 && v <= 2147483647);
        const copy = fits ? Int32Array.from(batch) : batch.slice();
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

// The number of blocks in a batch (see plan_blocks.h).
function countBlocks(batch) {
  let n = 0;
  for (let at = 0; at < batch.length; ++n) {
    const sides = batch[at++];
    for (let s = 0; s < sides; ++s) at += 2 + batch[at + 1];
  }
  return n;
}

self.postMessage({ op: 'starting' });
ready.then(() => self.postMessage({ op: 'ready' }));

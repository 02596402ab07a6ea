// The page's window.reelcalc.run against the native reelcalc, byte for byte:
// status, standard output, standard error and the report file, on the
// bundled examples, on lists made from a fixed seed for every question and
// form, and on runs the program refuses.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { settings, launch, openPage } = require('./browser');
const { runReelcalc } = require('./native');
const { generatedCases, exampleCases, faultCases, playlistCases, shapedCases } = require('./cases');

let browser;
let page;
test.before(async () => {
  browser = await launch();
  page = await openPage(browser.context);
});
test.after(async () => { await browser.close(); });

// Runs every command line of the cases in the page at once, in order.
async function pageRuns(runs) {
  const requests = runs.map((r) => ({ name: r.name, list: [...r.list], args: r.args }));
  return page.evaluate(async (requests) => {
    const out = [];
    for (const r of requests) {
      const result = await window.reelcalc.run({ name: r.name, list: new Uint8Array(r.list), args: r.args });
      out.push({ status: result.status, stdout: [...result.stdout], stderr: [...result.stderr], report: [...result.report] });
    }
    return out;
  }, requests);
}

function compare(cases) {
  const runs = cases.flatMap((c) => c.argSets.map((args) => ({ label: c.label, name: c.name, list: c.list, args })));
  return pageRuns(runs).then((results) => {
    let blocks = 0;
    const statuses = new Set();
    runs.forEach((run, i) => {
      const native = runReelcalc(settings.reelcalc, run);
      const got = results[i];
      const where = run.label + ': reelcalc ' + JSON.stringify(run.name) + ' ' + run.args.join(' ');
      assert.strictEqual(got.status, native.status, where + ': status');
      assert.strictEqual(Buffer.from(got.stdout).toString('latin1'), native.stdout.toString('latin1'), where + ': standard output');
      assert.strictEqual(Buffer.from(got.stderr).toString('latin1'), native.stderr.toString('latin1'), where + ': standard error');
      assert.strictEqual(Buffer.from(got.report).toString('latin1'), native.report.toString('latin1'), where + ': report file');
      statuses.add(native.status);
      blocks += (native.stdout.toString('latin1').match(/^-{30}$/gm) || []).length;
    });
    return { runs: runs.length, blocks, statuses };
  });
}

test('the bundled examples give the program\'s bytes for every question', async () => {
  const { runs } = await compare(exampleCases(settings.top));
  assert.ok(runs >= 50);
});

test('three hundred generated lists give the program\'s bytes, both sides and one', async (t) => {
  const { runs, blocks } = await compare(generatedCases(300, 20260101));
  t.diagnostic(runs + ' runs, ' + blocks + ' report blocks compared');
  // The cases must reach the blocks, not only the heads.
  assert.ok(blocks > 1000, 'only ' + blocks + ' blocks');
});

test('the order kept, ranges together, albums and pins give the program\'s bytes, refusals too', async (t) => {
  const { runs, blocks, statuses } = await compare(shapedCases(40, 20270104));
  t.diagnostic(runs + ' runs, ' + blocks + ' report blocks compared');
  assert.deepStrictEqual([...statuses].sort(), [0, 1]);
  assert.ok(blocks > 200, 'only ' + blocks + ' blocks');
});

test('refused options, names and lists fail as the program fails', async () => {
  await compare(faultCases());
});

test('--playlists refuses and writes as the program does, with song sources and without', async () => {
  const { statuses, blocks } = await compare(playlistCases(settings.reelcalcList, settings.top));
  // Both the runs that write playlists and the refusals must be reached.
  assert.deepStrictEqual([...statuses].sort(), [0, 1]);
  assert.ok(blocks > 5, 'only ' + blocks + ' blocks');
});

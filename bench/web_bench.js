// The WebAssembly build against the native program on the same work, and
// the page's own time to draw the best two-sided plans.
//
//   node bench/web_bench.js [--repeat N] [--build FOLDER]
//
// First part: for each run below, the best of N wall times of build/reelcalc
// (a whole process, in a folder holding only the list) and of the module's
// run in Node (window.reelcalc.run's code, the module already loaded), and
// their ratio; the two must give the same bytes. Second part: the page in
// headless Chromium, from the click on "Plan the tape" until the best ten
// two-sided plans are drawn, for deep99 and tape99.
'use strict';
const fs = require('fs');
const path = require('path');
const { performance } = require('perf_hooks');

const top = path.resolve(__dirname, '..');
const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : fallback;
};
const repeat = Number(option('--repeat', 5));
const build = path.resolve(option('--build', path.join(top, 'build')));
process.env.REELCALC_BINARY = process.env.REELCALC_BINARY || path.join(build, 'reelcalc');
process.env.REELCALC_PAGE = process.env.REELCALC_PAGE || path.join(build, 'web', 'reelcalc.html');

const { runReelcalc } = require(path.join(top, 'tests', 'web', 'native.js'));
const { launch, openPage } = require(path.join(top, 'tests', 'web', 'browser.js'));
const createModule = require(path.join(build, 'web', 'module', 'reelcalc-module.js'));

const list = (name) => ({ name: name + '.txt', list: fs.readFileSync(path.join(top, 'bench', 'lists', name + '.txt')) });
const runs = [
  ['tape99', ['--sides', '--count']],
  ['deep99', ['--sides', '--count']],
  ['tape99', ['--best=10']],
  ['deep99', ['--best=10']],
  ['tape99', ['--sides', '--best=10']],
  ['deep99', ['--sides', '--best=10']],
  ['tape28', ['/s', '/o=out.txt']],
];

function best(fn) {
  let fastest = Infinity;
  let last;
  for (let i = 0; i < repeat; ++i) {
    const started = performance.now();
    last = fn();
    fastest = Math.min(fastest, performance.now() - started);
  }
  return { ms: fastest, result: last };
}

const same = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;

async function main() {
  // The page's sources are ES modules.
  const { makeEngine } = await import(require('url').pathToFileURL(path.join(top, 'web', 'src', 'engine.js')));
  const engine = makeEngine(await createModule());
  console.log('Whole runs, best of ' + repeat + ' (ms):');
  console.log('list    arguments                native     wasm   ratio  same');
  const native = {};
  for (const [name, args] of runs) {
    const request = Object.assign(list(name), { args });
    const n = best(() => runReelcalc(process.env.REELCALC_BINARY, request));
    const w = best(() => engine.run(request));
    const identical = same(n.result.stdout, w.result.stdout) && same(n.result.report, w.result.report) &&
      n.result.status === w.result.status;
    native[name + ' ' + args.join(' ')] = n.ms;
    console.log(name.padEnd(8) + args.join(' ').padEnd(24) + n.ms.toFixed(1).padStart(8) + w.ms.toFixed(1).padStart(9) +
      (w.ms / n.ms).toFixed(2).padStart(8) + '  ' + (identical ? 'yes' : 'NO'));
  }

  console.log('\nIn the page: the click on "Plan the tape" until the best ten two-sided plans are drawn (ms):');
  const browser = await launch();
  try {
    for (const name of ['deep99', 'tape99']) {
      const page = await openPage(browser.context);
      const { list: bytes } = list(name);
      await page.evaluate((b) => window.reelcalc.openList(new Uint8Array(b), 'bench.txt'), [...bytes]);
      await page.check('input[name="sides"][value="both"]');
      await page.check('input[name="question"][value="best"]');
      await page.fill('#best-n', '10');
      const times = [];
      for (let i = 0; i < repeat; ++i) {
        times.push(await page.evaluate(() => new Promise((resolve) => {
          const started = performance.now();
          const drawn = () => {
            // The rows in view are drawn once all ten have come.
            const done = !document.body.dataset.planning && window.reelcalc.state().blocks === 10 &&
              document.querySelector('#plan-0');
            if (done) { observer.disconnect(); resolve(performance.now() - started); }
          };
          const observer = new MutationObserver(drawn);
          observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-planning'] });
          setTimeout(drawn, 0);
          document.getElementById('plan').click();
        })));
        await page.waitForFunction(() => !document.body.dataset.planning);
        await page.waitForTimeout(300);
      }
      const fastest = Math.min(...times);
      const reference = native[name + ' --sides --best=10'];
      console.log(name.padEnd(8) + 'drawn in ' + fastest.toFixed(1) + ' ms (native run ' + reference.toFixed(1) + ' ms, ratio ' +
        (fastest / reference).toFixed(2) + ')');
      await page.close();
    }

    // A listing of millions: the click until its first row is drawn, and a
    // click on Stop until the next frame (the page's goals: under 1 s and
    // under 100 ms).
    const lines = ['0', '25:00', '35:00'];
    let seed = 7;
    for (let k = 1; k <= 30; ++k) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      const s = 60 + (seed % 91);
      lines.push('Song ' + k, Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0'));
    }
    const page = await openPage(browser.context);
    await page.evaluate((text) => window.reelcalc.openList(text, 'big.txt'), lines.join('\n') + '\n');
    await page.check('input[name="sides"][value="one"]');
    await page.check('input[name="question"][value="list"]');
    const firsts = [];
    const stops = [];
    for (let i = 0; i < repeat; ++i) {
      firsts.push(await page.evaluate(() => new Promise((resolve) => {
        const started = performance.now();
        const seen = new MutationObserver(() => {
          if (document.querySelector('.plan-row')) { seen.disconnect(); resolve(performance.now() - started); }
        });
        seen.observe(document.getElementById('plan-list'), { childList: true });
        document.getElementById('plan').click();
      })));
      await page.waitForFunction(() => window.reelcalc.state().blocks > 1000);
      stops.push(await page.evaluate(() => new Promise((resolve) => {
        const started = performance.now();
        document.getElementById('stop-button').click();
        requestAnimationFrame(() => resolve(performance.now() - started));
      })));
    }
    console.log('\nA listing of millions: first row drawn in ' + Math.min(...firsts).toFixed(1) + ' ms, Stop handled in ' +
      Math.min(...stops).toFixed(1) + ' ms (best of ' + repeat + ')');
    await page.close();
  } finally {
    await browser.close();
  }
}

main().catch((error) => { console.error(error); process.exit(1); });

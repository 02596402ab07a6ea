// Each view of the page (the songs, the tape and the question, the plans,
// what the recording needs) on a desktop and a phone-sized window, in the
// light scheme and the dark one the system may ask for: kept as
// screenshots under the build folder (web-artefacts/view-*.png), checked
// for contrast and the rest of the accessibility rules. And the page's
// words: plain, counted in the singular for one, the pause as M:SS.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { settings, launch, openPage, planAndWait, screenshotOf } = require('./browser');
const { runReelcalc } = require('./native');

const c46 = fs.readFileSync(path.join(settings.top, 'examples', 'c46-both-sides.txt'));
const axe = path.join(settings.top, 'web', 'node_modules', 'axe-core', 'axe.min.js');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

const VIEWS = [['songs', '#songs'], ['tape', '#tape'], ['plans', '#results'], ['record', '#record']];

for (const [size, viewport] of [['desktop', { width: 1280, height: 900 }], ['phone', { width: 390, height: 844 }]]) {
  for (const scheme of ['light', 'dark']) {
    test('every view, ' + size + ', ' + scheme + ' scheme', async () => {
      const page = await openPage(browser.context, { viewport, colorScheme: scheme });
      await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
      await page.fill('#best-n', '5');
      await page.fill('#gap', '3');
      await page.fill('#jcard-title', 'Harbour mix for the long drive home');
      await planAndWait(page);
      await page.click('#plan-1');
      // A time left as no time, so that its mark is seen too.
      const colours = await page.evaluate(() => {
        const style = getComputedStyle(document.body);
        return { paper: getComputedStyle(document.documentElement).backgroundColor, ink: style.color };
      });
      const light = (rgb) => rgb.match(/\d+/g).slice(0, 3).reduce((n, v) => n + Number(v), 0) / 3 > 128;
      assert.strictEqual(light(colours.paper), scheme === 'light', 'the paper: ' + colours.paper);
      assert.strictEqual(light(colours.ink), scheme === 'dark', 'the ink: ' + colours.ink);
      for (const [name, selector] of VIEWS) await screenshotOf(page, selector, 'view-' + name + '-' + size + '-' + scheme);

      await page.addScriptTag({ path: axe });
      const violations = await page.evaluate(async () => {
        const result = await window.axe.run(document, { resultTypes: ['violations'] });
        return result.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.slice(0, 3).map((n) => n.target.join(' ')) }));
      });
      const serious = violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
      assert.deepStrictEqual(serious, [], JSON.stringify(serious));
      const wide = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(wide <= 0, 'the page is ' + wide + ' px wider than the window');
      assert.deepStrictEqual(page.errors, []);
      await page.close();
    });
  }
}

test('plain words, one counted as one, and the pause typed as M:SS', async () => {
  const page = await openPage(browser.context);
  const text = await page.textContent('main');
  for (const old of ['Stop after (0: no limit)', 'Every one (the listing)', 'Titles (long)']) {
    assert.ok(!text.includes(old), '"' + old + '" is still there');
  }
  await page.fill('#list-text', '0\n2:00\n3:30\nOnly\n3:00\n');
  await page.click('#read-list');
  assert.strictEqual(await page.textContent('#song-messages'), '1 song read from the list.');
  assert.strictEqual(await page.textContent('#song-caption'), '1 song, 3:00 in all');
  await page.check('input[name="sides"][value="one"]');
  await page.fill('#best-n', '1');
  await planAndWait(page);
  assert.strictEqual(await page.textContent('#plan-status'), '1 plan.');
  assert.match(await page.textContent('#plans-summary'), /^1 plan, /);

  await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
  await page.check('input[name="sides"][value="both"]');
  await page.fill('#best-n', '2');
  for (const typed of ['0:04', '4']) {
    await page.fill('#gap', typed);
    await planAndWait(page);
    const native = runReelcalc(settings.reelcalc, { name: 'c46-both-sides.txt', list: c46, args: ['--best=2', '--gap=4', '--sides'] });
    assert.strictEqual(await page.textContent('#report'), native.stdout.toString('utf8'), 'the pause typed as ' + typed);
  }
  await page.fill('#gap', 'soon');
  assert.strictEqual(await page.getAttribute('#gap', 'aria-invalid'), 'true');
  await page.click('#plan');
  assert.match(await page.textContent('#plan-status'), /pause/);
  await page.close();
});

// A person's everyday work in the page, in Chromium from file://, never
// lost and never wrong: a song added by hand keeps the other songs'
// sources; a pause is read as the program reads one; every removal can be
// undone in turn and redone; the case insert's title comes back; the songs'
// paths start from one folder, a name holding '\' kept as the system has
// it; the hooks refuse a plan out of date; starts along a side are where
// the songs start as it plays, as `reelcalc --playlists` says; the steps
// are reached by keyboard in a few keys, and nothing of the page is cut,
// crossed or too faint to read.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { settings, launch, openPage, waitReady, planAndWait, screenshot } = require('./browser');

const fixtures = path.join(settings.top, 'tests', 'fixtures', 'audio');
const c46 = fs.readFileSync(path.join(settings.top, 'examples', 'c46-both-sides.txt'));
const axe = path.join(settings.top, 'web', 'node_modules', 'axe-core', 'axe.min.js');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

const row = (n) => '#song-table tbody tr:nth-child(' + n + ')';
const titles = (page) => page.$$eval('#song-table tbody td.title input', (inputs) => inputs.map((i) => i.value));
const messages = (page) => page.textContent('#song-messages');

async function readFolder(page, folder, done = /read from the files|linked to/) {
  await page.setInputFiles('#audio-folder', folder);
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('song-messages').textContent), done.source);
}

async function savedList(page, folder) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-list')]);
  const file = path.join(folder, download.suggestedFilename());
  fs.copyFileSync(await download.path(), file);
  return file;
}

function scratch() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-everyday-'));
}

test('a song added by hand keeps the sources of every song that has a file, and read back with the folder each is linked, none added', async () => {
  const folder = scratch();
  try {
    fs.cpSync(path.join(fixtures, 'mix'), folder, { recursive: true });
    const page = await openPage(browser.context);
    await readFolder(page, path.join(fixtures, 'mix'));
    assert.strictEqual(await page.locator('#song-table tbody tr').count(), 8);
    await page.click('#add-song');
    await page.keyboard.type('Typed in');
    const listFile = await savedList(page, folder);
    const saved = fs.readFileSync(listFile, 'utf8');
    const sources = saved.slice(saved.indexOf('Song sources')).trimEnd().split('\n').slice(1);
    assert.deepStrictEqual(sources.map((line) => line.split('\t')[0]), ['1', '2', '3', '4', '5', '6', '7', '8'], saved);
    // The program refuses its playlists by the song that has no file.
    const run = spawnSync(settings.reelcalc, [listFile, '--best=1', '--playlists=' + path.join(folder, 'pl')]);
    assert.strictEqual(run.status, 1);
    assert.match(run.stderr.toString(), /song 9 of the list \(Typed in\) is not in the song sources/);
    await page.close();

    const again = await openPage(browser.context);
    await again.setInputFiles('#list-file', listFile);
    await again.waitForFunction(() => /read from the list/.test(document.getElementById('song-messages').textContent));
    assert.match(await messages(again), /8 songs keep the path of their files \(1 song was typed in\)/);
    await readFolder(again, path.join(fixtures, 'mix'), /linked to/);
    assert.strictEqual(await messages(again), '8 songs linked to their files again.');
    assert.strictEqual(await again.locator('#song-table tbody tr').count(), 9);
    assert.strictEqual((await again.evaluate(() => window.reelcalc.songListText())), saved);
    await again.close();
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('a pause that is no time in either form is marked at its box, with the rule, and not planned', async () => {
  const page = await openPage(browser.context);
  await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
  const cases = [['1.5', false], ['0.04', false], ['3601', false], ['-1', false], ['4', true], ['0:04', true], ['', true]];
  for (const [typed, good] of cases) {
    await page.fill('#gap', typed);
    const mark = await page.evaluate(() => {
      const gap = document.getElementById('gap');
      const rule = document.getElementById(gap.getAttribute('aria-describedby') || 'none');
      return { invalid: gap.getAttribute('aria-invalid'), rule: rule ? rule.textContent : null };
    });
    if (good) {
      assert.deepStrictEqual(mark, { invalid: null, rule: null }, typed);
    } else {
      assert.strictEqual(mark.invalid, 'true', typed);
      assert.strictEqual(mark.rule, '"' + typed + '" is not a pause. The pause is seconds from 0 to 3600, or minutes and seconds (0:04).');
      await page.click('#plan');
      assert.match(await page.textContent('#plan-status'), /^The pause is seconds/, typed);
    }
  }
  await page.close();
});

test('every removal is undone in turn, back to the table the page opened with, and redone', async () => {
  const page = await openPage(browser.context);
  await page.fill('#list-text', '0\n10:00\n12:00\nA\n1:00\nB\n1:00\nC\n1:00\nD\n1:00\nE\n1:00\n');
  await page.click('#read-list');
  const removals = [
    () => page.click(row(2) + ' button[aria-label="Remove song 2"]'),
    () => page.click(row(3) + ' button[aria-label="Remove song 3"]'),
    async () => { page.once('dialog', (dialog) => dialog.accept()); await page.click('#clear-songs'); },
    () => page.click('#add-song'),
    () => page.click(row(1) + ' button[aria-label="Remove song 1"]'),
  ];
  const seen = [await titles(page)];
  for (const step of removals) {
    await step();
    seen.push(await titles(page));
  }
  assert.deepStrictEqual(seen, [['A', 'B', 'C', 'D', 'E'], ['A', 'C', 'D', 'E'], ['A', 'C', 'E'], [], ['New song'], []]);
  // Back through the removals (the added song stays where Undo leaves it).
  const back = [];
  while (await page.locator('#undo-remove').count()) {
    await page.click('#undo-remove');
    back.push(await titles(page));
  }
  assert.deepStrictEqual(back, [['New song'], ['A', 'C', 'E', 'New song'], ['A', 'C', 'D', 'E', 'New song'], ['A', 'B', 'C', 'D', 'E', 'New song']]);
  assert.match(await messages(page), /1 song back in the table/);
  const forward = [];
  while (await page.locator('#redo-remove').count()) {
    await page.click('#redo-remove');
    forward.push(await titles(page));
  }
  assert.deepStrictEqual(forward, [['A', 'C', 'D', 'E', 'New song'], ['A', 'C', 'E', 'New song'], ['New song'], []]);
  // By keyboard: the focus stays on Undo.
  await page.focus('#undo-remove');
  await page.keyboard.press('Enter');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'undo-remove');
  await page.keyboard.press('Enter');
  assert.deepStrictEqual(await titles(page), ['A', 'C', 'E', 'New song']);
  await page.close();
});

test('the case insert\'s title comes back after a reload', async () => {
  const page = await openPage(browser.context);
  await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
  await page.fill('#jcard-title', 'Summer of 1987');
  await page.reload();
  await waitReady(page);
  assert.strictEqual(await page.inputValue('#jcard-title'), 'Summer of 1987');
  await page.fill('#best-n', '1');
  await planAndWait(page);
  assert.match(await page.evaluate(() => window.reelcalc.jcardSvg()), />Summer of 1987</);
  await page.close();
});

test('the songs\' paths start from one folder: another folder is refused in words', async () => {
  const page = await openPage(browser.context);
  await readFolder(page, path.join(fixtures, 'mix'));
  const before = await page.evaluate(() => window.reelcalc.songListText());
  await readFolder(page, path.join(fixtures, 'mix', 'bonus'), /not added/);
  assert.match(await messages(page), /start from the folder "mix", and these files are in the folder "bonus"/);
  assert.strictEqual(await page.evaluate(() => window.reelcalc.songListText()), before);
  // The same folder again links its songs; after "Remove all songs" any
  // folder is the one.
  await readFolder(page, path.join(fixtures, 'mix'), /linked to/);
  assert.strictEqual(await page.evaluate(() => window.reelcalc.songListText()), before);
  page.once('dialog', (dialog) => dialog.accept());
  await page.click('#clear-songs');
  await readFolder(page, path.join(fixtures, 'mix', 'bonus'));
  assert.deepStrictEqual(await titles(page), ['Hidden Track', '08-untagged']);
  // A list read back: the folder chosen next is its folder, and then
  // another is refused.
  await page.evaluate((text) => window.reelcalc.openList(text, 'list.txt'), before);
  await readFolder(page, path.join(fixtures, 'mix'), /linked to/);
  assert.strictEqual(await messages(page), '8 songs linked to their files again.');
  await readFolder(page, path.join(fixtures, 'mix', 'bonus'), /not added/);
  assert.strictEqual(await page.locator('#song-table tbody tr').count(), 8);
  await page.close();
});

test('a name holding \\ is kept as the system has it, from the folder chooser as from the file chooser', async () => {
  const top = scratch();
  try {
    const folder = path.join(top, 'music');
    fs.mkdirSync(path.join(folder, 'sub'), { recursive: true });
    const untagged = path.join(fixtures, 'mix', 'bonus', '08-untagged.wav');
    for (const name of ['a\\b.wav', '<\\script>.wav', 'sub/c\\d.wav']) fs.copyFileSync(untagged, path.join(folder, name));
    const page = await openPage(browser.context);
    await readFolder(page, folder);
    assert.deepStrictEqual(await titles(page), ['<\\script>', 'a\\b', 'c\\d']);
    const fromFolder = await page.evaluate(() => window.reelcalc.songListText());
    assert.match(fromFolder, /\n1\tfile\t%3C%5Cscript%3E\.wav\t/);
    assert.match(fromFolder, /\n3\tfile\tsub\/c%5Cd\.wav\t/);
    await page.close();
    const files = await openPage(browser.context);
    await files.setInputFiles('#audio-files', [path.join(folder, '<\\script>.wav'), path.join(folder, 'a\\b.wav')]);
    await files.waitForFunction(() => /read from the files/.test(document.getElementById('song-messages').textContent));
    assert.deepStrictEqual(await titles(files), ['<\\script>', 'a\\b']);
    await files.close();
  } finally {
    fs.rmSync(top, { recursive: true, force: true });
  }
});

test('the hooks refuse a plan out of date, as its buttons are disabled, with the reason', async () => {
  const page = await openPage(browser.context);
  await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
  const refusal = (h) => page.evaluate((hook) => {
    try { return { value: String(eval('window.reelcalc.' + hook)).slice(0, 20) }; } catch (error) { return { error: error.message }; }
  }, h);
  assert.deepStrictEqual(await refusal('m3u8(0)'), { error: 'No plan is chosen: plan the tape and choose a plan first.' });
  await page.fill('#best-n', '2');
  await planAndWait(page);
  assert.match(await page.evaluate(() => window.reelcalc.m3u8(1)), /^#EXTM3U\n/);
  // A side the plan has not, or no side number at all.
  for (const side of ['2', '"abc"', '"length"', '-1']) {
    assert.deepStrictEqual(await refusal('m3u8(' + side + ')'), { error: 'Plan 1 has no side ' + JSON.parse(side) + ': its sides are 0 (A) and 1 (B).' }, side);
  }
  await page.fill('#best-n', '3');
  for (const hook of ['m3u8(0)', 'm3u8Bytes(1)', 'jcardSvg()']) {
    assert.deepStrictEqual(await refusal(hook), { error: 'Plan 1 is out of date: the songs or the question changed after it was made. Plan the tape again.' }, hook);
  }
  // Boxes that hold no number give the command line as typed, which the
  // program refuses in its own words (a pause is never dropped unseen).
  for (const [box, typed, refused] of [['#best-n', '1.5', 'bad option --best=1.5: --best=N needs a whole number N from 1 up'],
    ['#gap', '1.5', 'bad option --gap=1.5: --gap=S needs a whole number of seconds S from 0 to 3600']]) {
    await page.fill('#best-n', '3');
    await page.fill('#gap', '0');
    await page.fill(box, typed);
    const run = await page.evaluate(async () => {
      const answer = await window.reelcalc.run({ name: 'c46.txt', list: window.reelcalc.songListBytes(), args: window.reelcalc.formArgs() });
      return { status: answer.status, stderr: new TextDecoder().decode(answer.stderr) };
    });
    assert.strictEqual(run.status, 1, typed);
    assert.match(run.stderr, new RegExp(refused.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')), typed);
  }
  await page.close();
});

test('each song starts where it starts as the side plays, from the lengths the sources record: the case insert and the playlist as reelcalc --playlists writes it', async () => {
  const folder = scratch();
  try {
    fs.cpSync(path.join(fixtures, 'mix'), folder, { recursive: true });
    const page = await openPage(browser.context);
    await readFolder(page, path.join(fixtures, 'mix'));
    await page.selectOption('#tape-kind', 'limits');
    await page.fill('#min-time', '0:15');
    await page.fill('#max-time', '0:30');
    await page.fill('#gap', '1');
    await page.check('input[name="sides"][value="one"]');
    await page.fill('#best-n', '1');
    const listFile = await savedList(page, folder);
    await planAndWait(page);
    const playlist = await page.evaluate(() => window.reelcalc.m3u8(0));
    const run = spawnSync(settings.reelcalc, [listFile, '--best=1', '--gap=1', '--playlists=' + path.join(folder, 'pl')]);
    assert.strictEqual(run.status, 0, run.stderr.toString());
    assert.strictEqual(playlist, fs.readFileSync(path.join(folder, 'pl-1.m3u8'), 'utf8'));

    // Where each starts: the lengths before it, from the saved sources.
    const saved = fs.readFileSync(listFile, 'utf8');
    const lengthOf = new Map(saved.slice(saved.indexOf('Song sources')).trimEnd().split('\n').slice(1)
      .map((line) => line.split('\t')).map((f) => [decodeURIComponent(f[2]), Number(f[3])]));
    const lines = playlist.split('\n');
    const files = lines.filter((line) => line && !line.startsWith('#'));
    const written = lines.filter((line) => line.startsWith('# starts at ')).map((line) => {
      const [m, s] = line.slice(12).split(':').map(Number);
      return m * 60 + s;
    });
    let at = 0;
    const expected = files.map((file, i) => {
      if (i > 0) at += 1000;
      const start = Math.floor(at / 1000);
      at += lengthOf.get(file);
      return start;
    });
    assert.deepStrictEqual(written, expected, playlist);
    const listed = lines.filter((line) => line.startsWith('#EXTINF:')).map((line) => Number(line.slice(8).split(',')[0]));
    const added = listed.map((_, i) => listed.slice(0, i).reduce((k, s) => k + s + 1, 0));
    assert.notDeepStrictEqual(written, added, 'the lengths move the starts on this side');
    const card = await page.$$eval('#jcard g.entry', (entries) => entries.map((e) => Number(e.dataset.start)));
    assert.deepStrictEqual(card, expected);
    await page.close();
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

async function seriousViolations(page) {
  await page.addScriptTag({ path: axe });
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations', 'incomplete'] });
    // A label where no role takes one is left for review, but it is never
    // read out: counted as a violation here.
    const labels = result.incomplete.filter((v) => v.id === 'aria-prohibited-attr');
    return result.violations.concat(labels).map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.slice(0, 3).map((n) => n.target.join(' ')) }));
  });
  return violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
}

const VIEWPORTS = [['desktop', { width: 1280, height: 900 }], ['narrow', { width: 900, height: 900 }], ['phone', { width: 390, height: 844 }]];

test('plans out of date: no serious accessibility violation, their text at full contrast, on a desktop and a phone', async () => {
  for (const [size, viewport] of VIEWPORTS) {
    for (const colorScheme of ['light', 'dark']) {
      const page = await openPage(browser.context, { viewport, colorScheme });
      await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
      await page.fill('#best-n', '3');
      await planAndWait(page);
      await page.click('#plan-1');
      await page.fill('#gap', '2');
      assert.strictEqual(await page.evaluate(() => window.reelcalc.state().stale), true);
      const serious = await seriousViolations(page);
      assert.deepStrictEqual(serious, [], size + ', ' + colorScheme + ': ' + JSON.stringify(serious));
      if (colorScheme === 'light') await screenshot(page, 'everyday-out-of-date-' + size);
      await page.close();
    }
  }
});

test('each step is a few keys away: skip links to each, and past the song table from the choosers', async () => {
  const lines = ['0', '44:00', '45:00'];
  for (let k = 1; k <= 41; ++k) lines.push('Song ' + k, '1:05');
  const page = await openPage(browser.context);
  await page.evaluate((text) => window.reelcalc.openList(text, 'long.txt'), lines.join('\n') + '\n');
  // Keys as a person presses them: Tab, and Enter on a link that skips.
  const presses = async (from, to) => {
    await page.focus(from);
    for (let n = 1; n <= 400; ++n) {
      const at = await page.evaluate(() => document.activeElement && document.activeElement.className);
      await page.keyboard.press(at === 'skip-table' ? 'Enter' : 'Tab');
      if (await page.evaluate((id) => document.activeElement && document.activeElement.id === id, to)) return n;
    }
    return Infinity;
  };
  const toGap = await presses('#audio-folder', 'gap');
  assert.ok(toGap <= 12, toGap + ' Tab presses from the folder chooser to the pause');
  // From the top, the first Tab is a skip link; one for each step, each
  // landing on its heading.
  const links = await page.$$eval('nav.skip a', (as) => as.map((a) => a.getAttribute('href')));
  assert.deepStrictEqual(links, ['#songs-heading', '#tape-heading', '#plans-heading', '#record-heading', '#record-view-heading']);
  for (const href of links) assert.strictEqual(await page.locator(href).count(), 1, href);
  await page.close();
  const fresh = await openPage(browser.context);
  await fresh.keyboard.press('Tab');
  assert.strictEqual(await fresh.evaluate(() => document.activeElement.getAttribute('href')), '#songs-heading');
  const shown = await fresh.locator('nav.skip a[href="#songs-heading"]').boundingBox();
  assert.ok(shown && shown.x >= 0 && shown.y >= 0, 'the focused skip link is in view: ' + JSON.stringify(shown));
  await fresh.keyboard.press('Tab');
  await fresh.keyboard.press('Enter');
  assert.strictEqual(await fresh.evaluate(() => document.activeElement.id), 'tape-heading');
  await fresh.keyboard.press('Tab');
  assert.strictEqual(await fresh.evaluate(() => document.activeElement.id), 'tape-kind');
  await fresh.close();
});

test('"Add a song": what is typed is its title', async () => {
  const page = await openPage(browser.context);
  await page.click('#add-song');
  await page.keyboard.type('Blue Moon');
  assert.deepStrictEqual(await titles(page), ['Blue Moon']);
  await page.click('#add-song');
  await page.keyboard.type('Kingfisher');
  assert.deepStrictEqual(await titles(page), ['Blue Moon', 'Kingfisher']);
  await page.close();
});

test('nothing is cut or crossed: the plans\' headings whole on a phone, the boxes\' legends inside their borders', async () => {
  for (const [size, viewport] of VIEWPORTS) {
    const page = await openPage(browser.context, { viewport });
    await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
    await page.fill('#best-n', '3');
    await planAndWait(page);
    const heads = await page.$$eval('.plan-row', (rows) => rows.map((r) => {
      const head = r.querySelector('.head');
      const box = head.getBoundingClientRect();
      const drawing = r.querySelector('svg').getBoundingClientRect();
      const row = r.getBoundingClientRect();
      return { cut: head.scrollWidth > head.clientWidth + 1, over: box.bottom > drawing.top + 1, past: drawing.bottom > row.bottom + 1 };
    }));
    assert.ok(heads.length > 0);
    for (const head of heads) assert.deepStrictEqual(head, { cut: false, over: false, past: false }, size);
    // A legend that takes more than one line stands inside its box, below
    // the border, not across it.
    const legends = await page.$$eval('fieldset', (sets) => sets.map((set) => {
      const legend = set.querySelector('legend');
      const line = parseFloat(getComputedStyle(legend).lineHeight) || 20;
      const border = parseFloat(getComputedStyle(set).borderTopWidth);
      const box = legend.getBoundingClientRect();
      const frame = set.getBoundingClientRect();
      return { text: legend.textContent, lines: Math.round(box.height / line), inside: box.top >= frame.top + border - 0.5 };
    }));
    for (const legend of legends) {
      if (legend.lines > 1) assert.ok(legend.inside, size + ': "' + legend.text + '" crosses its border');
    }
    await page.close();
  }
});

test('the README\'s hooks for the drawing are the page\'s', async () => {
  const readme = fs.readFileSync(path.join(settings.top, 'README.md'), 'utf8');
  const hooks = readme.slice(readme.indexOf('### Hooks for tests'));
  const sentence = hooks.slice(hooks.indexOf('each side\'s drawing has'), hooks.indexOf('`#plan-progress`'));
  const selectors = [...sentence.matchAll(/`([a-z]+\.[a-z-]+)`/g)].map((m) => m[1]);
  assert.ok(selectors.length >= 4, sentence);
  const page = await openPage(browser.context);
  await page.evaluate((bytes) => window.reelcalc.openList(new Uint8Array(bytes), 'c46-both-sides.txt'), [...c46]);
  await page.fill('#gap', '3');
  await page.fill('#best-n', '1');
  await planAndWait(page);
  for (const selector of selectors) assert.ok(await page.locator('#plan-0 svg ' + selector).count() > 0, selector);
  assert.ok(await page.locator('#plan-0 svg g.pause[data-pause]').count() > 0);
  await page.close();
});

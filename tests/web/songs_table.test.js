// The song table as a person edits it, in Chromium from file://: an edit
// never swallows the next click or key, a time that is not one is marked
// at its box and kept as typed, the star and the Required box are one,
// songs are dragged into order (or moved by keyboard), removing asks or
// can be undone, and on a phone-sized window the table fits.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('child_process');
const { settings, launch, openPage, screenshot } = require('./browser');

const THREE = '0\n10:00\n12:00\nFirst\n3:00\nSecond\n2:30\nThird\n2:00\n';

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

const row = (n) => '#song-table tbody tr:nth-child(' + n + ')';
const titleBox = (n) => row(n) + ' td.title input';
const timeBox = (n) => row(n) + ' td.time input';

async function paste(page, text) {
  await page.fill('#list-text', text);
  await page.click('#read-list');
  await page.waitForFunction(() => /read from the list/.test(document.getElementById('song-messages').textContent));
}

async function listLines(page) {
  return (await page.evaluate(() => window.reelcalc.songListText())).split('\n');
}

const focused = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return e === document.body || !e ? 'body' : e.getAttribute('aria-label') || e.id || e.tagName;
});

test('an edit in the table never swallows the next click or key', async () => {
  const page = await openPage(browser.context);
  await paste(page, THREE);
  // A title edited, then straight to the time: Ctrl+A selects the box's
  // text, not the page.
  await page.click(titleBox(3));
  await page.keyboard.press('End');
  await page.keyboard.type(' remix');
  await page.click(timeBox(3));
  await page.keyboard.press('Control+A');
  await page.keyboard.type('1:11');
  assert.strictEqual(await page.inputValue(timeBox(3)), '1:11');
  assert.strictEqual(await page.evaluate(() => window.getSelection().toString()), '', 'nothing of the page is selected');
  await page.keyboard.press('Tab');
  assert.notStrictEqual(await focused(page), 'body', 'Tab after an edit moves on within the table');
  let lines = await listLines(page);
  assert.deepStrictEqual(lines.slice(7, 9), ['Third remix', '1:11']);

  // Ticking another row's box straight after an edit.
  await page.click(titleBox(1));
  await page.keyboard.type('!');
  await page.click(row(2) + ' input[type="checkbox"]');
  assert.strictEqual(await page.isChecked(row(2) + ' input[type="checkbox"]'), true);
  lines = await listLines(page);
  assert.deepStrictEqual([lines[3], lines[5]], ['First!', '*Second']);

  // By keyboard alone: Tab from an edited title goes to the same song's time.
  await page.focus(titleBox(1));
  await page.keyboard.type('?');
  await page.keyboard.press('Tab');
  assert.strictEqual(await focused(page), 'Song 1 time');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('4:00');
  await page.keyboard.press('Tab');
  lines = await listLines(page);
  assert.deepStrictEqual(lines.slice(3, 5), ['First!?', '4:00']);

  // After ✕ the focus stays in the table.
  await page.click(row(2) + ' button[aria-label="Remove song 2"]');
  assert.strictEqual(await page.locator('#song-table tbody tr').count(), 2);
  assert.match(await focused(page), /^Remove song 2$/);
  await page.keyboard.press('Enter');
  assert.strictEqual(await page.locator('#song-table tbody tr').count(), 1);
  assert.match(await focused(page), /^Remove song 1$/);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('a time that is not one is marked at its box with the rule, and kept as typed', async () => {
  const page = await openPage(browser.context);
  await paste(page, THREE);
  for (const typed of ['abc', '', '   ', '3:456', '1:2:3x']) {
    await page.fill(timeBox(2), typed);
    await page.press(timeBox(2), 'Tab');
    assert.strictEqual(await page.inputValue(timeBox(2)), typed, JSON.stringify(typed) + ' stays as typed');
    assert.strictEqual(await page.getAttribute(timeBox(2), 'aria-invalid'), 'true', JSON.stringify(typed) + ' is marked');
    const rule = await page.textContent(row(2) + ' .time-problem');
    assert.match(rule, /minutes and seconds \(3:45\) or seconds \(225\)/, rule);
    // The box is described by its rule, for a screen reader.
    const described = await page.getAttribute(timeBox(2), 'aria-describedby');
    assert.strictEqual(await page.textContent('#' + described), rule);
    // The mark tells the time reelcalc itself reads from such a line.
    if (typed.trim()) {
      const run = spawnSync(settings.reelcalc, ['-', '/s'], { input: '0\n0:00\n9999:00\nSong\n' + typed + '\n', encoding: 'latin1' });
      const read = run.stdout.match(/Total time of (-?\d+:\d\d)/)[1];
      assert.ok(rule.endsWith(' Left so, the program would read it as ' + read + '.'), rule + ' (reelcalc reads ' + read + ')');
    }
  }
  // The plan waits for the box to be mended.
  await page.click('#plan');
  assert.match(await page.textContent('#plan-status'), /song 2 is not a time/);
  // Minutes and seconds as the list reads them, or whole seconds.
  for (const [typed, shown] of [['225', '3:45'], ['4.5', '4:50'], [' 2:05 ', '2:05'], [':45', '0:45']]) {
    await page.fill(timeBox(2), typed);
    await page.press(timeBox(2), 'Tab');
    assert.strictEqual(await page.inputValue(timeBox(2)), shown, JSON.stringify(typed));
    assert.strictEqual(await page.getAttribute(timeBox(2), 'aria-invalid'), null);
    assert.strictEqual((await listLines(page))[6], shown);
  }
  // What was typed survives a reload.
  await page.fill(timeBox(3), 'soon');
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.ready === 'yes');
  assert.strictEqual(await page.inputValue(timeBox(3)), 'soon');
  assert.strictEqual(await page.getAttribute(timeBox(3), 'aria-invalid'), 'true');
  await page.close();
});

test('a pasted list that ends early at an empty line says so, and how many lines were not read', async () => {
  const page = await openPage(browser.context);
  for (const [text, want] of [
    ['0\n10:00\n12:00\nA\n1:00\n\nB\n1:00\nC\n1:00\n', /1 song read from the list\..*empty line 6; 4 lines after it were not read/],
    ['0\n10:00\n12:00\nA\n1:00\nB\n1:00\n\n\nC\n', /2 songs read from the list\..*empty line 8; 1 line after it was not read/],
  ]) {
    await paste(page, text);
    assert.match(await page.textContent('#song-messages'), want);
  }
  // A list that ends at its end, or whose song sources follow it, is whole.
  await paste(page, THREE);
  assert.strictEqual(await page.textContent('#song-messages'), '3 songs read from the list.');
  await page.close();
});

test('the star and the Required box are one thing', async () => {
  const page = await openPage(browser.context);
  await paste(page, THREE);
  await page.fill(titleBox(1), '*Intro');
  await page.press(titleBox(1), 'Tab');
  assert.strictEqual(await page.isChecked(row(1) + ' input[type="checkbox"]'), true, 'the box shows the star');
  assert.strictEqual(await page.inputValue(titleBox(1)), 'Intro', 'the title is shown without it');
  assert.strictEqual((await listLines(page))[3], '*Intro');
  // Unticked, the song is no longer required and the title stays.
  await page.uncheck(row(1) + ' input[type="checkbox"]');
  assert.strictEqual((await listLines(page))[3], 'Intro');
  // A starred song of a list shows the same way.
  await paste(page, '0\n10:00\n12:00\n*Opening\n3:00\n');
  assert.strictEqual(await page.isChecked(row(1) + ' input[type="checkbox"]'), true);
  assert.strictEqual(await page.inputValue(titleBox(1)), 'Opening');
  await page.close();
});

test('songs are put in order by dragging, or by keyboard on the same handle', async () => {
  const page = await openPage(browser.context);
  await paste(page, '0\n10:00\n12:00\nA\n1:00\nB\n1:00\nC\n1:00\nD\n1:00\n');
  const titles = () => page.$$eval('#song-table tbody td.title input', (inputs) => inputs.map((i) => i.value));
  // Song 1 dragged below song 3.
  const handle = await page.locator(row(1) + ' button.handle').boundingBox();
  const target = await page.locator(row(3)).boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await page.mouse.down();
  await page.mouse.move(handle.x + handle.width / 2, target.y + target.height * 0.8, { steps: 8 });
  await page.mouse.up();
  assert.deepStrictEqual(await titles(), ['B', 'C', 'A', 'D']);
  // Song 4 to the top with Home, then one place down with the arrow; the
  // focus stays on the song's handle.
  await page.focus(row(4) + ' button.handle');
  await page.keyboard.press('Home');
  assert.deepStrictEqual(await titles(), ['D', 'B', 'C', 'A']);
  assert.match(await focused(page), /^Move song 1: drag/);
  await page.keyboard.press('ArrowDown');
  assert.deepStrictEqual(await titles(), ['B', 'D', 'C', 'A']);
  assert.match(await focused(page), /^Move song 2: drag/);
  await page.keyboard.press('End');
  assert.deepStrictEqual(await titles(), ['B', 'C', 'A', 'D']);
  const lines = await listLines(page);
  assert.deepStrictEqual([lines[3], lines[5], lines[7], lines[9]], ['B', 'C', 'A', 'D']);
  await page.close();
});

test('removing a song can be undone, and "Remove all songs" asks first', async () => {
  const page = await openPage(browser.context);
  await paste(page, THREE);
  await page.click(row(2) + ' button[aria-label="Remove song 2"]');
  assert.match(await page.textContent('#song-messages'), /Song 2, Second, removed\./);
  await page.click('#undo-remove');
  const titles = () => page.$$eval('#song-table tbody td.title input', (inputs) => inputs.map((i) => i.value));
  assert.deepStrictEqual(await titles(), ['First', 'Second', 'Third']);

  const asked = [];
  page.once('dialog', (dialog) => { asked.push(dialog.message()); dialog.dismiss(); });
  await page.click('#clear-songs');
  assert.match(asked[0], /Remove all 3 songs/);
  assert.strictEqual(await page.locator('#song-table tbody tr').count(), 3, 'a No keeps them');
  page.once('dialog', (dialog) => dialog.accept());
  await page.click('#clear-songs');
  assert.strictEqual(await page.locator('#song-table tbody tr').count(), 0);
  await page.click('#undo-remove');
  assert.deepStrictEqual(await titles(), ['First', 'Second', 'Third']);
  await page.close();
});

test('on a phone-sized window the song table fits without scrolling sideways, its controls at least 24 px', async () => {
  const page = await openPage(browser.context, { viewport: { width: 390, height: 844 } });
  await paste(page, '0\n10:00\n12:00\nThe Wayfarers - A Long Title That Goes On (Extended Version)\n3:00\n*Second\n2:30\nThird\n12:00\n');
  const fit = await page.evaluate(() => {
    const wrap = document.querySelector('.table-wrap');
    const controls = [...document.querySelectorAll('#song-table tbody input, #song-table tbody button')].map((e) => {
      const box = e.getBoundingClientRect();
      return { label: e.getAttribute('aria-label'), width: box.width, height: box.height, right: box.right, left: box.left };
    });
    return { page: document.documentElement.scrollWidth - window.innerWidth, wrap: wrap.scrollWidth - wrap.clientWidth,
      controls, width: window.innerWidth };
  });
  assert.ok(fit.page <= 0, 'the page is ' + fit.page + ' px wider than the window');
  assert.ok(fit.wrap <= 0, 'the table scrolls ' + fit.wrap + ' px sideways');
  for (const c of fit.controls) {
    assert.ok(c.width >= 24 && c.height >= 24, c.label + ' is ' + c.width + ' x ' + c.height);
    assert.ok(c.left >= 0 && c.right <= fit.width, c.label + ' is outside the window');
  }
  await screenshot(page, 'songs-table-phone');
  await page.close();
});

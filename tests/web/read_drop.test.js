// Audio files and folders dropped on the page opened from file://, as the
// README says to open it: read as the choosers read them, into the list
// reelcalc-list writes for the same files. The drops are the browser's
// own, with the files on disk (as a file manager drops them), and drops
// of files made in the page; where the browser cannot read a dropped
// folder, the page says so and points at the choosers.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { settings, launch, openPage } = require('./browser');
const { listPart } = require('./native');

const fixtures = path.join(settings.top, 'tests', 'fixtures', 'audio');

function reelcalcList(args, cwd) {
  const run = spawnSync(settings.reelcalcList, args, { cwd });
  return { status: run.status, stdout: run.stdout.toString('utf8'), stderr: run.stderr.toString('utf8') };
}

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

const readDone = (page) => page.waitForFunction(() =>
  /songs? read from the files|too many songs/.test(document.getElementById('song-messages').textContent));

// Drops paths from disk on the drop zone as the browser's own drag does.
async function dropFromDisk(page, files) {
  const box = await page.locator('#drop-zone').boundingBox();
  const cdp = await page.context().newCDPSession(page);
  const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await cdp.send('Input.dispatchDragEvent', { type, ...at, data: { items: [], files, dragOperationsMask: 1 } });
  }
  await cdp.detach();
}

test('a folder dropped from disk gives reelcalc-list\'s list of that folder', async () => {
  const page = await openPage(browser.context);
  await dropFromDisk(page, [path.join(fixtures, 'mix')]);
  await readDone(page);
  const text = await page.evaluate(() => window.reelcalc.songListText());
  assert.strictEqual(listPart(text), listPart(reelcalcList(['mix'], fixtures).stdout));
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('files and a folder dropped together are ordered as one folder holding them', async () => {
  const page = await openPage(browser.context);
  const dropped = ['03-ashes.ogg', 'bonus', '01-open-road.flac', 'notes.txt'].map((n) => path.join(fixtures, 'mix', n));
  await dropFromDisk(page, dropped);
  await readDone(page);
  const text = await page.evaluate(() => window.reelcalc.songListText());
  const flat = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-drop-'));
  try {
    for (const p of dropped) fs.cpSync(p, path.join(flat, path.basename(p)), { recursive: true });
    assert.strictEqual(listPart(text), listPart(reelcalcList([flat]).stdout));
  } finally {
    fs.rmSync(flat, { recursive: true, force: true });
  }
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('files made in the page and dropped as DataTransfer items are read', async () => {
  const page = await openPage(browser.context);
  const names = ['02-kingfisher.mp3', '06-morning.wav', '04-night-train.opus'];
  const files = names.map((name) => ({ name, bytes: [...fs.readFileSync(path.join(fixtures, 'mix', name))] }));
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const { name, bytes } of files) transfer.items.add(new File([new Uint8Array(bytes)], name));
    const zone = document.getElementById('drop-zone');
    zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files);
  await readDone(page);
  const text = await page.evaluate(() => window.reelcalc.songListText());
  const flat = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-drop-'));
  try {
    for (const name of names) fs.copyFileSync(path.join(fixtures, 'mix', name), path.join(flat, name));
    assert.strictEqual(listPart(text), listPart(reelcalcList([flat]).stdout));
  } finally {
    fs.rmSync(flat, { recursive: true, force: true });
  }
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('a dropped folder the browser cannot read is named, with the choosers to use instead', async () => {
  const page = await openPage(browser.context);
  // A drop as a browser without file system handles gives it from file://:
  // the folder's entry refuses to be read, and its plain file is no folder.
  await page.evaluate(() => {
    const refuse = (_, reject) => reject(new DOMException('A URI supplied to the API was malformed', 'EncodingError'));
    const folder = { name: 'Tapes', isFile: false, isDirectory: true, createReader: () => ({ readEntries: refuse }) };
    const item = { kind: 'file', webkitGetAsEntry: () => folder, getAsFile: () => new File([], 'Tapes') };
    const transfer = { items: [item], files: [], types: ['Files'], getData: () => '' };
    document.getElementById('drop-zone').dispatchEvent(Object.assign(new Event('drop', { cancelable: true }), { dataTransfer: transfer }));
  });
  await readDone(page);
  const messages = await page.textContent('#song-messages');
  assert.match(messages, /cannot read the dropped folder "Tapes"/);
  assert.match(messages, /"A folder…"/);
  assert.match(messages, /0 songs read from the files\./);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

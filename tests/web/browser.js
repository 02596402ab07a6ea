// Starts Debian's Chromium headless through playwright-core (no browser of
// its own is ever downloaded) and opens the built page from disk.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const top = path.resolve(__dirname, '..', '..');
const { chromium } = require(path.join(top, 'web', 'node_modules', 'playwright-core'));

// What the tests are given by CTest, or the usual places in a clone.
const settings = {
  page: process.env.REELCALC_PAGE || path.join(top, 'build-web', 'reelcalc.html'),
  reelcalc: process.env.REELCALC_BINARY || path.join(top, 'build', 'reelcalc'),
  reelcalcList: process.env.REELCALC_LIST_BINARY || path.join(top, 'build', 'reelcalc-list'),
  artefacts: process.env.REELCALC_WEB_ARTEFACTS || path.join(top, 'build', 'web-artefacts'),
  chromium: process.env.REELCALC_CHROMIUM || '/usr/bin/chromium',
  top,
};

async function launch() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-chromium-'));
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--disable-dev-shm-usage'];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: settings.chromium, headless: true, args, acceptDownloads: true,
    viewport: { width: 1280, height: 900 },
  });
  const close = async () => {
    await context.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  };
  return { context, close };
}

// A new tab on the page, opened from file://, once its module is ready.
// The page keeps a person's work in the browser; each new tab starts with
// none (a reload in the same tab keeps it), unless options.keepWork. The
// browser forgets it before the tab opens the page: a tab's own session
// storage, read at each load, is not always there yet on a reload under
// load, and a test tab that took its reload for a new tab cleared the work.
async function openPage(context, options = {}) {
  const page = await context.newPage();
  if (options.viewport) await page.setViewportSize(options.viewport);
  if (options.colorScheme) await page.emulateMedia({ colorScheme: options.colorScheme });
  if (!options.keepWork) await forgetWork(context, page);
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  await page.goto('file://' + settings.page);
  await waitReady(page);
  page.errors = errors;
  return page;
}

async function forgetWork(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Storage.clearDataForOrigin', { origin: 'file://', storageTypes: 'local_storage' });
  await cdp.detach();
}

// Clicks Plan and waits until that plan's report is in.
async function planAndWait(page) {
  const before = await page.evaluate(() => document.body.dataset.done || '');
  await page.click('#plan');
  await page.waitForFunction((b) => document.body.dataset.done && document.body.dataset.done !== b, before, { timeout: 60000 });
}

async function waitReady(page) {
  await page.waitForFunction(() => document.body.dataset.ready === 'yes', null, { timeout: 30000 });
}

async function screenshot(page, name) {
  fs.mkdirSync(settings.artefacts, { recursive: true });
  const file = path.join(settings.artefacts, name + '.png');
  await page.screenshot({ path: file, fullPage: true });
  return file;
}

// A screenshot of one part of the page only.
async function screenshotOf(page, selector, name) {
  fs.mkdirSync(settings.artefacts, { recursive: true });
  const file = path.join(settings.artefacts, name + '.png');
  await page.locator(selector).screenshot({ path: file });
  return file;
}

// The peak resident memory (VmHWM, bytes) of each process started under
// this one: the browser and every process it made.
function browserPeaks() {
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync('/proc/' + pid + '/stat', 'latin1');
      parents.set(Number(pid), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch (_) { /* gone */ }
  }
  const under = (pid) => { for (let p = parents.get(pid); p; p = parents.get(p)) if (p === process.pid) return true; return false; };
  const peaks = [];
  for (const pid of parents.keys()) {
    if (!under(pid)) continue;
    try {
      const status = fs.readFileSync('/proc/' + pid + '/status', 'latin1');
      const name = status.match(/^Name:\s*(.*)$/m)[1];
      const hwm = status.match(/^VmHWM:\s*(\d+) kB$/m);
      const rss = status.match(/^VmRSS:\s*(\d+) kB$/m);
      const type = (fs.readFileSync('/proc/' + pid + '/cmdline', 'latin1').match(/--type=([a-z-]+)/) || [, 'browser'])[1];
      if (hwm) peaks.push({ pid, name, type, peak: Number(hwm[1]) * 1024, now: Number(rss[1]) * 1024 });
    } catch (_) { /* gone */ }
  }
  return peaks;
}

// Starts each process's peak afresh (Linux's clear_refs), so that the
// peaks read after are those of what came since.
function resetPeaks() {
  for (const { pid } of browserPeaks()) {
    try { fs.writeFileSync('/proc/' + pid + '/clear_refs', '5'); } catch (_) { /* gone */ }
  }
}

// Chooses `files` on the page and plans them into the one plan that holds
// them all, a second between songs, on one side (or with bothSides the
// best plan over two sides of 10 to 20 seconds). Resolves to the caption
// the song table showed.
async function planTheFiles(page, files, { bothSides = false } = {}) {
  await page.setInputFiles('#audio-files', files);
  await page.waitForFunction(() => /songs? read from the files/.test(document.getElementById('song-messages').textContent));
  const caption = await page.textContent('#song-caption');
  const [m, s] = caption.match(/(\d+):(\d\d) in all/).slice(1).map(Number);
  const total = m * 60 + s + (files.length - 1);
  await page.selectOption('#tape-kind', 'limits');
  await page.fill('#min-time', String(bothSides ? 10 : total));
  await page.fill('#max-time', String(bothSides ? 20 : total + 10));
  await page.fill('#gap', '1');
  await page.check('input[name="sides"][value="' + (bothSides ? 'both' : 'one') + '"]');
  await page.fill('#best-n', '1');
  await planAndWait(page);
  return caption;
}

module.exports = { settings, launch, openPage, waitReady, planAndWait, planTheFiles, screenshot, screenshotOf, browserPeaks, resetPeaks };

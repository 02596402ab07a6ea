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

module.exports = { settings, launch, openPage, waitReady, planAndWait, screenshot, screenshotOf };

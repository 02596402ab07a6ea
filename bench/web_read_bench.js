// The page's reading of a folder of audio files: 32 files, Ogg Vorbis and
// MP3 of 280 to 340 s (about 150 MB), made at run time in a temporary
// folder with ffmpeg, lame and oggenc (Debian packages ffmpeg, lame,
// vorbis-tools; never committed). For each of --repeat fresh pages opened
// from file://, the time from the folder chooser's change event until the
// page says how many songs it read; then reelcalc-list on the same folder,
// and whether both lists are the same bytes.
//
//   node bench/web_read_bench.js [--repeat N] [--build FOLDER] [--page FILE] [--keep FOLDER]
//
// --page times another build of the page; --keep makes (or reuses) the
// files in FOLDER and leaves them there.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const { performance } = require('perf_hooks');

const top = path.resolve(__dirname, '..');
const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : fallback;
};
const repeat = Number(option('--repeat', 5));
const build = path.resolve(option('--build', path.join(top, 'build')));
process.env.REELCALC_PAGE = path.resolve(option('--page', process.env.REELCALC_PAGE || path.join(build, 'web', 'reelcalc.html')));
const reelcalcList = process.env.REELCALC_LIST_BINARY || path.join(build, 'reelcalc-list');
const { launch, openPage } = require(path.join(top, 'tests', 'web', 'browser.js'));

const FILES = 32;

function run(command, args) {
  execFileSync(command, args, { stdio: ['ignore', 'ignore', 'inherit'] });
}

// One encode of each kind from 340 s of pink noise, then copies of
// 280 to 340 s, each with tags of its own, cut without re-encoding.
function makeFolder(folder) {
  const sources = path.join(folder, '.sources');
  fs.mkdirSync(sources, { recursive: true });
  const wav = path.join(sources, 'noise.wav');
  const mp3 = path.join(sources, 'noise.mp3');
  const ogg = path.join(sources, 'noise.ogg');
  if (!fs.existsSync(ogg)) {
    run('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'anoisesrc=d=340:c=pink:r=44100:a=0.2', '-ac', '2', wav]);
    run('lame', ['--quiet', '-b', '160', wav, mp3]);
    run('oggenc', ['-Q', '-q', '4', '-o', ogg, wav]);
    fs.rmSync(wav);
  }
  for (let i = 0; i < FILES; ++i) {
    const kind = i % 2 ? 'mp3' : 'ogg';
    const seconds = (280 + (i * 37) % 60 + i / 10).toFixed(3);
    const name = String(i + 1).padStart(2, '0') + ' Noise ' + (i + 1) + '.' + kind;
    const out = path.join(folder, name);
    if (fs.existsSync(out)) continue;
    run('ffmpeg', ['-v', 'error', '-y', '-i', kind === 'mp3' ? mp3 : ogg, '-t', seconds, '-c', 'copy',
      '-metadata', 'title=Noise ' + (i + 1), '-metadata', 'artist=The Benchmarks', out]);
  }
}

async function main() {
  const keep = option('--keep', null);
  const folder = keep ? path.resolve(keep) : fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-read-bench-'));
  try {
    let made = performance.now();
    makeFolder(folder);
    made = performance.now() - made;
    const files = fs.readdirSync(folder).filter((name) => !name.startsWith('.'));
    const bytes = files.reduce((n, name) => n + fs.statSync(path.join(folder, name)).size, 0);
    console.log(`${files.length} files, ${(bytes / 1e6).toFixed(1)} MB (made in ${(made / 1000).toFixed(1)} s) in ${folder}`);
    console.log(`page: ${process.env.REELCALC_PAGE}`);

    const browser = await launch();
    const times = [];
    let pageList = null;
    try {
      for (let r = 0; r < repeat; ++r) {
        const page = await openPage(browser.context);
        await page.evaluate(() => {
          const input = document.getElementById('audio-folder');
          const messages = document.getElementById('song-messages');
          window.readTimes = {};
          window.addEventListener('change', (event) => {
            if (event.target === input) window.readTimes.start = performance.now();
          }, true);
          new MutationObserver(() => {
            if (!window.readTimes.end && /songs read from the files|too many songs/.test(messages.textContent)) {
              window.readTimes.end = performance.now();
            }
          }).observe(messages, { subtree: true, childList: true, characterData: true });
        });
        await page.setInputFiles('#audio-folder', folder);
        await page.waitForFunction(() => window.readTimes.end, null, { timeout: 600000 });
        const t = await page.evaluate(() => window.readTimes.end - window.readTimes.start);
        times.push(t);
        pageList = await page.evaluate(() => window.reelcalc.songListText());
        console.log(`  read ${r + 1}: ${t.toFixed(0)} ms, ${(await page.textContent('#song-messages')).trim()}`);
        await page.close();
      }
    } finally {
      await browser.close();
    }
    const sorted = [...times].sort((a, b) => a - b);
    console.log(`page, from the choice to the last song shown: best ${sorted[0].toFixed(0)} ms, ` +
      `median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, first ${times[0].toFixed(0)} ms`);

    // Written into the folder, the list's sources name the files from there,
    // as the page's do from the chosen folder.
    const listFile = path.join(folder, 'reelcalc-list.txt');
    let native = performance.now();
    const list = spawnSync(reelcalcList, ['-o', listFile, folder]);
    native = performance.now() - native;
    console.log(`reelcalc-list: ${native.toFixed(0)} ms, status ${list.status}`);
    const nativeList = list.status === 0 ? fs.readFileSync(listFile, 'utf8') : '';
    const same = pageList === nativeList;
    console.log(`same list as reelcalc-list: ${same ? 'yes' : 'no'}`);
    if (!same) {
      const a = pageList.split('\n'), b = nativeList.split('\n');
      for (let i = 0; i < Math.max(a.length, b.length); ++i) {
        if (a[i] !== b[i]) console.log(`  line ${i + 1}: page ${JSON.stringify(a[i])}, reelcalc-list ${JSON.stringify(b[i])}`);
      }
    }
  } finally {
    if (!keep) fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => { console.error(error); process.exit(1); });

// The Record view's download against reelcalc-render on the same
// 45-minute side: twelve songs of 3:40 (pink noise with a slow tremolo,
// 44.1 kHz stereo), two each in FLAC, MP3, Ogg Vorbis, Opus, M4A and WAV,
// made at run time in a scratch folder with sox, flac, lame, oggenc,
// opusenc and ffmpeg, as bench/render_bench.sh makes them. The side is
// chosen and planned in the page (one side, a 2 s pause), and its
// playlist rendered by the program.
//
// For the WAV file and for --loudness=-16, it prints the best of --repeat
// wall times of reelcalc-render (a whole process writing the WAV file) and
// of the page (from the click on the download button until the status
// says the file is saved, written through a save picker that takes the
// bytes and keeps none), and their ratio, page over program; and the
// highest peak resident memory (VmHWM) of any of the browser's processes
// while the page saved the side.
//
// With --lossless the twelve songs are FLAC and WAV only (six each), the
// songs the page decodes part by part in its song workers.
//
//   node bench/web_record_bench.js [--repeat N] [--build FOLDER] [--lossless]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync, execFileSync } = require('child_process');
const { performance } = require('perf_hooks');

const top = path.resolve(__dirname, '..');
const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : fallback;
};
const repeat = Number(option('--repeat', 3));
const lossless = argv.includes('--lossless');
const build = path.resolve(option('--build', path.join(top, 'build')));
process.env.REELCALC_PAGE = process.env.REELCALC_PAGE || path.join(build, 'web', 'reelcalc.html');
const render = [path.join(build, 'reelcalc-render'), path.join(build, 'src', 'render', 'reelcalc-render')].find((file) => fs.existsSync(file));
if (!render) throw new Error('no reelcalc-render in ' + build);
const { launch, openPage, browserPeaks, resetPeaks } = require(path.join(top, 'tests', 'web', 'browser.js'));

function makeSide(folder) {
  const formats = lossless ? ['flac', 'wav', 'flac', 'wav', 'flac', 'wav', 'flac', 'wav', 'flac', 'wav', 'flac', 'wav']
    : ['flac', 'mp3', 'ogg', 'opus', 'm4a', 'wav', 'flac', 'mp3', 'ogg', 'opus', 'm4a', 'wav'];
  const files = [];
  formats.forEach((format, i) => {
    const n = i + 10;
    const wav = path.join(folder, 'src-' + n + '.wav');
    const out = path.join(folder, 'song-' + n + '.' + format);
    execFileSync('sox', ['-n', '-r', '44100', '-c', '2', '-b', '16', wav, 'synth', '220', 'pinknoise', 'tremolo', '0.' + (n + 1), '40', 'vol', '0.' + (3 + n % 5)]);
    const encode = {
      flac: ['flac', ['-s', '-5', '-o', out, wav]], mp3: ['lame', ['--quiet', '-V', '2', wav, out]],
      ogg: ['oggenc', ['-Q', '-q', '5', '-o', out, wav]], opus: ['opusenc', ['--quiet', '--bitrate', '128', wav, out]],
      m4a: ['ffmpeg', ['-loglevel', 'error', '-i', wav, '-c:a', 'aac', '-b:a', '192k', out]],
    }[format];
    if (encode) execFileSync(encode[0], encode[1]); else fs.copyFileSync(wav, out);
    fs.rmSync(wav);
    files.push(out);
  });
  return files;
}

// A save picker that takes every byte and keeps none.
async function discardingPicker(page) {
  await page.evaluate(() => {
    window.showSaveFilePicker = async (options) => ({
      name: options.suggestedName,
      async createWritable() { return { async write() {}, async close() {}, async abort() {} }; },
    });
  });
}

function best(times) { return Math.min(...times); }

// The highest peak of the browser's processes: { mb, type }.
function highestPeak() {
  let most = { mb: 0, type: '' };
  for (const { type, peak } of browserPeaks()) if (peak / 1048576 > most.mb) most = { mb: peak / 1048576, type };
  return most;
}

(async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-record-bench-'));
  const browser = await launch();
  try {
    console.log('== Making the side in ' + folder);
    const files = makeSide(folder);
    const page = await openPage(browser.context);
    await page.setInputFiles('#audio-files', files);
    await page.waitForFunction(() => /12 songs read from the files/.test(document.getElementById('song-messages').textContent), null, { timeout: 120000 });
    await page.selectOption('#tape-kind', 'C90');
    await page.check('input[name="sides"][value="one"]');
    await page.fill('#gap', '2');
    await page.fill('#best-n', '1');
    const before = await page.evaluate(() => document.body.dataset.done || '');
    await page.click('#plan');
    await page.waitForFunction((b) => document.body.dataset.done && document.body.dataset.done !== b, before, { timeout: 120000 });
    const playlist = path.join(folder, 'side.m3u8');
    fs.writeFileSync(playlist, Buffer.from(await page.evaluate(() => [...window.reelcalc.m3u8Bytes(0)])));
    console.log(fs.readFileSync(playlist, 'utf8').split('\n')[1]);
    await discardingPicker(page);
    console.log('== Best of ' + repeat + ' runs (wall time)');
    for (const [label, args, loudness] of [['WAV', [], ''], ['WAV, --loudness=-16', ['--loudness=-16'], '-16']]) {
      const program = [], ours = [];
      let peak = { mb: 0, type: '' };
      for (let r = 0; r < repeat; ++r) {
        const out = path.join(folder, 'side.wav');
        const start = performance.now();
        const run = spawnSync(render, [...args, '-o', out, playlist], { encoding: 'utf8' });
        program.push((performance.now() - start) / 1000);
        if (run.status !== 0) throw new Error(run.error ? String(run.error) : run.stderr);
        fs.rmSync(out);
        await page.selectOption('#record-loudness', loudness);
        await page.evaluate(() => { document.getElementById('record-status').textContent = ''; });
        resetPeaks();
        const t0 = performance.now();
        await page.click('#download-side-a');
        await page.waitForFunction(() => /^plan-1\.wav: /.test(document.getElementById('record-status').textContent), null, { timeout: 600000 });
        ours.push((performance.now() - t0) / 1000);
        const here = highestPeak();
        if (here.mb > peak.mb) peak = here;
      }
      const [p, o] = [best(program), best(ours)];
      console.log(label.padEnd(24) + ' reelcalc-render ' + p.toFixed(2) + ' s   page ' + o.toFixed(2) + ' s   page / program ' + (o / p).toFixed(1) + '   peak ' + Math.round(peak.mb) + ' MB (' + peak.type + ')');
    }
    await page.close();
  } finally {
    await browser.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
})().catch((error) => { console.error(error); process.exit(1); });

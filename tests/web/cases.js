// Song lists and command lines for comparing the page with the program:
// the bundled examples and lists made from a fixed seed, for every question
// in both forms, with pauses, stars, stop counts and the list quirks the
// reader handles (CR LF, a byte-order mark, Ctrl-Z, "4:5", notes).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const TITLES = ['Open Road', 'Kingfisher', 'Ashes in the Rain', 'Night Train', 'Blue Moon', 'Morning',
  'Café Noir', 'Straße', 'Harbour Lights', 'Velvet Thunder', 'Paper Kites', 'Golden Road', ' Lead blank',
  'Tabs\there', 'Ünïcödé ✓'];

// One list: its text and the command lines to run on it.
function makeCase(rand, index) {
  const pick = (items) => items[Math.floor(rand() * items.length)];
  const sides = rand() < 0.5;
  const n = 1 + Math.floor(rand() * (sides ? 11 : 16));
  const songs = [];
  let total = 0;
  for (let k = 0; k < n; ++k) {
    const seconds = 20 + Math.floor(rand() * 300);
    total += seconds;
    const star = rand() < 0.12 ? '*' : '';
    const style = rand();
    let time = Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0');
    if (style < 0.1) time = time.replace(':', '.');
    else if (style < 0.15) time = Math.floor(seconds / 60) + ':' + String(Math.floor((seconds % 60) / 10));  // "4:5" is 4:50
    songs.push(star + pick(TITLES) + (k % 3 ? '' : ' ' + k), time);
  }
  // A window that some subsets reach and others miss.
  const side = sides ? total / 2 : total * (0.3 + rand() * 0.5);
  const max = Math.max(1, Math.round(side * (0.8 + rand() * 0.3)));
  const min = Math.max(0, max - Math.floor(rand() * 90));
  const t = (s) => Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  const stop = rand() < 0.6 ? 0 : 1 + Math.floor(rand() * 6);
  const lines = [String(stop), t(min), t(max) + (rand() < 0.3 ? ' side A' : ''), ...songs];
  const crlf = rand() < 0.2;
  let text = lines.join(crlf ? '\r\n' : '\n') + (rand() < 0.8 ? '\n' : '');
  if (rand() < 0.1) text = '\ufeff' + text;
  if (rand() < 0.1) text += '\x1aafter the end\n';
  if (rand() < 0.1) text += '\nnotes after the list\n';

  const form = rand() < 0.5 ? [] : ['/s'];
  const gap = rand() < 0.3 ? ['--gap=' + pick([0, 2, 4, 7])] : [];
  const file = rand() < 0.15 ? ['/o=out.txt'] : [];
  const questions = sides
    ? [['--sides', '--best=' + (1 + Math.floor(rand() * 4))], ['--sides', '--count']]
    : [['--best=' + (1 + Math.floor(rand() * 5))], ['--count'], []];
  // A listing of both sides without a stop count may run long; a short one
  // is listed in full.
  if (sides && (n <= 8 || stop > 0)) questions.push(['--sides']);
  const name = pick(['songs.txt', 'Side-A.TXT', 'list' + index + '.txt', '-']);
  return { label: 'list ' + index, name, list: Buffer.from(text, 'utf8'),
    argSets: questions.map((q) => [...form, ...q, ...gap, ...file]) };
}

function generatedCases(count, seed) {
  const rand = random(seed);
  const cases = [];
  for (let i = 0; i < count; ++i) cases.push(makeCase(rand, i));
  return cases;
}

// The bundled examples, with every question on each.
function exampleCases(top) {
  const folder = path.join(top, 'examples');
  return fs.readdirSync(folder).filter((f) => f.endsWith('.txt')).sort().map((name) => ({
    label: name, name, list: fs.readFileSync(path.join(folder, name)),
    argSets: [[], ['/s'], ['--best=5'], ['/s', '--best=3', '--gap=4'], ['--count'], ['--sides', '--count'],
      ['--sides', '--best=3'], ['/s', '--sides', '--best=2', '--gap=3'], ['/o=Side-A.txt', '--best=2'],
      ['/s', '/O=r.txt', '--sides', '--best=1']],
  }));
}

// The options that shape the tape (the order kept, ranges together, albums,
// pins), mixed with every question, pauses and stop counts, and their
// refusals, on lists made from a fixed seed and on a list with albums.
function shapedCases(count, seed) {
  const rand = random(seed);
  const cases = [];
  for (let i = 0; i < count; ++i) {
    const n = 4 + Math.floor(rand() * 8);
    const lines = [String(rand() < 0.7 ? 0 : 1 + Math.floor(rand() * 4))];
    let total = 0;
    const songs = [];
    for (let k = 0; k < n; ++k) {
      const seconds = 20 + Math.floor(rand() * 200);
      total += seconds;
      songs.push((rand() < 0.1 ? '*' : '') + 'Song ' + k, Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0'));
    }
    const max = Math.max(1, Math.round(total / 2 * (0.8 + rand() * 0.3)));
    const min = Math.max(0, max - Math.floor(rand() * 120));
    const t = (s) => Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
    lines.push(t(min), t(max), ...songs);
    const first = 1 + Math.floor(rand() * (n - 1));
    const together = ['--together=' + first + '-' + (first + 1)];
    const pinA = ['--side-a=' + (1 + Math.floor(rand() * n))];
    const pinB = ['--side-b=' + n];
    const gap = rand() < 0.4 ? ['--gap=' + Math.floor(rand() * 6)] : [];
    const form = rand() < 0.5 ? ['/s'] : [];
    const best = '--best=' + (1 + Math.floor(rand() * 4));
    cases.push({ label: 'shaped ' + i, name: 'songs.txt', list: Buffer.from(lines.join('\n') + '\n'), argSets: [
      ['--sides', '--in-order', best], ['--sides', '--in-order', '--count'], ['--sides', '--in-order'],
      ['--sides', ...together, best], ['--sides', ...pinA, ...pinB, '--count'], ['--sides', '--in-order', ...together, ...pinB, best],
      [...together, ...pinA, '--count'], [...together, best], ['--sides', ...pinA, best, '/o=out.txt'],
    ].map((args) => [...form, ...args, ...gap]) });
  }
  const list = Buffer.from('0\n3:00\n4:00\nOne\n2:00\nTwo\n1:30\nThree\n2:00\nFour\n1:50\n');
  const albums = Buffer.concat([list, Buffer.from('\nSong sources written by reelcalc-list, with lengths and albums, paths from the ' +
    "list's folder:\n1\tfile\ta/1.flac\t120000\tFirst\tOne\n2\tfile\ta/2.flac\t90000\tFirst\tTwo\n" +
    '3\tfile\tb/3.flac\t120000\tSecond\tThree\n4\tfile\tb/4.flac\t110000\tSecond\tFour\n')]);
  cases.push({ label: 'albums', name: 'songs.txt', list: albums, argSets: [
    ['--sides', '--albums', '--best=3'], ['--sides', '--albums', '--in-order', '--count'], ['--albums', '--side-a=2', '/s'],
    ['--albums', '--together=1-2'],
  ] });
  cases.push({ label: 'shape refusals', name: 'songs.txt', list, argSets: [
    ['--sides', '--side-a=2', '--side-b=1-3'], ['--sides', '--together=1-5'], ['--sides', '--together=1-3,2-4'],
    ['--in-order'], ['--side-b=1'], ['--sides', '--albums'], ['--together=2-1', '/o=out.txt'], ['--in-order=1'],
    ['--sides', '--together=1-3', '--side-a=1', '--side-b=3'],
  ] });
  return cases;
}

// Runs that end early or fail: options, names and lists the program refuses.
function faultCases() {
  const list = Buffer.from('0\n1:00\n2:00\nA\n0:40\nB\n0:50\nC\n-0:30\n');
  const many = Buffer.from('0\n1:00\n2:00\n' + Array.from({ length: 100 }, (_, k) => 'S' + k + '\n0:10\n').join(''));
  const latin = Buffer.from([...Buffer.from('0\n0:10\n9:00\n'), 0x43, 0x61, 0x66, 0xe9, 0x0a, ...Buffer.from('1:00\n')]);
  return [
    { label: 'faults', name: 'songs.txt', list, argSets: [
      ['--best=0'], ['--gap=1.5'], ['--gap=3601'], ['--best=2', '--count'], ['--count=3'], ['--bset=5', '/s'],
      ['/o=songs.txt'], ['/o=./songs.txt'], ['/o=missing/r.txt'], ['/o='], ['/o=a.txt', '/o=b.txt'], ['x/o=c.txt'],
      ['--sides'], ['/S', '--help'], ['--best=007'],
    ] },
    { label: 'names', name: 'sub/dir/Songs.txt', list, argSets: [[], ['/o=sub/r.txt'], ['/o=sub/dir/Songs.txt'],
      ['/o=\x1b[2J/r.txt', '--bset=\x9b1m']] },
    { label: 'help', name: '--help', list, argSets: [[]] },
    { label: 'usage -h', name: '-h', list, argSets: [[]] },
    { label: 'version', name: '--version', list, argSets: [[]] },
    { label: 'no name', name: '', list, argSets: [[]] },
    { label: 'too many songs', name: 'many.txt', list: many, argSets: [[], ['--sides']] },
    { label: 'Latin-1 title', name: 'latin.txt', list: latin, argSets: [[], ['/o=r.txt']] },
    { label: 'empty list', name: 'empty.txt', list: Buffer.alloc(0), argSets: [[], ['--sides', '--count']] },
    { label: 'stdin', name: '-', list, argSets: [['/s'], ['/o=r.txt']] },
  ];
}

// --playlists on lists with and without song sources. The list with them is
// reelcalc-list's own for the audio fixtures, with a window the songs fit.
function playlistCases(listBinary, top) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-sources-'));
  let made;
  try {
    const file = path.join(folder, 'mix.txt');
    const run = spawnSync(listBinary, ['--sources', '-o', file, path.join(top, 'tests', 'fixtures', 'audio', 'mix')]);
    if (run.status !== 0) throw new Error('reelcalc-list: ' + run.stderr);
    made = fs.readFileSync(file, 'latin1');
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
  const lines = made.split('\n');
  const withWindow = (min, max) => Buffer.from([lines[0], min, max, ...lines.slice(3)].join('\n'), 'latin1');
  const sources = withWindow('0:08', '0:10');
  const text = sources.toString('latin1');
  const header = 'Song sources written by reelcalc-list';
  const plain = Buffer.from(text.slice(0, text.indexOf(header)), 'latin1');
  const retitled = Buffer.from(text.replace('\n08-untagged\n', '\nUntagged\n'), 'latin1');
  const badLine = Buffer.from(text.replace(/\n3\tfile\t/, '\n3\tfiel\t'), 'latin1');
  const inSub = Buffer.from(text.replace(/\t(file|track)\t(?!\/)/g, '\t$1\t../'), 'latin1');
  const best = ['--best=2', '--playlists=pl'];
  return [
    { label: 'song sources', name: 'mix.txt', list: sources, argSets: [
      best, ['/s', '--best=3', '--gap=1', '--playlists=tape'], ['--sides', '--best=2', '--playlists=side'],
      ['/o=r.txt', '--best=1', '--playlists=r'],
      // refused: no --best, too many blocks, a folder that is not there, a
      // playlist over the report file
      ['--playlists=pl'], ['--best=100', '--playlists=pl'], ['--count', '--playlists=pl'],
      ['--best=1', '--playlists=missing/pl'], ['--best=1', '--playlists=/reelcalc-no-such-folder/pl'],
      ['--best=2', '/o=pl-2.m3u8', '--playlists=pl'],
      ['--sides', '--best=1', '/o=pl-1-B.m3u8', '--playlists=pl'], ['--best=1', '--playlists='],
    ] },
    // From sub/ the sources' relative paths take one step more up, so that
    // the audio files they name are there for the program's check.
    { label: 'song sources in a folder', name: 'sub/mix.txt', list: inSub, argSets: [
      ['--best=1', '--playlists=sub/pl'], ['--best=1', '--playlists=sub'], ['--best=1', '--playlists=sub/mix.txt/pl']] },
    { label: 'song sources on standard input', name: '-', list: withWindow('0:07', '0:10'), argSets: [
      ['--sides', '--best=2', '--playlists=pl'], ['--best=1', '--playlists=-']] },
    // The list is the file a playlist would be written over.
    { label: 'list named as a playlist', name: 'pl-1.m3u8', list: sources, argSets: [['--best=1', '--playlists=pl']] },
    { label: 'playlist over a folder', name: 'pl-1.m3u8/mix.txt', list: sources, argSets: [['--best=1', '--playlists=pl']] },
    { label: 'no song sources', name: 'mix.txt', list: plain, argSets: [best, ['--sides', '--best=1', '--playlists=pl'], ['--best=1']] },
    { label: 'sources of other songs', name: 'mix.txt', list: retitled, argSets: [best] },
    { label: 'unreadable song sources', name: 'mix.txt', list: badLine, argSets: [best] },
    { label: 'no song fits', name: 'mix.txt', list: withWindow('44:00', '45:00'), argSets: [best] },
  ];
}

module.exports = {
  shapedCases, generatedCases, exampleCases, faultCases, playlistCases, random };

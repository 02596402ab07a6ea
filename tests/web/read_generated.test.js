// The page against reelcalc-list on a folder of audio files made here from
// a fixed seed: MP3 files of every MPEG version, of CBR and VBR frames,
// with and without a Xing or Info frame (one whose count is not the
// frames'), after ID3v2 tags and before ID3v1 ones; WAV files of every
// sample size, of PCM, floating-point and extensible formats, with chunks
// of odd sizes before and after their data; AIFF with and without a NAME
// chunk; FLAC with Vorbis comments after other blocks; Ogg Vorbis and Opus
// with their comments across pages. The files hold no sound (their frames
// are silent), only what readers of lengths and tags look at; both lists
// must be the same bytes.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { settings, launch, openPage } = require('./browser');
const { listPart } = require('./native');

// A small generator of pseudo-random numbers (xorshift), for the same
// files on every run.
function makeRandom(seed) {
  let state = seed >>> 0 || 1;
  const next = () => {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    return state / 4294967296;
  };
  return {
    below: (n) => Math.floor(next() * n),
    pick: (list) => list[Math.floor(next() * list.length)],
    chance: (p) => next() < p,
  };
}

const u16le = (v) => Buffer.from([v & 255, (v >> 8) & 255]);
const u32le = (v) => { const b = Buffer.alloc(4); b.writeUInt32LE(v >>> 0); return b; };
const u32be = (v) => { const b = Buffer.alloc(4); b.writeUInt32BE(v >>> 0); return b; };

// ---- MP3
const RATES = [[44100, 48000, 32000], [22050, 24000, 16000], [11025, 12000, 8000]];
const LAYER3_BITRATES = [[32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
  [8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]];

function frame(version, rateIndex, bitrateIndex, padding, mono) {
  const rate = RATES[version][rateIndex];
  const bitrate = LAYER3_BITRATES[version === 0 ? 0 : 1][bitrateIndex - 1] * 1000;
  const length = Math.floor((version === 0 ? 144 : 72) * bitrate / rate) + padding;
  const bytes = Buffer.alloc(length);
  bytes[0] = 0xff;
  bytes[1] = 0xe0 | ([3, 2, 0][version] << 3) | (1 << 1) | 1; // layer III, no CRC
  bytes[2] = (bitrateIndex << 4) | (rateIndex << 2) | (padding << 1);
  bytes[3] = mono ? 0xc0 : 0x00;
  return bytes;
}

function id3v2(title, artist) {
  const text = (id, value) => {
    const body = Buffer.concat([Buffer.from([0]), Buffer.from(value, 'latin1')]);
    return Buffer.concat([Buffer.from(id), u32be(body.length), Buffer.from([0, 0]), body]);
  };
  const frames = Buffer.concat([text('TIT2', title), ...(artist ? [text('TPE1', artist)] : []), Buffer.alloc(37)]);
  const n = frames.length;
  return Buffer.concat([Buffer.from('ID3'), Buffer.from([3, 0, 0, (n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127]), frames]);
}

function id3v1(title) {
  const tag = Buffer.alloc(128);
  tag.write('TAG', 0, 'latin1');
  tag.write(title.slice(0, 30), 3, 'latin1');
  tag[127] = 255;
  return tag;
}

function makeMp3(random, n) {
  const version = random.pick([0, 0, 1, 2]);
  const rateIndex = random.below(3);
  const mono = random.chance(0.5);
  const vbr = random.chance(0.5);
  const header = random.pick(['none', 'Xing', 'Info', 'Xing-frames-only', 'Xing-wrong']);
  const rate = RATES[version][rateIndex], spf = version === 0 ? 1152 : 576;
  // The decoder reelcalc-list reads with leaves out its own delay of 529
  // samples, which a player that ignores gapless data plays: frame counts
  // that would take the two to different seconds are passed over.
  let count = 20 + random.below(400);
  const counted = (n) => (header === 'Xing-wrong' ? n + 7 : n) * spf % rate;
  while (counted(count) > 0 && counted(count) < 600) ++count;
  const fixed = 1 + random.below(14);
  const frames = [];
  let carry = 0;
  for (let i = 0; i < count; ++i) {
    const bitrateIndex = vbr ? 1 + random.below(14) : fixed;
    // Padding as an encoder spreads it, so that the frames differ in size.
    carry += random.below(2);
    const padding = vbr ? random.below(2) : (carry % 3 === 0 ? 1 : 0);
    frames.push(frame(version, rateIndex, bitrateIndex, padding, mono));
  }
  const parts = [];
  const title = 'Tone ' + n;
  if (random.chance(0.7)) parts.push(id3v2(title, random.chance(0.5) ? 'The Generators' : ''));
  if (header !== 'none') {
    // The header's own frame, large enough for its fields.
    const tag = frame(version, rateIndex, version === 0 ? 9 : 9, 0, mono);
    const side = version === 0 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    tag.write(header === 'Info' ? 'Info' : 'Xing', 4 + side, 'latin1');
    const total = frames.reduce((s, f) => s + f.length, tag.length);
    const claimed = header === 'Xing-wrong' ? count + 7 : count;
    tag.writeUInt32BE(header === 'Xing-frames-only' ? 1 : 3, 8 + side);
    tag.writeUInt32BE(claimed, 12 + side);
    if (header !== 'Xing-frames-only') tag.writeUInt32BE(total, 16 + side);
    parts.push(tag);
  }
  parts.push(...frames);
  if (random.chance(0.4)) parts.push(id3v1(title));
  return { name: 'mp3-' + n + '-' + header + '.mp3', bytes: Buffer.concat(parts) };
}

// ---- WAV
function chunk(name, body) {
  return Buffer.concat([Buffer.from(name), u32le(body.length), body, Buffer.alloc(body.length % 2)]);
}

function makeWav(random, n) {
  const channels = 1 + random.below(2);
  const bits = random.pick([8, 16, 24]);
  const rate = random.pick([8000, 11025, 22050, 44100, 48000]);
  const kind = random.pick(['pcm', 'pcm', 'float', 'extensible']);
  const sampleBits = kind === 'float' ? 32 : bits;
  const align = channels * sampleBits / 8;
  const frames = rate * (1 + random.below(4)) + random.pick([0, 1, rate - 1, random.below(rate)]);
  let fmt = Buffer.concat([u16le(kind === 'pcm' ? 1 : kind === 'float' ? 3 : 0xfffe), u16le(channels), u32le(rate),
    u32le(rate * align), u16le(align), u16le(sampleBits)]);
  if (kind === 'extensible') {
    // cbSize, valid bits, channel mask, then the PCM subformat's GUID.
    fmt = Buffer.concat([fmt, u16le(22), u16le(bits), u32le(channels === 1 ? 4 : 3),
      Buffer.from('0100000000001000800000aa00389b71', 'hex')]);
  }
  const chunks = [chunk('fmt ', fmt)];
  const title = Buffer.from('Wave ' + n + (random.chance(0.5) ? '!' : '') + '\0');
  const info = chunk('LIST', Buffer.concat([Buffer.from('INFO'), chunk('INAM', title)]));
  if (random.chance(0.5)) chunks.push(info);
  chunks.push(chunk('data', Buffer.alloc(frames * align + (random.chance(0.3) ? 1 : 0))));
  if (random.chance(0.5)) chunks.push(chunk('junk', Buffer.alloc(1 + random.below(99))));
  const body = Buffer.concat([Buffer.from('WAVE'), ...chunks]);
  return { name: 'wav-' + n + '-' + kind + '.wav', bytes: Buffer.concat([Buffer.from('RIFF'), u32le(body.length), body]) };
}

// AIFF, big-endian; its NAME chunk is no tag to the audio library of
// reelcalc-list, so the file's name is its title.
function makeAiff(random, n) {
  const be16 = (v) => Buffer.from([(v >> 8) & 255, v & 255]);
  const ck = (name, body) => Buffer.concat([Buffer.from(name), u32be(body.length), body, Buffer.alloc(body.length % 2)]);
  const rate = random.pick([8000, 22050, 44100, 48000]);
  const channels = 1 + random.below(2);
  const frames = rate * (1 + random.below(5)) + random.below(rate);
  const shift = Math.floor(Math.log2(rate));
  const extended = Buffer.alloc(10);
  extended.writeUInt16BE(16383 + shift, 0);
  extended.writeBigUInt64BE(BigInt(rate) << BigInt(63 - shift), 2);
  const comm = ck('COMM', Buffer.concat([be16(channels), u32be(frames), be16(16), extended]));
  const chunks = [comm];
  if (random.chance(0.5)) chunks.push(ck('NAME', Buffer.from('Aiff ' + n)));
  chunks.push(ck('SSND', Buffer.alloc(8 + frames * channels * 2)));
  const body = Buffer.concat([Buffer.from('AIFF'), ...chunks]);
  return { name: 'aiff-' + n + '.aiff', bytes: Buffer.concat([Buffer.from('FORM'), u32be(body.length), body]) };
}

// ---- Vorbis comments, FLAC and Ogg
function comments(fields) {
  const vendor = Buffer.from('reelcalc test');
  const list = fields.map((field) => Buffer.from(field));
  return Buffer.concat([u32le(vendor.length), vendor, u32le(list.length), ...list.flatMap((f) => [u32le(f.length), f])]);
}

function streaminfo(rate, channels, samples) {
  const info = Buffer.alloc(34);
  info.writeUInt16BE(4096, 0);
  info.writeUInt16BE(4096, 2);
  info[10] = (rate >> 12) & 255;
  info[11] = (rate >> 4) & 255;
  info[12] = ((rate & 15) << 4) | ((channels - 1) << 1) | 0;
  info[13] = (15 << 4) | Math.floor(samples / 2 ** 32);
  info.writeUInt32BE(samples % 2 ** 32, 14);
  return info;
}

function makeFlac(random, n) {
  const rate = random.pick([8000, 44100, 48000, 96000]);
  const samples = rate * (1 + random.below(200)) + random.below(rate);
  const block = (type, body, last) => Buffer.concat([Buffer.from([(last ? 128 : 0) | type, body.length >> 16, (body.length >> 8) & 255, body.length & 255]), body]);
  const fields = random.chance(0.8) ? ['title=Flac ' + n, 'ARTIST=The Generators', 'TITLE=not the first'] : ['ALBUM=none'];
  const blocks = [block(0, streaminfo(rate, 2, samples), false)];
  if (random.chance(0.5)) blocks.push(block(1, Buffer.alloc(random.below(5000)), false));
  blocks.push(block(4, comments(fields), false), block(1, Buffer.alloc(100), true));
  return { name: 'flac-' + n + '.flac', bytes: Buffer.concat([Buffer.from('fLaC'), ...blocks, Buffer.alloc(200)]) };
}

const CRC_TABLE = Array.from({ length: 256 }, (_, i) => {
  let r = i << 24;
  for (let k = 0; k < 8; ++k) r = (r & 0x80000000) ? ((r << 1) ^ 0x04c11db7) : (r << 1);
  return r >>> 0;
});
function oggCrc(bytes) {
  let crc = 0;
  for (const b of bytes) crc = ((crc << 8) ^ CRC_TABLE[((crc >>> 24) ^ b) & 255]) >>> 0;
  return crc;
}

// Pages of one stream: packets laced into pages of at most `most` bytes.
function oggPages(packets, granules, serial, most) {
  const pages = [];
  let sequence = 0;
  packets.forEach((packet, p) => {
    let at = 0;
    do {
      const size = Math.min(packet.length - at, most);
      const end = at + size === packet.length;
      const lacing = [];
      for (let left = size; left >= 255; left -= 255) lacing.push(255);
      if (end) lacing.push(size % 255); else if (size % 255) throw new Error('pages of 255 bytes each');
      const header = Buffer.alloc(27);
      header.write('OggS', 0);
      header[5] = (at > 0 ? 1 : 0) | (p === 0 ? 2 : 0) | (p === packets.length - 1 && end ? 4 : 0);
      const granule = end ? granules[p] : -1;
      header.writeBigInt64LE(BigInt(granule), 6);
      header.writeUInt32LE(serial, 14);
      header.writeUInt32LE(sequence++, 18);
      header[26] = lacing.length;
      const page = Buffer.concat([header, Buffer.from(lacing), packet.subarray(at, at + size)]);
      page.writeUInt32LE(oggCrc(page), 22);
      pages.push(page);
      at += size;
    } while (at < packet.length);
  });
  return Buffer.concat(pages);
}

// A count of samples that a rounding to milliseconds first keeps on its
// side of the second, so that the list is the same by either rule.
function clearOfRounding(samples, rate) {
  const part = samples % rate;
  return part === 0 || part * 1000 >= rate ? samples : samples - part;
}

function makeOgg(random, n) {
  const opus = random.chance(0.5);
  const serial = 1 + random.below(1e9);
  const rate = opus ? 48000 : random.pick([8000, 22050, 44100]);
  const preSkip = opus ? random.pick([0, 312, 3840]) : 0;
  const samples = clearOfRounding(rate * (1 + random.below(300)) + random.below(rate), rate);
  const head = opus
    ? Buffer.concat([Buffer.from('OpusHead'), Buffer.from([1, 2]), u16le(preSkip), u32le(44100), u16le(0), Buffer.from([0])])
    : Buffer.concat([Buffer.from('\x01vorbis', 'latin1'), u32le(0), Buffer.from([2]), u32le(rate), u32le(0), u32le(96000), u32le(0), Buffer.from([0xb8, 1])]);
  // A cover in the comments makes them span pages.
  const fields = ['TITLE=' + (opus ? 'Opus ' : 'Vorbis ') + n, 'ARTIST=The Generators'];
  if (random.chance(0.4)) fields.unshift('METADATA_BLOCK_PICTURE=' + 'A'.repeat(3000 + random.below(200000)));
  const tags = Buffer.concat([opus ? Buffer.from('OpusTags') : Buffer.from('\x03vorbis', 'latin1'), comments(fields), opus ? Buffer.alloc(0) : Buffer.from([1])]);
  const packets = [head, tags];
  const granules = [0, 0];
  if (!opus) { packets.push(Buffer.concat([Buffer.from('\x05vorbis', 'latin1'), Buffer.alloc(40)])); granules.push(0); }
  const audioPackets = 3 + random.below(20);
  for (let i = 1; i <= audioPackets; ++i) {
    packets.push(Buffer.alloc(20 + random.below(2000), i));
    granules.push(Math.floor((samples + preSkip) * i / audioPackets));
  }
  const most = 255 * (4 + random.below(60));
  let bytes = oggPages(packets, granules, serial, most);
  // TagLib, which reelcalc-list reads with, looks for the last page in
  // blocks of 1024 bytes back from the end, and misses it where its
  // "OggS" straddles two blocks: a last page of 1021 to 1023 bytes (modulo
  // 1024) is timed by the page before it. Such files are made otherwise.
  while ([1021, 1022, 1023].includes((bytes.length - bytes.lastIndexOf('OggS')) % 1024)) {
    packets[packets.length - 1] = Buffer.concat([packets[packets.length - 1], Buffer.alloc(8)]);
    bytes = oggPages(packets, granules, serial, most);
  }
  return { name: (opus ? 'opus-' : 'vorbis-') + n + (opus ? '.opus' : '.ogg'), bytes };
}

function makeFolder(folder, seed) {
  const random = makeRandom(seed);
  const makers = [makeMp3, makeMp3, makeMp3, makeWav, makeAiff, makeFlac, makeOgg, makeOgg];
  fs.mkdirSync(path.join(folder, 'more'), { recursive: true });
  for (let n = 1; n <= 48; ++n) {
    const file = random.pick(makers)(random, n);
    fs.writeFileSync(path.join(folder, n % 5 === 0 ? 'more' : '', file.name), file.bytes);
  }
}

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

test('generated audio files give in the page the list reelcalc-list writes', async () => {
  for (const seed of [1, 22, 333]) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-generated-'));
    try {
      makeFolder(folder, seed);
      const native = spawnSync(settings.reelcalcList, [folder]);
      const page = await openPage(browser.context);
      await page.setInputFiles('#audio-folder', folder);
      await page.waitForFunction(() => /songs? read from the files|too many songs/.test(document.getElementById('song-messages').textContent));
      const text = await page.evaluate(() => window.reelcalc.songListText());
      const messages = await page.textContent('#song-messages');
      await page.close();
      assert.strictEqual(native.status, 0, native.stderr.toString());
      assert.match(messages, /48 songs read/);
      assert.strictEqual(listPart(text), listPart(native.stdout.toString('utf8')), 'seed ' + seed);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  }
});

test('a long Ogg file is read only at its first and last pages', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-long-ogg-'));
  try {
    const rate = 44100, samples = rate * 600 + 123;
    const head = Buffer.concat([Buffer.from('\x01vorbis', 'latin1'), u32le(0), Buffer.from([2]), u32le(rate), u32le(0),
      u32le(96000), u32le(0), Buffer.from([0xb8, 1])]);
    const tags = Buffer.concat([Buffer.from('\x03vorbis', 'latin1'), comments(['TITLE=Ten Minutes', 'ARTIST=Long Player']), Buffer.from([1])]);
    const packets = [head, tags, Buffer.concat([Buffer.from('\x05vorbis', 'latin1'), Buffer.alloc(40)])];
    const granules = [0, 0, 0];
    const count = 640;
    for (let i = 1; i <= count; ++i) {
      packets.push(Buffer.alloc(255 * 128, i));
      granules.push(Math.floor(samples * i / count));
    }
    const file = path.join(folder, 'long.ogg');
    fs.writeFileSync(file, oggPages(packets, granules, 7, 255 * 255));
    const native = spawnSync(settings.reelcalcList, [folder]);
    const page = await openPage(browser.context);
    await page.evaluate(() => {
      window.bytesRead = 0;
      const plain = Blob.prototype.arrayBuffer;
      Blob.prototype.arrayBuffer = function (...args) { window.bytesRead += this.size; return plain.apply(this, args); };
      const stream = Blob.prototype.stream;
      Blob.prototype.stream = function (...args) { window.bytesRead += this.size; return stream.apply(this, args); };
    });
    await page.setInputFiles('#audio-files', file);
    await page.waitForFunction(() => /songs? read from the files/.test(document.getElementById('song-messages').textContent));
    const text = await page.evaluate(() => window.reelcalc.songListText());
    const bytesRead = await page.evaluate(() => window.bytesRead);
    await page.close();
    assert.strictEqual(listPart(text), listPart(native.stdout.toString('utf8')));
    assert.match(text, /^Long Player - Ten Minutes\n10:01$/m);
    assert.ok(bytesRead < 1 << 20, bytesRead + ' bytes read of ' + fs.statSync(file).size);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

// TagLib looks for an Ogg file's last page in blocks of 1024 bytes back
// from the end and misses an "OggS" that straddles two of them: a file
// whose last page is 1022 bytes long is timed by the page before. The page
// reads the last page wherever it starts.
test('an Ogg file whose last page is 1022 bytes long is timed by that page', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-last-page-'));
  try {
    const rate = 8000, samples = rate * 90;
    const head = Buffer.concat([Buffer.from('\x01vorbis', 'latin1'), u32le(0), Buffer.from([1]), u32le(rate), u32le(0),
      u32le(16000), u32le(0), Buffer.from([0xb8, 1])]);
    const tags = Buffer.concat([Buffer.from('\x03vorbis', 'latin1'), comments(['TITLE=Last Page']), Buffer.from([1])]);
    // The last page: 27 bytes of header, 4 lacing values and 991 of audio.
    const packets = [head, tags, Buffer.concat([Buffer.from('\x05vorbis', 'latin1'), Buffer.alloc(40)]),
      Buffer.alloc(5000, 1), Buffer.alloc(991, 2)];
    const bytes = oggPages(packets, [0, 0, 0, samples / 2, samples], 9, 255 * 20);
    assert.strictEqual(bytes.length - bytes.lastIndexOf('OggS'), 1022);
    fs.writeFileSync(path.join(folder, 'last-page.ogg'), bytes);
    const page = await openPage(browser.context);
    await page.setInputFiles('#audio-folder', folder);
    await page.waitForFunction(() => /songs? read from the files/.test(document.getElementById('song-messages').textContent));
    const text = listPart(await page.evaluate(() => window.reelcalc.songListText()));
    await page.close();
    assert.match(text, /^Last Page\n1:30$/m);
    const native = listPart(spawnSync(settings.reelcalcList, [folder]).stdout.toString('utf8'));
    await t.test('as reelcalc-list times it', { todo: native !== text && 'reelcalc-list here lists ' + JSON.stringify(native.split('\n').slice(3, 5)) }, () => {
      assert.strictEqual(text, native);
    });
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

// Kinds the module's readers leave to the tag reader (WavPack, WMA):
// timed from the samples it counts, else its duration, rounded up as the
// list rounds; made with ffmpeg where it is installed.
test('files the tag reader times give the list reelcalc-list writes', async (t) => {
  const ffmpeg = spawnSync('ffmpeg', ['-version']);
  if (ffmpeg.status !== 0) { t.skip('no ffmpeg here to make the files'); return; }
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-tag-timed-'));
  try {
    for (const [name, codec, seconds, title] of [['packed.wv', 'wavpack', 61.2, 'Packed'], ['windows.wma', 'wmav2', 3.7, 'Windows']]) {
      const made = spawnSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', 'anullsrc=r=8000:cl=mono', '-t', String(seconds),
        '-c:a', codec, '-metadata', 'title=' + title, path.join(folder, name)]);
      assert.strictEqual(made.status, 0, made.stderr.toString());
    }
    const native = spawnSync(settings.reelcalcList, [folder]);
    assert.strictEqual(native.status, 0, native.stderr.toString());
    const page = await openPage(browser.context);
    await page.setInputFiles('#audio-folder', folder);
    await page.waitForFunction(() => /songs? read from the files/.test(document.getElementById('song-messages').textContent));
    const text = await page.evaluate(() => window.reelcalc.songListText());
    await page.close();
    assert.match(text, /^Packed\n1:02$/m);
    assert.strictEqual(listPart(text), listPart(native.stdout.toString('utf8')));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

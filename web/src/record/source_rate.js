// The rate an audio file's samples are counted at, read from its first
// bytes, so that the browser decodes it without resampling and its played
// samples are counted as reelcalc-render counts them. And, for Ogg Vorbis,
// the count its last page gives, which ends the song within its last
// packet. Pure: bytes in, numbers out; null where the bytes do not say.

const MP3_RATES = [[11025, 12000, 8000], null, [22050, 24000, 16000], [44100, 48000, 32000]];

function ascii(bytes, at, n) {
  let s = '';
  for (let i = 0; i < n && at + i < bytes.length; ++i) s += String.fromCharCode(bytes[at + i]);
  return s;
}

function u32be(b, at) { return ((b[at] << 24) >>> 0) + (b[at + 1] << 16) + (b[at + 2] << 8) + b[at + 3]; }
function u32le(b, at) { return b[at] + (b[at + 1] << 8) + (b[at + 2] << 16) + ((b[at + 3] << 24) >>> 0); }

// STREAMINFO's rate: 20 bits from its 11th byte.
function flacRate(b, at) {
  return (b[at + 10] << 12) | (b[at + 11] << 4) | (b[at + 12] >> 4);
}

function wavRate(b) {
  for (let at = 12; at + 8 <= b.length;) {
    const size = u32le(b, at + 4);
    if (ascii(b, at, 4) === 'fmt ') return u32le(b, at + 12);
    at += 8 + size + (size & 1);
  }
  return null;
}

// The 80-bit extended float of an AIFF COMM chunk.
function aiffRate(b) {
  for (let at = 12; at + 8 <= b.length;) {
    const size = u32be(b, at + 4);
    if (ascii(b, at, 4) === 'COMM') {
      const p = at + 8 + 8;
      const exponent = ((b[p] & 0x7f) << 8 | b[p + 1]) - 16383;
      const mantissa = u32be(b, p + 2) * 2 ** -31;
      return Math.round(mantissa * 2 ** exponent);
    }
    at += 8 + size + (size & 1);
  }
  return null;
}

function oggRate(b) {
  // The first page's first packet: the stream's identification header.
  const segments = b[26];
  const p = 27 + segments;
  if (ascii(b, p, 7) === '\x01vorbis') return u32le(b, p + 12);
  if (ascii(b, p, 8) === 'OpusHead') return 48000;
  if (ascii(b, p, 5) === '\x7fFLAC' && ascii(b, p + 9, 4) === 'fLaC') return flacRate(b, p + 13 + 4);
  return null;
}

function mp3Rate(b) {
  let at = 0;
  if (ascii(b, 0, 3) === 'ID3' && b.length > 10) {
    at = 10 + ((b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f)) + (b[5] & 0x10 ? 10 : 0);
  }
  for (; at + 4 <= b.length; ++at) {
    if (b[at] !== 0xff || (b[at + 1] & 0xe0) !== 0xe0) continue;
    const version = (b[at + 1] >> 3) & 3, layer = (b[at + 1] >> 1) & 3, index = (b[at + 2] >> 2) & 3;
    if (version === 1 || layer === 0 || index === 3 || (b[at + 2] >> 4) === 15) continue;
    return MP3_RATES[version][index];
  }
  return null;
}

// MP4: the audio sample entry's rate (16.16) in the first 'mp4a' box, or
// the media header's time scale.
function mp4Rate(b) {
  for (let at = 0; at + 4 <= b.length; ++at) {
    if (b[at] === 0x6d && ascii(b, at, 4) === 'mp4a') {
      // type, 6 reserved, index, 8 reserved, channels, bits, 4 reserved, rate.
      const rate = (b[at + 4 + 24] << 8) | b[at + 4 + 25];
      if (rate > 0) return rate;
    }
  }
  return null;
}

// The rate to decode at, from the file's first bytes (64 KiB are plenty):
// null for a file these rules do not read.
export function sourceRate(bytes) {
  const b = bytes;
  if (b.length < 12) return null;
  const head = ascii(b, 0, 4);
  let rate = null;
  if (head === 'RIFF' && ascii(b, 8, 4) === 'WAVE') rate = wavRate(b);
  else if (head === 'FORM' && /^AIF[FC]$/.test(ascii(b, 8, 4))) rate = aiffRate(b);
  else if (head === 'fLaC') rate = flacRate(b, 8);
  else if (head === 'OggS') rate = oggRate(b);
  else if (ascii(b, 4, 4) === 'ftyp') rate = mp4Rate(b);
  else rate = mp3Rate(b);
  return rate >= 1000 && rate <= 768000 ? rate : null;
}

// An Ogg Vorbis file's played samples: its last page's granule position;
// null for any other file.
export function vorbisSamples(bytes) {
  const b = bytes;
  if (ascii(b, 0, 4) !== 'OggS' || ascii(b, 28 + b[26] - 1, 7) !== '\x01vorbis') return null;
  for (let at = b.length - 27; at >= 0; --at) {
    if (b[at] !== 0x4f || ascii(b, at, 4) !== 'OggS') continue;
    const low = u32le(b, at + 6), high = u32le(b, at + 10);
    if (high === 0xffffffff) continue;
    const granule = high * 4294967296 + low;
    return granule > 0 ? granule : null;
  }
  return null;
}

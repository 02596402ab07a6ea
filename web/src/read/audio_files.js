// Songs from audio files: those chosen with the file or folder chooser, or
// dropped on the page. Each file's length comes from the module's reader,
// from only the parts of the file that it needs; its title from its tags,
// read by music-metadata, which reads no further than the tags. The songs
// come in the order reelcalc-list lists the same folder, with the same
// titles and times. The tags of Ogg and FLAC files, Vorbis comments, come
// with the length from the bytes the module has read.
import { parseBlob } from 'music-metadata';
import { makeReaders, LENGTH_FOUND, NOT_AUDIO, NO_PLAYING_TIME, READ_BY_TAGS } from './lengths.js';
import { droppedFiles } from './dropped.js';

// Files read at once: enough to keep the disk busy while the module reads
// the parts already there.
const AT_ONCE = 8;

let sharedReaders = null;
// The readers over a module of their own, made once, unless the page hands
// over its own module (options.module).
function readersFor(options) {
  if (options.module) return Promise.resolve(options.module).then((Module) => makeReaders(Module));
  if (!sharedReaders) sharedReaders = self.createReelcalcModule().then((Module) => makeReaders(Module));
  return sharedReaders;
}

// The files of a chooser or of a list of files, with their paths relative
// to the chosen folder (a folder chooser's paths start with its name). The
// folder chooser's path writes a '\\' in a name as '/', where the file's
// own name keeps it: the path ends in the name as the system has it, so
// that a\\b.ogg is that file and not b.ogg in a folder a.
function chosenFiles(files) {
  return [...files].map((file) => {
    const rel = file.webkitRelativePath || '';
    const asWritten = file.name.replace(/\\/g, '/');
    const folders = rel.endsWith('/' + asWritten) ? rel.slice(0, rel.length - asWritten.length).split('/').slice(1, -1) : null;
    const relative = folders ? folders.concat(file.name).join('/') : rel.split('/').slice(1).join('/');
    return { file, path: relative || file.name, folder: rel.includes('/') ? rel.slice(0, rel.indexOf('/')) : '' };
  });
}

// Each read of a file costs the browser a trip to the disk, whatever its
// size: a file is read in parts of at least this size, kept for the length
// reader and the tag reader both.
const LEAST_READ = 64 << 10;

// The parts of a file read so far, and a stand-in for the file that the
// tag reader reads through them (it asks only for its size, its type and
// slices' bytes), so that it reads no part twice and the length's parts
// not at all.
function partsOf(file) {
  const parts = [];
  async function read(start, end) {
    end = Math.min(end, file.size);
    let part = parts.find((p) => p.offset <= start && p.offset + p.bytes.length >= end);
    if (!part) {
      // Near the end, the part read ends there: tags at the end come in one read.
      const from = Math.max(0, Math.min(start, file.size - LEAST_READ));
      const to = Math.min(file.size, Math.max(end, from + LEAST_READ));
      part = { offset: from, bytes: new Uint8Array(await file.slice(from, to).arrayBuffer()) };
      parts.push(part);
    }
    return part.bytes.subarray(start - part.offset, end - part.offset);
  }
  const blob = {
    size: file.size, type: file.type, name: file.name,
    slice: (start, end) => ({ arrayBuffer: async () => (await read(start, end)).slice().buffer }),
  };
  return { read, blob };
}

// The tags the title needs; none where the tag reader cannot read them, so
// that the file's name stands in. Should the stand-in not do for the tag
// reader, the file itself is read.
async function tagsOf(parts, file, duration) {
  const options = { duration, skipCovers: true };
  try {
    return await parseBlob(parts.blob, options);
  } catch (_) {
    try {
      return await parseBlob(file, options);
    } catch (_) {
      return null;
    }
  }
}

// One file: { song } or { message }.
async function readOne(readers, entry) {
  const result = await readSong(readers, entry);
  if (result.message) result.message += ' (left out)';
  return result;
}
async function readSong(readers, { file, path, folder }) {
  const parts = partsOf(file);
  let length;
  try {
    length = await readers.length(path, file.size, (offset, size) => parts.read(offset, offset + size));
  } catch (error) {
    return { message: path + ': ' + (error && error.message ? error.message : String(error)) };
  }
  if (length.status === NOT_AUDIO || length.status === NO_PLAYING_TIME) {
    return { message: path + ': ' + readers.reason(length.status) };
  }
  const metadata = length.tags ? { common: length.tags } : await tagsOf(parts, file, length.status === READ_BY_TAGS);
  if (length.status === READ_BY_TAGS) {
    const timed = metadata && readers.tagLength(metadata.format || {});
    if (!metadata) return { message: path + ': ' + readers.reason(NOT_AUDIO) };
    if (!timed) return { message: path + ': ' + readers.reason(NO_PLAYING_TIME) };
    length = { status: LENGTH_FOUND, ...timed };
  }
  const common = (metadata && metadata.common) || {};
  const title = readers.songTitle(common.artist || '', common.title || '', path);
  // The album falls back on the folder's name, the chosen one's too.
  const album = readers.songAlbum(common.album || '', folder ? folder + '/' + path : path);
  return { song: { title, seconds: length.seconds, path, lengthMs: length.lengthMs, album, file } };
}

// Reads the songs of `source`: a FileList or an array of File (from a
// chooser), or the DataTransfer of a drop, which must be handed over
// within the drop's own handler (its items are gone once the handler
// returns). onSong({ index, count, song, message }) is called for each
// audio file as soon as it and those before it are read, in list order:
// index counts from 0 of count; song is null, with message saying why,
// for a file left out. Resolves to { songs, messages }: the songs in
// reelcalc-list's folder order, and why files were left out or could not
// be reached, each a sentence to show as it is. options.module: the page's
// instance of the module (or a promise of it), to read with instead of one
// of the reader's own.
export async function readAudioItems(source, onSong = () => {}, options = {}) {
  const isDrop = source && typeof source.items === 'object' && typeof source.getData === 'function';
  // Taken at once: a drop's items can be asked only now.
  const readersReady = readersFor(options);
  const dropped = isDrop ? droppedFiles(source, readersReady.then((readers) => readers.hiddenName)) : null;
  const readers = await readersReady;
  const messages = [];
  let entries;
  if (dropped) {
    const got = await dropped;
    entries = got.files.map((entry) => Object.assign({ folder: got.folder || '' }, entry));
    messages.push(...got.messages);
  } else {
    entries = chosenFiles(source || []);
  }
  const order = readers.folderOrder(entries.map((entry) => entry.path));
  const ordered = order.map((i) => entries[i]);
  const count = ordered.length;
  const results = new Array(count);
  let next = 0, told = 0;
  const tell = () => {
    for (; told < count && results[told]; ++told) {
      const result = results[told];
      onSong({ index: told, count, song: result.song || null, message: result.message || null });
    }
  };
  async function worker() {
    for (let i; (i = next++) < count;) {
      results[i] = await readOne(readers, ordered[i]);
      tell();
    }
  }
  await Promise.all(Array.from({ length: Math.min(AT_ONCE, count) }, worker));
  const songs = [];
  for (const result of results) {
    if (result.song) songs.push(result.song); else messages.push(result.message);
  }
  return { songs, messages };
}

// Songs from audio files chosen or dropped, by reelcalc-list's rules: in
// its folder order, titled from the tags or the file's name, each length
// rounded up to whole seconds; a file that gives no song is named with the
// reason and left out.
import { parseBlob } from 'music-metadata';
import { engineReady } from '../page/engine_here.js';

// The files of a chooser (a FileList or an array of File: a folder's carry
// their path within it) or of a drop, each with its path from the chosen
// folder.
async function entriesOf(source) {
  if (source && source.items && typeof source.items[Symbol.iterator] === 'function' && !(source instanceof Array)) {
    return droppedEntries(source);
  }
  return [...source].map((file) => {
    const relative = file.webkitRelativePath ? file.webkitRelativePath.split('/').slice(1).join('/') : '';
    return { file, path: relative || file.name };
  });
}

async function droppedEntries(dataTransfer) {
  const entries = [];
  const items = [...dataTransfer.items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
  const folderDropped = items.length === 1 && items[0].isDirectory;
  async function walk(entry, path) {
    if (entry.isFile) {
      const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
      entries.push({ file, path });
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (!batch.length) break;
        for (const child of batch) await walk(child, path ? path + '/' + child.name : child.name);
      }
    }
  }
  for (const item of items) await walk(item, folderDropped ? '' : item.name);
  return entries;
}

// A song from an audio file, or the reason it cannot be had.
async function readAudio(engine, entry) {
  let metadata;
  try {
    metadata = await parseBlob(entry.file, { duration: true, skipCovers: true });
  } catch (_) {
    return { problem: engine.message('not audio') };
  }
  const format = metadata.format || {};
  const common = metadata.common || {};
  let lengthMs = 0;
  let seconds = 0;
  if (format.numberOfSamples > 0 && format.sampleRate > 0 &&
      ['FLAC', 'WAVE', 'AIFF', 'WavPack', 'Monkey\'s Audio'].some((c) => (format.container || '').startsWith(c))) {
    seconds = Math.ceil(format.numberOfSamples / format.sampleRate);
    lengthMs = Math.ceil(format.numberOfSamples * 1000 / format.sampleRate);
  } else if (format.duration > 0) {
    lengthMs = Math.round(format.duration * 1000);
    seconds = engine.secondsRoundedUp(lengthMs);
  }
  if (!(seconds > 0)) return { problem: engine.message('no playing time') };
  const title = engine.songTitle(common.artist || '', common.title || '', entry.path);
  return { song: { title, seconds, path: entry.path, lengthMs, file: entry.file } };
}

// Resolves to { songs: [{ title (bytes), seconds, path, lengthMs, file }],
// messages: [text] }; onSong({ index, count, song }) hears of each song as
// it is read (song null for a file left out).
export async function readAudioItems(source, onSong) {
  // A drop's items are there only while its event runs: taken first.
  const listed = entriesOf(source);
  const engine = await engineReady;
  const entries = await listed;
  const ordered = engine.folderOrder(entries.map((entry) => entry.path)).map((i) => entries[i]);
  const songs = [];
  const messages = [];
  let done = 0;
  const results = await Promise.all(ordered.map(async (entry) => {
    const result = await readAudio(engine, entry);
    if (onSong) onSong({ index: done++, count: ordered.length, song: result.song || null });
    return result;
  }));
  results.forEach((result, i) => {
    if (result.song) songs.push(result.song); else messages.push(ordered[i].path + ': ' + result.problem + ' (left out)');
  });
  return { songs, messages };
}

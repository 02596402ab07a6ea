// The files of a drop, with their paths. A page opened from a file (as the
// README says to open it) cannot read a dropped item through its file
// system entry: Chromium refuses to make a URL for it ("A URI supplied to
// the API was malformed"). So each item is read through its file system
// handle where the browser has them, else through its entry (as over
// http), else, for a file, as the plain file the drop carries; a folder
// that none of these can read is named in a message that points at the
// folder chooser.

const CHOOSE_INSTEAD = 'choose it with "A folder…" or its files with "Audio files…" instead.';

// hidden(name): whether a folder's listing passes over the name, as the
// module's rule has it; such a tree is not walked at all.
async function walkHandle(handle, path, out, hidden) {
  if (handle.kind === 'file') {
    out.push({ file: await handle.getFile(), path });
    return;
  }
  for await (const [name, child] of handle.entries()) {
    if (!hidden(name)) await walkHandle(child, path ? path + '/' + name : name, out, hidden);
  }
}

async function walkEntry(entry, path, out, hidden) {
  if (entry.isFile) {
    out.push({ file: await new Promise((resolve, reject) => entry.file(resolve, reject)), path });
    return;
  }
  const reader = entry.createReader();
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (!batch.length) break;
    for (const child of batch) {
      if (!hidden(child.name)) await walkEntry(child, path ? path + '/' + child.name : child.name, out, hidden);
    }
  }
}

// One dropped item, by the first way that reads it.
async function readItem({ handle, entry, file }, path, out, messages, hidden) {
  const name = (entry && entry.name) || (file && file.name) || 'the dropped item';
  if (handle) {
    try {
      const h = await handle;
      if (h) {
        const found = [];
        await walkHandle(h, path, found, hidden);
        out.push(...found);
        return;
      }
    } catch (_) { /* the next way */ }
  }
  if (entry) {
    try {
      const found = [];
      await walkEntry(entry, path, found, hidden);
      out.push(...found);
      return;
    } catch (_) { /* the next way */ }
  }
  if (file && !(entry && entry.isDirectory)) {
    out.push({ file, path });
    return;
  }
  messages.push('The browser cannot read the dropped folder "' + name + '" here: ' + CHOOSE_INSTEAD);
}

// Takes what the drop's items offer at once (they are gone after the
// drop's handler), then reads them: resolves to { files: [{ file, path }],
// messages }. A single folder dropped is the chosen folder, so that paths
// start inside it, as with the folder chooser; otherwise each item's path
// starts with its name. hiddenReady: a promise of the rule of hidden
// names (hidden(name) true for a name a folder's listing passes over).
export function droppedFiles(dataTransfer, hiddenReady) {
  const items = [...(dataTransfer.items || [])].filter((item) => item.kind === 'file').map((item) => ({
    handle: item.getAsFileSystemHandle ? item.getAsFileSystemHandle().catch(() => null) : null,
    entry: item.webkitGetAsEntry ? item.webkitGetAsEntry() : null,
    file: item.getAsFile(),
  }));
  // Some drops carry files without items.
  if (!items.length) {
    for (const file of dataTransfer.files || []) items.push({ handle: null, entry: null, file });
  }
  return (async () => {
    const hidden = await hiddenReady;
    const files = [];
    const messages = [];
    const oneFolder = items.length === 1 && await isFolder(items[0]);
    for (const item of items) {
      const name = (item.entry && item.entry.name) || (item.file && item.file.name) || '';
      if (hidden(name) && !oneFolder) continue;
      await readItem(item, oneFolder ? '' : name, files, messages, hidden);
    }
    // The one folder dropped is the chosen folder: its name is where the
    // paths start from.
    const folder = oneFolder ? (items[0].entry && items[0].entry.name) || ((await items[0].handle) || {}).name || '' : '';
    return { files, messages, folder };
  })();
}

async function isFolder({ handle, entry }) {
  if (entry) return entry.isDirectory;
  try {
    const h = handle && await handle;
    return !!h && h.kind === 'directory';
  } catch (_) {
    return false;
  }
}

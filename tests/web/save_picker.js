// A save picker, as the File System Access API offers it, whose file is
// `file` on this machine: each write goes to it at its place, as the
// browser's writable stream would write it. With `failAt`, a write that
// would reach that many bytes fails as a full disk does; with `cancel`,
// the person closes the picker. Resolves to what it saw: { chosen (the
// name suggested), types (the extensions offered), ended ('closed' or
// 'aborted'), written (the bytes that reached the file), largest (the
// largest write) }.
'use strict';
const fs = require('fs');

async function savePicker(page, file, { failAt = 0, cancel = false } = {}) {
  const seen = { chosen: null, types: null, ended: null, written: 0, largest: 0 };
  const fd = fs.openSync(file, 'w');
  await page.exposeFunction('testSaveWrite', (position, base64) => {
    const bytes = Buffer.from(base64, 'base64');
    fs.writeSync(fd, bytes, 0, bytes.length, position);
    seen.written += bytes.length;
    seen.largest = Math.max(seen.largest, bytes.length);
  });
  await page.exposeFunction('testSaveEnd', (how, name, types) => {
    if (name) { seen.chosen = name; seen.types = types; return; }
    seen.ended = how;
    fs.closeSync(fd);
  });
  await page.evaluate(({ failAt, cancel }) => {
    const base64 = (bytes) => new Promise((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result.slice(reader.result.indexOf(',') + 1));
      reader.readAsDataURL(new Blob([bytes]));
    });
    window.showSaveFilePicker = async (options) => {
      if (cancel) throw new DOMException('The user aborted a request.', 'AbortError');
      const types = (options.types || []).flatMap((type) => Object.values(type.accept).flat());
      await window.testSaveEnd('', options.suggestedName, types);
      return {
        name: options.suggestedName,
        async createWritable() {
          let at = 0;
          return {
            async write(chunk) {
              const positioned = chunk && chunk.type === 'write';
              const data = positioned ? chunk.data : chunk;
              if (positioned) at = chunk.position;
              if (failAt && at + data.length >= failAt) throw new DOMException('The disk is full.', 'QuotaExceededError');
              await window.testSaveWrite(at, await base64(data));
              at += data.length;
            },
            async close() { await window.testSaveEnd('closed'); },
            async abort() { await window.testSaveEnd('aborted'); },
          };
        },
      };
    };
  }, { failAt, cancel });
  return seen;
}

// A browser without the File System Access API's save picker.
function withoutSavePicker(page) {
  return page.evaluate(() => { window.showSaveFilePicker = undefined; });
}

module.exports = { savePicker, withoutSavePicker };

// Puts the page together: page.html with its stylesheet, the page's ES
// modules bundled into one script (the tag reader with them), the
// WebAssembly module (already inlined in its JavaScript by emscripten) and
// the bundled scripts of the planner's worker and of the song workers, all
// in one file that needs nothing beside it.
//
//   node web/build-page.js MODULE.js OUT.html
'use strict';
const fs = require('fs');
const path = require('path');

const [modulePath, outPath] = process.argv.slice(2);
if (!modulePath || !outPath) {
  console.error('usage: node web/build-page.js MODULE.js OUT.html');
  process.exit(2);
}
const here = __dirname;
const read = (name) => fs.readFileSync(path.join(here, 'src', name), 'utf8');

let esbuild;
try {
  esbuild = require(path.join(here, 'node_modules', 'esbuild'));
} catch (_) {
  console.error('build-page: web/node_modules is missing; scripts/install-deps runs npm ci there');
  process.exit(1);
}

// One classic script of an entry module and all it imports.
function bundle(entry) {
  const result = esbuild.buildSync({
    entryPoints: [path.join(here, 'src', entry)], bundle: true, format: 'iife', platform: 'browser',
    minify: true, target: 'chrome100', write: false, logLevel: 'warning', legalComments: 'none',
  });
  return result.outputFiles[0].text;
}

// Text inside a script element ends at the first "</script"; none of these
// may hold one.
function inScript(name, text) {
  if (/<\/script/i.test(text)) throw new Error(name + ' holds "</script", which would end its element');
  return text;
}
const parts = {
  STYLE: read('page.css'),
  MODULE: inScript('the module', fs.readFileSync(modulePath, 'utf8')),
  WORKER: inScript('the worker', bundle('worker.js')),
  SONG_WORKER: inScript('the song worker', bundle('record/song_worker.js')),
  PAGE: inScript('the page', bundle('page/main.js')),
};
// Each place holder is replaced by a function, so that "$&" and the like in
// the sources stay as they are.
let page = read('page.html');
for (const [key, text] of Object.entries(parts)) {
  const marker = '/*' + key + '*/';
  if (!page.includes(marker)) throw new Error('page.html has no ' + marker);
  page = page.replace(marker, () => text);
}
fs.mkdirSync(path.dirname(outPath), { recursive: true });
fs.writeFileSync(outPath, page);

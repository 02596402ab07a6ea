// Puts the page together: page.html with its stylesheet, the bundled tag
// reader, the page's script, and the WebAssembly module (already inlined in
// its JavaScript by emscripten) with the worker's script, all in one file
// that needs nothing beside it.
//
//   node web/build-page.js MODULE.js OUT.html
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [modulePath, outPath] = process.argv.slice(2);
if (!modulePath || !outPath) {
  console.error('usage: node web/build-page.js MODULE.js OUT.html');
  process.exit(2);
}
const here = __dirname;
const read = (name) => fs.readFileSync(path.join(here, 'src', name), 'utf8');

// music-metadata is an ES module with dependencies of its own, the page's
// script imports modules of its own: one script each.
const esbuild = path.join(here, 'node_modules', 'esbuild', 'bin', 'esbuild');
if (!fs.existsSync(esbuild)) {
  console.error('build-page: web/node_modules is missing; scripts/install-deps runs npm ci there');
  process.exit(1);
}
const bundle = (name, ...flags) => execFileSync(esbuild, [path.join(here, 'src', name), '--bundle', '--format=iife',
  '--platform=browser', '--target=chrome100', '--log-level=warning', ...flags], { encoding: 'utf8', maxBuffer: 64 << 20 });
const audio = bundle('audio.js', '--minify');
// The page's script imports its drawing modules (src/draw).
const pageScript = bundle('page.js');

// Text inside a script element ends at the first "</script"; none of these
// may hold one.
function inScript(name, text) {
  if (/<\/script/i.test(text)) throw new Error(name + ' holds "</script", which would end its element');
  return text;
}
const parts = {
  STYLE: read('page.css'),
  MODULE: inScript('the module', fs.readFileSync(modulePath, 'utf8') + '\n' + read('engine.js')),
  WORKER: inScript('worker.js', read('worker.js')),
  AUDIO: inScript('the tag reader', audio),
  PAGE: inScript('page.js', pageScript),
};
// Each place holder is replaced by a function, so that "$&" and the like in
// the sources stay as they are.
let page = read('page.html');
for (const [key, text] of Object.entries(parts)) {
  const marker = key === 'STYLE' ? '/*STYLE*/' : '/*' + key + '*/';
  if (!page.includes(marker)) throw new Error('page.html has no ' + marker);
  page = page.replace(marker, () => text);
}
fs.mkdirSync(path.dirname(outPath), { recursive: true });
fs.writeFileSync(outPath, page);

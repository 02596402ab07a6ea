// The door to the page's module, in Node: every function the page's
// script calls is declared in src/web/door.h, every function declared
// there is one the built module exports, and the one decoder of answers
// (module_bytes.js) reads the module's answers to their last byte and
// refuses one cut short.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');

const top = path.resolve(__dirname, '..', '..');
const moduleFile = path.join(path.dirname(process.env.REELCALC_PAGE || path.join(top, 'build-web', 'reelcalc.html')), 'module', 'reelcalc-module.js');

// The names door.h declares, each as the module names it (_rc_...).
function declared() {
  const header = fs.readFileSync(path.join(top, 'src', 'web', 'door.h'), 'utf8');
  return new Set([...header.matchAll(/^RC_EXPORT\b[^(]*?\b(rc_\w+)\s*\(/gm)].map((m) => '_' + m[1]));
}

// The module's functions the page's script calls, by file.
function called() {
  const out = new Map();
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file);
      else if (entry.name.endsWith('.js')) {
        for (const m of fs.readFileSync(file, 'utf8').matchAll(/\b(_rc_\w+)\b/g)) {
          if (!out.has(m[1])) out.set(m[1], path.relative(top, file));
        }
      }
    }
  };
  walk(path.join(top, 'web', 'src'));
  return out;
}

let Module;
test.before(async () => { Module = await require(moduleFile)(); });

test('every function the page calls is declared in door.h, and the module exports each', () => {
  const names = declared();
  assert.ok(names.size >= 40, 'door.h declares ' + names.size + ' functions');
  for (const [name, file] of called()) {
    assert.ok(names.has(name), file + ' calls ' + name + ', which src/web/door.h does not declare');
  }
  for (const name of [...names, '_malloc', '_free']) {
    assert.strictEqual(typeof Module[name], 'function', 'the module does not export ' + name);
  }
});

// The list is door.h alone: each function the door's files define is
// declared there, none is marked on its own, and the build names no
// export but the allocator's.
test('door.h is the one list of exports', () => {
  const header = fs.readFileSync(path.join(top, 'src', 'web', 'door.h'), 'utf8');
  const names = new Set([...header.matchAll(/\b(rc_\w+)\s*\(/g)].map((m) => m[1]));
  const web = path.join(top, 'src', 'web');
  for (const file of fs.readdirSync(web).filter((name) => name.endsWith('.cc'))) {
    const source = fs.readFileSync(path.join(web, file), 'utf8');
    assert.ok(!source.includes('EMSCRIPTEN_KEEPALIVE'), file + ' marks an export of its own: declare it in door.h with RC_EXPORT');
    for (const m of source.matchAll(/^(?!static\b)(?:[A-Za-z][\w:<>]*[\s*&]+)+(rc_\w+)\s*\(/gm)) {
      assert.ok(names.has(m[1]), file + ' defines ' + m[1] + ', which src/web/door.h does not declare');
    }
  }
  const build = fs.readFileSync(path.join(top, 'web', 'CMakeLists.txt'), 'utf8');
  assert.deepStrictEqual(build.match(/-sEXPORTED_FUNCTIONS=(\S*)/)[1].split(','), ['_malloc', '_free']);
});

test('the answers read to their last byte, and an answer cut short is refused', async () => {
  const { moduleBytes, AnswerReader, record } = await import(pathToFileURL(path.join(top, 'web', 'src', 'module_bytes.js')).href);
  const { withBytes, answer } = moduleBytes(Module);
  const encoder = new TextEncoder();

  Module._rc_playlist_name(3, 'A'.charCodeAt(0));
  let a = answer();
  assert.strictEqual(a.text(), 'Combination 3, side A');
  assert.strictEqual(a.more(), false);

  const title = new Uint8Array([0x43, 0x61, 0x66, 0xe9]); // Latin-1, no UTF-8
  const albums = record([['bytes', encoder.encode('A')], ['bytes', encoder.encode('A')], ['bytes', title]]);
  withBytes([albums], (b, n) => Module._rc_album_runs(b, n));
  a = answer();
  const runs = [];
  for (let n = a.u32(); n > 0; --n) runs.push([a.u32(), a.u32()]);
  assert.strictEqual(a.more(), false);
  assert.ok(runs.length >= 1);

  // A record of a number, a float and bytes, and the same cut short.
  const whole = record([['u32', 7], ['f64', -0.5], ['bytes', title]]);
  const r = new AnswerReader(whole);
  assert.deepStrictEqual([r.u32(), r.f64(), [...r.bytes()], r.more()], [7, -0.5, [...title], false]);
  const cut = new AnswerReader(whole.subarray(0, whole.length - 1));
  cut.u32(); cut.f64();
  assert.throws(() => cut.bytes(), RangeError);
  assert.throws(() => new AnswerReader(whole.subarray(0, 3)).u32(), RangeError);
});

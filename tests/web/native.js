// Runs the native programs the way the page's hooks promise to match.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

// The name of the file the last report option names, by the program's rule:
// an argument holding "/o=" in any case, named by the text after its first
// '='.
function reportName(args) {
  let name = null;
  for (const arg of args) if (arg.toUpperCase().includes('/O=')) name = arg.slice(arg.indexOf('=') + 1);
  return name;
}

// `reelcalc NAME ARGS...` in a fresh folder holding only the file NAME with
// the bytes `list` ("-": the bytes on standard input instead).
function runReelcalc(binary, { name, list, args = [] }) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reelcalc-native-'));
  try {
    const bytes = Buffer.from(list);
    if (name !== '-' && name !== '' && !name.startsWith('/')) {
      fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
      fs.writeFileSync(path.join(folder, name), bytes);
    }
    const run = spawnSync(binary, [name, ...args], {
      cwd: folder, input: name === '-' ? bytes : Buffer.alloc(0), maxBuffer: 1 << 30,
    });
    let report = Buffer.alloc(0);
    const reportFile = reportName(args);
    if (reportFile !== null) {
      const file = path.resolve(folder, reportFile);
      try { if (fs.statSync(file).isFile()) report = fs.readFileSync(file); } catch (_) { /* none */ }
    }
    return { status: run.status, stdout: run.stdout, stderr: run.stderr, report };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// A song list without the song sources after it: the list's own lines and
// no empty line after them, for comparing lists whose blocks name their
// files from different folders.
function listPart(text) {
  const at = text.indexOf('\n\nSong sources written by reelcalc-list');
  return at < 0 ? text : text.slice(0, at + 1);
}

module.exports = { runReelcalc, reportName, listPart };

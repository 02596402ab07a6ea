// The page's side of the song workers (song_worker.js): a few workers,
// each with its own instance of the module, rendering the songs of a side
// side by side; the page only gathers their shaped parts in order. The
// workers are made for one side and ended with it, so that nothing they
// held outlives the saving.
// The module's text, as the page holds it (read when the first side is
// saved, so that these modules load where there is no page, as in Node).
const moduleSource = () => document.getElementById('module-source').textContent;

let url = null;
function workerUrl() {
  // One blob for every worker: the module is a megabyte of text.
  if (!url) url = URL.createObjectURL(new Blob([moduleSource(), '\n', document.getElementById('song-worker-source').textContent], { type: 'text/javascript' }));
  return url;
}

// The module's WebAssembly compiled once for every song worker, which
// then share its code: taken from the module's text, where emscripten
// keeps it; null (each worker compiles its own) where it is not found.
let compiled = null;
function compiledModule() {
  if (!compiled) {
    compiled = (async () => {
      const found = /wasmBinaryFile="data:application\/octet-stream;base64,([^"]+)"/.exec(moduleSource());
      if (!found) return null;
      const text = atob(found[1]);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      return WebAssembly.compile(bytes);
    })().catch(() => null);
  }
  return compiled;
}

// Workers for a side: two songs side by side, one written while the next
// is decoded. Each holds its module and its garbage between the
// collector's runs; a third made saving a C120 slower, not faster, and
// took the page's process past 400 MB.
export function songWorkerCount() {
  return 2;
}

export class SongWorkers {
  constructor(count = songWorkerCount()) {
    this.count = count;
    this.idle = [];
    this.waiting = [];
    this.jobs = new Map();
    this.nextId = 1;
    this.all = [];
    for (let i = 0; i < count; ++i) {
      const worker = new Worker(workerUrl());
      worker.onmessage = (event) => this.heard(event.data);
      worker.onerror = (event) => this.failed(worker, event.message || 'a song worker failed');
      this.all.push(worker);
      this.idle.push(worker);
    }
    compiledModule().then((module) => { for (const worker of this.all) worker.postMessage({ op: 'module', module }); });
  }

  // A free worker, once one is.
  take() {
    if (this.idle.length) return Promise.resolve(this.idle.pop());
    return new Promise((resolve) => this.waiting.push(resolve));
  }

  give(worker) {
    if (this.waiting.length) this.waiting.shift()(worker); else this.idle.push(worker);
  }

  // Starts a song on worker: op 'stream' or 'floats' (see song_worker.js).
  // The job: next() resolves to the next shaped part (a Uint8Array) or
  // null after the last, written(part) tells the worker a part is written
  // (and hands its buffer back),
  // result the song's { count, gainDb, loudness } once done.
  start(worker, op, message, transfer = []) {
    const id = this.nextId++;
    const job = {
      id, worker, parts: [], result: null, error: null, wake: null,
      next: () => new Promise((resolve, reject) => {
        const look = () => {
          if (job.parts.length) resolve(job.parts.shift());
          else if (job.error) reject(job.error);
          else if (job.result) resolve(null);
          else { job.wake = look; return; }
          job.wake = null;
        };
        look();
      }),
      // The part written, its buffer handed back to be used again.
      written: (bytes) => worker.postMessage({ id, op: 'written', buffer: bytes.buffer }, [bytes.buffer]),
    };
    this.jobs.set(id, job);
    worker.postMessage(Object.assign({ id, op }, message), transfer);
    return job;
  }

  heard(message) {
    const job = this.jobs.get(message.id);
    if (!job) return;
    if (message.op === 'part') job.parts.push(message.bytes);
    else if (message.op === 'done') { job.result = message; this.jobs.delete(job.id); this.give(job.worker); }
    else if (message.op === 'error') { job.error = new Error(message.message); this.jobs.delete(job.id); this.give(job.worker); }
    if (job.wake) job.wake();
  }

  failed(worker, text) {
    for (const job of this.jobs.values()) {
      if (job.worker !== worker) continue;
      job.error = new Error(text);
      if (job.wake) job.wake();
    }
  }

  close() {
    for (const worker of this.all) worker.terminate();
    for (const job of this.jobs.values()) { job.error = job.error || new Error('stopped'); if (job.wake) job.wake(); }
    this.jobs.clear();
    this.all = [];
    this.idle = [];
  }
}

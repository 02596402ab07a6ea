// The page: songs in (audio files, a song list, the table), the tape and the
// question, the plans drawn, the report, and what the recording needs. The
// planning and every text of the report come from the WebAssembly module;
// this file only moves bytes, draws and offers downloads.
'use strict';
(function () {
  const $ = (id) => document.getElementById(id);
  const encoder = new TextEncoder();
  const utf8 = new TextDecoder('utf-8', { fatal: true });
  const latin = new TextDecoder('windows-1252');

  // Text for the screen from bytes that may not be UTF-8 (an old list).
  function shown(bytes) {
    try { return utf8.decode(bytes); } catch (_) { return latin.decode(bytes); }
  }
  function timeText(seconds) {
    const negative = seconds < 0;
    const s = Math.abs(seconds);
    return (negative ? '-' : '') + Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  }
  function escapeXml(text) {
    return text.replace(/[<>&"']/g, (c) => ({ '<': '&lt;', '>': '&gt;', '&': '&amp;', '"': '&quot;', "'": '&apos;' }[c]));
  }

  // ---- The module: one instance here for the quick calls, one in the worker.
  const moduleSource = $('module-source').textContent;
  const workerSource = moduleSource + '\n' + $('worker-source').textContent;
  (0, eval)(moduleSource);
  const moduleReady = self.createReelcalcModule();
  const engineReady = moduleReady.then((Module) => self.makeReelcalcEngine(Module));
  let engine = null;

  // The worker is ended to stop a search; a fresh one is kept warm.
  let worker = null;
  let spareWorker = null;
  let nextId = 1;
  const pending = new Map();
  // One blob for every worker: the module is a megabyte of text.
  const workerUrl = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
  function makeWorker() {
    const w = new Worker(workerUrl);
    w.onmessage = (event) => {
      const message = event.data;
      const job = pending.get(message.id);
      if (!job) return;
      if (message.batch) { job.onBatch && job.onBatch(message.batch); return; }
      pending.delete(message.id);
      if (message.error) job.reject(new Error(message.error)); else job.resolve(message);
    };
    return w;
  }
  function currentWorker() {
    if (!worker) { worker = spareWorker || makeWorker(); spareWorker = null; }
    return worker;
  }
  function ask(message, onBatch, transfer) {
    const id = nextId++;
    const w = currentWorker();
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject, onBatch, worker: w });
      w.postMessage(Object.assign({ id }, message), transfer || []);
    });
  }
  // Ends whatever the worker is doing; the requests it held fail. An idle
  // worker is kept: its memory has grown to the tables of the last plan.
  function stopWorker() {
    if (!worker || ![...pending.values()].some((job) => job.worker === worker)) return;
    worker.terminate();
    for (const [id, job] of pending) {
      if (job.worker === worker) { pending.delete(id); job.reject(new Error('stopped')); }
    }
    worker = null;
    spareWorker = makeWorker();
  }

  // ---- The songs.
  // Each: title (bytes, without the '*'), seconds, required, path (relative
  // to the chosen folder, for the playlists) or null.
  const state = {
    songs: [],
    listName: 'songs.txt',
    // The bytes of an opened or pasted list while nothing has changed them:
    // the report is then the program's on those very bytes.
    sourceBytes: null,
    blocks: null,
    selected: -1,
    question: null,
    runArgs: null,
    runList: null,
    reportBytes: null,
  };

  function changed() {
    state.sourceBytes = null;
    renderSongs();
  }

  // Songs from audio files chosen or dropped (web/src/read/audio_files.js),
  // each shown as it is read, with a count. A drop's items must be handed
  // over before the first await.
  async function addAudioFiles(source) {
    const messages = $('song-messages');
    messages.textContent = '';
    const note = document.createElement('p');
    note.textContent = 'Reading the files…';
    messages.append(note);
    const before = state.songs.length;
    let added = 0;
    // The table is drawn once a frame, however many songs came in it.
    let drawing = 0;
    const reading = self.reelcalcAudio.readAudioItems(source, ({ index, count, song }) => {
      note.textContent = 'Reading the files: ' + (index + 1) + ' of ' + count + '…';
      if (song && before + added < 99) {
        state.songs.push({ title: encoder.encode(song.title), seconds: song.seconds, required: false, path: song.path });
        ++added;
        drawing = drawing || requestAnimationFrame(() => { drawing = 0; renderSongs(); });
      }
    }, { module: moduleReady });
    const { songs, messages: problems } = await reading;
    cancelAnimationFrame(drawing);
    note.remove();
    if (before + songs.length > 99) {
      state.songs.splice(before, added);
      changed();
      showMessage(engine.message('too many songs'), true);
      return;
    }
    for (const problem of problems) showMessage(problem, true);
    showMessage(songs.length + ' songs read from the files.', false);
    changed();
  }
  function showMessage(text, problem) {
    const p = document.createElement('p');
    p.textContent = text;
    if (problem) p.className = 'problem';
    $('song-messages').append(p);
  }

  // Reads a song list with the program's own reader.
  async function openList(bytes, name) {
    await engineReady;
    const read = engine.readList(bytes);
    $('song-messages').textContent = '';
    if (read.status === 1) { showMessage(engine.message('too many songs'), true); return false; }
    if (read.status === 3) { showMessage(engine.message('too large', name || state.listName), true); return false; }
    state.songs = read.songs.map((song) => {
      const required = song.title[0] === 0x2a;
      return { title: required ? song.title.slice(1) : song.title, seconds: song.seconds, required, path: null };
    });
    if (name) state.listName = name;
    $('stop').value = String(read.stop);
    $('tape-kind').value = 'limits';
    $('min-time').value = timeText(read.minTime);
    $('max-time').value = timeText(read.maxTime);
    updateTapeFields();
    renderSongs();
    state.sourceBytes = bytes;
    showMessage(read.songs.length + ' songs read from the list.', false);
    return true;
  }

  function renderSongs() {
    const body = $('song-table').tBodies[0];
    body.textContent = '';
    state.songs.forEach((song, i) => {
      const row = body.insertRow();
      row.insertCell().textContent = String(i + 1);
      const star = document.createElement('input');
      star.type = 'checkbox';
      star.checked = song.required;
      star.setAttribute('aria-label', 'Song ' + (i + 1) + ' required');
      star.onchange = () => { song.required = star.checked; changed(); };
      row.insertCell().append(star);
      const title = document.createElement('input');
      title.value = shown(song.title);
      title.setAttribute('aria-label', 'Song ' + (i + 1) + ' title');
      title.onchange = () => {
        // A line end would end the title's line, a leading '*' mark it.
        song.title = encoder.encode(title.value.replace(/[\r\n]/g, ' ') || 'Untitled');
        changed();
      };
      const titleCell = row.insertCell();
      titleCell.className = 'title';
      titleCell.append(title);
      const time = document.createElement('input');
      time.value = timeText(song.seconds);
      time.setAttribute('aria-label', 'Song ' + (i + 1) + ' time');
      time.onchange = () => {
        const seconds = readTime(time.value);
        if (seconds === null) { time.value = timeText(song.seconds); return; }
        song.seconds = seconds;
        changed();
      };
      const timeCell = row.insertCell();
      timeCell.className = 'time';
      timeCell.append(time);
      const order = row.insertCell();
      order.className = 'order';
      order.append(
        smallButton('↑', 'Move song ' + (i + 1) + ' up', i === 0, () => swap(i, i - 1)),
        smallButton('↓', 'Move song ' + (i + 1) + ' down', i === state.songs.length - 1, () => swap(i, i + 1)),
        smallButton('✕', 'Remove song ' + (i + 1), false, () => { state.songs.splice(i, 1); changed(); }));
    });
    const total = state.songs.reduce((n, song) => n + song.seconds, 0);
    $('song-caption').textContent = state.songs.length ? state.songs.length + ' songs, ' + timeText(total) + ' in all' : 'No songs yet';
    updateWindowText();
  }
  function smallButton(text, label, disabled, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.setAttribute('aria-label', label);
    b.disabled = disabled;
    b.onclick = action;
    return b;
  }
  function swap(i, j) {
    [state.songs[i], state.songs[j]] = [state.songs[j], state.songs[i]];
    changed();
    const buttons = $('song-table').tBodies[0].rows[j].querySelectorAll('button');
    (buttons[j < i ? 0 : 1] || buttons[2]).focus();
  }
  // A time as the program reads a song's time from a list ("3:45", "3.45",
  // "4:5" is 4:50), or null for an empty field.
  function readTime(text) {
    if (!engine || !text.trim()) return null;
    const read = engine.readList(encoder.encode('0\n0:00\n0:00\nx\n' + text.replace(/[\r\n]/g, '') + '\n'));
    return read.songs.length ? read.songs[0].seconds : null;
  }

  // ---- The tape and the question.
  function updateTapeFields() {
    const kind = $('tape-kind').value;
    $('minutes-field').hidden = kind !== 'minutes';
    $('limits-field').hidden = kind !== 'limits';
    updateWindowText();
  }
  // The window of one side: limits in seconds and the note after the upper one.
  function sideWindow() {
    const kind = $('tape-kind').value;
    if (kind === 'limits') {
      const min = readTime($('min-time').value), max = readTime($('max-time').value);
      if (min === null || max === null) return null;
      return { min, max, note: '' };
    }
    const name = kind === 'minutes' ? 'C' + $('tape-minutes').value : kind;
    return engine ? engine.tapeWindow(name) : null;
  }
  function updateWindowText() {
    if (!engine) return;
    const w = sideWindow();
    const sides = document.querySelector('input[name="sides"]:checked').value === 'both' ? 'each side' : 'the side';
    $('window-text').textContent = w ? 'Window of ' + sides + ': ' + timeText(w.min) + ' to ' + timeText(w.max) + '.' : 'Give the limits as M:SS.';
  }
  function wholeNumber(id, min, max) {
    const n = Number($(id).value);
    return Number.isInteger(n) && n >= min && n <= max ? n : null;
  }

  // The page's song list in reelcalc's format (bytes).
  function songListBytes() {
    if (state.sourceBytes) return state.sourceBytes;
    const w = sideWindow() || { min: 0, max: 0, note: '' };
    const stop = wholeNumber('stop', 0, Number.MAX_SAFE_INTEGER) || 0;
    return engine.listText(stop, w.min, w.max, w.note, state.songs);
  }

  // The command line after the list's name, from the form.
  function formArgs() {
    const args = [];
    if (document.querySelector('input[name="form"]:checked').value === 'short') args.push('/s');
    const question = document.querySelector('input[name="question"]:checked').value;
    if (question === 'best') args.push('--best=' + (wholeNumber('best-n', 1, 1e15) || 10));
    if (question === 'count') args.push('--count');
    const gap = wholeNumber('gap', 0, 3600);
    if (gap) args.push('--gap=' + gap);
    if (document.querySelector('input[name="sides"]:checked').value === 'both') args.push('--sides');
    return args;
  }

  // ---- The plans.
  // Blocks are kept as the worker sends them, packed in batches (see
  // worker.js), each batch with where its blocks start: a million blocks
  // of ten songs take about twenty megabytes. Past KEEP_AT_MOST the page
  // keeps no more.
  const KEEP_AT_MOST = 2000000;
  class BlockStore {
    constructor() { this.batches = []; this.starts = []; this.firsts = []; this.count = 0; }
    add(batch) {
      const starts = [];
      for (let at = 0; at < batch.length && this.count + starts.length < KEEP_AT_MOST;) {
        starts.push(at);
        const sides = batch[at++];
        for (let s = 0; s < sides; ++s) at += 9 + batch[at + 8];
      }
      if (!starts.length) return;
      this.batches.push({ bytes: batch, view: new DataView(batch.buffer, batch.byteOffset, batch.byteLength) });
      this.starts.push(Int32Array.from(starts));
      this.firsts.push(this.count);
      this.count += starts.length;
    }
    get(i) {
      let lo = 0, hi = this.firsts.length - 1;
      while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        if (this.firsts[mid] <= i) lo = mid; else hi = mid - 1;
      }
      const { bytes, view } = this.batches[lo];
      let at = this.starts[lo][i - this.firsts[lo]];
      const sides = [];
      for (let s = bytes[at++]; s > 0; --s) {
        const total = view.getFloat64(at, true), n = bytes[at + 8];
        sides.push({ total, songs: Array.from(bytes.subarray(at + 9, at + 9 + n)) });
        at += 9 + n;
      }
      return sides;
    }
  }

  let planRun = 0;
  async function plan() {
    await engineReady;
    const w = sideWindow();
    if (!w) { $('plan-status').textContent = 'Give the limits as M:SS.'; return; }
    if (!state.songs.length) { $('plan-status').textContent = 'There are no songs to plan.'; return; }
    stopWorker();
    endOneShots();
    const run = ++planRun;
    const list = songListBytes();
    const args = formArgs();
    state.runList = list;
    state.runArgs = args;
    state.question = args.includes('--count') ? 'count' : args.some((a) => a.startsWith('--best=')) ? 'best' : 'list';
    state.sides = args.includes('--sides');
    state.window = w;
    state.gap = wholeNumber('gap', 0, 3600) || 0;
    state.planSongs = state.songs.map((song) => Object.assign({}, song));
    state.blocks = new BlockStore();
    state.selected = -1;
    $('plan-spacer').style.height = '0px';
    renderRows();
    showPlan();
    $('report').textContent = '';
    $('download-report').disabled = true;
    $('stop-button').disabled = false;
    const started = performance.now();
    $('plan-status').textContent = 'Planning…';
    document.body.dataset.planning = 'yes';

    let drawn = false;
    const onBatch = (batch) => {
      if (run !== planRun) return;
      state.blocks.add(batch);
      // A listing's first rows are drawn at once, the rest with the next
      // frame; the best few are drawn once they are all in.
      if (!drawn) {
        drawn = true;
        state.firstBlockMs = performance.now() - started;
        if (state.question === 'list') renderRows();
      } else if (state.question === 'list') {
        scheduleRows();
      }
      $('plan-status').textContent = state.blocks.count.toLocaleString('en') + ' plans so far…';
    };
    const report = state.question === 'list' ? reportForListing(list, args, run) : runReport(list, args, run);
    try {
      const answer = await ask({ op: 'plan', list, args, intervalMs: 40, limit: KEEP_AT_MOST }, onBatch);
      if (run !== planRun) return;
      const result = answer.result;
      state.planMs = performance.now() - started;
      if (result.status !== 0) {
        $('plan-status').textContent = result.error;
      } else if (state.question === 'count') {
        $('plan-status').textContent = 'Combinations within the window: ' + result.count;
      } else {
        const kept = state.blocks.count;
        $('plan-status').textContent = (kept === 0 ? 'No plan fits the window.' : kept.toLocaleString('en') + ' plans.') +
          (answer.blocks >= KEEP_AT_MOST ? ' The page shows the first ' + KEEP_AT_MOST.toLocaleString('en') + '; the count tells how many there are.' : '');
        if (kept > 0 && state.selected < 0) {
          state.selected = 0;
          showPlan();
        }
      }
    } catch (error) {
      if (run === planRun) $('plan-status').textContent = error.message === 'stopped' ? 'Stopped.' : String(error.message);
    } finally {
      if (run === planRun) {
        $('stop-button').disabled = true;
        delete document.body.dataset.planning;
        renderRows();
      }
    }
    await report;
    if (run === planRun) document.body.dataset.done = String(run);
  }

  function stopPlanning() {
    planRun++;
    stopWorker();
    endOneShots();
    $('stop-button').disabled = true;
    delete document.body.dataset.planning;
    $('plan-status').textContent = 'Stopped after ' + (state.blocks ? state.blocks.count.toLocaleString('en') : 0) + ' plans.';
  }

  // The report beside the drawing. A listing may run to millions of blocks,
  // far past what a page can hold as text; it is counted first.
  const REPORT_AT_MOST = 200000;
  async function reportForListing(list, args, run) {
    const counted = await oneShot({ op: 'plan', list, args: args.filter((a) => !a.startsWith('--best')).concat(['--count']), intervalMs: 1e9 });
    if (run !== planRun || !counted) return;
    const stop = engine.readList(list).stop;
    let blocks = counted.result.status === 0 ? BigInt(counted.result.count) : 0n;
    if (stop > 0 && BigInt(stop) < blocks) blocks = BigInt(stop);
    if (blocks > BigInt(REPORT_AT_MOST)) {
      $('report').classList.add('note');
      $('report').textContent = 'This report holds ' + blocks.toLocaleString('en') +
        ' combinations, too many for the page to show or save. Set a stop count, ask for the best ones, or run reelcalc on the song list.';
      return;
    }
    await runReport(list, args, run);
  }
  async function runReport(list, args, run) {
    const answer = await oneShot({ op: 'run', request: { name: state.listName, list, args } });
    if (run !== planRun || !answer) return;
    const result = answer.result;
    state.reportBytes = result.stdout;
    $('report').classList.remove('note');
    $('report').textContent = shown(result.stdout) + (result.stderr.length ? '\n' + shown(result.stderr) : '');
    $('download-report').disabled = false;
  }
  // The report and the count of a listing have a worker of their own, kept
  // while idle and ended when a new plan starts before it is done. Each
  // request resolves to null when its worker was ended first.
  let sideWorker = null;
  const sideJobs = new Set();
  function oneShot(message) {
    if (!sideWorker) sideWorker = makeWorker();
    const w = sideWorker;
    const id = nextId++;
    return new Promise((resolve) => {
      const job = { id, resolve };
      sideJobs.add(job);
      w.onmessage = (event) => {
        for (const j of sideJobs) {
          if (j.id !== event.data.id) continue;
          sideJobs.delete(j);
          j.resolve(event.data.error ? null : event.data);
        }
      };
      w.postMessage(Object.assign({ id }, message));
    });
  }
  function endOneShots() {
    if (!sideJobs.size) return;
    sideWorker.terminate();
    sideWorker = null;
    for (const job of sideJobs) job.resolve(null);
    sideJobs.clear();
  }

  // ---- The drawing: one bar per side, as long as the side's window.
  const ROW_ONE = 104, ROW_TWO = 172;
  function rowHeight() { return state.sides ? ROW_TWO : ROW_ONE; }
  let rowsScheduled = false;
  function scheduleRows() {
    if (rowsScheduled) return;
    rowsScheduled = true;
    requestAnimationFrame(() => { rowsScheduled = false; renderRows(); });
  }
  function renderRows() {
    const list = $('plan-list');
    const count = state.blocks ? state.blocks.count : 0;
    const h = rowHeight();
    $('plan-spacer').style.height = count * h + 'px';
    for (const row of [...list.querySelectorAll('.plan-row')]) row.remove();
    if (!count) return;
    const first = Math.max(0, Math.floor(list.scrollTop / h) - 2);
    const last = Math.min(count, Math.ceil((list.scrollTop + list.clientHeight) / h) + 2);
    const fragment = document.createDocumentFragment();
    for (let i = first; i < last; ++i) fragment.append(planRow(i, h));
    list.append(fragment);
    $('plans-summary').textContent = count.toLocaleString('en') + (count === 1 ? ' plan' : ' plans') + (state.question === 'best' ? ', the best first.' : ', in the order of the report.');
    if (state.selected >= 0) list.setAttribute('aria-activedescendant', 'plan-' + state.selected);
  }
  function planRow(i, h) {
    const sides = state.blocks.get(i);
    const row = document.createElement('div');
    row.className = 'plan-row';
    row.id = 'plan-' + i;
    row.setAttribute('role', 'option');
    row.setAttribute('aria-selected', String(i === state.selected));
    row.style.top = i * h + 'px';
    row.style.height = h + 'px';
    const head = document.createElement('div');
    head.className = 'head';
    head.textContent = 'Plan ' + (i + 1) + ': ' + sides.map((side, s) => (sides.length > 1 ? 'side ' + 'AB'[s] + ' ' : '') + timeText(side.total)).join(', ') +
      (sides.length > 1 ? ', difference ' + timeText(Math.abs(sides[0].total - sides[1].total)) : '') +
      ', unused ' + sides.map((side) => timeText(state.window.max - side.total)).join(' and ');
    row.append(head);
    row.insertAdjacentHTML('beforeend', planSvg(sides));
    row.onclick = () => select(i);
    return row;
  }
  // Song numbers are the report's, from 1.
  function planSvg(sides) {
    // One unit a pixel of the list, so that the labels keep their size.
    const width = Math.max(300, $('plan-list').clientWidth - 20), bar = 40, top = 4, labelRoom = 18;
    const scale = (width - 2) / Math.max(1, state.window.max);
    let out = '<svg viewBox="0 0 ' + width + ' ' + (sides.length * (bar + labelRoom + 6) + 4) + '" role="img" aria-label="' +
      escapeXml(sides.map((side, s) => 'side ' + 'AB'[s] + ': songs ' + side.songs.join(', ')).join('; ')) + '">';
    sides.forEach((side, s) => {
      const y = top + s * (bar + labelRoom + 6);
      const color = s === 0 ? 'var(--side-a, #1f5f99)' : 'var(--side-b, #8a3b12)';
      out += '<rect class="window" x="1" y="' + y + '" width="' + (width - 2) + '" height="' + bar + '" fill="#fff" stroke="#767676"/>';
      // The shortest total the window allows, as a mark on the bar.
      const minX = 1 + Math.max(0, state.window.min) * scale;
      out += '<line x1="' + minX + '" x2="' + minX + '" y1="' + (y - 2) + '" y2="' + (y + bar + 2) + '" stroke="#1b1b1b" stroke-dasharray="3 2"/>';
      let x = 1;
      side.songs.forEach((k, i) => {
        if (i > 0 && state.gap > 0) {
          const g = state.gap * scale;
          out += '<rect class="pause" x="' + x + '" y="' + y + '" width="' + g + '" height="' + bar + '" fill="#d8d8d8"/>';
          x += g;
        }
        const song = state.planSongs[k - 1];
        const w = Math.max(0, song.seconds) * scale;
        out += '<g class="song" data-song="' + k + '" data-seconds="' + song.seconds + '"><rect x="' + x + '" y="' + y + '" width="' + w +
          '" height="' + bar + '" fill="' + color + '" stroke="#fff"/><title>' + escapeXml(k + ' ' + shown(song.title) + ' ' + timeText(song.seconds)) + '</title>';
        if (w > 22) {
          out += '<text x="' + (x + 4) + '" y="' + (y + 16) + '" font-size="15" fill="#fff" font-weight="bold">' + k + '</text>';
          out += '<text x="' + (x + 4) + '" y="' + (y + 34) + '" font-size="14" fill="#fff">' +
            escapeXml(clip(shown(song.title), (w - 6) / 7.5)) + '</text>';
        }
        out += '</g>';
        x += w;
      });
      const unused = state.window.max - side.total;
      out += '<g class="unused" data-seconds="' + unused + '"><rect x="' + x + '" y="' + y + '" width="' + Math.max(0, width - 1 - x) + '" height="' + bar +
        '" fill="url(#none)" stroke="none"/></g>';
      out += '<text x="' + (width - 4) + '" y="' + (y + bar + labelRoom - 2) + '" font-size="15" text-anchor="end" fill="#1b1b1b">' +
        (sides.length > 1 ? 'Side ' + 'AB'[s] + ': ' : '') + timeText(side.total) + ' of ' + timeText(state.window.max) + ', ' + timeText(unused) + ' unused</text>';
    });
    return out + '</svg>';
  }
  function clip(text, chars) {
    chars = Math.floor(chars);
    return text.length <= chars ? text : text.slice(0, Math.max(1, chars - 1)) + '…';
  }

  function select(i) {
    if (!state.blocks || i < 0 || i >= state.blocks.count) return;
    state.selected = i;
    const list = $('plan-list');
    const h = rowHeight();
    if (i * h < list.scrollTop) list.scrollTop = i * h;
    else if ((i + 1) * h > list.scrollTop + list.clientHeight) list.scrollTop = (i + 1) * h - list.clientHeight;
    renderRows();
    showPlan();
  }

  // ---- What the recording needs.
  function chosenSides() {
    return state.blocks && state.selected >= 0 ? state.blocks.get(state.selected) : null;
  }
  // Each song of a side with its start along the side, pauses included.
  function sideTimeline(side) {
    let at = 0;
    return side.songs.map((k, i) => {
      if (i > 0) at += state.gap;
      const song = state.planSongs[k - 1];
      const entry = { number: k, song, start: at };
      at += song.seconds;
      return entry;
    });
  }
  function showPlan() {
    const sides = chosenSides();
    $('download-m3u-a').disabled = !sides;
    $('download-m3u-b').disabled = !sides || sides.length < 2;
    $('download-jcard').disabled = !sides;
    $('print-jcard').disabled = !sides;
    if (!sides) { $('chosen-plan').textContent = 'Choose a plan above.'; $('jcard').textContent = ''; return; }
    $('chosen-plan').textContent = 'Plan ' + (state.selected + 1) + ' is chosen.';
    $('jcard').innerHTML = jcardSvg(sides);
  }
  // The chosen plan's playlist of side s (bytes), written by the program's
  // own writer: the playlist --playlists writes for that block, with the
  // paths from the chosen folder.
  function m3u8(s) {
    const sides = chosenSides();
    const name = 'Combination ' + (state.selected + 1) + (state.sides ? ', side ' + 'AB'[s] : '');
    const songs = sides[s].songs.map((k) => state.planSongs[k - 1]);
    return engine.sidePlaylist(name, state.gap, state.window.max, songs);
  }
  // The case insert: 101.6 mm square, folded into a flap, the spine and the
  // front; lengths in tenths of a millimetre.
  function jcardSvg(sides) {
    const title = $('jcard-title').value;
    const W = 1016, flap = 254, spine = 127;
    let out = '<svg xmlns="http://www.w3.org/2000/svg" width="101.6mm" height="101.6mm" viewBox="0 0 ' + W + ' ' + W + '" role="img" aria-label="Case insert for ' + escapeXml(title) + '" font-family="sans-serif">';
    out += '<rect x="0.5" y="0.5" width="' + (W - 1) + '" height="' + (W - 1) + '" fill="#fff" stroke="#1b1b1b"/>';
    out += '<line x1="0" x2="' + W + '" y1="' + flap + '" y2="' + flap + '" stroke="#767676" stroke-dasharray="8 6"/>';
    out += '<line x1="0" x2="' + W + '" y1="' + (flap + spine) + '" y2="' + (flap + spine) + '" stroke="#767676" stroke-dasharray="8 6"/>';
    const total = sides.reduce((n, side) => n + side.total, 0);
    out += '<text x="20" y="' + (flap + 80) + '" font-size="56" font-weight="bold">' + escapeXml(title) + '</text>';
    out += '<text x="20" y="80" font-size="34">' + sides.length + (sides.length > 1 ? ' sides, ' : ' side, ') + timeText(total) + ' in all</text>';
    const columnWidth = W / sides.length;
    sides.forEach((side, s) => {
      const x = 20 + s * columnWidth;
      let y = flap + spine + 60;
      out += '<text class="side" x="' + x + '" y="' + y + '" font-size="36" font-weight="bold">Side ' + 'AB'[s] + ' (' + timeText(side.total) + ')</text>';
      const lines = sideTimeline(side);
      const size = Math.max(14, Math.min(34, Math.floor((W - y - 30) / Math.max(1, lines.length)) - 6));
      for (const entry of lines) {
        y += size + 4;
        out += '<text class="entry" x="' + x + '" y="' + y + '" font-size="' + size + '" data-start="' + entry.start + '">' +
          escapeXml(timeText(entry.start) + '  ' + clip(shown(entry.song.title), (columnWidth - 120) / (size * 0.55))) + '</text>';
      }
    });
    return out + '</svg>';
  }
  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }
  const baseName = () => state.listName.replace(/\.[^.]*$/, '') || 'songs';

  // ---- Wiring.
  function wire() {
    $('audio-files').onchange = (e) => addAudioFiles(e.target.files);
    $('audio-folder').onchange = (e) => addAudioFiles(e.target.files);
    const drop = $('drop-zone');
    drop.ondragover = (e) => { e.preventDefault(); drop.classList.add('over'); };
    drop.ondragleave = () => drop.classList.remove('over');
    drop.ondrop = (e) => {
      e.preventDefault();
      drop.classList.remove('over');
      addAudioFiles(e.dataTransfer);
    };
    $('list-file').onchange = async (e) => {
      const file = e.target.files[0];
      if (file) openList(new Uint8Array(await file.arrayBuffer()), file.name);
    };
    $('read-list').onclick = () => openList(encoder.encode($('list-text').value), null);
    $('add-song').onclick = () => {
      if (state.songs.length >= 99) { showMessage(engine.message('too many songs'), true); return; }
      state.songs.push({ title: encoder.encode('New song'), seconds: 180, required: false, path: null });
      changed();
      const rows = $('song-table').tBodies[0].rows;
      rows[rows.length - 1].querySelector('td.title input').focus();
    };
    $('clear-songs').onclick = () => { state.songs = []; $('song-messages').textContent = ''; changed(); };
    for (const id of ['tape-kind', 'tape-minutes', 'min-time', 'max-time', 'stop']) {
      $(id).addEventListener('change', () => { state.sourceBytes = null; updateTapeFields(); });
    }
    for (const input of document.querySelectorAll('input[name="sides"]')) input.onchange = updateWindowText;
    $('plan').onclick = plan;
    $('stop-button').onclick = stopPlanning;
    const list = $('plan-list');
    list.onscroll = scheduleRows;
    list.onkeydown = (e) => {
      const page = Math.max(1, Math.floor(list.clientHeight / rowHeight()));
      const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
      if (e.key in moves) { e.preventDefault(); select(Math.max(0, Math.min((state.blocks ? state.blocks.count : 1) - 1, state.selected + moves[e.key]))); }
      if (e.key === 'Home') { e.preventDefault(); select(0); }
      if (e.key === 'End' && state.blocks) { e.preventDefault(); select(state.blocks.count - 1); }
    };
    list.onfocus = () => { if (state.selected < 0) select(0); };
    $('download-report').onclick = () => state.reportBytes && download(baseName() + '-report.txt', state.reportBytes, 'text/plain');
    $('download-list').onclick = () => download(baseName() + '.txt', songListBytes(), 'text/plain');
    $('download-m3u-a').onclick = () => download(baseName() + '-side-a.m3u8', m3u8(0), 'audio/x-mpegurl');
    $('download-m3u-b').onclick = () => download(baseName() + '-side-b.m3u8', m3u8(1), 'audio/x-mpegurl');
    $('download-jcard').onclick = () => download(baseName() + '-case.svg', jcardSvg(chosenSides()), 'image/svg+xml');
    $('print-jcard').onclick = () => window.print();
    $('jcard-title').oninput = showPlan;
  }

  // ---- The scripting hooks (see the README).
  self.reelcalc = {
    // What `reelcalc NAME ARGS...` gives for a file NAME holding `list`.
    async run({ name, list, args = [] }) {
      const bytes = typeof list === 'string' ? encoder.encode(list) : new Uint8Array(list);
      const answer = await ask({ op: 'run', request: { name, list: bytes, args } });
      return answer.result;
    },
    songListText() { return shown(songListBytes()); },
    songListBytes() { return songListBytes(); },
    // For the tests: the plans drawn, the chosen plan's exports, timings.
    state: () => ({
      blocks: state.blocks ? state.blocks.count : 0, selected: state.selected,
      firstBlockMs: state.firstBlockMs, planMs: state.planMs,
    }),
    m3u8: (s) => shown(m3u8(s)),
    m3u8Bytes: (s) => m3u8(s),
    jcardSvg: () => jcardSvg(chosenSides()),
    openList: (text, name) => openList(typeof text === 'string' ? encoder.encode(text) : new Uint8Array(text), name),
    ready: null,
  };
  self.reelcalc.ready = engineReady.then((e) => {
    engine = e;
    currentWorker();
    updateTapeFields();
    renderSongs();
    document.body.dataset.ready = 'yes';
  });
  wire();
})();

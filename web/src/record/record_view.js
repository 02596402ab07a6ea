// The Record view: for the chosen plan, each side played through the
// browser's audio for a deck to record (after a countdown to press
// record, with a large clock of the time along the side, the song
// playing, the next one and the tape left), or rendered into one WAV or
// FLAC file as reelcalc-render renders it, with the program's options: a
// level tone, the lead-in, matched loudness, one peak for the side, the
// lead-out. A song without an audio file (typed by hand, or from a list
// whose folder is not chosen again) cannot be played, and the view says
// which.
import { SidePlayer, useTestClock } from './play_side.js';
import { renderSideWav, fileSink, blobSink } from './wav_side.js';
import { flacFileSink, flacBlobSink } from './flac_side.js';
import { useModule, sidePlan, sideFitBefore, renderValue, toneRateRefusal, tapeLeftText } from './side_rules.js';
import { statedLengths, useReaders } from './side_lengths.js';
import { engine, moduleReady } from '../page/engine_here.js';
import { setRecordOption } from '../page/store.js';

// A time as the program writes it ("4:05", "60:00").
const clockText = (seconds) => engine().timeText(Math.max(0, Math.floor(seconds)));

const STYLE = `
#record-view .record-options { display: grid; grid-template-columns: repeat(auto-fill, minmax(14rem, 1fr)); gap: 0.8rem; }
#record-view .record-options > div { display: flex; flex-direction: column; justify-content: space-between; align-items: flex-start; }
#record-view .record-options input { width: 6rem; }
#record-view .record-options select { max-width: 100%; }
#record-view .record-options code { font-size: 0.85em; color: var(--muted); white-space: nowrap; }
@media (max-width: 40rem) { #record-view .record-options { grid-template-columns: repeat(2, minmax(0, 1fr)); } }
#record-view .record-sides { display: grid; grid-template-columns: repeat(auto-fit, minmax(16rem, 1fr)); gap: 1rem; margin-top: 0.8rem; }
#record-view .record-side { border: 1px solid var(--line); border-left: 6px solid var(--side-a); padding: 0.6rem 0.8rem; background: var(--field); }
#record-view .record-side.side-b { border-left-color: var(--side-b); }
#record-view .record-side p { margin: 0.3rem 0; }
#record-view .record-side ul { margin: 0.2rem 0 0.4rem; padding-left: 1.2rem; overflow-wrap: anywhere; }
#record-player { border: 2px solid var(--accent); padding: 0.8rem 1rem; margin-top: 1rem; text-align: center; }
#record-player[hidden] { display: none; }
#record-countdown { font-size: 1.5rem; font-weight: bold; margin: 0.2rem 0; }
#record-clock { font-size: clamp(3rem, 14vw, 7rem); font-variant-numeric: tabular-nums; font-weight: bold; line-height: 1.1; margin: 0.2rem 0; }
#record-now { font-size: 1.3rem; font-weight: bold; overflow-wrap: anywhere; margin: 0.3rem 0; }
#record-next, #record-left { color: var(--muted); overflow-wrap: anywhere; margin: 0.2rem 0; }
#record-view button[aria-disabled="true"] { border-color: var(--line); color: var(--disabled-ink); background: var(--disabled-paper); cursor: default; }
#record-view .record-why { color: var(--muted); }
#record-stop { font-size: 1.2rem; padding: 0.5rem 2rem; min-height: 44px; }
`;

const $ = (id) => document.getElementById(id);

let page = null;  // the page's hooks: see wireRecord
let ruled = false;  // the module's rules are in: the options can be read
// What is playing or being made, which only the view knows of:
let player = null;
let playing = null;  // { side, s }
let busy = null;     // { side, s }: a side's file is being made
// What the status says, and the option's refusal it shows (taken back
// once the option is mended).
let statusText = '';
let shownProblem = null;
// The fit check of the chosen plan's sides before they are decoded, at the
// WAV file's rate and lead-in: why[s], the refusal or null, once read.
let fit = { key: null, why: [] };

function sideLabel(side) { return side.name ? 'side ' + side.name : 'the side'; }

// { plan, why }: the chosen plan, and why it cannot be recorded (no plan
// chosen, or one out of date).
function chosen() {
  const results = page.state.results;
  if (!results || !results.blocks || results.selected < 0 || results.selected >= results.blocks.count) return { why: 'Choose a plan above, and each of its sides can be played for the deck or saved as a WAV or FLAC file.' };
  const plan = page.planOf(results, results.selected);
  if (results.stale) return { plan, why: 'Plan ' + plan.number + ' is out of date: plan the tape again to record it.' };
  return { plan };
}

// The side's songs with their files; missing: those without one.
function withFiles(side) {
  const songs = side.songs.map((song) => Object.assign({}, song, { file: song.path ? page.filesOf(song.path) : null }));
  return { side: Object.assign({}, side, { songs }), missing: songs.filter((song) => !song.file) };
}

// The boxes of the options that take a value, each read by
// reelcalc-render's rule for its option: [the state's key (state.record),
// the option's name, the option's key in what it is read into].
const BOXES = [
  ['tone', 'tone', 'toneMs'], ['toneHz', 'tone-hz', 'toneHz'], ['toneLevel', 'tone-level', 'toneLevel'],
  ['leadIn', 'lead-in', 'leadInMs'], ['peak', 'peak', 'peak'], ['leadOut', 'lead-out', 'leadOutMs'],
];
const CHOICES = [['loudness', 'loudness', 'loudness'], ['rate', 'rate', 'rate']];
const boxId = (key) => 'record-' + key.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase());

// The record's options (texts by the state's keys, an empty one not given)
// read as reelcalc-render reads its own: { rate, leadInMs, loudness (or
// null), toneMs, toneHz, toneLevel, peak (or null), leadOutMs }, or {
// problem, box } with the program's refusal and the id of the box it
// refuses.
function readOptions(texts) {
  const read = {};
  for (const [key, option, name] of BOXES.concat(CHOICES)) {
    const value = renderValue(option, String(texts[key] === undefined || texts[key] === null ? '' : texts[key]).trim());
    if (value.problem) return { problem: value.problem, box: boxId(key) };
    read[name] = value.value;
  }
  const hz = toneRateRefusal(read.toneHz, read.rate);
  return hz ? { problem: hz, box: boxId('toneHz') } : read;
}

function options() { return readOptions(page.state.record); }

function setStatus(text, problem = false) {
  const status = $('record-status');
  statusText = text;
  status.textContent = text;
  status.classList.toggle('problem', problem);
}

function build() {
  const style = document.createElement('style');
  style.textContent = STYLE;
  document.head.append(style);
  const section = document.createElement('section');
  section.id = 'record-view';
  section.setAttribute('aria-labelledby', 'record-view-heading');
  section.innerHTML = `
  <h2 id="record-view-heading">5. Record each side</h2>
  <p id="record-plan"></p>
  <div id="record-player" hidden aria-live="off">
    <p id="record-countdown"></p>
    <p id="record-clock" role="timer" aria-label="Time along the side">0:00</p>
    <p id="record-now"></p>
    <p id="record-next"></p>
    <p id="record-left"></p>
    <button type="button" id="record-stop" class="primary">Stop</button>
  </div>
  <div class="record-options">
    <div><label for="record-tone">Level tone before the lead-in (seconds) <code>--tone</code></label>
      <input id="record-tone" inputmode="decimal"></div>
    <div><label for="record-tone-hz">The tone's frequency (Hz) <code>--tone-hz</code></label>
      <input id="record-tone-hz" inputmode="decimal"></div>
    <div><label for="record-tone-level">The tone's level at its crests (dBFS) <code>--tone-level</code></label>
      <input id="record-tone-level" inputmode="decimal"></div>
    <div><label for="record-lead-in">Lead-in before the first song (seconds) <code>--lead-in</code></label>
      <input id="record-lead-in" inputmode="decimal"></div>
    <div><label for="record-loudness">Loudness <code>--loudness</code></label>
      <select id="record-loudness">
        <option value="">As the files are</option>
        <option value="-14">Matched at -14 LUFS</option>
        <option value="-16">Matched at -16 LUFS</option>
        <option value="-18">Matched at -18 LUFS</option>
        <option value="-23">Matched at -23 LUFS</option>
      </select></div>
    <div><label for="record-peak">The side's highest peak, one gain for all of it (dBFS) <code>--peak</code></label>
      <input id="record-peak" inputmode="decimal" placeholder="as it is"></div>
    <div><label for="record-lead-out">Lead-out after the last song (seconds) <code>--lead-out</code></label>
      <input id="record-lead-out" inputmode="decimal"></div>
    <div><label for="record-rate">Samples a second in the file <code>--rate</code></label>
      <select id="record-rate"><option value="44100">44100</option><option value="48000">48000</option></select></div>
    <div><label for="record-format">The file</label>
      <select id="record-format"><option value="wav">WAV</option><option value="flac">FLAC, about half the size</option></select></div>
  </div>
  <div class="record-sides" id="record-sides"></div>
  <p id="record-status" role="status" aria-live="polite"></p>`;
  const before = $('record');
  before.after(section);
  $('record-stop').addEventListener('click', () => { if (player) { player.stoppedByHand = true; player.stop(); } });
  for (const [key] of BOXES) $(boxId(key)).addEventListener('input', (event) => setRecordOption(key, event.target.value));
  for (const [key] of CHOICES) $(boxId(key)).addEventListener('change', (event) => setRecordOption(key, event.target.value));
  $('record-format').addEventListener('change', (event) => setRecordOption('format', event.target.value));
}

// Why side s of the chosen plan cannot be played or saved now, in words,
// or null when it can: no plan, one out of date, an option with a
// problem, a side playing or being saved, songs without a file.
function blockedWhy(s) {
  const { plan, why } = chosen();
  if (why) return why;
  const opts = options();
  if (opts.problem) return opts.problem;
  if (playing) return capital(sideLabel(playing.side)) + ' is playing: stop it first.';
  if (busy) return capital(sideLabel(busy.side)) + ' is being saved: wait until its file is made.';
  return missingWhy(withFiles(plan.sides[s]).missing) || fitWhy(plan, opts)[s] || null;
}

// The sides' refusals as far as their files' lengths tell, read once for
// each plan, lead-in and rate; the view is drawn again when they are in.
function fitWhy(plan, opts) {
  const key = [page.state.results && page.state.results.blocks ? plan.number : 0, opts.toneMs, opts.leadInMs, opts.leadOutMs, opts.rate,
    plan.sides.map((side) => side.songs.map((song) => song.number + ':' + song.seconds).join(',')).join('|')].join(' ');
  if (fit.key === key && fit.results === page.state.results) return fit.why;
  const here = { key, results: page.state.results, why: [] };
  fit = here;
  Promise.all(plan.sides.map((side) => fitProblem(withFiles(side).side, opts.rate, opts))).then((why) => {
    if (fit !== here) return;
    here.why = why;
    if (why.some(Boolean)) renderSides();
  }, () => { /* a song the browser cannot decode: said when it is played or saved */ });
  return here.why;
}

// The side's refusal at rate before it plays or is saved, as
// reelcalc-render's fit check before the work gives it (from the lengths
// its files' headers state, with the tone, the lead-in and the lead-out of
// the options), or null where the side is left to the exact check as it
// is decoded.
async function fitProblem(side, rate, opts) {
  if (side.songs.some((song) => !song.file)) return null;
  return sideFitBefore(side, await statedLengths(side), rate, opts);
}

function missingWhy(missing) {
  if (!missing.length) return null;
  return (missing.length === 1 ? 'This song has no audio file' : 'These songs have no audio file') + ': ' +
    missing.map((song) => song.number + '. ' + song.title).join(', ') + '.';
}

function capital(text) { return text.charAt(0).toUpperCase() + text.slice(1); }

// A button that says why it cannot act: aria-disabled rather than
// disabled, so that a click still reaches it and is answered in words.
function blockButton(button, why, whyId) {
  if (why) {
    button.setAttribute('aria-disabled', 'true');
    button.setAttribute('aria-describedby', whyId);
    button.title = why;
  } else {
    button.removeAttribute('aria-disabled');
    button.removeAttribute('aria-describedby');
    button.removeAttribute('title');
  }
}

function sidePanel(plan, side, s) {
  const { missing } = withFiles(side);
  const panel = document.createElement('div');
  const letter = (side.name || 'A').toLowerCase();
  panel.className = 'record-side side-' + (s === 0 ? 'a' : 'b');
  panel.id = 'record-side-' + letter;
  const head = document.createElement('h3');
  head.textContent = side.name ? 'Side ' + side.name : 'The side';
  const songs = side.songs.length;
  const summary = document.createElement('p');
  summary.textContent = songs + (songs === 1 ? ' song, ' : ' songs, ') + clockText(side.total) + ' of ' + clockText(side.maxTime) +
    (side.gap ? ', ' + side.gap + ' s between songs' : '');
  panel.append(head, summary);
  if (missing.length) {
    const note = document.createElement('p');
    note.className = 'problem';
    note.id = 'record-missing-' + letter;
    note.textContent = (missing.length === 1 ? 'This song has no audio file' : 'These songs have no audio file') +
      ', so ' + sideLabel(side) + ' cannot be played or saved. Choose ' + (missing.length === 1 ? 'its file' : 'their files') +
      ' or folder above; songs typed by hand have none.';
    const list = document.createElement('ul');
    for (const song of missing) {
      const item = document.createElement('li');
      item.textContent = song.number + '. ' + song.title;
      list.append(item);
    }
    panel.append(note, list);
  }
  const label = side.name ? 'side ' + side.name : 'the side';
  const why = blockedWhy(s);
  // Songs without a file are named in the note above; other reasons below.
  const whyId = why && why === missingWhy(missing) ? 'record-missing-' + letter : 'record-why-' + letter;
  const play = document.createElement('button');
  play.type = 'button';
  play.id = 'play-side-' + letter;
  play.className = 'primary';
  play.textContent = 'Play ' + label;
  blockButton(play, why, whyId);
  play.addEventListener('click', () => playSide(s));
  const save = document.createElement('button');
  save.type = 'button';
  save.id = 'download-side-' + letter;
  save.textContent = 'Download ' + label + ' (' + chosenFormat().name + ')';
  blockButton(save, why, whyId);
  save.addEventListener('click', () => downloadSide(s));
  const buttons = document.createElement('div');
  buttons.append(play, save);
  const reason = document.createElement('p');
  reason.id = 'record-why-' + letter;
  reason.className = 'record-why';
  reason.textContent = why && whyId === reason.id ? 'Not now: ' + why : '';
  panel.append(buttons, reason);
  return panel;
}

function renderSides() {
  const { plan, why } = chosen();
  $('record-plan').textContent = why || 'Plan ' + plan.number + ': play a side while the deck records, or save it as one WAV or FLAC file with its exact pauses.';
  const opts = options();
  // The boxes show the state; a box being typed in already does.
  const record = page.state.record;
  for (const [key] of BOXES.concat(CHOICES)) {
    const box = $(boxId(key));
    if (box.value !== record[key]) box.value = record[key];
    if (opts.box === box.id) box.setAttribute('aria-invalid', 'true'); else box.removeAttribute('aria-invalid');
    // What a side is played or made with stays as it is until it is done.
    box.disabled = !!busy || !!playing;
  }
  const format = $('record-format');
  if (format.value !== record.format) format.value = record.format;
  format.disabled = !!busy || !!playing;
  const holder = $('record-sides');
  // The panels are drawn again; the focus stays on the button it was on.
  const focused = holder.contains(document.activeElement) ? document.activeElement.id : null;
  holder.textContent = '';
  if (opts.problem && !playing && !busy) {
    setStatus(opts.problem, true);
    shownProblem = opts.problem;
  } else if (shownProblem !== null) {
    if (statusText === shownProblem) setStatus('');
    shownProblem = null;
  }
  if (!plan) return;
  plan.sides.forEach((side, s) => holder.append(sidePanel(plan, side, s)));
  if (focused && $(focused)) $(focused).focus();
}

// Once a side has played or its file is made, the focus goes back to its button.
function refocus(id) {
  const button = $(id);
  if (button && button.getAttribute('aria-disabled') !== 'true') button.focus();
}

// ---- Playing.

function showPlayer() {
  if (!player) return;
  const where = player.where();
  const side = player.side;
  const song = (i) => side.songs[i].number + '. ' + side.songs[i].title;
  if (where.phase === 'countdown') {
    $('record-countdown').textContent = where.countdown > 0 ? 'Press record on the deck: ' + where.countdown : 'Starting…';
    $('record-clock').textContent = clockText(0);
    $('record-now').textContent = where.part === 'measuring' ? 'Measuring the side\'s peak: each song is decoded once before the side plays.'
      : 'Then the side plays from its start.';
    delete $('record-now').dataset.song;
    $('record-next').textContent = 'First: ' + song(0);
    $('record-left').textContent = 'Tape left on the side: ' + clockText(side.maxTime);
  } else if (where.phase === 'playing') {
    $('record-countdown').textContent = 'Recording ' + sideLabel(side);
    $('record-clock').textContent = clockText(where.time);
    $('record-now').textContent = where.song >= 0 ? 'Playing: ' + song(where.song)
      : where.part === 'tone' ? 'The level tone: set the deck\'s record level by it'
        : where.part === 'lead-in' ? 'The lead-in' : where.part === 'pause' ? 'A pause'
          : where.part === 'lead-out' ? 'The lead-out' : 'The side has played.';
    $('record-now').dataset.song = where.song >= 0 ? String(side.songs[where.song].number) : '';
    $('record-next').textContent = where.next >= 0
      ? 'Next: ' + song(where.next) + (where.nextIn !== null ? ', in ' + clockText(Math.ceil(where.nextIn)) : '') : 'No song after this one.';
    $('record-left').textContent = 'Tape left on the side: ' + clockText(Math.ceil(side.maxTime - where.time));
  }
}

function tick() {
  if (!player) return;
  showPlayer();
  requestAnimationFrame(tick);
}

// A click on Play: the countdown shows at once, before the audio output
// starts or a song is decoded; or the status says why the side cannot play.
async function playSide(s) {
  const why = blockedWhy(s);
  if (why) { setStatus(why, true); return; }
  const { plan } = chosen();
  const opts = options();
  const { side } = withFiles(plan.sides[s]);
  playing = { side, s };
  const playingText = 'Playing ' + sideLabel(side) + ' of plan ' + plan.number + '.';
  const lateText = 'The browser\'s audio output has not started yet: the side plays once it does, or Stop ends it.';
  const checks = {
    before: (rate) => fitProblem(side, rate, opts),
    soFar: (counts, rate) => sidePlan(Object.assign({}, side, { songs: side.songs.slice(0, counts.length) }), counts, rate, opts).problem,
  };
  player = new SidePlayer(side, Object.assign({ checks }, opts), () => {
    showPlayer();
    if (!player) return;
    if (player.refusing) setStatus('The side runs past its window: its length is being read to say by how much…', true);
    else setStatus(player.deviceLate ? lateText : playingText, player.deviceLate);
  });
  $('record-player').hidden = false;
  renderSides();
  showPlayer();
  setStatus(playingText);
  const timer = setInterval(showPlayer, 200);
  requestAnimationFrame(tick);
  const done = player.start();
  $('record-player').scrollIntoView({ block: 'nearest' });
  $('record-stop').focus();
  await done;
  clearInterval(timer);
  const problem = player.problem;
  const stopped = !!player.stoppedByHand;
  const played = stopped || problem || player.samples === undefined ? '' : ': ' + tapeLeftText(player.samples, side.maxTime, player.rate);
  player = null;
  playing = null;
  $('record-player').hidden = true;
  // Nothing plays now: no song is marked as playing.
  delete $('record-now').dataset.song;
  renderSides();
  setStatus(problem || (stopped ? 'The side has stopped.' : 'The side has played to its end' + played + '.'), !!problem);
  refocus('play-side-' + ((side.name || 'A').toLowerCase()));
}

// ---- The WAV file.

// The side's file as WAV or as FLAC (flac_side.js), its sink writing into
// a writable stream where one is given, else the parts of a Blob. A FLAC
// side is titled as reelcalc-render titles it, by its playlist's name.
const FORMATS = {
  wav: { name: 'WAV', extension: '.wav', type: 'audio/wav', sink: (plan, side, opts, writable) => (writable ? fileSink(writable) : blobSink()) },
  flac: {
    name: 'FLAC', extension: '.flac', type: 'audio/flac',
    sink(plan, side, opts, writable) {
      const labels = { rate: opts.rate, title: engine().playlistName(plan.number, side.name), songs: side.songs.length };
      return writable ? flacFileSink(writable, labels) : flacBlobSink(labels);
    },
  },
};

// The file chosen for a side, from the state (WAV where it names none).
function chosenFormat() { return FORMATS[page.state.record.format] || FORMATS.wav; }

// The side's WAV file made into sink: { result, samples, starts }.
async function sideWav(plan, s, opts, onSong, sink) {
  const { side, missing } = withFiles(plan.sides[s]);
  if (missing.length) throw new Error('Songs without an audio file: ' + missing.map((song) => song.number + '. ' + song.title).join(', ') + '.');
  // The planner's idle workers hold memory the side's songs need.
  if (page.releaseWorkers) page.releaseWorkers();
  return renderSideWav(side, opts, onSong, sink);
}

// Where the browser can write a file as it is made (the File System Access
// API, from file:// too), the side goes to the file the person chooses,
// never whole in memory; elsewhere it is saved as a download of small parts.
async function downloadSide(s) {
  const why = blockedWhy(s);
  if (why) { setStatus(why, true); return; }
  const { plan } = chosen();
  const opts = options();
  const side = plan.sides[s];
  const format = chosenFormat();
  const name = engine().sideFileName('plan', plan.number, side.name, format.extension);
  // Refused at once where the program refuses before its work.
  const refused = await fitProblem(withFiles(side).side, opts.rate, opts);
  if (refused) { setStatus(refused, true); return; }
  let saved = name;
  busy = { side, s };
  renderSides();
  try {
    let sink;
    if (typeof window.showSaveFilePicker === 'function') {
      let handle;
      try {
        handle = await window.showSaveFilePicker({ suggestedName: name, types: [{ description: format.name + ' audio', accept: { [format.type]: [format.extension] } }] });
      } catch (error) {
        if (error && error.name === 'AbortError') {
          setStatus(capital(sideLabel(side)) + ' was not saved: no file was chosen.');
          return;
        }
        throw error;
      }
      saved = handle.name || name;
      sink = format.sink(plan, side, opts, await handle.createWritable());
    } else {
      sink = format.sink(plan, side, opts, null);
    }
    const onSong = (i, measuring) => setStatus((measuring ? 'Measuring the peak of ' : 'Making ') + sideLabel(side) + ': song ' + (i + 1) + ' of ' + side.songs.length + '…');
    const wav = await sideWav(plan, s, opts, onSong, sink);
    if (wav.result) page.download(name, wav.result, format.type);
    setStatus(saved + ': ' + clockText(Math.ceil(wav.samples / opts.rate)) + ', ' + wav.samples.toLocaleString('en') + ' samples a channel at ' + opts.rate +
      ' a second, ' + tapeLeftText(wav.samples, side.maxTime, opts.rate) + '.');
  } catch (error) {
    setStatus(saved + ' was not saved. ' + String(error && error.message ? error.message : error), true);
  } finally {
    busy = null;
    renderSides();
    refocus('download-side-' + ((side.name || 'A').toLowerCase()));
  }
}

export const recordView = {
  render(_, what) {
    if (page && ruled && (what.has('results') || what.has('songs') || what.has('messages') || what.has('record'))) renderSides();
  },
};

// hooks: { state, filesOf(path), planOf(results, i), download(name, blob, type),
// releaseWorkers() }.
export function wireRecord(hooks) {
  page = hooks;
  moduleReady.then((Module) => {
    useModule(Module);
    useReaders(Module);
    ruled = true;
    // The boxes left empty show the program's defaults.
    for (const [key, option] of BOXES) {
      const fallback = renderValue(option, '').value;
      if (fallback !== null && fallback !== 0) $(boxId(key)).placeholder = String(fallback);
    }
    renderSides();
  });
  build();
}

// ---- The hooks for tests (see the README).

// The WAV file's bytes (with opts.format 'flac', the FLAC file's) of side
// 'A' or 'B' of plan number `number` (from 1) of the page's current
// results.
export async function renderSide(number, sideLetter, opts = {}) {
  const results = page.state.results;
  if (!results || !results.blocks || !(number >= 1 && number <= results.blocks.count)) throw new Error('There is no plan ' + number + '.');
  const plan = page.planOf(results, number - 1);
  if (results.stale) throw new Error('Plan ' + plan.number + ' is out of date: plan the tape again to record it.');
  const s = sideLetter === 'B' ? 1 : 0;
  if (!plan.sides[s]) throw new Error('Plan ' + number + ' has no side ' + sideLetter + '.');
  const checked = hookOptions(opts);
  const format = Object.hasOwn(FORMATS, opts.format || 'wav') ? FORMATS[opts.format || 'wav'] : null;
  if (!format) throw new Error('The format must be \'wav\' or \'flac\': ' + String(opts.format));
  const { side } = withFiles(plan.sides[s]);
  const refused = await fitProblem(side, checked.rate, checked);
  if (refused) throw new Error(refused);
  const wav = await sideWav(plan, s, checked, null, format.sink(plan, plan.sides[s], checked, null));
  return new Uint8Array(await wav.result.arrayBuffer());
}

// The hook's options ({ rate, leadIn, loudness, tone, toneHz, toneLevel,
// peak, leadOut }: numbers in the program's units, seconds for the lead-in,
// the tone and the lead-out; null or absent where not given), read and
// refused as reelcalc-render reads and refuses its own.
function hookOptions(opts = {}) {
  const texts = {};
  for (const [key] of BOXES.concat(CHOICES)) texts[key] = opts[key] === undefined || opts[key] === null ? '' : String(opts[key]);
  const read = readOptions(texts);
  if (read.problem) throw new Error(read.problem);
  return read;
}

// What the player has scheduled: { scheduled, sideStart (in the clock's
// seconds), starts (seconds along the side) }, or null.
export function playerState() {
  return player ? { scheduled: player.starts.length, sideStart: player.sideStart, starts: player.starts.slice(), phase: player.where().phase } : null;
}

export { useTestClock };

// The tape and the question: every box writes into state.tape as it is
// typed in, and the run's window and command line are made from there.
import { state, edited } from './store.js';
import { engine } from './engine_here.js';
import { $ } from './page_io.js';
import { shapeArgs, renderOrderChoice } from './shape_view.js';

const FIELDS = [
  ['tape-kind', 'kind'], ['tape-minutes', 'minutes'], ['min-time', 'minText'], ['max-time', 'maxText'],
  ['gap', 'gapText'], ['stop', 'stopText'], ['best-n', 'bestText'],
];
const RADIOS = [['sides', 'sides'], ['question', 'question'], ['form', 'form']];
// The fields the list file holds; the others are options of the run.
const IN_LIST = new Set(['kind', 'minutes', 'minText', 'maxText', 'stopText']);

function wholeNumber(text, min, max) {
  if (!/^\s*\d+\s*$/.test(text)) return null;
  const n = Number(text);
  return Number.isSafeInteger(n) && n >= min && n <= max ? n : null;
}

// The window of one side: limits in seconds and the note after the upper
// one; or null with the problem.
export function sideWindow(tape = state.tape) {
  const e = engine();
  if (tape.kind === 'limits') {
    const min = e.readTime(tape.minText), max = e.readTime(tape.maxText);
    if (!min.ok || !max.ok) return { problem: 'Give both limits as minutes and seconds (44:00) or as seconds.' };
    return { min: min.seconds, max: max.seconds, note: '' };
  }
  const name = tape.kind === 'minutes' ? 'C' + String(tape.minutes).trim() : tape.kind;
  const w = e.tapeWindow(name);
  return w || { problem: 'A tape length is a whole number of minutes from 2 to 9999.' };
}

// The pause in whole seconds (typed as seconds or M:SS), or null.
export function gapSeconds(tape = state.tape) {
  const read = engine().readPause(tape.gapText);
  if (read.empty) return 0;
  return read.ok ? read.seconds : null;
}

const PAUSE_RULE = 'The pause is seconds from 0 to 3600, or minutes and seconds (0:04).';

export function stopCount(tape = state.tape) {
  return wholeNumber(tape.stopText, 0, Number.MAX_SAFE_INTEGER);
}

export function bestCount(tape = state.tape) {
  return wholeNumber(tape.bestText, 1, 1e15);
}

// What is wrong with the question, in words; null when it can be asked.
export function questionProblem(tape = state.tape) {
  const w = sideWindow(tape);
  if (w.problem) return w.problem;
  if (gapSeconds(tape) === null) return PAUSE_RULE;
  if (stopCount(tape) === null) return 'Stop after: a whole number of plans, 0 for no limit.';
  if (tape.question === 'best' && bestCount(tape) === null) return 'How many of the best: a whole number from 1 up.';
  return null;
}

// The command line after the list's name.
export function formArgs(tape = state.tape) {
  const args = [];
  if (tape.form === 'short') args.push('/s');
  if (tape.question === 'best') args.push('--best=' + bestCount(tape));
  if (tape.question === 'count') args.push('--count');
  const gap = gapSeconds(tape);
  if (gap) args.push('--gap=' + gap);
  if (tape.sides === 'both') args.push('--sides');
  args.push(...shapeArgs(tape));
  return args;
}

function render() {
  const tape = state.tape;
  for (const [id, field] of FIELDS) {
    const input = $(id);
    if (document.activeElement !== input && input.value !== tape[field]) input.value = tape[field];
  }
  for (const [name, field] of RADIOS) {
    for (const input of document.querySelectorAll('input[name="' + name + '"]')) input.checked = input.value === tape[field];
  }
  renderOrderChoice(tape);
  $('minutes-field').hidden = tape.kind !== 'minutes';
  $('limits-field').hidden = tape.kind !== 'limits';
  const e = engine();
  for (const id of ['min-time', 'max-time']) {
    const bad = tape.kind === 'limits' && !e.readTime($(id).value).ok;
    if (bad) $(id).setAttribute('aria-invalid', 'true'); else $(id).removeAttribute('aria-invalid');
  }
  // A pause that is no time is marked at its box, with the rule beside
  // it, as a song's time is.
  const badGap = gapSeconds(tape) === null;
  $('gap-problem').textContent = badGap ? '"' + tape.gapText + '" is not a pause. ' + PAUSE_RULE : '';
  if (badGap) {
    $('gap').setAttribute('aria-invalid', 'true');
    $('gap').setAttribute('aria-describedby', 'gap-problem');
  } else {
    $('gap').removeAttribute('aria-invalid');
    $('gap').removeAttribute('aria-describedby');
  }
  const w = sideWindow(tape);
  const sides = tape.sides === 'both' ? 'each side' : 'the side';
  const problem = questionProblem(tape);
  $('window-text').textContent = w.problem ? w.problem
    : 'Window of ' + sides + ': ' + e.timeText(w.min) + ' to ' + e.timeText(w.max) + '.' + (problem ? ' ' + problem : '');
  $('window-text').classList.toggle('problem', !!problem);
}

export const tapeView = {
  render(_, what) { if (what.has('tape')) render(); },
};

export function wireTape() {
  for (const [id, field] of FIELDS) {
    const input = $(id);
    const take = () => {
      if (state.tape[field] === input.value) return;
      state.tape = Object.assign({}, state.tape, { [field]: input.value });
      edited('tape', IN_LIST.has(field));
    };
    input.addEventListener('input', take);
    input.addEventListener('change', take);
  }
  for (const [name, field] of RADIOS) {
    for (const input of document.querySelectorAll('input[name="' + name + '"]')) {
      input.addEventListener('change', () => {
        if (!input.checked) return;
        state.tape = Object.assign({}, state.tape, { [field]: input.value });
        edited('tape', false);
      });
    }
  }
}

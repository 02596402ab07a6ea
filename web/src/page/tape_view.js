// The tape and the question: every box writes into state.tape as it is
// typed in, and the run's window and command line are made from there by
// the program's rules (the module reads the boxes).
import { state, setTape } from './store.js';
import { engine } from './engine_here.js';
import { $ } from './page_io.js';
import { renderOrderChoice } from './shape_view.js';

const FIELDS = [
  ['tape-kind', 'kind'], ['tape-minutes', 'minutes'], ['min-time', 'minText'], ['max-time', 'maxText'],
  ['gap', 'gapText'], ['stop', 'stopText'], ['best-n', 'bestText'],
];
const RADIOS = [['sides', 'sides'], ['question', 'question'], ['form', 'form']];
// The fields the list file holds; the others are options of the run.
const IN_LIST = new Set(['kind', 'minutes', 'minText', 'maxText', 'stopText']);

// What the boxes ask, by the program's rules and in the module's words
// (see engine.js, pageQuestion).
function asked(tape) { return engine().pageQuestion(tape); }

// The window of one side: limits in seconds and the note after the upper
// one; or { problem }.
export function sideWindow(tape = state.tape) { return asked(tape).window; }

// The pause in whole seconds (typed as seconds or M:SS), or null.
export function gapSeconds(tape = state.tape) { return asked(tape).gap; }

export function stopCount(tape = state.tape) { return asked(tape).stop; }

export function bestCount(tape = state.tape) { return asked(tape).best; }

// What is wrong with the question, in words; null when it can be asked.
export function questionProblem(tape = state.tape) { return asked(tape).problem; }

// The command line after the list's name.
export function formArgs(tape = state.tape) {
  return engine().pageCommandLine(tape, state.songs);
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
  const ask = asked(tape);
  for (const [id, bad] of [['min-time', ask.minBad], ['max-time', ask.maxBad]]) {
    if (bad) $(id).setAttribute('aria-invalid', 'true'); else $(id).removeAttribute('aria-invalid');
  }
  // A pause that is no time is marked at its box, with the rule beside
  // it, as a song's time is.
  $('gap-problem').textContent = ask.gapProblem;
  if (ask.gapProblem) {
    $('gap').setAttribute('aria-invalid', 'true');
    $('gap').setAttribute('aria-describedby', 'gap-problem');
  } else {
    $('gap').removeAttribute('aria-invalid');
    $('gap').removeAttribute('aria-describedby');
  }
  const w = ask.window;
  const sides = tape.sides === 'both' ? 'each side' : 'the side';
  const problem = ask.problem;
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
      setTape({ [field]: input.value }, { listChanged: IN_LIST.has(field) });
    };
    input.addEventListener('input', take);
    input.addEventListener('change', take);
  }
  for (const [name, field] of RADIOS) {
    for (const input of document.querySelectorAll('input[name="' + name + '"]')) {
      input.addEventListener('change', () => {
        if (!input.checked) return;
        setTape({ [field]: input.value });
      });
    }
  }
}

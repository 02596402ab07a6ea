// The page's own instance of the WebAssembly module, for the quick calls
// a person's edits need (the rules of times, lists and names); the worker
// has another for the planning.
import { makeEngine } from '../engine.js';
import { useTimeText } from '../draw/text_layout.js';

export const moduleSource = document.getElementById('module-source').textContent;

let current = null;

// The module itself, for the readers of audio files, which share it.
export const moduleReady = (async () => {
  (0, eval)(moduleSource);
  return self.createReelcalcModule();
})();

export const engineReady = moduleReady.then((Module) => {
  current = makeEngine(Module);
  useTimeText(current.timeText);
  return current;
});

// The engine once it is ready (every view renders after that).
export function engine() {
  return current;
}

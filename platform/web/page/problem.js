// The one sentence at the top of the page that says what went wrong and
// what to do. Text from outside (a recording's lines, its name) only ever
// goes in as text.
import { fit } from './canvas.js';

const problem = document.getElementById('problem');

export function say(sentence) {
  problem.textContent = sentence;
  problem.hidden = false;
  fit();
}

export function unsay() {
  problem.hidden = true;
  problem.textContent = '';
  fit();
}

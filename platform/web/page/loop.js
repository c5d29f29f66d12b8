// The tick loop and the GAME OVER box: the module runs the ticks that are
// due, the page shows the frame and waits for the next one, and while the
// box is up nothing runs.
import { draw } from './canvas.js';
import { game, letGoOfButtons } from './game.js';

const box = document.getElementById('box');
const note = document.getElementById('note');
const told = document.getElementById('told');
const boxTold = document.getElementById('box-told');

let timer = 0;
let toldScore = 0;  // the score a screen reader last heard

// What else the page does as a GAME OVER box comes up and once it has
// gone: `closed` returns true when it took the game on itself.
let watcher = { opened: function () {}, closed: function () { return false; } };
export function watchBox(opened, closed) {
  watcher = { opened: opened, closed: closed };
}

// Runs the ticks that are due, shows the frame, and waits for the next due
// time, which the module keeps on an absolute schedule.
export function run() {
  const module = game.module;
  clearTimeout(timer);
  timer = 0;
  const wait = module._ms_advance();
  draw();
  tellScore();
  if (game.replaying && !module._ms_replaying()) {
    game.replaying = false;
    note.textContent = '';
  }
  if (module._ms_box_open()) {
    openBox();
  } else if (wait >= 0) {
    timer = setTimeout(run, Math.ceil(wait));
  }
}

// The game on the page ends: no tick runs, and its box goes without a word
// to the module.
export function stop() {
  clearTimeout(timer);
  timer = 0;
  if (game.boxUp) {
    game.boxUp = false;
    box.close();
  }
}

// A new game: a screen reader hears its score once it changes.
export function scoreHeard() {
  toldScore = game.module._ms_score();
  told.textContent = '';
}

// The player closed the box (a pad's A or Start).
export function closeBox() {
  box.close();
}

function openBox() {
  const module = game.module;
  if (game.boxUp) return;
  game.boxUp = true;
  letGoOfButtons();  // the box has the fingers too, and the game forgot what they held
  const caption = module.UTF8ToString(module._ms_box_caption());
  const text = module.UTF8ToString(module._ms_box_text());
  document.getElementById('box-caption').textContent = caption;
  document.getElementById('box-text').textContent = text;
  boxTold.textContent = '';
  box.showModal();
  document.getElementById('box-ok').focus();
  // Outside the box, the page is out of a screen reader's reach while it
  // is up: the box says what it holds itself, once it is shown.
  requestAnimationFrame(function () {
    if (game.boxUp) boxTold.textContent = caption + ', ' + text;
  });
  watcher.opened();
}

// What the picture shows in numbers, for a screen reader to read out
// politely as it changes.
function tellScore() {
  const score = game.module._ms_score();
  if (score === toldScore) return;
  toldScore = score;
  told.textContent = 'Score ' + score;
}

// OK, Return, Space, Escape or a click: the rules go on.
box.addEventListener('close', function () {
  if (!game.boxUp) return;  // closed because a new game replaced the one it belonged to
  game.boxUp = false;
  game.module._ms_box_close();
  draw();
  if (game.module._ms_box_open()) {
    openBox();
  } else if (!watcher.closed()) {
    run();
  }
});

// The keyboard: each key event goes to the module as a Windows virtual-key
// code, and what it means (fullscreen included) is the module's to say.
import { toggleFullscreen } from './fullscreen.js';
import { game, letGoOfButtons } from './game.js';
import { run } from './loop.js';

// Windows virtual-key codes of the keys the game reads; other keys pass
// their legacy code, which is the same code for the common keys.
const KEYS = { ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, KeyZ: 90 };
const GAME_KEYS = new Set([37, 39, 90]);
const F11 = 122;

function virtualKey(event) {
  if (event.code in KEYS) return KEYS[event.code];
  return event.keyCode || 0;
}

function shiftState(event) {
  return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
}

// The board's name field and buttons have their keys to themselves.
const board = document.getElementById('board');

function onKey(event, down) {
  if (!game.running || board.contains(event.target)) return;
  const code = virtualKey(event);
  // F11 is the game's own toggle: the browser's would fight the page's.
  if (code === F11) event.preventDefault();
  if (game.boxUp) return;  // the box has the keys while it is up
  if (GAME_KEYS.has(code)) event.preventDefault();
  game.module._ms_key(down ? 1 : 0, code, shiftState(event));
  // Only inside the key's own handler may the page go fullscreen.
  if (game.module._ms_take_fullscreen_toggle()) {
    event.preventDefault();
    toggleFullscreen();
  }
  run();
}

window.addEventListener('keydown', function (event) { onKey(event, true); });
window.addEventListener('keyup', function (event) { onKey(event, false); });

// A key released in another window or tab never reaches this page: the
// game lets go of every key it holds, as a desktop window does.
function keyboardLost() {
  if (!game.running || game.boxUp) return;
  letGoOfButtons();
  game.module._ms_focus_lost();
  run();
}
window.addEventListener('blur', keyboardLost);
document.addEventListener('visibilitychange', function () {
  if (document.hidden) keyboardLost();
});

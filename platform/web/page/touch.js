// Touch: hold-buttons for ←, → and Z, and a tap on the picture.
import { canvas, coarse } from './canvas.js';
import { game, holdsKeys } from './game.js';
import { run } from './loop.js';

// What a tap on the picture presses: any key starts a game from the title card.
const TAP_KEY = 32;

// Each finger is a pointer of its own, so one can steer while another
// thrusts. A key goes down with the first finger on its button and up
// with the last one off it; a finger that slides off still holds it.
function holdButton(element, code) {
  const fingers = new Set();
  function lift(event) {
    if (!fingers.delete(event.pointerId) || fingers.size > 0) return;
    element.classList.remove('held');
    if (!game.running || game.boxUp) return;
    game.module._ms_key(0, code, 0);
    run();
  }
  element.addEventListener('pointerdown', function (event) {
    if (event.button !== 0) return;  // a mouse's other buttons are not taps
    event.preventDefault();  // no focus, no text selection, no emulated mouse
    if (!game.running || game.boxUp) return;
    element.setPointerCapture(event.pointerId);
    fingers.add(event.pointerId);
    if (fingers.size > 1) return;
    element.classList.add('held');
    game.module._ms_key(1, code, 0);
    run();
  });
  element.addEventListener('pointerup', lift);
  element.addEventListener('pointercancel', lift);
  element.addEventListener('lostpointercapture', lift);
  // A long press is a long hold, not a menu.
  element.addEventListener('contextmenu', function (event) {
    if (coarse.matches) event.preventDefault();
  });
  holdsKeys(function () {
    fingers.clear();
    element.classList.remove('held');
  });
}
for (const button of document.querySelectorAll('.hold button')) holdButton(button, Number(button.dataset.key));
holdButton(canvas, TAP_KEY);

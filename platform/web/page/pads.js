// Pads, through the Gamepad API: what their buttons mean is the module's
// to say, as for the keys.
import { game } from './game.js';
import { closeBox, run } from './loop.js';

// The standard mapping's buttons: A is the bottom face button.
const PAD_A = 0, PAD_START = 9, PAD_LEFT = 14, PAD_RIGHT = 15;
let padFrame = 0;
let padSent = '';

// Every pad at once, as if one: a button is down when it is down on any,
// and the stick is the one pushed furthest. The module applies the
// stick's dead zone and turns the state into keys.
function readPads() {
  const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
  const state = { any: false, left: false, right: false, stick: 0, a: false, start: false };
  for (const pad of pads) {
    if (!pad || pad.connected === false) continue;
    const down = function (n) { return n < pad.buttons.length && pad.buttons[n].pressed; };
    state.any = true;
    state.left = state.left || down(PAD_LEFT);
    state.right = state.right || down(PAD_RIGHT);
    state.a = state.a || down(PAD_A);
    state.start = state.start || down(PAD_START);
    const x = pad.axes.length > 0 && Number.isFinite(pad.axes[0]) ? pad.axes[0] : 0;
    if (Math.abs(x) > Math.abs(state.stick)) state.stick = x;
  }
  return state;
}

// Read once a frame while a pad is connected; a pad that goes lets go of
// all it held.
function pollPads() {
  padFrame = 0;
  const pad = readPads();
  const now = [pad.left, pad.right, pad.stick, pad.a, pad.start].join();
  if (game.running && now !== padSent) {
    padSent = now;
    const close = game.module._ms_pad(pad.left ? 1 : 0, pad.right ? 1 : 0, pad.stick, pad.a ? 1 : 0, pad.start ? 1 : 0);
    if (game.boxUp) {
      if (close) closeBox();
    } else {
      run();
    }
  }
  if (pad.any) padFrame = requestAnimationFrame(pollPads);
}

export function watchPads() {
  if (!padFrame) padFrame = requestAnimationFrame(pollPads);
}
window.addEventListener('gamepadconnected', watchPads);
window.addEventListener('gamepaddisconnected', watchPads);

// A new game has heard nothing from the pad yet.
export function forgetPad() {
  padSent = '';
}

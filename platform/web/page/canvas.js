// The canvas: sized to a whole number of device pixels per game pixel,
// placed on whole device pixels, and the module's frame put on it; the
// board beside it (under it on an upright touch screen) where there is room.
//
// Whatever may move the canvas or drop its picture (the window, the zoom,
// a class, a neighbour's size, the page shown again) only asks for an
// update, and the updates asked for within a frame are one: the layout is
// read and written a few times, and the frame put once, per change.
import { game } from './game.js';

export const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const problem = document.getElementById('problem');
const bar = document.getElementById('bar');
const steer = document.getElementById('steer');
const thrust = document.getElementById('thrust');
const board = document.getElementById('board');

// A phone or a tablet: its primary pointer is a finger. A laptop with a
// touch screen keeps the keyboard's page.
export const coarse = window.matchMedia('(pointer: coarse)');
const landscape = window.matchMedia('(orientation: landscape)');

// The room the board needs, in CSS pixels: beside the picture on a desk
// (the room left beside a picture twice the game's size in a window 800
// pixels wide), under it on an upright touch screen (a few rows).
const BOARD_BESIDE = 148;
const BOARD_UNDER = 100;

let asked = 0;        // the animation frame an update waits for
let lost = false;     // the picture may have been dropped: put it again
let wanted = { width: 0, height: 0 };  // the canvas's box, in device pixels
const written = {};   // the styles last written, so that an update writes only what changed
let offset = false;   // the canvas is moved off where layout put it
// The canvas's style and class, and those of every box around it.
const restyled = new MutationObserver(repaint);

// Asks for an update in the next frame; `drop` when the engine may have
// dropped the picture.
function update(drop) {
  lost = lost || drop === true;
  if (!asked) asked = requestAnimationFrame(refit);
}

// The window, the zoom or what shares the page changed: the picture is
// fitted again in the next frame.
export function fit() {
  update(true);
}

// Fitted at once, as the page starts: the game is never shown at a size
// of the canvas's own, whenever an engine runs its first frame.
export function fitNow() {
  if (asked) cancelAnimationFrame(asked);
  lost = true;
  refit();
}

function style(element, property, value) {
  const key = element.id + '.' + property;
  if (written[key] === value) return false;
  written[key] = value;
  element.style[property] = value;
  return true;
}

// The largest whole number of device pixels per game pixel that fits the
// window, leaving the board its room when there is any for it. On a desk
// the canvas is centred with the board beside it, the bar at the bottom
// and the problem at the top clear of it (in fullscreen the game is alone);
// on a touch screen it also leaves the buttons their room, beside it in
// landscape and under it in portrait, with the board under the picture or
// above the right thumb's button.
function refit() {
  asked = 0;
  const body = document.body;
  if (body.classList.contains('touch') !== coarse.matches) body.classList.toggle('touch', coarse.matches);
  const ratio = window.devicePixelRatio || 1;
  const full = Boolean(document.fullscreenElement);
  const told = problem.hidden ? 0 : problem.offsetHeight;
  let width = window.innerWidth, height = window.innerHeight;
  let beside = 0, under = 0;  // the board's room, taken when it leaves the picture a scale
  if (!coarse.matches) {
    height -= 2 * Math.max(bar.offsetHeight, told);
    if (!full) beside = BOARD_BESIDE;
  } else if (landscape.matches) {
    width -= steer.offsetWidth + thrust.offsetWidth;
    height -= told;
  } else {
    height -= told + Math.max(steer.offsetHeight, thrust.offsetHeight) + bar.offsetHeight;
    if (!full) under = BOARD_UNDER;
  }
  const fits = function (w, h) { return Math.floor(Math.min(w * ratio / canvas.width, h * ratio / canvas.height)); };
  let scale = fits(width - beside, height - under);
  const folded = scale < 1 && (beside > 0 || under > 0);
  if (folded) scale = fits(width, height);
  scale = Math.max(1, scale);
  if (body.classList.contains('board-folded') !== folded) body.classList.toggle('board-folded', folded);
  wanted = { width: canvas.width * scale, height: canvas.height * scale };
  let moved = style(canvas, 'width', cssLength(wanted.width, ratio));
  moved = style(canvas, 'height', cssLength(wanted.height, ratio)) || moved;
  moved = place(ratio, moved) || moved;
  watchRatio(ratio);
  if (lost || moved) draw(true);
  lost = false;
  restyled.takeRecords();  // the page's own changes above are this update's
}

// A length of device pixels in CSS pixels. Engines lay out in steps of
// their own (Chromium 1/64 of a device pixel, rounding down; Firefox 1/60
// of a CSS pixel, rounding to the nearest), and a length such as 716 / 1.25
// px must land on its device pixels in each, not a step short: a hair more
// than asked, less than half of any engine's step, lands there in all.
function cssLength(devicePixels, ratio) {
  return (devicePixels + 1 / 256) / ratio + 'px';
}

// Where layout put the canvas (centred, it may start between two device
// pixels, where an engine blurs, drops or repeats a row of the picture),
// it is moved on by less than a device pixel to the next whole one, as
// the engine reports its box. A canvas on whole pixels already stays;
// true when it moved.
function place(ratio, resized) {
  let box = canvas.getBoundingClientRect();
  if (!resized && whole(box.left * ratio) && whole(box.top * ratio)) return false;
  if (offset) {
    canvas.style.left = canvas.style.top = '0px';
    box = canvas.getBoundingClientRect();
  }
  const left = onward(box.left * ratio), top = onward(box.top * ratio);
  canvas.style.left = cssLength(left, ratio);
  canvas.style.top = cssLength(top, ratio);
  offset = true;
  return true;
}

// From a device pixel position to the next whole one; nothing when it is
// one already (but for the engine's rounding of a CSS pixel's fraction).
function onward(at) {
  const off = Math.ceil(at) - at;
  return off < 1 / 512 || off > 1 - 1 / 512 ? 0 : off;
}

function whole(at) {
  return onward(at) === 0;
}

// The engine's own word on the canvas's box in device pixels, where it
// gives it (Chromium, Firefox): should a length still land a pixel off,
// it is asked for a quarter of a device pixel nearer, which any engine's
// rounding takes to the pixel wanted. True when it was.
function measured(entry) {
  const size = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
  if (!size || !size.inlineSize || !wanted.width) return false;
  const ratio = window.devicePixelRatio || 1;
  // A box of another size is one from before the window last changed.
  const nudge = function (got, want, property) {
    if (Math.abs(got - want) !== 1) return false;
    canvas.style[property] = written['screen.' + property] = cssLength(want + (want - got) / 4, ratio);
    return true;
  };
  const wide = nudge(size.inlineSize, wanted.width, 'width');
  return nudge(size.blockSize, wanted.height, 'height') || wide;
}

// The ratio changes with the browser's zoom, and with the screen when the
// window moves to another: the picture is fitted again.
let ratioWatched = null;
function watchRatio(ratio) {
  if (ratioWatched && ratioWatched.ratio === ratio) return;
  if (ratioWatched) ratioWatched.query.removeEventListener('change', fit);
  const query = window.matchMedia('(resolution: ' + ratio + 'dppx)');
  query.addEventListener('change', fit);
  ratioWatched = { ratio: ratio, query: query };
}

// Puts the whole frame on the canvas when `all`; otherwise only when it changed.
export function draw(all) {
  const module = game.module;
  if (!game.running || (!module._ms_changed() && !all)) return;
  const width = module._ms_width(), height = module._ms_height();
  const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, module._ms_pixels(), width * height * 4);
  context.putImageData(new ImageData(pixels, width, height), 0, 0);
}

// An engine may drop what a canvas shows (WebKit shows it black) once its
// box is rebuilt: a class switch, a resize, the canvas or a box around it
// hidden and shown (even within one task, which no observer of sizes or
// of what is on screen sees), the page back from the back-forward cache or
// its tab shown again. The page draws only when the game reports a change,
// which the title card and the GAME OVER box never do; so after any of
// these the whole frame is put again, once the engine has the new layout.
export function repaint() {
  update(true);
}
// The canvas itself is watched: its box resized, or shown again after it
// or a box around it was hidden, whatever hid it; and what shares the
// page with it, which moves it when its own size changes. The canvas's own
// box at the size just asked for is the update that asked for it.
if (window.ResizeObserver) {
  let shown = false;  // the canvas had a box when last seen
  const resized = new ResizeObserver(function (entries) {
    let moved = false, back = false;
    for (const entry of entries) {
      if (entry.target !== canvas) {
        moved = true;
        continue;
      }
      const now = entry.contentRect.width > 0;
      back = back || (now && !shown);
      shown = now;
      moved = moved || measured(entry) || !entry.devicePixelContentBoxSize;
    }
    if (moved || back) update(back);
  });
  try {
    resized.observe(canvas, { box: 'device-pixel-content-box' });
  } catch (error) {
    resized.observe(canvas);  // an engine that does not report device pixels
  }
  for (const neighbour of [bar, problem, steer, thrust, board]) resized.observe(neighbour);
}
if (window.IntersectionObserver) {
  new IntersectionObserver(function (entries) {
    if (entries.some(function (entry) { return entry.isIntersecting; })) repaint();
  }).observe(canvas);
}
for (let element = canvas; element; element = element.parentElement) {
  restyled.observe(element, { attributes: true, attributeFilter: ['class', 'style', 'hidden'] });
}
document.addEventListener('visibilitychange', function () {
  if (!document.hidden) repaint();
});
window.addEventListener('pageshow', repaint);
window.addEventListener('resize', fit);
coarse.addEventListener('change', fit);

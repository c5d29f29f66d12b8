// The canvas: sized to a whole number of device pixels per game pixel,
// placed on whole device pixels, and the module's frame put on it.
import { game } from './game.js';

export const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const problem = document.getElementById('problem');
const bar = document.getElementById('bar');
const steer = document.getElementById('steer');
const thrust = document.getElementById('thrust');

// A phone or a tablet: its primary pointer is a finger. A laptop with a
// touch screen keeps the keyboard's page.
export const coarse = window.matchMedia('(pointer: coarse)');
const landscape = window.matchMedia('(orientation: landscape)');

// The largest whole number of device pixels per game pixel that fits the
// window. On a desk the canvas is centred, with the bar at the bottom and
// the problem at the top clear of it (in fullscreen the bar is hidden);
// on a touch screen it also leaves the buttons their room, beside it in
// landscape and under it in portrait.
let wanted = { width: 0, height: 0 };  // the canvas's box, in device pixels
export function fit() {
  document.body.classList.toggle('touch', coarse.matches);
  const ratio = window.devicePixelRatio || 1;
  const told = problem.hidden ? 0 : problem.offsetHeight;
  let width = window.innerWidth, height = window.innerHeight;
  if (!coarse.matches) {
    height -= 2 * Math.max(bar.offsetHeight, told);
  } else if (landscape.matches) {
    width -= steer.offsetWidth + thrust.offsetWidth;
    height -= told;
  } else {
    height -= told + Math.max(steer.offsetHeight, thrust.offsetHeight) + bar.offsetHeight;
  }
  const scale = Math.max(1, Math.floor(Math.min(width * ratio / canvas.width, height * ratio / canvas.height)));
  wanted = { width: canvas.width * scale, height: canvas.height * scale };
  canvas.style.width = cssLength(wanted.width, ratio);
  canvas.style.height = cssLength(wanted.height, ratio);
  place();
  watchRatio(ratio);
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
// the engine reports its box, and the frame is put again.
function place() {
  const ratio = window.devicePixelRatio || 1;
  canvas.style.left = canvas.style.top = '0px';
  const box = canvas.getBoundingClientRect();
  canvas.style.left = cssLength(onward(box.left * ratio), ratio);
  canvas.style.top = cssLength(onward(box.top * ratio), ratio);
  repaint();
}

// From a device pixel position to the next whole one; nothing when it is
// one already (but for the engine's rounding of a CSS pixel's fraction).
function onward(at) {
  const off = Math.ceil(at) - at;
  return off < 1 / 512 || off > 1 - 1 / 512 ? 0 : off;
}

// The engine's own word on the canvas's box in device pixels, where it
// gives it (Chromium, Firefox): should a length still land a pixel off,
// it is asked for a quarter of a device pixel nearer, which any engine's
// rounding takes to the pixel wanted.
function measured(entry) {
  const size = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
  if (!size || !size.inlineSize || !wanted.width) return;
  const ratio = window.devicePixelRatio || 1;
  // A box of another size is one from before the window last changed.
  const nudge = function (got, want, style) {
    if (Math.abs(got - want) !== 1) return;
    canvas.style[style] = cssLength(want + (want - got) / 4, ratio);
  };
  nudge(size.inlineSize, wanted.width, 'width');
  nudge(size.blockSize, wanted.height, 'height');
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
  if (!module._ms_changed() && !all) return;
  const width = module._ms_width(), height = module._ms_height();
  const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, module._ms_pixels(), width * height * 4);
  context.putImageData(new ImageData(pixels, width, height), 0, 0);
}

// An engine may drop what a canvas shows (WebKit shows it black) once its
// box is rebuilt: a class switch, a resize, the canvas or a box around it
// hidden and shown, the page back from the back-forward cache or its tab
// shown again. The page draws only when the game reports a change, which
// the title card and the GAME OVER box never do; so after any of these
// the whole frame is put again, now and in each of the next two frames,
// once the engine has built the new layout and shown it.
let repaintFrame = 0;
export function repaint() {
  if (!game.running) return;
  void canvas.offsetWidth;  // the new layout first
  draw(true);
  if (repaintFrame) return;
  let frames = 2;
  repaintFrame = requestAnimationFrame(function again() {
    if (game.running) draw(true);
    repaintFrame = --frames > 0 ? requestAnimationFrame(again) : 0;
  });
}
// The canvas itself is watched: its box resized, or shown again after it
// or a box around it was hidden, whatever hid it; and what shares the
// page with it, which moves it when its own size changes.
if (window.ResizeObserver) {
  const resized = new ResizeObserver(function (entries) {
    for (const entry of entries) {
      if (entry.target === canvas) measured(entry);
    }
    place();
  });
  try {
    resized.observe(canvas, { box: 'device-pixel-content-box' });
  } catch (error) {
    resized.observe(canvas);  // an engine that does not report device pixels
  }
  for (const neighbour of [bar, problem, steer, thrust]) resized.observe(neighbour);
}
if (window.IntersectionObserver) {
  new IntersectionObserver(function (entries) {
    if (entries.some(function (entry) { return entry.isIntersecting; })) repaint();
  }).observe(canvas);
}
new MutationObserver(place).observe(document.body, { attributes: true, attributeFilter: ['class'] });
document.addEventListener('visibilitychange', function () {
  if (!document.hidden) repaint();
});
window.addEventListener('pageshow', repaint);
window.addEventListener('resize', fit);
coarse.addEventListener('change', fit);

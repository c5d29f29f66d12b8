// Fullscreen: the whole page, so that the box shows over the game; the
// pointer hides once it has rested a while there.
import { fit } from './canvas.js';
import { game } from './game.js';

const fullscreenButton = document.getElementById('fullscreen');

export function toggleFullscreen() {
  if (!document.fullscreenEnabled) return;
  const asked = document.fullscreenElement ? document.exitFullscreen()
                                           : document.documentElement.requestFullscreen({ navigationUI: 'hide' });
  asked.catch(function () {});  // refused: the page stays as it is
}

let resting = 0;
function pointerMoved() {
  clearTimeout(resting);
  document.documentElement.classList.remove('resting');
  // The rest is the desktop windows' own, from the module: until it has
  // loaded the pointer stays.
  if (document.fullscreenElement && game.module) {
    resting = setTimeout(function () { document.documentElement.classList.add('resting'); },
                         game.module._ms_pointer_rest_ms());
  }
}
window.addEventListener('mousemove', pointerMoved);
document.addEventListener('fullscreenchange', function () {
  pointerMoved();
  fit();
});
fullscreenButton.hidden = !document.fullscreenEnabled;

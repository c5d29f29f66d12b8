// Fullscreen: the whole page, so that the box shows over the game; the
// pointer hides once it has rested a while there.
import { fit } from './canvas.js';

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
  if (document.fullscreenElement) {
    resting = setTimeout(function () { document.documentElement.classList.add('resting'); }, 2000);
  }
}
window.addEventListener('mousemove', pointerMoved);
document.addEventListener('fullscreenchange', function () {
  pointerMoved();
  fit();
});
fullscreenButton.hidden = !document.fullscreenEnabled;

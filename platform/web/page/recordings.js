// Recordings from outside and out: one fetched for ?replay=NAME, chosen
// with the bar's button or dropped on the page, and this game saved.
import { game } from './game.js';
import { say } from './problem.js';
import { tell } from './board.js';
import { offer } from './offer.js';
import { firstGame, play, recording } from './session.js';

// Marks the service worker's answer when the network cannot be reached.
const OFFLINE_HEADER = 'X-Mothership-Offline';

const chooser = document.getElementById('replay-file');

// What the page fetches is the game's own business: a recording on
// another site is refused before anything is asked of that site.
export function fetchRecording(name) {
  if (location.protocol === 'file:') {
    return Promise.reject(new Error('A page opened from disk cannot fetch the recording ' + name +
                                    '; choose it with "Replay a recording…" or drop it on the page.'));
  }
  let url;
  try {
    url = new URL(name, location.href);
  } catch (error) {
    url = null;
  }
  if (!url || url.origin !== location.origin) {
    return Promise.reject(new Error('The recording ' + name + ' is on another site; put it beside the game' +
                                    ' and open index.html?replay=its-name.'));
  }
  // Each engine words a failed fetch its own way: the page says it once,
  // in its own words, whether the fetch failed here or in the service
  // worker, which answers for a network it cannot reach.
  const unreachable = new Error('The recording ' + name + ' could not be fetched, as the network cannot be' +
                                ' reached; check the connection and reload the page.');
  return fetch(url, { mode: 'same-origin', credentials: 'same-origin', cache: 'no-cache' }).then(
    function (response) {
      if (response.ok) return response.text();
      if (response.headers.get(OFFLINE_HEADER)) throw unreachable;
      const status = (response.status + ' ' + response.statusText).trim();
      throw new Error('The recording ' + name + ' could not be fetched (' + status + '); put it beside' +
                      ' the game and open index.html?replay=its-name.');
    },
    function () {
      throw unreachable;
    });
}

// A file given to the page replays, and its first game, when it holds one
// that ends, is offered to the board on its own seed.
function replayFile(file) {
  file.text().then(function (text) {
    play(text, file.name);
    const cut = firstGame(text);
    if (cut.recording) {
      offer({ recording: cut.recording, token: null, label: 'The recording ' + file.name + ', on a seed of its own.' });
    } else {
      tell('The recording ' + file.name + ' cannot go on the board: ' + cut.why.replace(/\.?$/, '.'));
    }
  }, function (error) {
    say('The recording ' + file.name + ' could not be read (' + error.message + '); choose it again.');
  });
}

export function chooseRecording() {
  chooser.click();
}
chooser.addEventListener('change', function () {
  const file = chooser.files[0];
  chooser.value = '';  // the same file chosen again replays again
  chooser.blur();
  if (file) replayFile(file);
});

function dragsFiles(event) {
  return event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0;
}
window.addEventListener('dragover', function (event) {
  if (!game.running || !dragsFiles(event)) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  document.body.classList.add('dropping');
});
window.addEventListener('dragleave', function () { document.body.classList.remove('dropping'); });
window.addEventListener('drop', function (event) {
  document.body.classList.remove('dropping');
  if (!game.running || !dragsFiles(event)) return;
  event.preventDefault();
  if (event.dataTransfer.files.length > 0) replayFile(event.dataTransfer.files[0]);
});

function twoDigits(n) {
  return String(n).padStart(2, '0');
}

// This game so far, downloaded as a .sim file named for the moment.
export function saveRecording() {
  if (!game.running) return;
  const now = new Date();
  const name = 'mothership-' + now.getFullYear() + twoDigits(now.getMonth() + 1) + twoDigits(now.getDate()) +
               '-' + twoDigits(now.getHours()) + twoDigits(now.getMinutes()) + twoDigits(now.getSeconds()) + '.sim';
  const url = URL.createObjectURL(new Blob([recording()], { type: 'text/plain' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  // Kept a while: the download reads it after the click returns.
  setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
}

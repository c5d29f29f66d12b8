// The page's side of the game: the canvas, the keys, the tick loop, the
// GAME OVER box, the recordings, fullscreen, pads and the touch screen's
// buttons, one module each. The rules and the run time are in the module
// (createMothership, from mothership.js), and so is what a pad's buttons
// and the fullscreen keys mean: the page only reads them and answers.
import { refresh } from './board.js';
import { fitNow } from './canvas.js';
import { toggleFullscreen } from './fullscreen.js';
import { game } from './game.js';
import './keys.js';
import { watchBox } from './loop.js';
import { offer } from './offer.js';
import { say } from './problem.js';
import { chooseRecording, fetchRecording, saveRecording } from './recordings.js';
import { askAhead, firstGame, play, recording, renew } from './session.js';
import './touch.js';

// The controls hand the keyboard straight back to the game, or Space
// would press the button again instead of starting a game.
function control(id, action) {
  const button = document.getElementById(id);
  button.addEventListener('click', function () {
    button.blur();
    if (game.module) action();
  });
}

control('fullscreen', toggleFullscreen);
control('replay', chooseRecording);
control('save', saveRecording);

// The player's own game over: its first game's recording is offered to the
// board while the box is up, and the board's seed for the next game is
// asked for; once the box goes, the next game is a session of its own.
watchBox(function () {
  if (!game.session.own || game.replaying) return;
  const cut = firstGame(recording());
  if (cut.recording) {
    offer({ recording: cut.recording, token: game.session.token,
            label: 'Your game scored ' + game.module._ms_score() + (game.session.token ? '.' : ', on a seed of its own.') });
  }
  askAhead();
}, function () {
  if (game.replaying) return false;
  renew();
  return true;
});

fitNow();
// The first game's seed is asked for while the module loads, so that the
// game starts once, on the board's seed, whenever the board answers in
// time; a slower answer replaces the seed on the title card.
const FIRST_SEED_WAIT_MS = 1500;
const firstSeed = Promise.race([askAhead(), new Promise(function (resolve) { setTimeout(resolve, FIRST_SEED_WAIT_MS); })]);
createMothership().then(function (module) {
  return firstSeed.then(function () { return module; });
}).then(function (module) {
  // After the game's first frame, out of its way.
  setTimeout(refresh, 0);
  game.module = module;
  module.state = function () { return module.UTF8ToString(module._ms_state()); };
  module.recording = recording;
  const name = new URLSearchParams(location.search).get('replay');
  if (!name) {
    play(null);
    return;
  }
  fetchRecording(name).then(function (text) {
    play(text, name);
  }, function (error) {
    play(null);
    say(error.message);
  });
}, function (error) {
  say('The game cannot start: ' + error + '. Open it in a current browser, served over http.');
});

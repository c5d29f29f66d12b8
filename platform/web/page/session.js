// A game on the page: started afresh or from a recording, and always
// recorded in the module's memory, so that it can be saved at any moment.
// A recording given to the page is replayed first, and the player takes
// over where it ends.
//
// Each game the player starts afresh is a session of its own, on a seed of
// its own (the board's, with its token, when the board answers): the
// recording of a session's first game is what goes on the board. So once
// the GAME OVER box of the player's game closes, the page starts the next
// session, on the title card the box leaves anyway.
import { game, letGoOfButtons } from './game.js';
import { run, scoreHeard, stop } from './loop.js';
import { forgetPad, watchPads } from './pads.js';
import { say, unsay } from './problem.js';
import { askForTicket, ownSeed } from './tickets.js';

// Files of the module's own, in-memory file system.
const REPLAY_FILE = '/replay.sim';
const SESSION_FILE = '/session.sim';

const note = document.getElementById('note');

let ticket = null;   // the board's seed and token for the next game, once given
let asking = null;   // the answer to the asking, while one is being asked for

// What the module last said, such as why it refused a recording.
function said() {
  return game.module.UTF8ToString(game.module._ms_said()).trim();
}

// Starts a game with these options, the recorder always among them;
// returns the module's status, 0 when the game runs.
function launch(options) {
  return game.module.ccall('ms_start', 'number', ['string'],
                           [options.concat(['--record', SESSION_FILE]).join('\n')]);
}

// The page's game before anything reached it: still on its title card,
// so another seed changes nothing the player saw or did.
function untouched() {
  return game.running && game.session.own && !game.session.token && !game.boxUp &&
         !/^(down|up) /m.test(recording());
}

// Asks the board for the next game's seed; resolves once it answered or
// could not. One that comes while the game is untouched replaces it at
// once; otherwise it waits for the next game.
export function askAhead() {
  if (ticket) return Promise.resolve();
  if (asking) return asking;
  asking = askForTicket().then(function (given) {
    asking = null;
    ticket = given;
    if (ticket && untouched()) renew();
  }, function () {
    asking = null;
  });
  return asking;
}

// A fresh game on the board's seed when one was given, else on the page's own.
function startFresh() {
  const given = ticket;
  ticket = null;
  const seed = given ? given.seed : ownSeed();
  const status = launch(['--seed', seed]);
  game.session = { own: true, seed: seed, token: given ? given.token : null };
  if (!given) askAhead();
  return status;
}

// Starts the module and its loop once a game runs in it.
function begin() {
  game.running = true;
  scoreHeard();
  window.mothership = game.module;  // for the tests and the benchmark
  run();
  watchPads();
}

function end() {
  stop();
  game.running = false;
  game.replaying = false;
  letGoOfButtons();
}

// Ends the game on the page, if any, and starts another: replaying this
// recording first when there is one. A recording the game refuses is
// named in one sentence, and a fresh game starts instead.
export function play(recording, name) {
  const module = game.module;
  end();
  forgetPad();
  note.textContent = '';
  unsay();
  let refused = '';
  if (recording !== null) {
    module.FS.writeFile(REPLAY_FILE, recording);
    if (launch(['--replay', REPLAY_FILE]) === 0) {
      game.replaying = true;
      game.session = { own: false, seed: null, token: null };
      note.textContent = 'Replaying ' + name + '; the keys are yours when it ends.';
    } else {
      refused = said();
    }
  }
  if (!game.replaying && startFresh() !== 0) {
    say('The game cannot start: ' + said());
    return;
  }
  if (refused) say(refused);
  begin();
}

// The next session, on the title card: what the page says stays, and a
// pad's button still held from closing the box is no new press.
export function renew() {
  end();
  if (startFresh() !== 0) {
    say('The game cannot start: ' + said());
    return;
  }
  begin();
}

// The recording so far: what the recorder still holds is written out first.
export function recording() {
  game.module._ms_flush();
  return game.module.FS.readFile(SESSION_FILE, { encoding: 'utf8' });
}

// The first game of this text, to its GAME OVER box, as the board takes
// it; '' with the reason in `why` when it holds none.
export function firstGame(text) {
  const cut = game.module.ccall('ms_cut_game', 'string', ['string'], [text]);
  return { recording: cut, why: cut ? '' : said() };
}

// A game on the page: started afresh or from a recording, and always
// recorded in the module's memory, so that it can be saved at any moment.
// A recording given to the page is replayed first, and the player takes
// over where it ends.
import { game, letGoOfButtons } from './game.js';
import { run, scoreHeard, stop } from './loop.js';
import { forgetPad, watchPads } from './pads.js';
import { say, unsay } from './problem.js';

// Files of the module's own, in-memory file system.
const REPLAY_FILE = '/replay.sim';
const SESSION_FILE = '/session.sim';

const note = document.getElementById('note');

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

// Ends the game on the page, if any, and starts another: replaying this
// recording first when there is one. A recording the game refuses is
// named in one sentence, and a fresh game starts instead.
export function play(recording, name) {
  const module = game.module;
  stop();
  game.running = false;
  game.replaying = false;
  letGoOfButtons();
  forgetPad();
  note.textContent = '';
  unsay();
  let refused = '';
  if (recording !== null) {
    module.FS.writeFile(REPLAY_FILE, recording);
    if (launch(['--replay', REPLAY_FILE]) === 0) {
      game.replaying = true;
      note.textContent = 'Replaying ' + name + '; the keys are yours when it ends.';
    } else {
      refused = said();
    }
  }
  if (!game.replaying && launch([]) !== 0) {
    say('The game cannot start: ' + said());
    return;
  }
  if (refused) say(refused);
  game.running = true;
  scoreHeard();
  window.mothership = module;  // for the tests and the benchmark
  run();
  watchPads();
}

// The recording so far: what the recorder still holds is written out first.
export function recording() {
  game.module._ms_flush();
  return game.module.FS.readFile(SESSION_FILE, { encoding: 'utf8' });
}

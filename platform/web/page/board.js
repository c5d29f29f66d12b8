// The board beside the game: the best scores, the player's own best and
// rank, and whether each game was played on the board's seed; any row
// replays in the page's canvas. Names are the players' own text: they only
// ever go in as text.
import { ask, Offline, refusal } from './api.js';
import { say } from './problem.js';
import { play } from './session.js';

const LIMIT = 10;
const NAME_KEY = 'mothership-name';

const table = document.getElementById('scores');
const rows = table.tBodies[0];
const said = document.getElementById('board-said');
const you = document.getElementById('board-you');

// The name the player last put a game on the board with.
export function playerName() {
  try {
    return localStorage.getItem(NAME_KEY) || '';
  } catch (error) {
    return '';  // storage refused (a private window): nothing is remembered
  }
}

export function rememberName(name) {
  try {
    localStorage.setItem(NAME_KEY, name);
  } catch (error) {
    // nothing is remembered, and the game goes on the board all the same
  }
}

// One sentence under the board's caption, as text, read out politely. What
// the board is (offline, empty) gives way to its rows; what the page told
// of a game stays until the next sentence.
let saysState = false;
export function tell(sentence) {
  saysState = false;
  if (said.textContent !== sentence) said.textContent = sentence;
}
function tellState(sentence) {
  tell(sentence);
  saysState = true;
}

let online = false;
const onlineWatchers = [];
// Called each time the board answers, so that kept games go out.
export function whenOnline(watcher) {
  onlineWatchers.push(watcher);
}
export function isOnline() {
  return online;
}

// The board again, newest answer only; `mark` is a run to pick out.
let asked = 0;
export function refresh(mark) {
  const n = ++asked;
  const name = playerName();
  return ask('scores?limit=' + LIMIT + '&offset=0' + (name ? '&name=' + encodeURIComponent(name) : '')).then(
    function (answer) {
      if (n !== asked) return;
      if (answer.status !== 200 || !Array.isArray(answer.body.scores)) {
        tell(refusal(answer));
        return;
      }
      online = true;
      show(answer.body, name, mark);
      for (const watcher of onlineWatchers) watcher();
    },
    function (error) {
      if (n !== asked || !(error instanceof Offline)) return;
      online = false;
      if (!said.textContent || saysState) tellState('The board is offline; games put on it are kept and sent later.');
    });
}

function cell(row, text) {
  const td = row.insertCell();
  td.textContent = String(text);
  return td;
}

function seedOf(run) {
  return run.seed_from_board ? 'board' : 'own';
}

function show(board, name, mark) {
  const fresh = document.createDocumentFragment();
  for (const run of board.scores) {
    const row = document.createElement('tr');
    if (run.id === mark) row.className = 'marked';
    cell(row, run.rank);
    cell(row, run.name).className = 'name';
    cell(row, run.score);
    cell(row, seedOf(run));
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = '▶';
    button.setAttribute('aria-label', 'Replay the game of ' + run.name + ', ' + run.score);
    button.title = 'Replay this game here';
    button.addEventListener('click', function () {
      button.blur();  // the keys are the game's once the replay ends
      replayRun(run);
    });
    cell(row, '').appendChild(button);
    row.dataset.id = String(run.id);
    fresh.appendChild(row);
  }
  rows.replaceChildren(fresh);
  table.hidden = board.scores.length === 0;
  if (!board.scores.length) {
    tellState('No game is on the board yet.');
  } else if (saysState) {
    tell('');
  }
  const best = board.player;
  if (best) {
    you.textContent = best.name + ', your best: ' + best.score + ', ranked ' + best.rank +
                      (Number.isFinite(board.total) ? ' of ' + board.total : '') + ' (' + seedOf(best) + ' seed).';
  } else {
    you.textContent = name ? 'No game of ' + name + ' is on the board yet.' : '';
  }
}

// A board's game, fetched and played in the page's canvas as any recording is.
function replayRun(run) {
  const what = 'the board\'s game ' + run.id + ' (' + run.name + ', ' + run.score + ')';
  fetch('api/runs/' + encodeURIComponent(run.id) + '/recording', { credentials: 'same-origin', cache: 'no-store' }).then(
    function (response) {
      if (!response.ok || response.headers.get('X-Mothership-Offline')) {
        throw new Error('The board did not give ' + what + ' (' + response.status + '); try again later.');
      }
      return response.text().then(function (text) { play(text, what); });
    },
    function () {
      throw new Error('The board cannot be reached for ' + what + '; check the connection and try again.');
    }).catch(function (error) {
    say(error.message);
  });
}

// Putting a game on the board: the player's own after its GAME OVER box,
// or a recording dropped on the page or chosen (which goes on its own
// seed). The box and the picture stay as they are: the offer waits beside
// them, under the board's caption. A game the board cannot take now (no
// network, no board, too busy) is kept in the browser and sent once it can.
import { ask, Offline, refusal } from './api.js';
import { playerName, refresh, rememberName, tell, whenOnline } from './board.js';

const QUEUE_KEY = 'mothership-queue';
const KEEP_AT_MOST = 20;  // recordings are tens of kilobytes; storage has a few megabytes

const form = document.getElementById('offer');
const what = document.getElementById('offer-what');
const nameField = document.getElementById('offer-name');

let offered = null;  // { recording, token, label }

// Offers this game: `label` says which in one sentence.
export function offer(game) {
  offered = game;
  what.textContent = game.label;
  if (!nameField.value) nameField.value = playerName();
  form.hidden = false;
}

form.addEventListener('submit', function (event) {
  event.preventDefault();
  const name = nameField.value.trim();
  if (!offered || !name) return;
  rememberName(name);
  // The keys go back to the game.
  if (form.contains(document.activeElement)) document.activeElement.blur();
  const entry = { name: name, token: offered.token, recording: offered.recording };
  offered = null;
  form.hidden = true;
  send(entry);
});

function kept() {
  try {
    const list = JSON.parse(localStorage.getItem(QUEUE_KEY) || '[]');
    return Array.isArray(list) ? list : [];
  } catch (error) {
    return [];
  }
}

function keep(list) {
  try {
    if (list.length) {
      localStorage.setItem(QUEUE_KEY, JSON.stringify(list.slice(-KEEP_AT_MOST)));
    } else {
      localStorage.removeItem(QUEUE_KEY);
    }
    return true;
  } catch (error) {
    return false;
  }
}

// One game to the board: { done } when stored or refused for good, with
// the sentence to tell; { later } to try again in that many seconds (0:
// when the board next answers).
function post(entry) {
  const query = 'runs?name=' + encodeURIComponent(entry.name) + (entry.token ? '&token=' + encodeURIComponent(entry.token) : '');
  return ask(query, { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: entry.recording }).then(
    function (answer) {
      const run = answer.body;
      if (answer.status === 200 || answer.status === 201) {
        return { done: true, id: run.id, sentence: 'On the board: ' + entry.name + ', ' + run.score + ', ranked ' + run.rank + '.' };
      }
      if (answer.status === 429 || answer.status === 503) return { later: answer.retryAfter || 30, sentence: refusal(answer) };
      return { done: true, sentence: refusal(answer) };
    },
    function (error) {
      if (error instanceof Offline) return { later: 0 };
      throw error;
    });
}

let retry = 0;
let sending = false;

// Sends this game, behind any kept ones.
function send(entry) {
  const list = kept();
  list.push(entry);
  if (!keep(list)) {
    // No storage: sent once, and told if the board cannot take it now.
    post(entry).then(function (result) {
      tell(result.done ? result.sentence : 'The board cannot take the game now, and this browser keeps nothing; try later.');
      if (result.id) refresh(result.id);
    });
    return;
  }
  sendKept();
}

// The kept games, oldest first, until one must wait.
export function sendKept() {
  if (sending) return;
  const list = kept();
  if (!list.length) return;
  sending = true;
  clearTimeout(retry);
  post(list[0]).then(function (result) {
    sending = false;
    if (result.done) {
      keep(kept().slice(1));
      tell(result.sentence);
      refresh(result.id);
      sendKept();
      return;
    }
    const waiting = kept().length;
    const games = waiting === 1 ? 'Your game is' : waiting + ' games are';
    if (result.later) {
      tell(result.sentence.replace(/\.$/, '') + '; ' + games.toLowerCase() + ' kept and sent in ' + result.later + ' seconds.');
      retry = setTimeout(sendKept, result.later * 1000);
    } else {
      tell('The board is offline; ' + games.toLowerCase() + ' kept and sent later.');
    }
  }, function () {
    sending = false;
  });
}

// Kept games go out when the board answers again, or the browser is online.
whenOnline(sendKept);
window.addEventListener('online', function () { refresh(); });

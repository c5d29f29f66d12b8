// A seed for each game. The board hands out seeds with a token bound to
// each (POST api/games), so that a game on the board's seed can be told
// from one on a seed the player chose; with no board to ask, the page
// draws a seed of its own, and such a game goes on the board marked so.
import { ask, Offline } from './api.js';

// A seed of the page's own: 64 random bits, in decimal as the game reads it.
export function ownSeed() {
  const words = crypto.getRandomValues(new Uint32Array(2));
  return ((BigInt(words[0]) << 32n) | BigInt(words[1])).toString();
}

// The board's seed and token for one game: { seed, token }, or null when
// the board cannot be asked (offline, or it refused).
export function askForTicket() {
  return ask('games', { method: 'POST' }).then(function (answer) {
    const body = answer.body;
    if (answer.status !== 201 || typeof body.seed !== 'string' || !/^\d+$/.test(body.seed) ||
        typeof body.token !== 'string') {
      return null;
    }
    return { seed: body.seed, token: body.token };
  }, function (error) {
    if (error instanceof Offline) return null;
    throw error;
  });
}

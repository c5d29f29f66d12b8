// What every part of the page knows of the game: the module, once made,
// and whether a game runs, replays a recording or holds its box up.
export const game = {
  module: null,
  running: false,  // the module's functions need a game to act on
  replaying: false,
  // From showModal until the close event: the dialog is no longer open
  // before that event arrives, but the module learns of it only then.
  boxUp: false,
  // The game on the page: the player's own (not a replay), on this seed,
  // with the board's token for it (null on the page's own seed).
  session: { own: false, seed: null, token: null },
};

// What the page holds down for the game besides the keyboard (the touch
// buttons' fingers). Once the game has let go of every key (a box opened,
// the page lost the keyboard, a new game) they forget it without telling
// the game again.
const holders = [];

export function holdsKeys(forget) {
  holders.push(forget);
}

export function letGoOfButtons() {
  for (const forget of holders) forget();
}

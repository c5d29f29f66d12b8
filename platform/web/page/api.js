// The board's API, on the page's own origin (api/...). A page opened from
// disk, a static host (where api/ answers 404) and a network that cannot
// be reached all mean the same to the player: the board is offline.
const OFFLINE_HEADER = 'X-Mothership-Offline';  // the service worker's answer for no network

// No board to ask: the page plays on without it.
export class Offline extends Error {}

// The board's answer: { status, body, retryAfter } where body is its JSON
// (an error's too); Offline when there is no board to answer.
export function ask(path, options = {}) {
  if (location.protocol !== 'http:' && location.protocol !== 'https:') {
    return Promise.reject(new Offline('no board from disk'));
  }
  return fetch('api/' + path, { credentials: 'same-origin', cache: 'no-store', ...options }).then(
    function (response) {
      const json = (response.headers.get('Content-Type') || '').includes('application/json');
      if (response.headers.get(OFFLINE_HEADER) || !json) throw new Offline('no board at ' + response.status);
      return response.json().then(function (body) {
        const after = Number(response.headers.get('Retry-After'));
        return { status: response.status, body: body, retryAfter: Number.isFinite(after) && after > 0 ? after : 0 };
      });
    },
    function (error) {
      throw new Offline(String(error));
    });
}

// The board's sentence for an answer it refused, or one of the page's own.
export function refusal(answer) {
  const sentence = answer.body && typeof answer.body.error === 'string' ? answer.body.error.trim() : '';
  return sentence || 'The board refused the game (' + answer.status + ').';
}

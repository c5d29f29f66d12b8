// The page with the real board server (the main build's mothership-board,
// on loopback, on a SQLite file of its own), in Chromium: a game played on
// the board's seed to GAME OVER, put on the board under a name with markup
// and quotes in it, shown there as text, and replayed from the board to the
// frame its box came up on; a game played while the board is down, kept in
// the browser and sent once the board is back, marked as played on the
// player's own seed; a recording the rules refuse, not offered, and why
// told in one sentence.
//
// usage: node --test board.test.mjs   with SITE (build-web/site) and
// NATIVE_SIM (the main build's mothership-sim, beside which the board server
// is) in the environment, or BOARD naming the board server.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { ENGINE, canvasPixels, launch, pageReady, playToGameOver, serve, startBoard } from './harness.mjs';

const site = process.env.SITE;
const nativeSim = process.env.NATIVE_SIM;
assert.ok(site && nativeSim, 'set SITE and NATIVE_SIM');
const boardBinary = process.env.BOARD || path.join(path.dirname(nativeSim), 'mothership-board');
const only = ENGINE !== 'chromium' && `${ENGINE}: the board's test runs in Chromium`;

// Markup and both quotes, as a player may type them, within the board's 24 characters.
const NAME = '<i>Ann</i> O\'Brien "2"';

let browser, scratch;

before(async () => {
  if (only) return;
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'mothership-board-'));
  browser = await launch(scratch);
});

after(async () => {
  await browser?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const said = (p) => p.$eval('#board-said', (e) => e.textContent);
const boxClosed = (p) => p.waitForFunction(() => !document.querySelector('#box').open && window.mothership._ms_box_open() === 0,
                                           { timeout: 3000 });
// Ends with a full stop, and has no other.
const oneSentence = (text) => /^[A-Z][^]*\.$/.test(text) && !/\.\s/.test(text);

// The board's rows as the page shows them, cell by cell, as text.
const shownRows = (p) => p.$$eval('#scores tbody tr', (rows) => rows.map((row) => Array.from(row.cells).slice(0, 4).map((c) => c.textContent)));

async function boardApi(url, what) {
  const response = await fetch(url + 'api/' + what);
  assert.ok(response.ok, `${what}: ${response.status}`);
  return what.endsWith('/recording') ? response.text() : response.json();
}

// Puts the game offered beside the board on it, under the name: the box
// closed first, as the offer waits beside it.
async function putOnBoard(p, name) {
  await p.waitForSelector('#offer:not([hidden])', { timeout: 3000 });
  if (await p.evaluate(() => document.querySelector('#box').open)) {
    await p.keyboard.press('Enter');
    await boxClosed(p);
  }
  await p.click('#offer-name', { clickCount: 3 });
  await p.keyboard.type(name);
  await p.keyboard.press('Enter');
  await p.waitForSelector('#offer[hidden]', { timeout: 3000 });
}

test('a game on the board\'s seed goes on the board under its name, as text, and replays from it to the same frame',
     { skip: only }, async (t) => {
  const board = await startBoard(boardBinary, site, scratch);
  t.after(() => board.close());
  const p = await browser.newPage();
  await p.setViewport({ width: 1000, height: 800 });
  const given = p.waitForResponse((r) => r.url() === board.url + 'api/games' && r.request().method() === 'POST');
  await pageReady(p, board.url);
  await p.waitForFunction(() => document.querySelector('#board-said').textContent === 'No game is on the board yet.',
                          { timeout: 5000 });
  // The board's seed replaces the page's own while the title card waits.
  const { seed } = await (await given).json();
  const seedLine = () => p.evaluate(() => /^seed (\d+)$/m.exec(window.mothership.recording())?.[1] ?? null);
  await p.waitForFunction((seed) => new RegExp(`^seed ${seed}$`, 'm').test(window.mothership.recording()), { timeout: 5000 }, seed);

  await playToGameOver(p);
  const underBox = await canvasPixels(p);
  const score = await p.evaluate(() => window.mothership._ms_score());
  const played = await seedLine();
  assert.equal(played, seed);
  assert.match(await p.$eval('#offer-what', (e) => e.textContent), new RegExp(`^Your game scored ${score}\\.$`));

  await putOnBoard(p, NAME);
  await p.waitForFunction(() => document.querySelectorAll('#scores tbody tr').length === 1, { timeout: 10000 });
  assert.equal(await said(p), `On the board: ${NAME}, ${score}, ranked 1.`);
  assert.deepEqual(await shownRows(p), [['1', NAME, String(score), 'board']]);
  assert.equal(await p.$eval('#board-you', (e) => e.textContent), `${NAME}, your best: ${score}, ranked 1 of 1 (board seed).`);
  assert.equal(await p.evaluate(() => document.querySelectorAll('#board i').length), 0, 'the name went in as markup');

  // The board's own word: the game on the seed it gave, with the page's recording.
  const { scores } = await boardApi(board.url, 'scores?limit=10&offset=0');
  assert.equal(scores.length, 1);
  const run = await boardApi(board.url, `runs/${scores[0].id}`);
  assert.deepEqual([run.name, run.score, run.seed, run.seed_from_board], [NAME, score, played, true]);
  const stored = await boardApi(board.url, `runs/${run.id}/recording`);
  assert.match(stored, new RegExp(`^seed ${played}$`, 'm'));

  await t.test('the name is remembered for the next game', async () => {
    await playToGameOver(p);
    await p.waitForSelector('#offer:not([hidden])', { timeout: 3000 });
    assert.equal(await p.$eval('#offer-name', (e) => e.value), NAME);
    await p.keyboard.press('Enter');
    await boxClosed(p);
  });

  await t.test('its row replays the game in the canvas, to the frame its box came up on', async () => {
    await p.click('#scores tbody tr button');
    await p.waitForFunction(() => /^Replaying the board's game /.test(document.querySelector('#note').textContent),
                            { timeout: 5000 });
    await p.waitForSelector('#box[open]', { timeout: 20000 });
    const replayed = await canvasPixels(p);
    assert.ok(Buffer.from(replayed).equals(Buffer.from(underBox)), 'the replay ends on another frame');
    assert.equal(await p.$eval('#box-text', (e) => e.textContent), `SCORE ${score}`);
    // A game from the board is not offered to it again: the offer is still
    // the player's last game.
    assert.equal(await p.$eval('#offer-what', (e) => e.textContent), `Your game scored ${score}.`);
  });
  await p.close();
});

test('a game put on the board while it is down is kept, and sent, on the player\'s own seed, once it is back',
     { skip: only }, async (t) => {
  // The site from a host of its own, with the board behind it, as a proxy
  // passes it on: the board can go away while the page stays.
  let board = await startBoard(boardBinary, site, scratch);
  const db = board.db;
  await board.close();
  const host = await serve(site, '127.0.0.1', { board: board.url });
  t.after(() => host.close());
  const p = await browser.newPage();
  await p.setViewport({ width: 1000, height: 800 });
  await pageReady(p, host.url);
  await p.waitForFunction(() => /^The board is offline/.test(document.querySelector('#board-said').textContent), { timeout: 5000 });

  await playToGameOver(p);
  const score = await p.evaluate(() => window.mothership._ms_score());
  await putOnBoard(p, 'Offline Olga');
  await p.waitForFunction(() => document.querySelector('#board-said').textContent === 'The board is offline; your game is kept and sent later.',
                          { timeout: 5000 });
  assert.equal(await p.evaluate(() => JSON.parse(localStorage.getItem('mothership-queue')).length), 1);

  // Back, on the same file, where the proxy sends the page.
  board = await startBoard(boardBinary, site, scratch, db);
  t.after(() => board.close());
  host.board = board.url;
  await p.evaluate(() => window.dispatchEvent(new Event('online')));
  await p.waitForFunction(() => document.querySelectorAll('#scores tbody tr').length === 1, { timeout: 10000 });
  assert.deepEqual((await shownRows(p))[0].slice(1), ['Offline Olga', String(score), 'own']);
  assert.equal(await p.evaluate(() => localStorage.getItem('mothership-queue')), null);

  await t.test('a recording the rules refuse is not offered, and why is told in one sentence with its line', async () => {
    // Played on the desktop before recordings carried their seed: its
    // draws are its own, which the board never takes.
    const refused = fs.readFileSync(path.join(import.meta.dirname, '..', 'data', 'recordings', 'gameover.sim'), 'utf8');
    await p.evaluate((text) => {
      const data = new DataTransfer();
      data.items.add(new File([text], 'old.sim', { type: 'text/plain' }));
      for (const type of ['dragover', 'drop']) {
        document.body.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
      }
    }, refused);
    await p.waitForFunction(() => /^Replaying old\.sim/.test(document.querySelector('#note').textContent), { timeout: 5000 });
    const sentence = await said(p);
    assert.match(sentence, /^The recording old\.sim cannot go on the board: line \d+: [^]*\.$/);
    assert.ok(oneSentence(sentence), sentence);
    assert.equal(await p.$eval('#offer', (e) => e.hidden), true);
    assert.equal((await shownRows(p)).length, 1);
  });
  await p.close();
});

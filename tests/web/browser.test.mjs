// The browser build in each engine (BROWSER: chromium, firefox or webkit;
// see harness.mjs): the page against the desktop simulator's title frame,
// on screen at each pixel ratio and after the page's own layout changes;
// the keys, and the GAME OVER box, which must hold the game as a blocking
// box would; recordings made and replayed in the page against the desktop
// simulator and game; keys let go of in another tab; the page's icon;
// fullscreen, a pad (a stub of the Gamepad API) and a touch screen's
// buttons.
//
// usage: BROWSER=... node --test browser.test.mjs   with SITE (build-web/site)
// and NATIVE_SIM (the desktop build's mothership-sim) in the environment;
// the desktop game is taken from beside it, or from NATIVE_GAME.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { isDeepStrictEqual } from 'node:util';
import { PNG } from 'pngjs';
import { ENGINE, cannot, launch, serve, canvasOnScreen, canvasPixels, pageReady, viewport } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.SITE;
const nativeSim = process.env.NATIVE_SIM;
assert.ok(site && nativeSim, 'set SITE and NATIVE_SIM');
const nativeGame = process.env.NATIVE_GAME || path.join(path.dirname(nativeSim), 'mothership');
assert.ok(fs.existsSync(nativeGame), `no desktop game at ${nativeGame}; build it, or set NATIVE_GAME`);

const WIDTH = 325, HEIGHT = 358;
let server, browser, page, scratch, downloads;

// A snapshot the desktop simulator writes while it runs this script, which
// names the file as SNAPSHOT in a `shot` or `boxshot` line: RGBA.
function nativeSnapshot(script) {
  const file = path.join(scratch, 'snapshot.png');
  fs.rmSync(file, { force: true });
  execFileSync(nativeSim, [], { input: script.replaceAll('SNAPSHOT', file) });
  return PNG.sync.read(fs.readFileSync(file)).data;
}

// The title card as the desktop build draws it.
const nativeTitle = () => nativeSnapshot('shot SNAPSHOT\n');

// Pixels that differ, and by how many levels at most.
function difference(a, b) {
  let pixels = 0, worst = 0;
  for (let n = 0; n < WIDTH * HEIGHT; ++n) {
    let d = 0;
    for (let c = 0; c < 3; ++c) d = Math.max(d, Math.abs(a[n * 4 + c] - b[n * 4 + c]));
    if (d) ++pixels;
    worst = Math.max(worst, d);
  }
  return { pixels, worst };
}

// A picture from art/, as RGB triples, and where it shows in a frame.
function art(name) {
  const lines = fs.readFileSync(path.join(here, '..', '..', 'art', `${name}.txt`), 'utf8').split('\n');
  const colors = {};
  let size, rows = null;
  for (const line of lines) {
    if (rows) { if (line) rows.push(line); continue; }
    const w = line.trim().split(/\s+/);
    if (w[0] === 'size') size = [Number(w[1]), Number(w[2])];
    if (w[0] === 'color') colors[w[1]] = [Number(w[2]), Number(w[3]), Number(w[4])];
    if (w[0] === 'pixels') rows = [];
  }
  return { width: size[0], height: size[1], at: (x, y) => colors[rows[y][x]] };
}

// A picture may run off the right edge by up to half its width, as the
// fireball does when the craft is hit against the right wall.
function find(frame, picture) {
  for (let top = 0; top + picture.height <= HEIGHT; ++top) {
    for (let left = 0; left + Math.ceil(picture.width / 2) <= WIDTH; ++left) {
      let same = true;
      for (let y = 0; y < picture.height && same; ++y) {
        for (let x = 0; x < picture.width && left + x < WIDTH && same; ++x) {
          const p = picture.at(x, y), n = ((top + y) * WIDTH + left + x) * 4;
          same = frame[n] === p[0] && frame[n + 1] === p[1] && frame[n + 2] === p[2];
        }
      }
      if (same) return { left, top };
    }
  }
  return null;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(what, check, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const result = await check();
    if (result) return result;
    if (Date.now() > end) assert.fail(`waited ${seconds} s for ${what}`);
    await sleep(20);
  }
}

const pixel = (frame, x, y) => Array.from(frame.slice((y * WIDTH + x) * 4, (y * WIDTH + x) * 4 + 3));

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'mothership-web-'));
  server = await serve(site);
  downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));
  browser = await launch(scratch, { downloads });
  page = await browser.newPage();
  await page.setViewport({ width: 800, height: 800 });
  await pageReady(page, server.url);
});

after(async () => {
  await browser?.close();
  server?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

test('the page plays a game from the title card to GAME OVER and back', async (t) => {
  const title = nativeTitle();

  await t.test("the title card is the desktop build's, pixel for pixel", async () => {
    const d = difference(await canvasPixels(page), title);
    assert.equal(d.pixels, 0, `${d.pixels} pixels differ, by up to ${d.worst} levels`);
  });

  await t.test('the canvas is scaled by a whole number and drawn pixelated', async () => {
    const look = await page.$eval('#screen', (c) => ({
      css: c.getBoundingClientRect().width * devicePixelRatio / c.width,
      rendering: getComputedStyle(c).imageRendering,
    }));
    assert.equal(look.css, 2);  // 800 x 800 fits twice 325 x 358
    assert.equal(look.rendering, 'pixelated');
  });

  await t.test('any key starts the descent', async () => {
    await page.keyboard.press('KeyA');
    const craft = art('jiki');
    const start = await waitFor('the craft to leave the doorway', async () => {
      const frame = await canvasPixels(page);
      const at = find(frame, craft);
      return at && at.top > 40 && { frame, at };
    }, 5);
    // The ground strip replaced the title card.
    assert.deepEqual(pixel(start.frame, 100, 345), [64, 64, 0]);
    assert.equal(start.at.left, 144);
  });

  await t.test("Z's auto-repeat shows the flame once play runs", async () => {
    const flame = art('fire');
    await sleep(700);  // the descent takes 33 ticks
    await page.keyboard.down('KeyZ');
    await page.keyboard.down('KeyZ');  // held: an auto-repeat
    await waitFor('the flame under the craft', async () => find(await canvasPixels(page), flame), 3);
    await page.keyboard.up('KeyZ');
    await waitFor('the flame to go out', async () => !find(await canvasPixels(page), flame), 3);
  });

  await t.test('the GAME OVER box shows over the explosion and holds the game', async () => {
    // To the right wall: the first enemies to pass there are in the craft's rows.
    await page.keyboard.down('ArrowRight');
    await page.waitForSelector('#box[open]', { timeout: 15000 });
    await page.keyboard.up('ArrowRight');
    const texts = await page.$eval('#box', (box) => ({
      caption: box.querySelector('#box-caption').textContent,
      text: box.querySelector('#box-text').textContent,
      button: box.querySelector('button').textContent,
      focused: document.activeElement === box.querySelector('button'),
    }));
    assert.deepEqual(texts, { caption: 'GAME OVER', text: 'SCORE 0', button: 'OK', focused: true });
    // Read out politely from inside the box, as the page behind it is out
    // of a screen reader's reach while it is up.
    await page.waitForFunction(() => document.querySelector('#box[open] [role=status]')?.textContent === 'GAME OVER, SCORE 0',
                               { timeout: 3000 });

    const under = await canvasPixels(page);
    const bomb = find(under, art('bomb'));
    assert.ok(bomb, 'the fireball shows under the box');

    // Frozen: time and keys change nothing while the box is up.
    await sleep(300);
    await page.keyboard.down('ArrowLeft');
    await sleep(300);
    await page.keyboard.up('ArrowLeft');
    assert.equal(difference(await canvasPixels(page), under).pixels, 0, 'the frame changed under the box');
    assert.equal(await page.evaluate(() => window.mothership._ms_box_open()), 1);
  });

  await t.test('OK brings the title card back, and the next key a new game', async () => {
    await page.keyboard.press('Enter');
    await boxClosed(page);
    assert.equal(difference(await canvasPixels(page), title).pixels, 0, 'pixels differ from the title card');
    // No timer runs on the title card: once the recorder has written out
    // what it held, nothing wakes the page.
    assert.deepEqual(JSON.parse(await page.evaluate(() => window.mothership.state())).timers, [0, 0, 0]);
    await waitFor('the page to go idle', () => page.evaluate(() => window.mothership._ms_advance() === -1), 3);
  });
});

// The dialog loses its open attribute at once, but the game hears of it in
// the close event, a task later: wait for both.
async function boxClosed(page) {
  await page.waitForSelector('#box:not([open])', { timeout: 3000 });
  await page.waitForFunction(() => window.mothership._ms_box_open() === 0, { timeout: 3000 });
}

test('Escape closes the box too, and the offline page plays from disk', async () => {
  const offline = await browser.newPage();
  await offline.bringToFront();
  await offline.setViewport({ width: 400, height: 400 });
  await pageReady(offline, 'file://' + path.resolve(site, 'mothership-offline.html'));
  assert.equal(difference(await canvasPixels(offline), nativeTitle()).pixels, 0, 'pixels differ from the title card');
  await offline.keyboard.press(' ');
  await sleep(800);
  await offline.keyboard.down('ArrowRight');
  await offline.waitForSelector('#box[open]', { timeout: 15000 });
  await offline.keyboard.up('ArrowRight');
  await offline.keyboard.press('Escape');
  await boxClosed(offline);
  assert.equal(await offline.evaluate(() => window.mothership._ms_box_open()), 0);
  await offline.close();
});

// ---- Recordings ----

const golden = (name) => fs.readFileSync(path.join(here, '..', 'data', 'golden', name), 'utf8');

// The state the desktop simulator ends this recording in.
function nativeEnd(recording) {
  const out = execFileSync(nativeSim, [], { input: `${recording}\nstate\n`, encoding: 'utf8' });
  return out.trim().split('\n').pop();
}

// What the desktop game says when it refuses this recording, with the name
// the page gives it.
function desktopRefusal(recording) {
  const file = path.join(scratch, 'refused.sim');
  fs.writeFileSync(file, recording);
  const { DISPLAY, WAYLAND_DISPLAY, ...env } = process.env;  // should it open a window, it cannot
  const run = spawnSync(nativeGame, ['--replay', file], { encoding: 'utf8', env, timeout: 10000 });
  assert.equal(run.status, 2, `the desktop game took the recording: ${run.stderr}`);
  return run.stderr.trim().replace(/^mothership: /, '').replace(file, '/replay.sim');
}

const state = async (p) => JSON.parse(await p.evaluate(() => window.mothership.state()));

// The state line at the moment the replay playing (or about to play) ends,
// before the player's game takes a tick: read in the page's own call that
// ends it.
function stateAtReplayEnd(p) {
  return p.evaluate(() => new Promise((resolve) => {
    const game = window.mothership, advance = game._ms_advance;
    let seen = false;
    game._ms_advance = function () {
      const wait = advance();
      if (game._ms_replaying()) {
        seen = true;
      } else if (seen) {
        game._ms_advance = advance;
        resolve(game.state());
      }
      return wait;
    };
  }));
}

async function openPage(url) {
  const p = await browser.newPage();
  await p.bringToFront();
  await p.setViewport({ width: 800, height: 800 });
  await pageReady(p, url);
  return p;
}

// Ends with a full stop, and has no other.
const oneSentence = (text) => /^[A-Z][^]*\.$/.test(text) && !/\.\s/.test(text);

const shown = (p) => p.$eval('#problem', (e) => (e.hidden ? null : e.textContent));

// The page went on with a fresh game: the title card, and a key starts it.
async function playsOn(p) {
  assert.equal(await p.evaluate(() => window.mothership._ms_replaying()), 0);
  assert.equal((await state(p)).mode, 0);
  await p.keyboard.press(' ');
  assert.equal((await state(p)).mode, 1);
}

// Every device pixel of the canvas as the screen shows it, against the
// frame at the page's whole scale: how many differ.
async function differingOnScreen(p, frame) {
  const shown = await canvasOnScreen(p);
  const scale = shown.width / WIDTH;
  assert.ok(Number.isInteger(scale) && shown.height === HEIGHT * scale,
            `the canvas shows as ${shown.width} x ${shown.height} device pixels, no whole scale of the game`);
  let pixels = 0;
  for (let y = 0; y < shown.height; ++y) {
    for (let x = 0; x < shown.width; ++x) {
      const at = (y * shown.width + x) * 4, want = (Math.floor(y / scale) * WIDTH + Math.floor(x / scale)) * 4;
      if (shown.data[at] !== frame[want] || shown.data[at + 1] !== frame[want + 1] || shown.data[at + 2] !== frame[want + 2]) ++pixels;
    }
  }
  return pixels;
}

// Where a player's window may be: each device pixel ratio (browser zoom and
// desktop scaling: 110 %, the quarters and halves of laptops and phones) in
// windows of several sizes, odd ones among them, where centring leaves half
// a device pixel; and 1920 x 1080 laptop screens at 125 % and 150 %, as a
// maximised browser's view of them. WebKitGTK takes its ratio from the
// display, so there only the window sizes change.
const RATIOS = cannot('ratios') ? [1] : [1, 1.1, 1.25, 1.5, 1.75, 2, 2.25, 3];
const WINDOWS = [
  ...RATIOS.flatMap((ratio) => [[800, 800], [401, 469], [1023, 717], [613, 1001]].map(([width, height]) => ({ width, height, ratio }))),
  ...(cannot('ratios') ? [] : [{ width: 1536, height: 746, ratio: 1.25 }, { width: 1280, height: 595, ratio: 1.5 }]),
];

// The recording's frame under its GAME OVER box (the score, the enemies,
// the explosion), as the desktop simulator draws it; then the title card
// after it, exact on screen in every window above: the window changed
// under the running page, as a resize changes it.
test('the page shows exactly the frames the desktop simulator draws', async () => {
  const recording = fs.readFileSync(path.join(here, '..', 'data', 'recordings', 'gameover.sim'), 'utf8');
  const title = nativeTitle();
  server.extra.set('/every-window.sim', recording);
  const wrong = [];
  for (const ratio of RATIOS) {
    const screen = ENGINE === 'chromium' ? await launch(scratch, { ratio }) : browser;
    const p = await screen.newPage();
    try {
      await p.bringToFront();
      await viewport(p, { width: 400, height: 470, ratio });
      if (ratio === RATIOS[0]) {
        await pageReady(p, server.url + '?replay=every-window.sim');
        await p.waitForSelector('#box[open]', { timeout: 20000 });
        const under = difference(await canvasPixels(p), nativeSnapshot('boxshot SNAPSHOT\n' + recording));
        assert.equal(under.pixels, 0, 'pixels differ under the box');
        await p.keyboard.press('Enter');
        await boxClosed(p);
      } else {
        await pageReady(p, server.url);
      }
      for (const w of WINDOWS.filter((w) => w.ratio === ratio)) {
        await viewport(p, w);
        await frames(p, 3);
        let differ;
        try {
          differ = await differingOnScreen(p, title);
        } catch (e) {
          differ = e.message;
        }
        if (differ !== 0) wrong.push(`${w.width} x ${w.height} at ${ratio}: ${differ}`);
      }
    } finally {
      await p.close();
      if (screen !== browser) await screen.close();
    }
  }
  assert.deepEqual(wrong, [], `the title card differs on screen (device pixels, or what is wrong) in ${wrong.length} of ${WINDOWS.length} windows`);
});

// Nothing new to draw on the title card or under the box: the page must put
// the frame again when its layout changes, or an engine may show black.
test('the picture stays on screen when the layout changes under it', async () => {
  // Tall enough for the touch layout's buttons under the picture.
  const p = await browser.newPage();
  await p.bringToFront();
  await p.setViewport({ width: 800, height: 1300 });
  await pageReady(p, server.url);
  const title = nativeTitle();
  const style = (selector, property, value) => p.evaluate((selector, property, value) => {
    document.querySelector(selector).style[property] = value;
  }, selector, property, value);
  const changes = [
    { what: 'the touch layout switched on', change: () => p.evaluate(() => document.body.classList.add('touch')) },
    { what: 'the touch layout switched off', change: () => p.evaluate(() => document.body.classList.remove('touch')) },
    { what: 'the canvas hidden', change: () => style('#screen', 'display', 'none'), hidden: true },
    { what: 'the canvas shown again', change: () => style('#screen', 'display', 'block') },
    { what: 'the box around it hidden', change: () => style('main', 'display', 'none'), hidden: true },
    { what: 'the box around it shown again', change: () => style('main', 'display', '') },
    // Within one task no observer of sizes or of what is on screen sees it.
    { what: 'the canvas hidden and shown within one task', change: () => p.evaluate(() => {
      const canvas = document.getElementById('screen');
      canvas.style.display = 'none';
      void canvas.offsetWidth;
      canvas.style.display = 'block';
    }) },
    // What the board does to the page, through its own modules.
    { what: 'the board offering a game', change: () => p.evaluate(async () => {
      (await import('./page/offer.js')).offer({ recording: '', token: null,
                                                 label: 'A game offered to the board, long enough to wrap in its column.' });
    }) },
    { what: 'the board telling a sentence', change: () => p.evaluate(async () => {
      (await import('./page/board.js')).tell('A sentence of the board\'s, long enough to wrap in its column beside the picture.');
    }) },
    { what: 'the board offering nothing', change: () => p.evaluate(() => { document.getElementById('offer').hidden = true; }) },
    { what: 'the board folded away in a narrow window', change: () => viewport(p, { width: 420, height: 1300 }) },
    { what: 'the window made smaller', change: () => viewport(p, { width: 701, height: 1001 }) },
    { what: 'the window made larger', change: () => viewport(p, { width: 800, height: 1300 }) },
  ];
  assert.equal(await differingOnScreen(p, title), 0, 'the title card is not on screen');
  for (const c of changes) {
    await c.change();
    // Long enough for an engine to drop the picture, if it does.
    await frames(p, 3);
    await sleep(300);
    if (c.hidden) continue;
    assert.equal(await differingOnScreen(p, title), 0, `${c.what}: pixels of the title card differ on screen`);
  }
  await p.close();
});

test('recordings play back in the page and the simulator alike', async (t) => {
  await t.test('?replay= plays a game over to the state the simulator ends in', async () => {
    const recording = golden('gameover.sim');
    server.extra.set('/gameover.sim', recording);
    const p = await openPage(server.url + '?replay=gameover.sim');
    const end = stateAtReplayEnd(p);
    assert.match(await p.$eval('#note', (e) => e.textContent), /gameover\.sim/);
    // The player dismisses the box, as the replay cannot.
    await p.waitForSelector('#box[open]', { timeout: 20000 });
    assert.equal(await p.$eval('#box-caption', (e) => e.textContent), 'GAME OVER');
    await p.keyboard.press('Enter');
    assert.equal(await end, nativeEnd(recording));
    assert.equal(await p.$eval('#note', (e) => e.textContent), '');
    assert.equal(await shown(p), null);
    await p.close();
  });

  await t.test('a screen reader hears the score as the replay changes it', async () => {
    server.extra.set('/delivery.sim', golden('delivery.sim'));
    const p = await openPage(server.url + '?replay=delivery.sim');
    const told = () => p.$eval('#told', (e) => e.closest('[role=status], [aria-live=polite]') && e.textContent);
    assert.equal(await told(), '');  // nothing to say on the way down
    await waitFor('the score to be read out', async () => (await told()) === 'Score 1', 30);
    assert.equal((await state(p)).score, 1);
    await p.close();
  });

  await t.test('a game played in the page replays in the simulator to the same state', async (t) => {
    const p = await openPage(server.url);
    await p.keyboard.press(' ');
    await sleep(700);  // the descent
    await p.keyboard.down('KeyZ');
    await sleep(300);
    await p.keyboard.down('ArrowLeft');
    await sleep(200);
    await p.keyboard.up('ArrowLeft');
    await p.keyboard.up('KeyZ');
    await sleep(200);
    await p.keyboard.down('ArrowRight');
    await sleep(150);
    await p.keyboard.up('ArrowRight');
    await sleep(250);
    const played = await p.evaluate(() => ({ state: window.mothership.state(), recording: window.mothership.recording() }));
    assert.equal(JSON.parse(played.state).mode, 1, 'the game ended while being played');
    for (const key of ['down 90', 'down 37', 'up 37', 'up 90', 'down 39', 'up 39']) {
      assert.match(played.recording, new RegExp(`^${key}$`, 'm'));
    }
    assert.equal(nativeEnd(played.recording), played.state);

    if (cannot('files')) {
      t.diagnostic(`Save recording is not checked: ${cannot('files')}`);
      await p.close();
      return;
    }
    // Save recording downloads the game so far, which the simulator takes.
    await p.click('#save');
    const name = await waitFor('the download', () => fs.readdirSync(downloads).find((f) => /\.sim$/.test(f)), 10);
    assert.match(name, /^mothership-\d{8}-\d{6}\.sim$/);
    const saved = fs.readFileSync(path.join(downloads, name), 'utf8');
    assert.ok(saved.length >= played.recording.length && (await p.evaluate(() => window.mothership.recording())).startsWith(saved),
              'the download is not the recording so far');
    nativeEnd(saved);
    await p.close();
  });
});

test('a recording the game refuses is named in one sentence, as text, and a fresh game starts', async () => {
  const cases = [
    { what: 'a timer that does not run', name: 'timer3.sim', recording: 'down 32\ntick 5\ntimer 3\n' },
    { what: 'markup in a comment and in a bad line', name: 'markup.sim',
      recording: '# <img src=x onerror="window.pwned=1">\ndown 32\n<img src=y onerror="window.pwned=2">\n' },
  ];
  for (const c of cases) {
    server.extra.set('/' + c.name, c.recording);
    const p = await openPage(server.url + '?replay=' + c.name);
    // The step reader's own words, with the line, as the desktop says them.
    assert.match(await shown(p), /line \d+: /, c.what);
    assert.equal(await shown(p), desktopRefusal(c.recording), c.what);
    assert.equal(await p.evaluate(() => document.querySelectorAll('img').length + (window.pwned ? 1 : 0)), 0, c.what);
    await playsOn(p);
    await p.close();
  }

  // A network that breaks: the page's own sentence, the same in every engine.
  server.dropped.add('/broken.sim');
  const broken = await openPage(server.url + '?replay=broken.sim');
  assert.equal(await shown(broken), 'The recording broken.sim could not be fetched, as the network cannot be reached;' +
                                    ' check the connection and reload the page.');
  await playsOn(broken);
  await broken.close();

  // A name that is not there, with markup in it.
  const name = '<img src=x onerror="window.pwned=3">.sim';
  const p = await openPage(server.url + '?replay=' + encodeURIComponent(name));
  const sentence = await shown(p);
  assert.ok(sentence.includes(name) && sentence.includes('404') && oneSentence(sentence), sentence);
  assert.equal(await p.evaluate(() => document.querySelectorAll('img').length + (window.pwned ? 1 : 0)), 0);
  await playsOn(p);
  await p.close();
});

test('a recording on another site is refused before anything is asked of that site', async () => {
  const other = await serve(scratch, '127.0.0.2');
  other.extra.set('/x.sim', golden('gameover.sim'));
  const elsewhere = other.url + 'x.sim';
  const p = await browser.newPage();
  const asked = [];
  p.on('request', (r) => asked.push(r.url()));
  try {
    await pageReady(p, server.url + '?replay=' + encodeURIComponent(elsewhere));
    const sentence = await shown(p);
    assert.ok(sentence && sentence.includes(elsewhere) && sentence.includes('another site') && oneSentence(sentence),
              sentence);
    await playsOn(p);
    assert.deepEqual(other.requests, []);
    assert.deepEqual(asked.filter((url) => url.startsWith(other.url)), []);
  } finally {
    await p.close();
    other.close();
  }
});

test('a key let go of in another tab is let go of in the game', { skip: cannot('tabs') }, async () => {
  const p = await openPage(server.url);
  await p.keyboard.press(' ');
  await sleep(700);  // the descent
  await p.keyboard.down('KeyZ');
  await waitFor('the craft to climb to the ceiling', async () => {
    const s = await state(p);
    return s.dy === -1 && s.y <= 75;
  }, 3);
  const elsewhere = await browser.newPage();
  await elsewhere.bringToFront();
  await elsewhere.keyboard.up('KeyZ');
  await p.bringToFront();
  const back = await state(p);
  assert.equal(back.dy, 1, 'Z is still held');
  await waitFor('the craft to sink', async () => (await state(p)).y > back.y + 20, 2);
  const recording = await p.evaluate(() => window.mothership.recording());
  assert.match(recording, /^down 90$[^]*^up 90$/m);
  assert.equal(await p.$eval('#box', (box) => box.open), false);
  await elsewhere.close();
  await p.close();
});

test("the page's icon is the game's own, and nothing the pages ask for is missing", { skip: cannot('network') }, async () => {
  const p = await browser.newPage();
  const missing = [];
  // A static host has no board: the page asks for it and plays on without it.
  const board = (url) => new URL(url).pathname.startsWith('/api/');
  p.on('response', (r) => { if (r.status() >= 400 && !board(r.url())) missing.push(`${r.status()} ${r.url()}`); });
  p.on('requestfailed', (r) => { if (!board(r.url())) missing.push(`${r.failure()?.errorText} ${r.url()}`); });
  await p.goto(server.url, { waitUntil: 'networkidle0' });
  await p.waitForFunction(() => window.mothership, { timeout: 20000 });
  const icon = await p.$eval('link[rel="icon"]', (link) => link.href);
  await p.goto(server.url + 'licences.html', { waitUntil: 'networkidle0' });
  assert.deepEqual(missing, []);
  assert.ok(server.requests.includes(new URL(icon).pathname), 'the browser did not ask for the icon');

  const png = PNG.sync.read(fs.readFileSync(path.join(site, new URL(icon).pathname)));
  const picture = art('icon');
  assert.deepEqual([png.width, png.height], [picture.width, picture.height]);
  for (let y = 0; y < png.height; ++y) {
    for (let x = 0; x < png.width; ++x) {
      const n = (y * png.width + x) * 4;
      assert.deepEqual(Array.from(png.data.slice(n, n + 3)), picture.at(x, y), `pixel ${x}, ${y}`);
    }
  }
  // The offline page carries the same picture.
  const offline = fs.readFileSync(path.join(site, 'mothership-offline.html'), 'utf8');
  const carried = /<link rel="icon"[^>]* href="data:image\/png,([^"]*)"/.exec(offline);
  assert.ok(carried, 'the offline page names no icon of its own');
  const bytes = Buffer.from(carried[1].replace(/%([0-9a-f]{2})/gi, (_, h) => String.fromCharCode(parseInt(h, 16))), 'latin1');
  assert.ok(bytes.equals(fs.readFileSync(path.join(site, new URL(icon).pathname))));
  await p.close();
});

test('the offline page replays a recording chosen with its button or dropped on it', { skip: cannot('files') }, async () => {
  const offline = await openPage('file://' + path.resolve(site, 'mothership-offline.html') + '?replay=gameover.sim');
  // From disk it cannot fetch, and says how else to give it the recording.
  const fromDisk = await shown(offline);
  assert.ok(/gameover\.sim.*Replay a recording…/.test(fromDisk) && oneSentence(fromDisk), fromDisk);

  const recording = 'rand 0.1 0.1 0.9\ndown 32\nup 32\ntick 40\n';
  const file = path.join(scratch, 'short.sim');
  fs.writeFileSync(file, recording);
  const end = stateAtReplayEnd(offline);
  await (await offline.$('#replay-file')).uploadFile(file);
  assert.equal(await end, nativeEnd(recording));
  assert.equal(await shown(offline), null);

  const refused = 'down 32\ntick 5\ntimer 3\n';
  await offline.evaluate((text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], 'dropped.sim', { type: 'text/plain' }));
    for (const type of ['dragover', 'drop']) {
      document.body.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
    }
  }, refused);
  await waitFor('the refusal', () => shown(offline), 3);
  assert.equal(await shown(offline), desktopRefusal(refused));
  await playsOn(offline);
  await offline.close();
});

// ---- Fullscreen, pads and touch screens ----

// How many device pixels a game pixel takes on screen, across and down,
// and whether the canvas is centred in the window.
function shownScale(p) {
  return p.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect();
    return { x: r.width * devicePixelRatio / c.width, y: r.height * devicePixelRatio / c.height,
             centred: Math.abs(r.left + r.width / 2 - innerWidth / 2) < 1 && Math.abs(r.top + r.height / 2 - innerHeight / 2) < 1 };
  });
}

const fullscreen = (p) => p.evaluate(() => document.fullscreenElement === document.documentElement);

// In fullscreen: the largest whole scale the screen takes (headless
// Chromium's screen is the viewport, headless Firefox's a screen of its own).
const fullScale = (p) => p.evaluate(() => {
  const c = document.getElementById('screen');
  const scale = Math.floor(Math.min(innerWidth * devicePixelRatio / c.width, innerHeight * devicePixelRatio / c.height));
  return { x: scale, y: scale, centred: true };
});

// These of an object's fields.
const pick = (object, ...keys) => Object.fromEntries(keys.map((k) => [k, object[k]]));

// Hands back once the page has run this many animation frames.
const frames = (p, n) => p.evaluate((n) => new Promise((resolve) => {
  const next = () => (n-- > 0 ? requestAnimationFrame(next) : resolve());
  next();
}), n);

test('F11, Alt+Enter and the button toggle fullscreen, and the box shows over it', { skip: cannot('fullscreen') }, async (t) => {
  // Twice the game fits these 800 x 730 device pixels, but only once beside the bar.
  const p = await browser.newPage();
  await p.bringToFront();
  await p.setViewport({ width: 400, height: 365, deviceScaleFactor: 2 });
  await pageReady(p, server.url);
  const windowed = await shownScale(p);
  assert.deepEqual([windowed.x, windowed.y], [1, 1]);

  const ways = [
    { name: 'F11', press: () => p.keyboard.press('F11') },
    { name: 'Alt+Enter', press: async () => {
      await p.keyboard.down('Alt');
      await p.keyboard.press('Enter');
      await p.keyboard.up('Alt');
    } },
    // The button goes with the bar; F11 leaves.
    { name: 'the Fullscreen button', press: () => p.click('#fullscreen'), leave: () => p.keyboard.press('F11') },
  ];
  for (const way of ways) {
    await t.test(`${way.name} goes fullscreen and back, on the title card`, async () => {
      await way.press();
      await waitFor('fullscreen', () => fullscreen(p), 3);
      // The page fits the picture on the resize that follows, a moment later.
      await waitFor('the fullscreen scale', async () => isDeepStrictEqual(await shownScale(p), await fullScale(p)), 3);
      const full = await shownScale(p);
      assert.ok(full.x >= 2, `scale ${full.x} in fullscreen`);
      assert.equal(await p.$eval('#bar', (bar) => getComputedStyle(bar).display), 'none');
      const s = await state(p);
      assert.equal(s.mode, 0, 'a game started');
      assert.deepEqual(s.timers, [0, 0, 0]);

      await (way.leave || way.press)();
      await waitFor('the window again', async () => !(await fullscreen(p)), 3);
      await waitFor('the window\'s scale', async () => isDeepStrictEqual(await shownScale(p), windowed), 3);
      assert.equal((await state(p)).mode, 0, 'a game started');
    });
  }

  await t.test('the keys never reached the game', async () => {
    assert.doesNotMatch(await p.evaluate(() => window.mothership.recording()), /^(down|up) /m);
  });

  await t.test('in fullscreen the pointer hides once it has rested as long as in the windows, and shows when it moves', async () => {
    const resting = () => p.evaluate(() => document.documentElement.classList.contains('resting'));
    await p.keyboard.press('F11');
    await waitFor('fullscreen', () => fullscreen(p), 3);
    await p.mouse.move(100, 100);
    const moved = Date.now();
    assert.ok(!(await resting()), 'hidden as it moved');
    await waitFor('the pointer hidden', resting, 5);
    const rest = Date.now() - moved;
    assert.ok(rest >= 1900 && rest < 4000, `hidden after ${rest} ms`);
    await p.mouse.move(120, 110);
    assert.ok(!(await resting()), 'still hidden after a move');
    await p.keyboard.press('F11');
    await waitFor('the window again', async () => !(await fullscreen(p)), 3);
    await p.mouse.move(130, 120);
    await sleep(2500);
    assert.ok(!(await resting()), 'hidden in the window');
  });

  await t.test('the GAME OVER box shows over the fullscreen game, and OK brings back its title card', async () => {
    await p.keyboard.press('F11');
    await waitFor('fullscreen', () => fullscreen(p), 3);
    await p.keyboard.press(' ');
    // The descent ignores steering: once it is over, to the right wall.
    await waitFor('play', async () => (await state(p)).timers[0] === 1, 3);
    await p.keyboard.down('ArrowRight');
    await p.waitForSelector('#box[open]', { timeout: 15000 });
    await p.keyboard.up('ArrowRight');
    assert.ok(await fullscreen(p), 'the box left fullscreen');
    // What shows in the middle of the box is the box.
    assert.ok(await p.$eval('#box', (box) => {
      const r = box.getBoundingClientRect();
      return r.width > 0 && box.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
    }), 'the box is not on top');
    await p.keyboard.press('Enter');
    await boxClosed(p);
    assert.ok(await fullscreen(p), 'closing the box left fullscreen');
    assert.equal((await state(p)).mode, 0);
    assert.equal(difference(await canvasPixels(p), nativeTitle()).pixels, 0, 'pixels differ from the title card');
    assert.deepEqual(await shownScale(p), await fullScale(p));
    await p.keyboard.press('F11');
    await waitFor('the window again', async () => !(await fullscreen(p)), 3);
  });
  await p.close();
});

// A pad the test presses, standard mapping: a stub of the Gamepad API
// (Chromium has no pads of its own, and Firefox's test pad service refuses
// a page, headless, with NS_ERROR_UNEXPECTED).
async function testPad(p) {
  await p.evaluate(() => {
    const pad = { id: 'stub', index: 0, connected: true, mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0],
                  buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
    window.stubPad = { pad, plugged: false };
    Navigator.prototype.getGamepads = () => [window.stubPad.plugged ? pad : null, null, null, null];
  });
  return {
    plug: async (plugged) => {
      await p.evaluate((plugged) => {
        window.stubPad.plugged = plugged;
        window.dispatchEvent(new Event(plugged ? 'gamepadconnected' : 'gamepaddisconnected'));
      }, plugged);
      await frames(p, 2);
    },
    set: async (buttons, stick) => {
      await p.evaluate((buttons, stick) => {
        const { pad } = window.stubPad;
        for (const [n, down] of Object.entries(buttons)) {
          pad.buttons[n] = { pressed: down, touched: down, value: down ? 1 : 0 };
        }
        if (stick !== undefined) pad.axes[0] = stick;
      }, buttons, stick);
      await frames(p, 2);
    },
  };
}

test('a pad plays through the Gamepad API, as the keys it stands for', { skip: cannot('pad') }, async (t) => {
  const p = await browser.newPage();
  await p.bringToFront();
  await p.setViewport({ width: 800, height: 800 });
  await pageReady(p, server.url);
  const pad = await testPad(p);

  const A = 0, START = 9, LEFT = 14, RIGHT = 15;
  // Sets buttons (by number) and the left stick, then lets the page read them.
  const setPad = ({ buttons = {}, stick }) => pad.set(buttons, stick);
  const plug = pad.plug;
  await plug(true);

  await t.test('A starts a game and holds Z', async () => {
    await setPad({ buttons: { [A]: true } });
    assert.equal((await state(p)).mode, 1);
    // Once the descent is over, Z held climbs: the craft stays clear of the ground while it steers.
    await waitFor('play', async () => (await state(p)).timers[0] === 1, 3);
    assert.equal((await state(p)).dy, -1);
  });

  await t.test('the d-pad steers, and so does the stick past half its range', async () => {
    const cases = [
      { what: 'd-pad right', pad: { buttons: { [RIGHT]: true } }, dx: 5 },
      { what: 'd-pad left', pad: { buttons: { [LEFT]: true } }, dx: -5 },
      { what: 'stick at 0.6', pad: { stick: 0.6 }, dx: 5 },
      { what: 'stick at -0.9', pad: { stick: -0.9 }, dx: -5 },
      { what: 'stick at 0.4', pad: { stick: 0.4 }, dx: 0 },
      { what: 'stick at -0.45', pad: { stick: -0.45 }, dx: 0 },
    ];
    for (const c of cases) {
      await setPad(c.pad);
      assert.equal((await state(p)).dx, c.dx, c.what);
      await setPad({ buttons: { [LEFT]: false, [RIGHT]: false }, stick: 0 });
      assert.equal((await state(p)).dx, 0, `${c.what}, let go`);
    }
  });

  await t.test('a pad that goes lets go of what it held', async () => {
    await setPad({ buttons: { [RIGHT]: true } });
    assert.deepEqual(pick(await state(p), 'dx', 'dy'), { dx: 5, dy: -1 });
    await plug(false);
    assert.deepEqual(pick(await state(p), 'dx', 'dy'), { dx: 0, dy: 1 });
    await setPad({ buttons: { [A]: false, [RIGHT]: false } });
    await plug(true);
  });

  let padGame = '';  // the game the pad played, to its box
  await t.test('A closes the GAME OVER box without starting a game, and Start starts one', async () => {
    await setPad({ buttons: { [RIGHT]: true } });
    await p.waitForSelector('#box[open]', { timeout: 15000 });
    await setPad({ buttons: { [RIGHT]: false } });
    padGame = await p.evaluate(() => window.mothership.recording());
    assert.equal(await p.$eval('#box', (box) => box.open), true, 'the box closed on its own');
    await setPad({ buttons: { [A]: true } });
    await boxClosed(p);
    await setPad({ buttons: { [A]: false } });
    assert.equal((await state(p)).mode, 0);
    await setPad({ buttons: { [START]: true } });
    await setPad({ buttons: { [START]: false } });
    assert.equal((await state(p)).mode, 1);
  });

  // Each game the player starts is a recording of its own (see page/session.js).
  await t.test('the recordings hold the pad as keys, and the simulator replays them to the same state', async () => {
    for (const key of ['down 90', 'up 90', 'down 39', 'up 39', 'down 37', 'up 37']) {
      assert.match(padGame, new RegExp(`^${key}$`, 'm'));
    }
    const played = await p.evaluate(() => ({ state: window.mothership.state(), recording: window.mothership.recording() }));
    for (const key of ['down 13', 'up 13']) assert.match(played.recording, new RegExp(`^${key}$`, 'm'));
    assert.equal(nativeEnd(played.recording), played.state);
  });
  await p.close();
});

test('a touch screen plays with buttons of its own', { skip: cannot('touch') }, async (t) => {
  // Chromium takes a finger's pointer from each page's viewport; Firefox
  // from its prefs, so a browser of its own.
  const touching = ENGINE === 'firefox' ? await launch(scratch, { coarse: true }) : browser;
  t.after(() => (touching !== browser ? touching.close() : undefined));
  await t.test('the buttons show on touch screens only, and the picture fits the screen beside them', async () => {
    for (const id of ['#steer', '#thrust']) {
      assert.equal(await page.$eval(id, (e) => getComputedStyle(e).display), 'none', `${id} on a desk`);
    }
    // Device pixels per game pixel: on phones the buttons cost the picture
    // nothing; a squarish screen fits it twice, but only once with the
    // buttons beside it or under it.
    const screens = [
      { what: 'a phone upright', viewport: { width: 390, height: 844, deviceScaleFactor: 3 }, scale: 3 },
      { what: 'a phone on its side', viewport: { width: 844, height: 390, deviceScaleFactor: 3, isLandscape: true }, scale: 3 },
      { what: 'a small phone on its side', viewport: { width: 667, height: 375, deviceScaleFactor: 2, isLandscape: true }, scale: 2 },
      { what: 'a tablet upright', viewport: { width: 768, height: 1024, deviceScaleFactor: 2 }, scale: 4 },
      { what: 'a squarish screen on its side', viewport: { width: 760, height: 740, deviceScaleFactor: 1, isLandscape: true }, scale: 1 },
      { what: 'a squarish screen upright', viewport: { width: 700, height: 760, deviceScaleFactor: 1 }, scale: 1 },
    ];
    const p = await touching.newPage();
    await p.bringToFront();
    for (const s of screens) {
      await p.setViewport({ ...s.viewport, isMobile: true, hasTouch: true });
      await pageReady(p, server.url);
      const scale = await shownScale(p);
      assert.deepEqual([scale.x, scale.y], [s.scale, s.scale], s.what);
      const boxes = await p.evaluate(() => ['#screen', '#steer button[data-key="37"]', '#steer button[data-key="39"]',
                                            '#thrust button', '#bar', '#board'].map((q) => document.querySelector(q).getBoundingClientRect().toJSON()));
      const scrolls = await p.evaluate(() => [document.scrollingElement.scrollWidth > innerWidth,
                                              document.scrollingElement.scrollHeight > innerHeight]);
      assert.deepEqual(scrolls, [false, false], `${s.what}: the page scrolls`);
      for (const [n, b] of boxes.entries()) {
        assert.ok(b.width > 0 && b.left >= 0 && b.top >= 0 && b.right <= s.viewport.width + 0.5 &&
                  b.bottom <= s.viewport.height + 0.5, `${s.what}: element ${n} is off the screen`);
        for (const o of boxes.slice(n + 1)) {
          const apart = b.right <= o.left + 0.5 || o.right <= b.left + 0.5 || b.bottom <= o.top + 0.5 || o.bottom <= b.top + 0.5;
          assert.ok(apart, `${s.what}: ${JSON.stringify(b)} overlaps ${JSON.stringify(o)}`);
        }
      }
      for (const b of boxes.slice(1, 4)) assert.ok(b.width >= 44 && b.height >= 44, `${s.what}: a button too small for a thumb`);
    }
    await p.close();
  });

  const p = await touching.newPage();
  await p.bringToFront();
  await p.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await pageReady(p, server.url);
  const centre = (query) => p.$eval(query, (e) => {
    const r = e.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  const left = await centre('#steer button[data-key="37"]');
  const right = await centre('#steer button[data-key="39"]');
  const z = await centre('#thrust button');

  await t.test('a tap on the picture starts a game', async () => {
    await p.touchscreen.tap(...await centre('#screen'));
    assert.equal((await state(p)).mode, 1);
    await waitFor('play', async () => (await state(p)).timers[0] === 1, 3);
  });

  await t.test('one finger holds Z and the craft climbs while another steers', async () => {
    // From below the ceiling, where it can climb.
    await waitFor('the craft to sink', async () => (await state(p)).y > 100, 3);
    const thrusting = await p.touchscreen.touchStart(...z);
    const low = await state(p);
    assert.equal(low.dy, -1);
    await waitFor('the craft to climb', async () => (await state(p)).y < low.y - 10, 3);
    // Briefly, clear of the walls and what passes by them.
    const steering = await p.touchscreen.touchStart(...right);
    const both = await state(p);
    assert.deepEqual(pick(both, 'dx', 'dy'), { dx: 5, dy: -1 });
    await waitFor('a tick that both steers and climbs', async () => {
      const s = await state(p);
      return s.x > both.x && s.y < both.y;
    }, 3);
    await steering.end();
    assert.deepEqual(pick(await state(p), 'dx', 'dy'), { dx: 0, dy: -1 });
    const other = await p.touchscreen.touchStart(...left);
    assert.equal((await state(p)).dx, -5);
    await thrusting.end();
    assert.deepEqual(pick(await state(p), 'dx', 'dy'), { dx: -5, dy: 1 });
    await other.end();
    assert.equal((await state(p)).dx, 0);
  });

  await t.test('tapping OK closes the box, and the buttons play on', async () => {
    const steering = await p.touchscreen.touchStart(...right);
    await p.waitForSelector('#box[open]', { timeout: 15000 });
    await steering.end();  // lifted over the box: the game hears nothing of it
    const played = await p.evaluate(() => window.mothership.recording());
    await p.touchscreen.tap(...await centre('#box-ok'));
    await boxClosed(p);
    assert.equal((await state(p)).mode, 0);
    // The button the finger left while the box was up takes the next one:
    // its key starts the game (which steers only once its descent is over).
    // The next game is a recording of its own (see page/session.js).
    const again = await p.touchscreen.touchStart(...right);
    assert.equal((await state(p)).mode, 1);
    const next = await p.evaluate(() => window.mothership.recording());
    assert.match(next, /^down 39$/m);
    assert.doesNotMatch(next, /^# GAME OVER/m);
    await again.end();
    for (const key of ['down 32', 'up 32', 'down 90', 'up 90', 'down 39', 'up 39', 'down 37', 'up 37']) {
      assert.match(played, new RegExp(`^${key}$`, 'm'));
    }
  });
  await p.close();
});

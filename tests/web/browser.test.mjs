// The browser build in Debian's Chromium: the page against the desktop
// simulator's title frame, the keys, and the GAME OVER box, which must hold
// the game as a blocking box would.
//
// usage: node --test browser.test.mjs   with SITE (build-web/site) and
// NATIVE_SIM (the desktop build's mothership-sim) in the environment.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';
import { launch, serve, canvasPixels, pageReady } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.SITE;
const nativeSim = process.env.NATIVE_SIM;
assert.ok(site && nativeSim, 'set SITE and NATIVE_SIM');

const WIDTH = 325, HEIGHT = 358;
let server, browser, page, scratch;

// The title card as the desktop build draws it.
function nativeTitle() {
  const file = path.join(scratch, 'title.png');
  execFileSync(nativeSim, [], { input: `shot ${file}\n` });
  return PNG.sync.read(fs.readFileSync(file)).data;  // RGBA
}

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

function find(frame, picture) {
  for (let top = 0; top + picture.height <= HEIGHT; ++top) {
    for (let left = 0; left + picture.width <= WIDTH; ++left) {
      let same = true;
      for (let y = 0; y < picture.height && same; ++y) {
        for (let x = 0; x < picture.width && same; ++x) {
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
  browser = await launch(scratch);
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

  await t.test('the title card matches the desktop build but for a few text pixels', async () => {
    const d = difference(await canvasPixels(page), title);
    assert.ok(d.pixels <= 40 && d.worst <= 16, `${d.pixels} pixels differ, by up to ${d.worst} levels`);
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
    const d = difference(await canvasPixels(page), title);
    assert.ok(d.pixels <= 40 && d.worst <= 16, `${d.pixels} pixels differ from the title card`);
    // No timer runs on the title card.
    assert.equal(await page.evaluate(() => window.mothership._ms_advance()), -1);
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
  const d = difference(await canvasPixels(offline), nativeTitle());
  assert.ok(d.pixels <= 40 && d.worst <= 16, `${d.pixels} pixels differ from the title card`);
  await offline.keyboard.press('Space');
  await sleep(800);
  await offline.keyboard.down('ArrowRight');
  await offline.waitForSelector('#box[open]', { timeout: 15000 });
  await offline.keyboard.up('ArrowRight');
  await offline.keyboard.press('Escape');
  await boxClosed(offline);
  assert.equal(await offline.evaluate(() => window.mothership._ms_box_open()), 0);
  await offline.close();
});

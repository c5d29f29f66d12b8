// The web's own audits of the site, in Debian's Chromium: axe-core finds no
// violation on any page (the game, with its GAME OVER box up too, the
// offline page, the licences), in a desk's layout and a phone's; Lighthouse,
// with the site served as a static host that compresses would serve it,
// scores 100 in accessibility, best practices and SEO with its mobile and
// desktop presets. Performance is printed, not held to: Lighthouse times
// the page's work on this machine, which other builds share.
//
// The game's pages are served with the board behind them (the main build's
// mothership-board, on loopback, with a game on it), as a host runs it.
//
// usage: node --test audit.test.mjs   with SITE (build-web/site) and
// NATIVE_SIM (the main build's mothership-sim, beside which the board server
// is), or BOARD naming the board server, in the environment.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import lighthouse, { desktopConfig } from 'lighthouse';
import { cannot, launch, serve, pageReady, playToGameOver, startBoard } from './harness.mjs';

const site = process.env.SITE;
assert.ok(site && (process.env.BOARD || process.env.NATIVE_SIM), 'set SITE, and NATIVE_SIM or BOARD');
const boardBinary = process.env.BOARD || path.join(path.dirname(process.env.NATIVE_SIM), 'mothership-board');
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const only = cannot('cdp') && 'the audits run in Chromium';

let server, browser, scratch, board;

before(async () => {
  if (only) return;
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'mothership-audit-'));
  board = await startBoard(boardBinary, site, scratch);
  server = await serve(site, '127.0.0.1', { compress: true, board: board.url });
  server.extra.set('/gameover.sim', fs.readFileSync(path.join(import.meta.dirname, '..', 'data', 'recordings', 'gameover.sim'), 'utf8'));
  browser = await launch(scratch);
  // A game on the board, put there through the page, so that it shows a row.
  const p = await browser.newPage();
  await pageReady(p, server.url);
  await playToGameOver(p);
  await p.keyboard.press('Enter');
  await p.waitForSelector('#offer:not([hidden])');
  await p.type('#offer-name', 'Audit');
  await p.keyboard.press('Enter');
  await p.waitForSelector('#scores tbody tr', { timeout: 10000 });
  await p.close();
});

after(async () => {
  await browser?.close();
  await board?.close();
  server?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

const LAYOUTS = [
  { name: 'a desk', viewport: { width: 1280, height: 800 } },
  { name: 'a phone', viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } },
];

// Each page as a player finds it: the game waits on its title card, or
// shows the GAME OVER box of the recording it replayed.
const PAGES = [
  { name: 'the game', path: '', ready: (p) => p.waitForFunction(() => window.mothership) },
  { name: 'the GAME OVER box', path: '?replay=gameover.sim', ready: (p) => p.waitForSelector('#box[open]', { timeout: 20000 }) },
  { name: 'the board\'s offer', path: '', ready: async (p) => {
    await p.waitForSelector('#scores tbody tr', { timeout: 10000 });
    await playToGameOver(p);
    await p.keyboard.press('Enter');
    await p.waitForSelector('#offer:not([hidden])');
  } },
  { name: 'the offline page', path: 'mothership-offline.html', ready: (p) => p.waitForFunction(() => window.mothership) },
  { name: 'the licences', path: 'licences.html', ready: () => {} },
];

test('axe-core finds no violation on any page, on a desk or a phone', { skip: only }, async () => {
  const found = [];
  for (const layout of LAYOUTS) {
    for (const page of PAGES) {
      const p = await browser.newPage();
      await p.setViewport(layout.viewport);
      if (page.path.startsWith('?') || page.path === '') {
        await pageReady(p, server.url + page.path);
      } else {
        await p.goto(server.url + page.path);
      }
      await page.ready(p);
      await p.evaluate(axeSource);
      const violations = await p.evaluate(async () => (await window.axe.run()).violations.map(
        (v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
      for (const v of violations) found.push(`${page.name} on ${layout.name}: ${v}`);
      await p.close();
    }
  }
  assert.deepEqual(found, []);
});

const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];

test('Lighthouse scores 100 in accessibility, best practices and SEO, on both presets', { skip: only }, async (t) => {
  const port = Number(new URL(browser.wsEndpoint()).port);
  const short = [];
  for (const preset of [{ name: 'mobile', config: undefined }, { name: 'desktop', config: desktopConfig }]) {
    for (const page of PAGES.filter((p) => !['the GAME OVER box', 'the board\'s offer'].includes(p.name))) {
      const result = await lighthouse(server.url + page.path, { port, logLevel: 'error', onlyCategories: CATEGORIES },
                                      preset.config);
      const lhr = result.lhr;
      assert.deepEqual(lhr.runWarnings.filter((w) => !/slower|benchmark/i.test(w)), [], `${page.name}, ${preset.name}`);
      const scores = Object.fromEntries(CATEGORIES.map((c) => [c, Math.round(lhr.categories[c].score * 100)]));
      t.diagnostic(`${page.name}, ${preset.name}: ${CATEGORIES.map((c) => `${c} ${scores[c]}`).join(', ')}` +
                   ` (largest paint ${Math.round(lhr.audits['largest-contentful-paint'].numericValue)} ms)`);
      // What the host does is the page's to count on: it compresses.
      if (lhr.audits['uses-text-compression'].score !== null && lhr.audits['uses-text-compression'].score < 1) {
        short.push(`${page.name}, ${preset.name}: text not compressed`);
      }
      for (const c of CATEGORIES.slice(1)) {
        if (scores[c] === 100) continue;
        const failed = lhr.categories[c].auditRefs.filter((r) => r.weight > 0 && lhr.audits[r.id].score !== null && lhr.audits[r.id].score < 1)
          .map((r) => r.id);
        short.push(`${page.name}, ${preset.name}: ${c} ${scores[c]} (${failed.join(', ')})`);
      }
    }
  }
  assert.deepEqual(short, []);
});

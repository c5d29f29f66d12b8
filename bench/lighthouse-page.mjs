// Lighthouse's performance figures for the game's page in Debian's headless
// Chromium, as a new player's browser meets it: the site served gzipped, as
// a static host serves it, with the board server behind it (the main
// build's mothership-board on loopback, with a game on it), unless
// --static. Prints, for the mobile and the desktop preset and each run, the
// score and its timings, the main thread's work by kind and by script (the
// page's modules, the module's loader), and the longest tasks. A benchmark:
// it prints figures, and fails only if the page does not run. Lighthouse
// times the work on this machine: run it on a quiet one.
//
// usage: node bench/lighthouse-page.mjs [--runs N] [--static]
// with the site in build-web/site (tools/build-web) or SITE, the board server
// build/mothership-board or BOARD, and npm ci run in tests/web.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const USAGE = 'usage: node bench/lighthouse-page.mjs [--runs N] [--static]';
let runs = 3, withBoard = true;
const args = process.argv.slice(2);
for (let n = 0; n < args.length; ++n) {
  if (args[n] === '--runs' && n + 1 < args.length) runs = Number(args[++n]);
  else if (args[n] === '--static') withBoard = false;
  else {
    console.error(USAGE);
    process.exit(2);
  }
}
if (!(runs >= 1)) {
  console.error(USAGE);
  process.exit(2);
}
const site = process.env.SITE || path.join(root, 'build-web/site');
const boardBinary = process.env.BOARD || path.join(root, 'build/mothership-board');
const modules = path.join(root, 'tests/web/node_modules');
if (!fs.existsSync(path.join(modules, 'lighthouse'))) {
  console.error('lighthouse-page: no Lighthouse in tests/web/node_modules; run npm ci in tests/web first.');
  process.exit(1);
}
const { launch, pageReady, playToGameOver, serve, startBoard } = await import('../tests/web/harness.mjs');
const { default: lighthouse, desktopConfig } = await import(pathToFileURL(path.join(modules, 'lighthouse/core/index.js')));

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'mothership-lighthouse-'));
const board = withBoard ? await startBoard(boardBinary, site, scratch) : null;
const server = await serve(site, '127.0.0.1', { compress: true, board: board?.url });
const browser = await launch(scratch);

const ms = (v) => `${Math.round(v)} ms`;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

try {
  if (board) {
    // A game on the board through the page, so that the board shows a row.
    const p = await browser.newPage();
    await pageReady(p, server.url);
    await playToGameOver(p);
    await p.keyboard.press('Enter');
    await p.waitForSelector('#offer:not([hidden])');
    await p.type('#offer-name', 'Bench');
    await p.keyboard.press('Enter');
    await p.waitForSelector('#scores tbody tr', { timeout: 10000 });
    await p.close();
  }
  console.log(`the page at ${server.url}, ${board ? 'with the board behind it' : 'as a static host serves it, with no board'}; ${runs} runs a preset`);
  const port = Number(new URL(browser.wsEndpoint()).port);
  for (const preset of [{ name: 'mobile', config: undefined }, { name: 'desktop', config: desktopConfig }]) {
    const scores = [];
    for (let run = 1; run <= runs; ++run) {
      const { lhr } = await lighthouse(server.url, { port, logLevel: 'error', onlyCategories: ['performance'] }, preset.config);
      const audit = (id) => lhr.audits[id];
      const score = Math.round(lhr.categories.performance.score * 100);
      scores.push(score);
      console.log(`\n${preset.name} ${run}: performance ${score}` +
                  `; first paint ${ms(audit('first-contentful-paint').numericValue)}` +
                  `, largest paint ${ms(audit('largest-contentful-paint').numericValue)}` +
                  `, blocking ${ms(audit('total-blocking-time').numericValue)}` +
                  `, speed index ${ms(audit('speed-index').numericValue)}` +
                  `, layout shift ${audit('cumulative-layout-shift').numericValue.toFixed(3)}`);
      const largest = JSON.stringify(audit('largest-contentful-paint-element')?.details ?? {}).match(/"selector":"([^"]*)"/);
      if (largest) console.log(`  largest paint: ${largest[1]}`);
      const work = audit('mainthread-work-breakdown').details?.items ?? [];
      console.log('  main thread: ' + work.map((w) => `${w.groupLabel} ${ms(w.duration)}`).join(', '));
      const scripts = (audit('bootup-time').details?.items ?? []).filter((s) => /\/(page\/[^/]+|mothership)\.js$/.test(s.url) || s.url === server.url);
      console.log('  by script (total, of which scripting): ' +
                  scripts.map((s) => `${s.url.replace(server.url, '/')} ${ms(s.total)} (${ms(s.scripting)})`).join(', '));
      const tasks = (audit('long-tasks').details?.items ?? []).map((t) => `${ms(t.duration)} at ${ms(t.startTime)} (${t.url.replace(server.url, '/')})`);
      console.log('  long tasks: ' + (tasks.length ? tasks.join(', ') : 'none'));
      const forced = (lhr.audits['layout-thrashing'] ?? null);
      if (forced?.details?.items?.length) console.log(`  forced layouts: ${forced.details.items.length}`);
    }
    console.log(`${preset.name}: performance ${scores.join(', ')} (median ${median(scores)})`);
  }
} finally {
  await browser.close();
  server.close();
  await board?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

// Prints how well the page keeps time in Debian's headless Chromium: the
// mean tick period over 10 s of play against 15.625 ms, the ticks dropped,
// how late ticks run, and how much of a core the idle title card uses.
// A benchmark: it prints figures and fails only if the page does not run.
//
// usage: node tests/web/timing-bench.mjs   (after tools/build-web, and npm ci in tests/web)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, pageReady, serve } from './harness.mjs';

const PERIOD = 15.625;
const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.SITE || path.resolve(here, '../../build-web/site');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'mothership-bench-'));
const server = await serve(site);
const browser = await launch(scratch);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

try {
  const page = await browser.newPage();
  await pageReady(page, server.url);
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const busy = async () => {
    const { metrics } = await session.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value;
  };

  // The title card, no timer running.
  await sleep(1000);
  const idleStart = await busy(), idleWall = performance.now();
  await sleep(5000);
  const idleShare = (await busy() - idleStart) / ((performance.now() - idleWall) / 1000);

  // 10 s of play with Z held: the craft stays under the ceiling, out of the enemies' rows.
  await page.evaluate(() => window.mothership._ms_keep_timing(1));
  await page.keyboard.down('KeyZ');
  const playStart = await busy(), playWall = performance.now();
  await sleep(10600);  // the descent, then 10 s of play
  const playShare = (await busy() - playStart) / ((performance.now() - playWall) / 1000);
  const ticks = await page.evaluate(() => {
    const m = window.mothership, out = [];
    for (let n = 0; n < m._ms_timing_count(); ++n) out.push([m._ms_timing_due(n), m._ms_timing_fired(n)]);
    return { samples: out, boxes: m._ms_box_open() };
  });
  await page.keyboard.up('KeyZ');
  if (ticks.boxes) throw new Error('the game ended during the benchmark; the craft should have been safe');

  const s = ticks.samples;
  const n = s.length;
  const period = (s[n - 1][1] - s[0][1]) / (n - 1);
  let dropped = 0, lateSum = 0, lateMax = 0;
  for (let k = 0; k < n; ++k) {
    const late = s[k][1] - s[k][0];
    lateSum += late;
    lateMax = Math.max(lateMax, late);
    if (k > 0) dropped += Math.round((s[k][0] - s[k - 1][0]) / PERIOD) - 1;
  }
  const pct = (v) => (100 * v).toFixed(2) + ' %';
  console.log(`ticks run:            ${n} in ${((s[n - 1][1] - s[0][1]) / 1000).toFixed(2)} s`);
  console.log(`mean tick period:     ${period.toFixed(3)} ms (${pct(period / PERIOD - 1)} from ${PERIOD} ms; target within 0.5 %)`);
  console.log(`ticks dropped:        ${dropped} (${pct(dropped / (n + dropped))}; target under 1 %)`);
  console.log(`lateness:             mean ${(lateSum / n).toFixed(2)} ms, worst ${lateMax.toFixed(2)} ms`);
  console.log(`main thread, playing: ${pct(playShare)} of a core`);
  console.log(`main thread, idle:    ${pct(idleShare)} of a core (title card; target under 1 %)`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

// A long run of the browser build in one engine, played by a seeded player
// through the harness the browser tests use (puppeteer for Chromium and
// Firefox, WebKitWebDriver for WebKitGTK): it reads where the craft and the
// person are from the page's state, starts games, steers toward the person,
// thrusts in bursts, dies, closes the GAME OVER box and starts again. Each
// interval it samples the memory, open files and CPU of the browser's whole
// process tree, from /proc; at the end it checks that the page still ran,
// that its recording replays in the desktop simulator to the state the page
// ended in, that memory grew by under 2 % after the first interval, that
// open files never grew, and that the browser closed cleanly. One line, as
// the other platforms' soaks print it; non-zero when anything failed.
//
// usage: node bench/soak_web.mjs [--minutes N] [--seed S] chromium|firefox|webkit
// with the site in build-web/site (tools/build-web), or SITE; the simulator
// build/mothership-sim, or NATIVE_SIM; and npm ci run in tests/web.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const USAGE = 'usage: node bench/soak_web.mjs [--minutes N] [--seed S] chromium|firefox|webkit';

let minutes = 60, seed = 1, platform = null;
const args = process.argv.slice(2);
for (let n = 0; n < args.length; ++n) {
  if (args[n] === '--minutes' && n + 1 < args.length) minutes = Number(args[++n]);
  else if (args[n] === '--seed' && n + 1 < args.length) seed = Number(args[++n]) >>> 0;
  else if (!platform && ['chromium', 'firefox', 'webkit'].includes(args[n])) platform = args[n];
  else {
    console.error(USAGE);
    process.exit(2);
  }
}
if (!platform || !(minutes > 0)) {
  console.error(USAGE);
  process.exit(2);
}

const site = process.env.SITE || path.join(root, 'build-web/site');
const simulator = process.env.NATIVE_SIM || path.join(root, 'build/mothership-sim');
if (!fs.existsSync(path.join(site, 'index.html'))) {
  console.log(`${platform}: no site in ${site} (run tools/build-web first, or set SITE): failed`);
  process.exit(1);
}
if (!fs.existsSync(simulator)) {
  console.log(`${platform}: no simulator at ${simulator} (build the target mothership-sim, or set NATIVE_SIM): failed`);
  process.exit(1);
}
if (!fs.existsSync(path.join(root, 'tests/web/node_modules/puppeteer-core'))) {
  console.log(`${platform}: no browser drivers in tests/web/node_modules (run npm ci in tests/web first): failed`);
  process.exit(1);
}

// The harness picks its engine when it loads.
process.env.BROWSER = platform;
const { launch, pageReady, serve } = await import('../tests/web/harness.mjs');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- Figures from /proc ----

// The process and every process under it.
function tree(top) {
  const parentOf = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      // The name may hold spaces and brackets: the fields start after its last ')'.
      const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parentOf.push([Number(name), Number(rest[1])]);
    } catch {
      // gone meanwhile
    }
  }
  const pids = [top];
  for (let k = 0; k < pids.length; ++k) {
    for (const [pid, ppid] of parentOf) if (ppid === pids[k]) pids.push(pid);
  }
  return pids;
}

function alive(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat[stat.lastIndexOf(')') + 2] !== 'Z';
  } catch {
    return false;
  }
}

const TICK = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

// Resident memory (kB), open files and CPU seconds of the whole tree.
function take(top, seconds) {
  const s = { seconds, rssKb: 0, files: 0, cpu: 0 };
  for (const pid of tree(top)) {
    try {
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      s.rssKb += Number(/^VmRSS:\s*(\d+)/m.exec(status)?.[1] || 0);
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      s.cpu += (Number(rest[11]) + Number(rest[12])) / TICK;  // utime and stime
      s.files += fs.readdirSync(`/proc/${pid}/fd`).length;
    } catch {
      // gone meanwhile
    }
  }
  return s;
}

// ---- The run's time and its judgement, as bench/soak.h has them ----

class Schedule {
  constructor(minutes) {
    this.start = performance.now();
    this.total = minutes * 60;
    this.interval = minutes >= 2 ? 60 : Math.max(this.total / 6, 5);
    this.next = this.interval;
  }
  since() { return (performance.now() - this.start) / 1000; }
  playing() { return this.since() < this.total; }
  sampleDue() {
    if (this.since() < this.next) return false;
    this.next += this.interval;
    return true;
  }
}

const mb = (kb) => (kb / 1024).toFixed(1);

// One line: the figures, then "ok" or what failed. True when ok.
function judge(run) {
  const failed = [];
  let figures = `${run.platform}: ${Math.round(run.minutes * 60)} s, ${run.games} games`;
  if (run.samples.length < 2) {
    failed.push('too few samples');
  } else {
    const first = run.samples[0], last = run.samples[run.samples.length - 1];
    const peak = Math.max(...run.samples.map((s) => s.rssKb));
    const mostFiles = Math.max(...run.samples.map((s) => s.files));
    const growth = peak - first.rssKb;
    const cpu = last.seconds > first.seconds ? 100 * (last.cpu - first.cpu) / (last.seconds - first.seconds) : 0;
    const signed = (growth >= 0 ? '+' : '') + mb(growth);
    figures += `, RSS ${mb(first.rssKb)} MB after the first interval, ${mb(peak)} MB at most (${signed} MB), ` +
               `files ${first.files} to ${mostFiles}, CPU ${cpu.toFixed(1)} %`;
    // A browser's memory moves with its caches and collector: 2 % of it.
    if (growth >= 0.02 * first.rssKb) failed.push(`memory grew by ${mb(growth)} MB`);
    if (mostFiles > first.files) failed.push(`open files grew from ${first.files} to ${mostFiles}`);
  }
  figures += `, exit ${run.exitStatus}`;
  if (!run.runningAtEnd) failed.push(run.stopped || 'the game had stopped before the end');
  if (run.replay) failed.push(run.replay);
  if (run.exitStatus !== 0) failed.push(`exit status ${run.exitStatus}`);
  if (run.games < 1) failed.push('no game was played');
  console.log(`${figures}: ${failed.length ? failed.join('; ') : 'ok'}`);
  return failed.length === 0;
}

// ---- The seeded player, as bench/soak.h's ----

class Player {
  constructor(seed) {
    this.state = seed >>> 0;
    this.holdFor = 0;
    this.thrust = false;
    this.wander = false;
  }
  // mulberry32: small, and the same keys for the same seed in every engine.
  next() {
    let t = (this.state = (this.state + 0x6d2b79f5) >>> 0);
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }
  between(low, high) { return low + Math.floor(this.next() * (high - low + 1)); }
  chance(p) { return this.next() < p; }
  // What to hold, from the middles of the craft and the person (-1: not
  // seen): steer toward the person, now and then the other way; thrust in
  // bursts. Keys as 'L', 'R', 'Z'.
  decide(craft, person) {
    if (--this.holdFor <= 0) {
      this.holdFor = this.between(2, 12);
      this.thrust = this.chance(0.45);
      this.wander = this.chance(0.15);
    }
    let keys = '';
    if (craft >= 0 && person >= 0) {
      const left = person + 4 < craft, right = person > craft + 4;
      if (left !== this.wander && (left || right)) keys += 'L';
      if (right !== this.wander && (left || right)) keys += 'R';
    }
    if (this.thrust) keys += 'Z';
    return keys;
  }
}

// ---- The run ----

const KEYS = { L: 'ArrowLeft', R: 'ArrowRight', Z: 'KeyZ' };
const run = { platform, minutes, games: 0, samples: [], runningAtEnd: false, stopped: '', replay: '', exitStatus: -1 };
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'mothership-soak-'));
const server = await serve(site);
let browser, time = null;
try {
  browser = await launch(scratch);
  // The browser's own process: puppeteer's child, or under WebKit the
  // driver, which starts MiniBrowser and WebKit's processes under it.
  const top = platform === 'webkit' ? browser.children[1].pid : browser.process().pid;
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.setViewport({ width: 800, height: 800 });
  await pageReady(page, server.url);

  let held = '';
  const hold = async (keys) => {
    for (const k of 'LRZ') {
      if (keys.includes(k) && !held.includes(k)) await page.keyboard.down(KEYS[k]);
      if (!keys.includes(k) && held.includes(k)) await page.keyboard.up(KEYS[k]);
    }
    held = keys;
  };
  // What the player sees: the box, and the state (sent whole, as text).
  const look = async () => {
    const [box, state] = await page.evaluate(() => [window.mothership._ms_box_open(), window.mothership.state()]);
    return { box, state: JSON.parse(state) };
  };

  const player = new Player(seed);
  time = new Schedule(minutes);
  let playing = false;
  while (time.playing()) {
    if (time.sampleDue()) run.samples.push(take(top, time.since()));
    const { box, state } = await look();
    if (box) {
      await hold('');
      await sleep(player.between(200, 1500));
      await page.keyboard.press('Enter');
      if (playing) ++run.games;
      playing = false;
      await sleep(300);
      continue;
    }
    if (state.mode === 0) {  // the title card
      await hold('');
      await sleep(player.between(200, 1500));
      await page.keyboard.press(' ');
      playing = true;
      await sleep(200);
      continue;
    }
    const craft = state.sprites.jiki[0] + 16;  // 32 wide
    const person = state.carry ? -1 : state.sprites.hito[0] + 3;  // 7 wide
    if (playing) await hold(player.decide(craft, person));
    await sleep(60);
  }
  await hold('');
  run.samples.push(take(top, time.since()));
  if (playing) ++run.games;  // the one in flight
  try {
    const { box } = await look();
    run.runningAtEnd = alive(top);
    // A box left up holds the game's end: closed first, as a player would.
    if (box) {
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.mothership._ms_box_open() === 0, { timeout: 3000 });
    }
    // Read together, so that no tick falls between them.
    const ended = await page.evaluate(() => ({ state: window.mothership.state(), recording: window.mothership.recording() }));
    const out = execFileSync(simulator, [], { input: `${ended.recording}\nstate\n`, encoding: 'utf8', maxBuffer: 1 << 28 });
    if (out.trim().split('\n').pop() !== ended.state) run.replay = "the recording replays to another state than the page's";
  } catch (e) {
    run.runningAtEnd = false;
    run.stopped = `the page no longer answered: ${String(e.message || e).split('\n')[0]}`;
  }
  if (problems.length) {
    run.runningAtEnd = false;
    run.stopped = `the page threw: ${problems[0]}`;
  }

  // Closed as a player closes it: puppeteer asks the browser to quit and
  // kills it only after 5 s; WebDriver ends its session, which quits
  // MiniBrowser.
  if (platform === 'webkit') {
    const mini = tree(top).filter((pid) => {
      try {
        return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'MiniBrowser';
      } catch {
        return false;
      }
    });
    await browser.close();
    browser = null;
    // Not our child: its status is not ours to read, only whether it went.
    const end = Date.now() + 5000;
    while (mini.some(alive) && Date.now() < end) await sleep(50);
    run.exitStatus = mini.length && !mini.some(alive) ? 0 : -1;
  } else {
    const child = browser.process();
    await browser.close();
    browser = null;
    if (child.exitCode === null && child.signalCode === null) await new Promise((resolve) => child.once('exit', resolve));
    run.exitStatus = child.exitCode ?? 128 + (os.constants.signals[child.signalCode] || 0);
  }
} catch (e) {
  const when = time ? ` after ${Math.round(time.since())} s of play` : '';
  console.log(`${platform}${when}: ${String(e.message || e).split('\n')[0]}: failed`);
  process.exitCode = 1;
} finally {
  // After a failure: whatever is left of the browser goes too.
  if (browser) {
    try {
      await browser.close();
    } catch {
      if (platform === 'webkit') for (const child of browser.children) child.kill();
      else browser.process()?.kill('SIGKILL');
    }
  }
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
if (process.exitCode !== 1) process.exitCode = judge(run) ? 0 : 1;

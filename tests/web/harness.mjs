// What the browser tests and the benchmark share: a static server on
// 127.0.0.1, the browser engines of Debian's packages, and the canvas's
// pixels, as the page holds them and as the screen shows them.
//
// BROWSER picks the engine and its driver:
// - chromium (the default): Debian's chromium, through puppeteer over CDP;
// - firefox: Debian's firefox-esr, through puppeteer over WebDriver BiDi;
// - webkit: WebKitGTK's MiniBrowser, through WebKitWebDriver (classic
//   WebDriver) on an Xvfb display of its own, for the checks its driver allows.
// The tests are the same for each; what an engine's driver cannot do is
// skipped with the reason (see cannot()).
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import zlib from 'node:zlib';
import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

export const ENGINE = process.env.BROWSER || 'chromium';
if (!['chromium', 'firefox', 'webkit'].includes(ENGINE)) {
  throw new Error(`BROWSER is ${ENGINE}; set it to chromium, firefox or webkit.`);
}

// What a driver cannot do: the reason a check is skipped there.
const LIMITS = {
  firefox: {
    cdp: 'only Chromium answers the DevTools protocol (installability)',
  },
  webkit: {
    cdp: 'only Chromium answers the DevTools protocol (installability)',
    tabs: 'this driver keeps one MiniBrowser window, with no other tab to switch to',
    pad: 'WebKitGTK has no test pad',
    touch: 'WebKitWebDriver cannot press with two fingers',
    fullscreen: 'this driver has no fullscreen of MiniBrowser to check',
    files: 'classic WebDriver follows no download, and this driver chooses no file',
    network: 'classic WebDriver reports no requests or responses',
    ratios: 'WebKitGTK takes its pixel ratio from the display, once, at start',
  },
};

// Why this engine cannot do `what`, or false when it can: for test()'s skip.
export function cannot(what) {
  const reason = LIMITS[ENGINE]?.[what];
  return reason ? `${ENGINE}: ${reason}` : false;
}

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.txt': 'text/plain; charset=utf-8', '.ttf': 'font/ttf',
                '.png': 'image/png', '.sim': 'text/plain; charset=utf-8',
                '.webmanifest': 'application/manifest+json' };

// What a static host compresses, when the browser takes gzip.
const COMPRESSED = new Set(['.html', '.js', '.css', '.wasm', '.txt', '.ttf', '.sim', '.webmanifest']);

// Serves root, and beside it the texts a test puts in server.extra (by path,
// such as '/gameover.sim'). server.requests lists every path asked for;
// a path in server.dropped has its connection dropped unanswered, as a
// network that breaks; server.cut() ends every connection and takes no
// more, as a lost network. With `compress`, files go out gzipped, as
// a static host serves them.
//
// With `board` (the address of a running mothership-board; server.board
// changes it), /api/ goes to that board, as a host's proxy in front of it
// passes it on.
export function serve(root, host = '127.0.0.1', { compress = false, board = null } = {}) {
  const extra = new Map();
  const dropped = new Set();
  const requests = [];
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    requests.push(name);
    if (dropped.has(name)) {
      req.socket.destroy();
      return;
    }
    if (server.board && name.startsWith('/api/')) {
      const onward = http.request(new URL(req.url, server.board), { method: req.method, headers: req.headers }, (answer) => {
        res.writeHead(answer.statusCode, answer.headers);
        answer.pipe(res);
      });
      onward.on('error', () => res.writeHead(502).end());
      req.pipe(onward);
      return;
    }
    if (extra.has(name)) {
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream' });
      res.end(extra.get(name));
      return;
    }
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(path.resolve(root)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    const type = TYPES[path.extname(file)] || 'application/octet-stream';
    if (compress && COMPRESSED.has(path.extname(file)) && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      res.writeHead(200, { 'Content-Type': type, 'Content-Encoding': 'gzip', Vary: 'Accept-Encoding' });
      fs.createReadStream(file).pipe(zlib.createGzip()).pipe(res);
      return;
    }
    res.writeHead(200, { 'Content-Type': type });
    fs.createReadStream(file).pipe(res);
  });
  server.extra = extra;
  server.board = board;
  server.dropped = dropped;
  server.requests = requests;
  server.cut = () => new Promise((resolve) => {
    server.close(resolve);
    server.closeAllConnections();
  });
  return new Promise((resolve) => {
    server.listen(0, host, () => {
      server.url = `http://${host}:${server.address().port}/`;
      resolve(server);
    });
  });
}

// The board server of the main build (build/mothership-board, beside the
// simulator), serving this site and its API on a free loopback port, on a
// SQLite file of its own in scratch (or on `db`, one it used before).
// Resolves once it answers.
export async function startBoard(binary, site, scratch, db = null) {
  if (!fs.existsSync(binary)) throw new Error(`no board server at ${binary}; build the main build (./test main)`);
  const port = await freePort();
  db ??= path.join(fs.mkdtempSync(path.join(scratch, 'board-')), 'board.sqlite');
  const log = [];
  const child = spawn(binary, ['serve', '--db', `sqlite:${db}`, '--port', String(port), '--site', site],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  child.stdout.on('data', (d) => log.push(String(d)));
  child.stderr.on('data', (d) => log.push(String(d)));
  const url = `http://127.0.0.1:${port}/`;
  for (let n = 0; ; ++n) {
    if (child.exitCode !== null) throw new Error(`the board server ended (${child.exitCode}): ${log.join('')}`);
    try {
      if ((await fetch(url + 'api/scores?limit=1&offset=0')).ok) break;
    } catch (e) {
      // not listening yet
    }
    if (n > 200) throw new Error(`the board server did not answer in 10 s: ${log.join('')}`);
    await sleep(50);
  }
  return {
    url, db, log,
    close: () => new Promise((resolve) => {
      if (child.exitCode !== null) return resolve();
      child.on('exit', resolve);
      child.kill();
    }),
  };
}

// The engine's browser, with nothing that reaches out of the machine.
// Downloads go to `downloads` when given. With `coarse`, Firefox's pointer
// is a finger's, as on a phone (Chromium's is set for each page, by its
// viewport's hasTouch). With `ratio`, Chromium's screen has that many device
// pixels to a CSS pixel, as a scaled desktop's or a phone's (see viewport()).
export async function launch(scratch, { downloads, coarse = false, ratio } = {}) {
  const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
  if (ENGINE === 'webkit') return WebKitBrowser.launch(profile);
  if (ENGINE === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: '/usr/bin/firefox-esr',
      headless: true,
      userDataDir: profile,
      extraPrefsFirefox: {
        'browser.download.dir': downloads || profile,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'full-screen-api.allow-trusted-requests-only': false,
        'full-screen-api.warning.timeout': 0,
        'full-screen-api.transition-duration.enter': '0 0',
        'full-screen-api.transition-duration.leave': '0 0',
        ...(coarse ? { 'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1,
                       'dom.w3c_touch_events.enabled': 1 } : {}),
      },
    });
  }
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           `--user-data-dir=${profile}`, ...(ratio ? [`--force-device-scale-factor=${ratio}`] : [])],
  });
  if (downloads) {
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  }
  return browser;
}

// A page's window of width x height CSS pixels at this device pixel ratio.
// Chromium's emulated ratio lays the page out in CSS pixels' steps and
// draws it on their edges, as no screen's ratio or zoom does: there the
// ratio is the screen's, that launch() gave the browser.
export function viewport(page, { width, height, ratio = 1 }) {
  return page.setViewport({ width, height, deviceScaleFactor: ENGINE === 'chromium' ? 0 : ratio });
}

export async function pageReady(page, url) {
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(url);
  try {
    await page.waitForFunction(() => window.mothership, { timeout: 20000 });
  } catch (e) {
    throw new Error(`the game did not start: ${problems.join('; ') || e}`);
  }
}

// Plays a game in the page to its GAME OVER box: any key starts it, and
// once the descent is over the craft steers into the right wall, where
// the first enemies pass in its rows.
export async function playToGameOver(page) {
  await page.keyboard.press(' ');
  await page.waitForFunction(() => JSON.parse(window.mothership.state()).timers[0] === 1, { timeout: 5000 });
  await page.keyboard.down('ArrowRight');
  await page.waitForSelector('#box[open]', { timeout: 15000 });
  await page.keyboard.up('ArrowRight');
}

// The canvas's own pixels, RGBA; handed over as base64, which every driver
// carries fast (an array of numbers takes BiDi seconds).
export async function canvasPixels(page) {
  const text = await page.$eval('#screen', (c) => {
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let binary = '';
    for (let n = 0; n < data.length; n += 0x8000) binary += String.fromCharCode.apply(null, data.subarray(n, n + 0x8000));
    return btoa(binary);
  });
  return new Uint8Array(Buffer.from(text, 'base64'));
}

// The canvas as the screen shows it: its box in device pixels (which must
// be whole, or an engine blurs, drops or repeats a row or a column of the
// picture) and those pixels, RGBA, from the engine's capture of the
// viewport (under WebKit, from the X server).
export async function canvasOnScreen(page) {
  const box = await page.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect(), ratio = devicePixelRatio;
    return { left: r.left * ratio, top: r.top * ratio, width: r.width * ratio, height: r.height * ratio };
  });
  // Whole, within a hair more than the 1/64 px an engine lays out in.
  for (const [k, v] of Object.entries(box)) {
    if (Math.abs(v - Math.round(v)) > 0.05) throw new Error(`the canvas's ${k} is ${v} device pixels, not a whole number`);
  }
  const { left, top, width, height } = Object.fromEntries(Object.entries(box).map(([k, v]) => [k, Math.round(v)]));
  let shot;
  if (page.screenCapture) {
    shot = await page.screenCapture();
  } else {
    // The engine's capture of the viewport as it is (of an element, its box
    // would be rounded to whole CSS pixels' worth).
    shot = PNG.sync.read(Buffer.from(await page.screenshot({ captureBeyondViewport: false })));
  }
  if (left < 0 || top < 0 || left + width > shot.width || top + height > shot.height) {
    throw new Error(`the canvas is not all on screen: ${JSON.stringify(box)}`);
  }
  const data = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    const from = ((top + y) * shot.width + left) * 4;
    data.set(shot.data.subarray(from, from + width * 4), y * width * 4);
  }
  return { width, height, data };
}

// ---- WebKitGTK through WebKitWebDriver ----

// A free port on the loopback.
function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Puppeteer's names of the keys the tests press, as WebDriver's key values.
const WEBDRIVER_KEYS = { Enter: '\uE007', Escape: '\uE00C', ArrowLeft: '\uE012', ArrowUp: '\uE013',
                         ArrowRight: '\uE014', ArrowDown: '\uE015', F11: '\uE03B', Alt: '\uE00A', Shift: '\uE008' };
function webdriverKey(name) {
  if (name in WEBDRIVER_KEYS) return WEBDRIVER_KEYS[name];
  if ([...name].length === 1) return name;
  const letter = /^Key([A-Z])$/.exec(name);
  if (letter) return letter[1].toLowerCase();
  throw new Error(`no WebDriver key for ${name}`);
}

// The part of puppeteer's Browser the tests use, over an Xvfb display, the
// driver, and one MiniBrowser window for each page.
class WebKitBrowser {
  static async launch(profile) {
    const b = new WebKitBrowser();
    b.profile = profile;
    b.children = [];
    // An X server of its own, with no window manager: MiniBrowser's window
    // sits at the top left, its view under its toolbar.
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1600x24', '-nolisten', 'tcp', '-noreset'],
                       { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    b.children.push(xvfb);
    b.display = ':' + await new Promise((resolve, reject) => {
      let got = '';
      xvfb.stdio[3].on('data', (d) => {
        got += d;
        if (got.includes('\n')) resolve(got.trim());
      });
      xvfb.on('exit', () => reject(new Error('Xvfb did not start; install the package xvfb.')));
    });
    b.port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${b.port}`], {
      stdio: 'ignore',
      // Without a GPU, WebKit's renderer hands frames over in DMA buffers
      // that Xvfb never shows; in shared memory instead, the view reaches
      // the X server through the same renderer and compositor as on a
      // player's screen (where a canvas drops its picture when its box is
      // rebuilt, unless the page puts it again).
      env: { ...process.env, DISPLAY: b.display, WAYLAND_DISPLAY: '', GDK_BACKEND: 'x11', HOME: profile,
             WEBKIT_DMABUF_RENDERER_FORCE_SHM: '1',
             XDG_CACHE_HOME: path.join(profile, 'cache'), XDG_DATA_HOME: path.join(profile, 'data') },
    });
    b.children.push(driver);
    for (let n = 0; ; ++n) {
      try {
        await fetch(`http://127.0.0.1:${b.port}/status`);
        break;
      } catch (e) {
        if (n > 100) throw new Error('WebKitWebDriver did not start; install the package webkit2gtk-driver.');
        await sleep(50);
      }
    }
    return b;
  }

  async command(method, where, body) {
    const response = await fetch(`http://127.0.0.1:${this.port}${where}`, {
      method, headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`WebKitWebDriver: ${answer.value?.error}: ${answer.value?.message}`);
    return answer.value;
  }

  // WebKitWebDriver keeps one session at a time, and MiniBrowser takes
  // seconds to start: each page is the one window, emptied for it.
  async newPage() {
    if (!this.session) {
      const session = await this.command('POST', '/session', { capabilities: { alwaysMatch: {
        'webkitgtk:browserOptions': { binary: '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
                                      args: ['--automation'] },
      } } });
      this.session = session.sessionId;
    }
    await this.open?.close();
    this.open = new WebKitPage(this, this.session);
    await this.open.goto('about:blank');
    return this.open;
  }

  async close() {
    if (this.session) await this.command('DELETE', `/session/${this.session}`);
    for (const child of this.children.reverse()) {
      child.kill();
      await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.on('exit', resolve)));
    }
  }
}

// The part of puppeteer's Page the shared tests use: functions are sent as
// their source, so each must use only its arguments.
class WebKitPage {
  constructor(browser, id) {
    this.browser = browser;
    this.id = id;
    this.keyboard = {
      down: (key) => this.keys([{ type: 'keyDown', value: webdriverKey(key) }]),
      up: (key) => this.keys([{ type: 'keyUp', value: webdriverKey(key) }]),
      press: (key) => this.keys([{ type: 'keyDown', value: webdriverKey(key) }, { type: 'keyUp', value: webdriverKey(key) }]),
    };
  }

  command(method, where, body) {
    return this.browser.command(method, `/session/${this.id}${where}`, body);
  }

  keys(actions) {
    return this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  on() {}
  async bringToFront() {}

  async goto(url) {
    await this.command('POST', '/url', { url });
  }

  async reload() {
    await this.command('POST', '/refresh', {});
  }

  // The window sized for this viewport; the pixel ratio is the display's.
  async setViewport({ width, height, deviceScaleFactor = 1 }) {
    if (deviceScaleFactor !== 1) throw new Error(cannot('ratios'));
    const chrome = await this.command('POST', '/execute/sync', {
      script: 'return [outerWidth - innerWidth, outerHeight - innerHeight];', args: [] });
    await this.command('POST', '/window/rect', { x: 0, y: 0, width: width + chrome[0], height: height + chrome[1] });
  }

  // WebDriver waits for the promise a script returns.
  async evaluate(fn, ...args) {
    const r = await this.command('POST', '/execute/sync', {
      script: `return Promise.resolve().then(() => (${fn}).apply(null, arguments))
                 .then((v) => ({ ok: v === undefined ? null : v }), (e) => ({ error: String(e) }));`,
      args,
    });
    if (r.error) throw new Error(r.error);
    return r.ok;
  }

  $eval(selector, fn, ...args) {
    return this.evaluate(`function (selector, ...args) {
      const e = document.querySelector(selector);
      if (!e) throw new Error('no element ' + selector);
      return (${fn})(e, ...args);
    }`, selector, ...args);
  }

  async waitForFunction(fn, { timeout = 30000 } = {}, ...args) {
    const end = Date.now() + timeout;
    // Whether it holds, not what it returns (which may be no JSON, as the module).
    const holds = `function (...args) { return Promise.resolve((${fn}).apply(null, args)).then(Boolean); }`;
    for (;;) {
      const result = await this.evaluate(holds, ...args);
      if (result) return result;
      if (Date.now() > end) throw new Error(`waited ${timeout} ms for ${fn}`);
      await sleep(30);
    }
  }

  waitForSelector(selector, options) {
    return this.waitForFunction(`function () { return document.querySelector(${JSON.stringify(selector)}) !== null; }`,
                                options);
  }

  // The view as the X server shows it: what reached the screen, not what
  // the engine would draw again for a snapshot.
  async screenCapture() {
    const at = await this.evaluate(() => [outerWidth - innerWidth, outerHeight - innerHeight, innerWidth, innerHeight]);
    const rect = await this.command('GET', '/window/rect');
    const xwd = execFileSync('xwd', ['-root', '-silent', '-display', this.browser.display], { maxBuffer: 1 << 26 });
    const root = readXwd(xwd);
    // The toolbar is over the view: the view is the window's bottom.
    const left = rect.x + at[0], top = rect.y + at[1];
    const shot = { width: at[2], height: at[3], data: new Uint8Array(at[2] * at[3] * 4) };
    for (let y = 0; y < shot.height; ++y) {
      const from = ((top + y) * root.width + left) * 4;
      shot.data.set(root.data.subarray(from, from + shot.width * 4), y * shot.width * 4);
    }
    return shot;
  }

  async close() {
    if (this.browser.open !== this) return;
    this.browser.open = null;
    await this.goto('about:blank');
  }
}

// An X window dump of a 24-bit TrueColor screen (xwd's format: a header of
// big-endian words, a colour map, then the pixels, 3 or 4 bytes each) as RGBA.
function readXwd(buffer) {
  const word = (n) => buffer.readUInt32BE(n * 4);
  const headerSize = word(0), depth = word(3), width = word(4), height = word(5);
  const byteOrder = word(7), bitsPerPixel = word(11), bytesPerLine = word(12), colours = word(19);
  if (depth !== 24 || (bitsPerPixel !== 24 && bitsPerPixel !== 32)) {
    throw new Error(`xwd: a ${depth}-bit screen at ${bitsPerPixel} bits a pixel`);
  }
  const step = bitsPerPixel / 8, start = headerSize + colours * 12;
  const [r, g, b] = byteOrder === 0 ? [2, 1, 0] : [step - 3, step - 2, step - 1];
  const data = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = start + y * bytesPerLine + x * step, out = (y * width + x) * 4;
      data[out] = buffer[at + r];
      data[out + 1] = buffer[at + g];
      data[out + 2] = buffer[at + b];
      data[out + 3] = 255;
    }
  }
  return { width, height, data };
}

// What the browser test and the benchmark share: a static server on
// 127.0.0.1, Debian's Chromium, and the canvas's pixels.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.txt': 'text/plain; charset=utf-8', '.ttf': 'font/ttf',
                '.png': 'image/png', '.sim': 'text/plain; charset=utf-8',
                '.webmanifest': 'application/manifest+json' };

// Serves root, and beside it the texts a test puts in server.extra (by path,
// such as '/gameover.sim'). server.requests lists every path asked for;
// server.cut() ends every connection and takes no more, as a lost network.
export function serve(root, host = '127.0.0.1') {
  const extra = new Map();
  const requests = [];
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    requests.push(name);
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
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  server.extra = extra;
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

// The Chromium of Debian's package, with nothing that reaches out of the machine.
export function launch(scratch) {
  const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           `--user-data-dir=${profile}`],
  });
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

export async function canvasPixels(page) {
  const data = await page.$eval('#screen', (c) => Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data));
  return Uint8Array.from(data);
}

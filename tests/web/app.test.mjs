// The site as an installed web app, in each engine (BROWSER; see
// harness.mjs): Chromium finds it installable, with icons drawn from the
// art; the service worker keeps the site, so that with the network gone a
// reload still plays, and a recording asked for says so in the page's own
// words; a new version of the site replaces the kept one on the next visit.
//
// usage: BROWSER=... node --test app.test.mjs   with SITE (build-web/site) in the environment.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { PNG } from 'pngjs';
import { cannot, launch, serve, canvasPixels, pageReady } from './harness.mjs';

const site = process.env.SITE;
assert.ok(site, 'set SITE');
let browser, scratch;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'mothership-app-'));
  browser = await launch(scratch);
});

after(async () => {
  await browser?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// A page of the site at root, served on a port of its own (so an origin of
// its own, with no service worker yet), once that worker controls it.
async function controlledPage(root) {
  const server = await serve(root);
  const page = await browser.newPage();
  await pageReady(page, server.url);
  try {
    await page.waitForFunction(() => navigator.serviceWorker.controller, { timeout: 20000 });
  } catch (e) {
    throw new Error(`no service worker took charge of the page: ${e}`);
  }
  return { server, page };
}

const keptCaches = (page) => page.evaluate(async () => (await caches.keys()).filter((n) => n.startsWith('mothership-')));

test('Chromium finds the page installable, with icons drawn from the art', { skip: cannot('cdp') }, async () => {
  const { server, page } = await controlledPage(site);
  const cdp = await page.createCDPSession();
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);

  const manifest = JSON.parse(fs.readFileSync(path.join(site, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.display, 'standalone');
  const sizes = manifest.icons.map((icon) => icon.sizes);
  assert.ok(sizes.includes('192x192') && sizes.includes('512x512'), `icons: ${sizes}`);
  // Each icon is the art's 32 x 32 icon enlarged in whole pixels, as stated.
  const small = PNG.sync.read(fs.readFileSync(path.join(site, 'icon-32.png')));
  for (const icon of manifest.icons) {
    const png = PNG.sync.read(fs.readFileSync(path.join(site, icon.src)));
    assert.equal(`${png.width}x${png.height}`, icon.sizes, icon.src);
    const n = png.width / small.width;
    let wrong = 0;
    for (let y = 0; y < png.height; ++y) {
      for (let x = 0; x < png.width; ++x) {
        const a = (y * png.width + x) * 4, b = (Math.floor(y / n) * small.width + Math.floor(x / n)) * 4;
        if (png.data.readUInt32BE(a) !== small.data.readUInt32BE(b)) ++wrong;
      }
    }
    assert.equal(wrong, 0, `${icon.src}: ${wrong} pixels are not the icon's`);
  }
  await page.close();
  await server.cut();
});

test('with the network cut off, a reload still plays from the title card', async () => {
  const { server, page } = await controlledPage(site);
  const title = await canvasPixels(page);
  const kept = await page.evaluate(async () => {
    const [name] = (await caches.keys()).filter((n) => n.startsWith('mothership-'));
    return (await (await caches.open(name)).keys()).map((request) => new URL(request.url).pathname);
  });
  // The page's script is a module for each job: every one of them is kept.
  const modules = fs.readdirSync(path.join(site, 'page')).map((name) => `/page/${name}`);
  assert.ok(modules.includes('/page/main.js'), `the site has no page/main.js: ${modules}`);
  for (const file of ['/', ...modules, '/mothership.js', '/mothership.wasm', '/manifest.webmanifest']) {
    assert.ok(kept.includes(file), `${file} is not kept: ${kept}`);
  }

  await server.cut();
  const asked = server.requests.length;
  await page.reload();
  await page.waitForFunction(() => window.mothership, { timeout: 20000 });
  const end = Date.now() + 5000;
  let same = false;
  while (!same && Date.now() < end) same = Buffer.compare(Buffer.from(await canvasPixels(page)), Buffer.from(title)) === 0;
  assert.ok(same, 'the title card offline is not the one shown online');
  // It plays: any key starts the descent, and the ground strip appears.
  await page.keyboard.press('KeyA');
  await page.waitForFunction(() => {
    const d = document.getElementById('screen').getContext('2d').getImageData(100, 345, 1, 1).data;
    return d[0] === 64 && d[1] === 64 && d[2] === 0;
  }, { timeout: 5000 });
  assert.equal(server.requests.length, asked, 'the server was asked for something while cut off');

  // A recording the worker does not keep: the page says the network cannot
  // be reached, in its own words, and plays on.
  await page.goto(server.url + '?replay=away.sim');
  await page.waitForFunction(() => window.mothership, { timeout: 20000 });
  const sentence = await page.$eval('#problem', (e) => (e.hidden ? null : e.textContent));
  assert.equal(sentence, 'The recording away.sim could not be fetched, as the network cannot be reached;' +
                         ' check the connection and reload the page.');
  await page.close();
});

test('a new version of the site replaces the kept one on the next visit', async () => {
  const copy = path.join(scratch, 'site');
  fs.cpSync(site, copy, { recursive: true });
  const { server, page } = await controlledPage(copy);
  const [first] = await keptCaches(page);
  assert.ok(first, 'nothing is kept');

  // A rebuilt site: another page, and a worker of another version.
  const index = path.join(copy, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<head>', '<head>\n<meta name="build" content="next">'));
  const worker = path.join(copy, 'service-worker.js');
  const source = fs.readFileSync(worker, 'utf8');
  assert.match(source, /^const VERSION = '[0-9a-f]+';$/m);
  fs.writeFileSync(worker, source.replace(/^const VERSION = '[0-9a-f]+';$/m, "const VERSION = 'next';"));

  await page.goto(server.url);
  await page.waitForFunction(() => document.querySelector('meta[name="build"]'), { timeout: 20000 });
  await page.waitForFunction(() => window.mothership, { timeout: 20000 });
  assert.deepEqual(await keptCaches(page), ['mothership-next']);
  await page.close();
  await server.cut();
});

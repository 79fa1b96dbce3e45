// The real-browser tests' harness: Debian's headless Chromium, driven over the DevTools
// protocol by puppeteer-core, against a real skarm-server on 127.0.0.1 with a database of its
// own. See README.md beside this file.
import { spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '..', '..');

// Waits on conditions, never on the clock: a slow shared machine only makes a wait longer.
// The bound is there so a broken build fails with a message instead of hanging the run.
export const kWaitMs = Number(process.env.SKARM_BROWSER_WAIT_MS || 90_000);

export function tempDir(tag) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `skarm_browser_${tag}_`));
}

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  return null;
}

// SKARM_CHROMIUM, or Debian's chromium on PATH. The harness never downloads a browser.
export function chromiumPath() {
  const chosen = process.env.SKARM_CHROMIUM || onPath('chromium') || onPath('chromium-browser');
  if (!chosen) throw new Error('no chromium: install Debian\'s chromium (scripts/setup.sh) or set SKARM_CHROMIUM');
  return chosen;
}

// What the harness starts (Chromium, the server) must not outlive it. A test run's time-out
// kills node outright, and a browser left behind kept two cores busy for an hour and a half.
const kTied = path.join(here, 'tied.sh');

function spawnTied(program, args, options) {
  return spawn('setpriv', ['--pdeathsig', 'KILL', '--', program, ...args], options);
}

export function serverBinary() {
  return process.env.SKARM_SERVER_BINARY || path.join(sourceDir, 'build', 'skarm-server');
}

// The browser build the game's tests load; SKARM_WEB_ROOT names another one.
export function webBuildDir() {
  return process.env.SKARM_WEB_ROOT || path.join(sourceDir, 'build-web', 'play');
}

// One browser for a whole test file: starting Chromium costs more than most cases. Each case
// takes a context of its own (its own storage, IndexedDB included) from it.
export async function launchBrowser() {
  const profile = tempDir('profile');
  const args = [
    '--headless=new',
    // WebGL 2 on the CPU: the machines have no GPU, and the results do not depend on one.
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    // A timer-driven page in a background tab must not be slowed down while a test waits.
    '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
    '--autoplay-policy=no-user-gesture-required',
  ];
  // Chromium's sandbox refuses to run as root; as anyone else it stays on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: kTied,
    env: { ...process.env, SKARM_TIED_PROGRAM: chromiumPath() },
    headless: true,
    userDataDir: profile,
    args,
    protocolTimeout: kWaitMs * 2,
    timeout: kWaitMs,
    dumpio: process.env.SKARM_BROWSER_DUMPIO === '1',
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  };
  return browser;
}

function readLines(stream, onLine) {
  let pending = '';
  stream.setEncoding('utf8');
  stream.on('data', (chunk) => {
    pending += chunk;
    let at;
    while ((at = pending.indexOf('\n')) >= 0) {
      onLine(pending.slice(0, at));
      pending = pending.slice(at + 1);
    }
  });
}

// --- PostgreSQL ------------------------------------------------------------------------

// The newest installed PostgreSQL server's programs, or null.
export function postgresBinaries() {
  let best = null;
  let versions = [];
  try {
    versions = fs.readdirSync('/usr/lib/postgresql');
  } catch {
    return null;
  }
  for (const version of versions) {
    const bin = path.join('/usr/lib/postgresql', version, 'bin');
    if (!fs.existsSync(path.join(bin, 'initdb')) || !fs.existsSync(path.join(bin, 'pg_ctl'))) continue;
    if (!best || Number(version) > Number(path.basename(path.dirname(best)))) best = bin;
  }
  return best;
}

const asRoot = () => process.getuid && process.getuid() === 0;
const kPgOwnerFile = 'owner.pid';

// PostgreSQL refuses to run as root: there its programs run as the `postgres` system user.
function runPg(program, args, log) {
  const argv = asRoot() ? ['runuser', '-u', 'postgres', '--', program, ...args] : [program, ...args];
  const ran = spawnSync(argv[0], argv.slice(1), { encoding: 'utf8', timeout: kWaitMs });
  if (log) fs.appendFileSync(log, `$ ${argv.join(' ')}\n${ran.stdout || ''}${ran.stderr || ''}`);
  return ran.status === 0;
}

// A run killed midway (a CTest timeout, ^C) never stops its cluster, which would then run on
// in /tmp for good. Each cluster names the process that started it; one whose process is gone
// is stopped and removed by the next start. The server's C++ tests name theirs the same way,
// so either cleans up after the other.
function stopAbandonedClusters(bin) {
  let entries = [];
  try {
    entries = fs.readdirSync('/tmp');
  } catch {
    return;
  }
  for (const name of entries) {
    if (!name.startsWith('skarm_pg_')) continue;
    const dir = path.join('/tmp', name);
    let pid = 0;
    try {
      pid = Number.parseInt(fs.readFileSync(path.join(dir, kPgOwnerFile), 'utf8'), 10);
    } catch {
      continue;
    }
    if (!(pid > 0)) continue;
    try {
      process.kill(pid, 0);
      continue;  // its starter still runs
    } catch (e) {
      if (e.code !== 'ESRCH') continue;
    }
    if (fs.existsSync(path.join(dir, 'data', 'postmaster.pid'))) {
      runPg(path.join(bin, 'pg_ctl'), ['-D', path.join(dir, 'data'), '-m', 'immediate', '-w', 'stop']);
    }
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const liveClusters = new Set();
// A test file that throws past its after() hooks still stops its clusters on the way out.
process.on('exit', () => {
  for (const cluster of liveClusters) cluster.close();
});

// A throwaway PostgreSQL server: initdb and pg_ctl in a folder of its own under /tmp,
// listening only on a unix socket in that folder (so no port can clash with another run's),
// with one database, `skarm`. Without fsync: the tests never crash the database, only ever
// stop it at the end, and its data is thrown away then.
export class PgCluster {
  static start() {
    const bin = postgresBinaries();
    if (!bin) throw new Error('PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb; scripts/setup.sh --test installs it)');
    let owner = null;
    if (asRoot()) {
      const ids = spawnSync('id', ['-u', 'postgres'], { encoding: 'utf8' });
      const gids = spawnSync('id', ['-g', 'postgres'], { encoding: 'utf8' });
      if (ids.status !== 0 || gids.status !== 0) {
        throw new Error('running as root and there is no postgres system user to run PostgreSQL as');
      }
      owner = [Number(ids.stdout), Number(gids.stdout)];
    }
    stopAbandonedClusters(bin);
    const cluster = new PgCluster(bin, fs.mkdtempSync('/tmp/skarm_pg_'));
    fs.writeFileSync(path.join(cluster.dir, kPgOwnerFile), `${process.pid}\n`);
    liveClusters.add(cluster);
    try {
      if (owner) fs.chownSync(cluster.dir, owner[0], owner[1]);
      const data = path.join(cluster.dir, 'data');
      if (!runPg(path.join(bin, 'initdb'), ['-D', data, '-U', 'postgres', '-A', 'trust', '-E', 'UTF8', '--no-sync', '--no-instructions'], cluster.log)) {
        throw new Error(`initdb failed:\n${cluster.logText()}`);
      }
      fs.appendFileSync(path.join(data, 'postgresql.conf'), [
        "listen_addresses = ''",
        `unix_socket_directories = '${cluster.dir}'`,
        'fsync = off',
        'synchronous_commit = off',
        'full_page_writes = off',
        '',
      ].join('\n'));
      if (!runPg(path.join(bin, 'pg_ctl'), ['-D', data, '-l', path.join(cluster.dir, 'server.log'), '-w', '-t', '60', 'start'], cluster.log)) {
        throw new Error(`PostgreSQL did not start:\n${cluster.logText()}`);
      }
      cluster.started = true;
      if (!runPg(path.join(bin, 'createdb'), ['-h', cluster.dir, '-U', 'postgres', 'skarm'], cluster.log)) {
        throw new Error(`createdb failed:\n${cluster.logText()}`);
      }
    } catch (e) {
      cluster.close();
      throw e;
    }
    return cluster;
  }

  constructor(bin, dir) {
    this.bin = bin;
    this.dir = dir;
    this.log = path.join(dir, 'setup.log');
    this.started = false;
  }

  // The URL the server's --db takes.
  get url() {
    return `postgresql:///skarm?host=${this.dir}&user=postgres`;
  }

  logText() {
    const read = (file) => {
      try {
        return fs.readFileSync(file, 'utf8');
      } catch {
        return '';
      }
    };
    return read(this.log) + read(path.join(this.dir, 'server.log'));
  }

  // Stops the database server at once and removes its folder; safe to call twice.
  close() {
    if (!liveClusters.has(this)) return;
    liveClusters.delete(this);
    if (this.started) {
      runPg(path.join(this.bin, 'pg_ctl'), ['-D', path.join(this.dir, 'data'), '-m', 'immediate', '-w', 'stop'], this.log);
      this.started = false;
    }
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

// --- The server -------------------------------------------------------------------------

// The store a Server takes unless told: SKARM_BROWSER_STORE=postgres, or SQLite.
export function defaultStore() {
  return process.env.SKARM_BROWSER_STORE || 'sqlite';
}

// A real skarm-server program with a fresh database of its own, serving `webRoot` under
// /play/: a SQLite file in its folder, or (store 'postgres') a throwaway PostgreSQL cluster.
// stop() and start() again keep the port and the database, as a restarted server would.
export class Server {
  constructor({ webRoot = webBuildDir(), args = [], store = defaultStore() } = {}) {
    if (store !== 'sqlite' && store !== 'postgres') throw new Error(`unknown store ${store}: sqlite or postgres`);
    this.store = store;
    this.dir = tempDir('server');
    if (store === 'postgres') {
      try {
        this.cluster = PgCluster.start();
      } catch (e) {
        fs.rmSync(this.dir, { recursive: true, force: true });
        throw e;
      }
      this.db = this.cluster.url;
    } else {
      this.cluster = null;
      this.db = path.join(this.dir, 'server.sqlite3');
    }
    this.webRoot = webRoot;
    this.extraArgs = args;
    this.port = 0;
    this.log = [];  // every line the server wrote to stderr, across restarts
    this.child = null;
  }

  get url() {
    return `http://127.0.0.1:${this.port}`;
  }

  get playUrl() {
    return `${this.url}/play/`;
  }

  async start() {
    const args = ['--db', this.db, '--port', String(this.port)];
    if (this.webRoot) args.push('--web-root', this.webRoot);
    const child = spawnTied(serverBinary(), [...args, ...this.extraArgs], { stdio: ['ignore', 'pipe', 'pipe'] });
    this.child = child;
    readLines(child.stderr, (line) => this.log.push(line));
    const listening = new Promise((resolve, reject) => {
      readLines(child.stdout, (line) => {
        const m = /^listening on http:\/\/[^:]+:(\d+)$/.exec(line);
        if (m) resolve(Number(m[1]));
      });
      child.once('exit', (code) => reject(new Error(`skarm-server exited (${code}) before listening:\n${this.log.join('\n')}`)));
      child.once('error', reject);
    });
    this.port = await withTimeout(listening, kWaitMs, 'skarm-server to listen');
    return this;
  }

  // SIGTERM, as an operator stops it; resolves with its exit code.
  async stop() {
    const child = this.child;
    if (!child || child.exitCode !== null) return child ? child.exitCode : 0;
    const exited = once(child, 'exit');
    child.kill('SIGTERM');
    const [code] = await exited;
    this.child = null;
    return code;
  }

  // `skarm-server admin --db DB ARGS...` on this server's database, while it runs or not.
  admin(...args) {
    const ran = spawnSync(serverBinary(), ['admin', '--db', this.db, ...args], { encoding: 'utf8', timeout: kWaitMs });
    if (ran.status !== 0) throw new Error(`admin ${args.join(' ')} failed (${ran.status}): ${ran.stderr}`);
    return ran.stdout;
  }

  // The account as `admin show` prints it, parsed.
  account(id) {
    return JSON.parse(this.admin('show', String(id)));
  }

  async close() {
    try {
      await this.stop();
    } finally {
      this.cluster?.close();
      fs.rmSync(this.dir, { recursive: true, force: true });
    }
  }
}

export async function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms waiting for ${what}`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

// Polls `condition` (sync or async) until it gives something truthy, and returns that.
export async function waitFor(condition, { what = 'a condition', timeout = kWaitMs, every = 50 } = {}) {
  const until = Date.now() + timeout;
  let lastError;
  for (;;) {
    try {
      const value = await condition();
      if (value) return value;
    } catch (e) {
      lastError = e;
    }
    if (Date.now() > until) {
      throw new Error(`timed out after ${timeout} ms waiting for ${what}${lastError ? ` (last error: ${lastError.message})` : ''}`);
    }
    await new Promise((r) => setTimeout(r, every));
  }
}

// A page in a fresh context (its own cookies, storage and IndexedDB), at a phone's landscape
// size with touch, that records what it requests and logs.
export async function openPage(browser, { width = 960, height = 540, touch = true } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1, hasTouch: touch, isMobile: false });
  const cdp = await page.createCDPSession();
  if (touch) await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  const tab = new Tab(page, context, cdp);
  return tab;
}

export class Tab {
  constructor(page, context, cdp) {
    this.page = page;
    this.context = context;
    this.cdp = cdp;
    this.requests = [];  // { method, url, path, body } of every request the page made
    this.responses = [];  // { url, status, headers }
    this.console = [];  // every console message, as text
    this.errors = [];  // uncaught page errors
    page.on('request', (r) => {
      const url = new URL(r.url());
      this.requests.push({ method: r.method(), url: r.url(), path: url.pathname, body: r.postData() || '' });
    });
    page.on('response', (r) => {
      const entry = { url: r.url(), path: new URL(r.url()).pathname, status: r.status(), headers: r.headers() };
      // The game's own requests keep their replies for the tests to read; files do not.
      if (!entry.path.startsWith('/play/')) entry.body = r.text().catch(() => '');
      this.responses.push(entry);
    });
    page.on('console', (m) => this.console.push(m.text()));
    page.on('pageerror', (e) => this.errors.push(String(e && e.message ? e.message : e)));
  }

  requestsTo(pathname) {
    return this.requests.filter((r) => r.path === pathname);
  }

  // The text of the latest reply to a request of the page to `pathname`, once there is one.
  async bodyOf(pathname) {
    const reply = await waitFor(() => this.responses.findLast((r) => r.path === pathname && r.body), {
      what: `a reply to ${pathname}`,
    });
    return reply.body;
  }

  async goto(url) {
    await this.page.goto(url, { waitUntil: 'load', timeout: kWaitMs });
  }

  async reload() {
    await this.page.reload({ waitUntil: 'load', timeout: kWaitMs });
  }

  // Waits until some console line matches; returns that line.
  async waitForConsole(pattern, what = String(pattern)) {
    return waitFor(() => this.console.find((line) => pattern.test(line)), { what: `console line ${what}` });
  }

  // The page as the compositor shows it, decoded: { width, height, rgba }.
  async screenshot(savePath) {
    const { data } = await this.cdp.send('Page.captureScreenshot', { format: 'png', captureBeyondViewport: false });
    const png = Buffer.from(data, 'base64');
    if (savePath) fs.writeFileSync(savePath, png);
    return decodePng(png);
  }

  // Fingers, each its own touch point; several down at once is what a phone sends.
  // points: [{ id, x, y }] in CSS pixels from the top-left corner.
  async touchStart(points) {
    this.fingers = new Map([...(this.fingers || new Map()), ...points.map((p) => [p.id, p])]);
    await this.sendTouch('touchStart');
  }

  async touchMove(points) {
    for (const p of points) this.fingers.set(p.id, p);
    await this.sendTouch('touchMove');
  }

  async touchEnd(ids) {
    for (const id of ids) this.fingers.delete(id);
    await this.sendTouch('touchEnd');
  }

  async sendTouch(type) {
    const touchPoints = [...this.fingers.values()].map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 4, radiusY: 4, force: 1 }));
    await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  }

  // Resolves after the page has drawn `n` more frames: by then a game that reads its input
  // once a frame has seen everything sent before.
  async frames(n = 4) {
    await this.page.evaluate((count) => new Promise((resolve) => {
      let left = count;
      const next = () => (--left <= 0 ? resolve() : requestAnimationFrame(next));
      requestAnimationFrame(next);
    }), n);
  }

  async tap(x, y, id = 90) {
    await this.touchStart([{ id, x, y }]);
    await this.touchEnd([id]);
  }

  // Typing goes through the page's keyboard events, key by key.
  async type(text) {
    await this.page.keyboard.type(text, { delay: 20 });
  }

  async press(key) {
    await this.page.keyboard.press(key);
  }

  async close() {
    await this.context.close();
  }
}

// --- Pixels -----------------------------------------------------------------------------

// Chromium's screenshots are 8-bit RGB or RGBA, not interlaced: all this needs to read.
export function decodePng(png) {
  if (png.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let offset = 8;
  let width = 0;
  let height = 0;
  let colorType = 0;
  const idat = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('latin1', offset + 4, offset + 8);
    const data = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const depth = data[8];
      colorType = data[9];
      if (depth !== 8 || (colorType !== 2 && colorType !== 6) || data[12] !== 0) {
        throw new Error(`unsupported PNG (depth ${depth}, colour type ${colorType}, interlace ${data[12]})`);
      }
    } else if (type === 'IDAT') {
      idat.push(data);
    } else if (type === 'IEND') {
      break;
    }
    offset += 12 + length;
  }
  const channels = colorType === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * channels);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const at = y * stride;
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? out[at + i - channels] : 0;
      const up = y > 0 ? out[at - stride + i] : 0;
      const upLeft = y > 0 && i >= channels ? out[at - stride + i - channels] : 0;
      let value = line[i];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      out[at + i] = value & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0, j = 0; i < width * height; ++i, j += channels) {
    rgba[i * 4] = out[j];
    rgba[i * 4 + 1] = out[j + 1];
    rgba[i * 4 + 2] = out[j + 2];
    rgba[i * 4 + 3] = channels === 4 ? out[j + 3] : 255;
  }
  return { width, height, rgba };
}

export function pixelAt(image, x, y) {
  const i = (Math.round(y) * image.width + Math.round(x)) * 4;
  return [image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]];
}

// How many pixels of a rectangle ({ x, y, w, h }, CSS = screenshot pixels) satisfy `test([r, g, b])`.
export function countPixels(image, rect, test) {
  const x0 = Math.max(0, Math.floor(rect?.x ?? 0));
  const y0 = Math.max(0, Math.floor(rect?.y ?? 0));
  const x1 = Math.min(image.width, x0 + Math.ceil(rect?.w ?? image.width));
  const y1 = Math.min(image.height, y0 + Math.ceil(rect?.h ?? image.height));
  let n = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const i = (y * image.width + x) * 4;
      if (test([image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]])) ++n;
    }
  }
  return n;
}

// The bounding box of the pixels that satisfy `test`, or null.
export function boundsOf(image, test, rect) {
  let box = null;
  const x0 = rect?.x ?? 0;
  const y0 = rect?.y ?? 0;
  const x1 = Math.min(image.width, x0 + (rect?.w ?? image.width));
  const y1 = Math.min(image.height, y0 + (rect?.h ?? image.height));
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const i = (y * image.width + x) * 4;
      if (!test([image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]])) continue;
      if (!box) box = { x0: x, y0: y, x1: x, y1: y, count: 0 };
      box.x0 = Math.min(box.x0, x);
      box.y0 = Math.min(box.y0, y);
      box.x1 = Math.max(box.x1, x);
      box.y1 = Math.max(box.y1, y);
      ++box.count;
    }
  }
  return box;
}

// Colour tests with room for antialiasing and the software renderer's rounding.
export const colors = {
  white: ([r, g, b]) => r > 225 && g > 225 && b > 225,
  yellow: ([r, g, b]) => r > 200 && g > 160 && b < 90 && r - b > 130,
  near: (want, tolerance = 24) => ([r, g, b]) =>
    Math.abs(r - want[0]) <= tolerance && Math.abs(g - want[1]) <= tolerance && Math.abs(b - want[2]) <= tolerance,
};

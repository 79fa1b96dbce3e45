// A small DevTools-protocol client for the browser build's benchmarks: starts Debian's
// chromium headless (WebGL 2 on SwiftShader), opens a page target, sends commands and waits
// for events. Node's own WebSocket (node --experimental-websocket on Node 20).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

export async function launch({ width = 1280, height = 720 } = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), 'skarm-bench-chromium-'));
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--remote-debugging-port=0',
    `--window-size=${width},${height}`, `--user-data-dir=${profile}`, '--no-first-run', '--no-default-browser-check',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding', 'about:blank'];
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  // Tied to this process: a benchmark killed outright must not leave a browser running.
  const child = spawn('setpriv', ['--pdeathsig', 'KILL', '--', process.env.SKARM_CHROMIUM || 'chromium', ...args], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const endpoint = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('chromium did not start within 30 s')), 30000);
    child.stderr.on('data', (d) => {
      text += d;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    child.on('exit', (code) => reject(new Error(`chromium ended (${code}): ${text.slice(-500)}`)));
  });
  const browser = await Connection.open(endpoint);
  browser.close = async () => {
    child.kill('SIGKILL');
    await new Promise((r) => child.once('exit', r));
    // Its helper processes may still be writing into the profile for a moment.
    rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  };
  return browser;
}

export class Connection {
  static open(url) {
    return new Promise((resolve, reject) => {
      const ws = new WebSocket(url);
      ws.onopen = () => resolve(new Connection(ws));
      ws.onerror = (e) => reject(new Error(`cannot reach the browser at ${url}: ${e.message || e}`));
    });
  }

  constructor(ws) {
    this.ws = ws;
    this.next = 1;
    this.pending = new Map();
    this.listeners = [];
    ws.onmessage = (e) => {
      const msg = JSON.parse(e.data);
      if (msg.id && this.pending.has(msg.id)) {
        const { resolve, reject } = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        if (msg.error) reject(new Error(`${msg.error.message} (${msg.error.code})`));
        else resolve(msg.result);
        return;
      }
      for (const l of this.listeners) l(msg);
    };
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.ws.send(JSON.stringify(message));
    });
  }

  // A fresh browser context (its own storage and cache: a new device) with one page in it.
  async newPage() {
    const { browserContextId } = await this.send('Target.createBrowserContext', { disposeOnDetach: true });
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank', browserContextId });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = {
      send: (method, params) => this.send(method, params, sessionId),
      on: (method, fn) => this.listeners.push((m) => m.sessionId === sessionId && m.method === method && fn(m.params)),
      close: async () => {
        await this.send('Target.closeTarget', { targetId });
        await this.send('Target.disposeBrowserContext', { browserContextId }).catch(() => {});
      },
      evaluate: async (expression) => {
        const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true },
          sessionId);
        if (r.exceptionDetails) throw new Error(`page: ${JSON.stringify(r.exceptionDetails).slice(0, 300)}`);
        return r.result.value;
      },
    };
    await page.send('Runtime.enable');
    await page.send('Page.enable');
    // A page opened beside another is hidden and gets no animation frames; the game's frames
    // are animation frames.
    await page.send('Page.bringToFront');
    await page.send('Emulation.setFocusEmulationEnabled', { enabled: true });
    page.on('Runtime.exceptionThrown', (p) => console.error('page exception:', JSON.stringify(p.exceptionDetails).slice(0, 300)));
    return page;
  }
}

// Polls `expression` in the page until it is truthy; its value, or an error after `seconds`.
export async function waitFor(page, expression, seconds) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const value = await page.evaluate(expression);
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out after ${seconds} s waiting for ${expression}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

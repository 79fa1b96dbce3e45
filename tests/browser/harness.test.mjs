// The harness checked on its own small page (fixture/), served by a real skarm-server: the
// browser draws WebGL 2, screenshots read back the right pixels, several fingers reach the
// page at once, keys reach a field, and a server restarted on its port is reached again.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { colors, countPixels, launchBrowser, openPage, pixelAt, Server, sourceDir, waitFor } from './harness.mjs';

let browser;
let server;

before(async () => {
  server = await new Server({ webRoot: path.join(sourceDir, 'tests', 'browser', 'fixture') }).start();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function fixturePage() {
  const tab = await openPage(browser);
  await tab.goto(server.playUrl);
  await waitFor(() => tab.page.evaluate(() => window.framesDrawn > 2), { what: 'the fixture to draw' });
  return tab;
}

test('the page comes from the server and draws with WebGL 2 on the CPU', async () => {
  const tab = await fixturePage();
  try {
    assert.match(await tab.page.evaluate(() => window.glVersion), /WebGL 2\.0/);
    const page = tab.responses.find((r) => r.url === server.playUrl);
    assert.equal(page.status, 200);
    assert.equal(page.headers['content-type'], 'text/html; charset=utf-8');
    const shot = await tab.screenshot();
    assert.equal(shot.width, 960);
    assert.equal(shot.height, 540);
    assert.ok(colors.yellow(pixelAt(shot, 200, 200)), `left half: ${pixelAt(shot, 200, 200)}`);
    assert.ok(colors.near([0, 51, 255])(pixelAt(shot, 760, 200)), `right half: ${pixelAt(shot, 760, 200)}`);
    assert.deepEqual(tab.errors, []);
  } finally {
    await tab.close();
  }
});

test('two fingers down at once reach the page, each with its own id, and are drawn', async () => {
  const tab = await fixturePage();
  try {
    await tab.touchStart([{ id: 1, x: 150, y: 400 }]);
    await tab.touchStart([{ id: 2, x: 800, y: 420 }]);
    await tab.touchMove([{ id: 1, x: 190, y: 380 }]);
    await waitFor(() => tab.page.evaluate(() => window.touchLog.length >= 3), { what: 'three touch events' });
    const log = await tab.page.evaluate(() => window.touchLog);
    assert.deepEqual(log[1].touches.map((t) => t.id).sort(), [1, 2]);
    assert.deepEqual(log[2].touches.find((t) => t.id === 1), { id: 1, x: 190, y: 380 });
    // Both squares are on screen while both fingers are down.
    const shot = await waitFor(async () => {
      const s = await tab.screenshot();
      return countPixels(s, { x: 180, y: 370, w: 20, h: 20 }, colors.white) > 300 &&
        countPixels(s, { x: 790, y: 410, w: 20, h: 20 }, colors.white) > 300 && s;
    }, { what: 'a white square under each finger' });
    assert.ok(shot);
    await tab.touchEnd([1, 2]);
    await waitFor(() => tab.page.evaluate(() => window.touchLog.at(-1).type === 'touchend' && window.touchLog.at(-1).touches.length === 0), {
      what: 'both fingers up',
    });
  } finally {
    await tab.close();
  }
});

test('keys typed reach the focused field one by one', async () => {
  const tab = await fixturePage();
  try {
    await tab.page.focus('#name');
    await tab.type('Skarm 7');
    await tab.press('Backspace');
    assert.equal(await tab.page.$eval('#name', (e) => e.value), 'Skarm ');
    assert.deepEqual(await tab.page.evaluate(() => window.keyLog), ['S', 'k', 'a', 'r', 'm', ' ', '7', 'Backspace']);
  } finally {
    await tab.close();
  }
});

test('a server stopped and started again on its port is reached again, with its database', async () => {
  const tab = await fixturePage();
  try {
    const health = () => tab.page.evaluate(async () => {
      try {
        return (await fetch('/healthz', { cache: 'no-store' })).status;
      } catch {
        return 0;
      }
    });
    assert.equal(await health(), 200);
    const port = server.port;
    assert.equal(await server.stop(), 0);
    assert.equal(await health(), 0);
    await server.start();
    assert.equal(server.port, port);
    await waitFor(async () => (await health()) === 200, { what: 'the restarted server' });
  } finally {
    await tab.close();
  }
});

// A process that is gone, or a zombie its new parent has not reaped yet.
function ended(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').startsWith('Z');
  } catch {
    return true;
  }
}

test('a browser and a server the harness started end when the harness is killed outright', async () => {
  const started = `
    import { launchBrowser, Server } from './harness.mjs';
    const server = await new Server({ webRoot: 'fixture' }).start();
    const browser = await launchBrowser();
    console.log(JSON.stringify({ browser: browser.process().pid, server: server.child.pid }));
    setInterval(() => {}, 1000);`;
  const harness = spawn(process.execPath, ['--input-type=module', '-e', started], { cwd: path.join(sourceDir, 'tests', 'browser'), stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  harness.stdout.on('data', (d) => { out += d; });
  const pids = await waitFor(() => { try { return JSON.parse(out); } catch { return null; } }, { what: 'the harness to start both' });
  assert.ok(!ended(pids.browser) && !ended(pids.server));
  harness.kill('SIGKILL');
  await waitFor(() => ended(pids.browser) && ended(pids.server), { what: 'the browser and the server to end with the harness' });
});

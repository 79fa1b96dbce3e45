// The game's browser build (build-web/play/) in headless Chromium against the real
// skarm-server serving it: the first start and a reload, a battle under emulated fingers,
// the screens by their pixels, a server that goes away and comes back, and the served files.
// One browser and one server for the whole file; each case is a device of its own (a fresh
// browser context, so its own IndexedDB), except the reload, which keeps the first start's.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { boundsOf, colors, countPixels, kWaitMs, launchBrowser, openPage, Server, waitFor } from './harness.mjs';

const kWidth = 960;
const kHeight = 540;
// The game lays its screens out on a 1920x1080 canvas, y upwards; the page is half of it.
const at = (x, y) => ({ x: (x * kWidth) / 1920, y: kHeight - (y * kHeight) / 1080 });
const rect = (cx, cy, w, h) => {
  const c = at(cx, cy);
  return { x: c.x - (w * kWidth) / 3840, y: c.y - (h * kHeight) / 2160, w: (w * kWidth) / 1920, h: (h * kHeight) / 1080 };
};
// Where the menu and the battle's controls are (scenes/files/menu.yaml, battle_hud.yaml).
const kNameInput = at(960, 550);
const kOkButton = at(960, 350);
const kAcceptButton = at(960, 230);
const kPlayButton = at(1710, 200);
const kPlayRect = rect(1710, 200, 340, 216);
const kPlayerNameRect = { x: 230 / 2, y: 47 / 2, w: 620 / 2, h: 70 / 2 };
const kNameInputRect = rect(960, 550, 760, 110);
const kJoystick = at(280, 260);
const kJoystickRect = rect(280, 260, 340, 340);
const kAttack = at(1680, 230);

const shots = process.env.SKARM_BROWSER_SHOTS || '';  // a folder to keep the screenshots in
const shotPath = (name) => (shots ? path.join(shots, `${name}.png`) : undefined);

let browser;
let server;
let first;  // the first start's tab, its account ID and token, for the reload

before(async () => {
  if (shots) fs.mkdirSync(shots, { recursive: true });
  server = await new Server().start();
  browser = await launchBrowser();
});

after(async () => {
  await first?.tab.close();
  await browser?.close();
  await server?.close();
});

const lines = (tab) => tab.page.evaluate(() => (window.skarm ? window.skarm.lines.slice() : []));
const scene = (tab) => tab.page.evaluate(() => (window.skarm ? window.skarm.scene : ''));

async function reachScene(tab, name, { timeout = kWaitMs } = {}) {
  await waitFor(async () => {
    const state = await tab.page.evaluate(() => window.skarm && window.skarm.state);
    if (state === 'failed') throw new Error(`the page failed: ${await tab.page.evaluate(() => window.skarm.error)}`);
    return (await scene(tab)) === name;
  }, { what: `scene ${name}`, timeout });
}

async function openGame() {
  const tab = await openPage(browser, { width: kWidth, height: kHeight });
  await tab.goto(`${server.playUrl}?fullscreen=0`);
  return tab;
}

// The first screenshot that shows what `test` looks for: the game draws a scene some frames after it is active.
async function shotShowing(tab, test, what) {
  return waitFor(async () => {
    const shot = await tab.screenshot();
    return test(shot) && shot;
  }, { what });
}

function noPageErrors(tab) {
  assert.deepEqual([...new Set(tab.errors)], [], 'errors in the page');
}

function createdAccounts() {
  return server.log.filter((line) => /\bcreated\b/.test(line)).length;
}

test('the first start creates one account, shows the registration, and the typed name reaches the server and the menu', async () => {
  const createdBefore = createdAccounts();
  const tab = await openGame();
  await reachScene(tab, 'MenuScene');
  // The registration's name field is on screen: a light box where the menu has none.
  const panel = await shotShowing(tab, (s) => countPixels(s, kNameInputRect, colors.near([247, 247, 255], 20)) > 0.6 * kNameInputRect.w * kNameInputRect.h,
    'the registration panel');
  assert.ok(panel);
  const nameBefore = boundsOf(panel, colors.white, kPlayerNameRect);

  assert.equal(tab.requestsTo('/create').length, 1);
  const token = (await tab.bodyOf('/create')).trim();
  assert.match(token, /^[A-Za-z0-9]{30}$/);
  const login = JSON.parse(await tab.bodyOf('/login'));
  const id = login.ID;
  assert.ok(Number.isInteger(id) && id > 0, `the login reply's ID: ${JSON.stringify(login)}`);
  assert.equal(createdAccounts(), createdBefore + 1);
  assert.equal(server.account(id).name, 'null');

  // The field takes the keys once the game has seen the tap on it; the letters are dark ink
  // where the grey placeholder was.
  await tab.tap(kNameInput.x, kNameInput.y);
  await tab.frames();
  await tab.type('SkarmTester');
  await shotShowing(tab, (s) => countPixels(s, kNameInputRect, colors.near([26, 28, 41], 30)) > 400, 'the typed name in its field');
  await tab.tap(kOkButton.x, kOkButton.y);
  await tab.frames();
  await tab.tap(kAcceptButton.x, kAcceptButton.y);
  await waitFor(() => server.account(id).name === 'SkarmTester', { what: 'the name on the server' });

  // The menu shows it: white letters where the name goes, wider than "null" was, and PLAY.
  const menu = await shotShowing(tab, (s) => {
    const name = boundsOf(s, colors.white, kPlayerNameRect);
    return name && name.count > 150 && (!nameBefore || name.x1 - name.x0 > nameBefore.x1 - nameBefore.x0 + 40);
  }, 'the new name in the menu');
  await tab.screenshot(shotPath('menu'));
  assert.ok(countPixels(menu, kPlayRect, colors.yellow) > 0.5 * kPlayRect.w * kPlayRect.h, 'PLAY is yellow');
  assert.equal(tab.requestsTo('/create').length, 1);
  first = { tab, id, token };
  noPageErrors(tab);
});

test('a reload logs in with the same token and makes no second account', async (t) => {
  if (!first) return t.skip('the first start failed');
  const { tab, id, token } = first;
  const createdBefore = createdAccounts();
  tab.requests.length = 0;
  tab.responses.length = 0;
  await tab.reload();
  await reachScene(tab, 'MenuScene');
  await waitFor(() => tab.requestsTo('/login').length > 0, { what: 'a login after the reload' });
  assert.equal(tab.requestsTo('/create').length, 0);
  assert.ok(tab.requestsTo('/login').some((r) => new URLSearchParams(r.body).get('Token') === token), 'the same token');
  assert.equal(JSON.parse(await tab.bodyOf('/login')).ID, id);
  assert.equal(createdAccounts(), createdBefore);
  assert.equal(server.account(id).name, 'SkarmTester');
  noPageErrors(tab);
});

test('a battle under emulated fingers runs to its end and its trophies reach the server', async (t) => {
  if (!first) return t.skip('the first start failed');
  const { tab, id } = first;
  await reachScene(tab, 'MenuScene');
  const menuScenes = (await lines(tab)).filter((l) => l === 'scene MenuScene').length;
  await waitFor(async () => {
    await tab.tap(kPlayButton.x, kPlayButton.y);
    return (await scene(tab)) !== 'MenuScene';
  }, { what: 'PLAY to start a battle', every: 1000 });
  const battle = await scene(tab);
  const eventsBefore = tab.responses.filter((r) => r.path === '/event').length;
  const trophiesBefore = server.account(id).trophies;

  // The joystick's ring is drawn where the thumb goes.
  const hud = await shotShowing(tab, (s) => countPixels(s, kJoystickRect, colors.near([200, 200, 200], 55)) > 60, 'the joystick ring');
  await tab.screenshot(shotPath('battle'));
  const ring = boundsOf(hud, colors.near([200, 200, 200], 55), kJoystickRect);
  assert.ok(ring.x1 - ring.x0 > 0.7 * kJoystickRect.w, `the ring spans the joystick: ${JSON.stringify(ring)}`);

  // One thumb pushes the stick ahead, towards the bots, and sways it a little; the other
  // taps Attack.
  await tab.touchStart([{ id: 1, x: kJoystick.x, y: kJoystick.y }]);
  let step = 0;
  await waitFor(async () => {
    const sway = [-20, 0, 20, 0][step++ % 4];
    await tab.touchMove([{ id: 1, x: kJoystick.x + sway, y: kJoystick.y - 60 }]);
    await tab.touchStart([{ id: 2, x: kAttack.x, y: kAttack.y }]);
    await tab.touchEnd([2]);
    return (await lines(tab)).filter((l) => l === 'scene MenuScene').length > menuScenes;
  }, { what: `the battle ${battle} to end`, timeout: 4 * kWaitMs, every: 250 });
  await tab.touchEnd([1]);

  // The result went out as an event the server took, and the server's trophies moved by a
  // win's or a loss's worth (a loss takes nothing from fewer than six).
  await waitFor(async () => {
    const replies = tab.responses.filter((r) => r.path === '/event').slice(eventsBefore);
    for (const r of replies) if (r.status === 200 && (await r.body) === 'ok.') return true;
    return false;
  }, { what: 'the battle\'s report, taken by the server' });
  const trophies = server.account(id).trophies;
  assert.ok([trophiesBefore >= 6 ? trophiesBefore - 6 : trophiesBefore, trophiesBefore + 10].includes(trophies), `trophies ${trophiesBefore} -> ${trophies}`);
  noPageErrors(tab);
});

test('with the server gone the no-connection panel shows, and the game reaches the menu once it is back', async () => {
  const tab = await openPage(browser, { width: kWidth, height: kHeight });
  try {
    // The page needs the server to load; the game's first request finds it stopped.
    await tab.page.setRequestInterception(true);
    let held = false;
    tab.page.on('request', (request) => {
      const pathname = new URL(request.url()).pathname;
      if (!held && (pathname === '/create' || pathname === '/login')) {
        held = true;
        server.stop().then(() => request.continue());
        return;
      }
      request.continue();
    });
    await tab.goto(`${server.playUrl}?fullscreen=0`);
    await waitFor(async () => (await lines(tab)).some((l) => /no connection/.test(l)), { what: 'the game to find no server' });
    // The panel: its yellow Retry button in the middle of a dark screen, its text in white.
    const retry = { x: 390, y: 335, w: 180, h: 45 };
    const panel = await shotShowing(tab, (s) => countPixels(s, retry, colors.yellow) > 0.5 * retry.w * retry.h, 'the no-connection panel');
    await tab.screenshot(shotPath('no_connection'));
    assert.ok(countPixels(panel, { x: 200, y: 190, w: 560, h: 80 }, colors.white) > 500, 'its message');
    assert.notEqual(await scene(tab), 'MenuScene');
    await server.start();
    await reachScene(tab, 'MenuScene');
    noPageErrors(tab);
  } finally {
    if (!server.child) await server.start();
    await tab.close();
  }
});

test('the served files have their types and compression, and no path leads out of the build', async () => {
  const tab = await openGame();
  try {
    await reachScene(tab, 'MenuScene');
    const byName = (suffix) => tab.responses.find((r) => new URL(r.url).pathname.endsWith(suffix));
    const wasm = byName('.wasm');
    assert.equal(wasm.headers['content-type'], 'application/wasm');
    assert.match(byName('.js').headers['content-type'], /^text\/javascript/);
    assert.match(byName('/play/').headers['content-type'], /^text\/html/);
    for (const r of [wasm, byName('.js')]) {
      assert.match(r.headers['content-encoding'] || '', /^(br|gzip)$/, `${r.url} comes compressed`);
      assert.equal(r.headers.vary, 'Accept-Encoding');
      assert.ok(r.headers.etag);
    }
    const statuses = await tab.page.evaluate(async () => {
      const get = async (p) => (await fetch(p, { cache: 'no-store' })).status;
      return {
        escape: await get('/play/..%2f..%2fCMakeLists.txt'),
        listing: await get('/play/nothing-here/'),
        page: await get('/play/'),
      };
    });
    assert.deepEqual(statuses, { escape: 400, listing: 404, page: 200 });
    noPageErrors(tab);
  } finally {
    await tab.close();
  }
});

// Page scripts that run before the page's own, taking away what a browser may lack.
const kWithout = {
  webgl2: () => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
    };
  },
  indexedDB: () => Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true }),
  // A private window's kind: the API is there, every open is refused.
  openableIndexedDB: () => {
    IDBFactory.prototype.open = function () {
      const request = {};
      setTimeout(() => request.onerror && request.onerror(new Event('error')), 0);
      return request;
    };
  },
};

for (const [lacking, message] of [
  ['webgl2', /it has no WebGL 2/],
  ['indexedDB', /no IndexedDB/],
  ['openableIndexedDB', /no IndexedDB/],
]) {
  test(`a browser without ${lacking} gets a message, not a blank page or a game that cannot work`, async () => {
    const tab = await openPage(browser, { width: kWidth, height: kHeight });
    try {
      await tab.page.evaluateOnNewDocument(kWithout[lacking]);
      await tab.goto(`${server.playUrl}?fullscreen=0`);
      await waitFor(() => tab.page.evaluate(() => window.skarm.state === 'failed'), { what: 'the page to give up' });
      const shown = await tab.page.evaluate(() => ({
        text: document.getElementById('message-text').textContent,
        visible: getComputedStyle(document.getElementById('message')).display !== 'none',
        loading: getComputedStyle(document.getElementById('loading')).display !== 'none',
      }));
      assert.match(shown.text, message);
      assert.deepEqual([shown.visible, shown.loading], [true, false], 'the message instead of the loading bar');
      assert.equal(tab.requests.filter((r) => r.path.endsWith('/skarm.js')).length, 0, 'the game is not even downloaded');
      noPageErrors(tab);
    } finally {
      await tab.close();
    }
  });
}

test('a phone held upright is asked to turn, and the hint goes once it is sideways', async () => {
  const tab = await openPage(browser, { width: kWidth, height: kHeight });
  try {
    await tab.goto(`${server.playUrl}?fullscreen=0`);
    const hint = () => tab.page.evaluate(() => getComputedStyle(document.getElementById('turn')).display !== 'none');
    const turnTo = (width, height) => tab.page.setViewport({ width, height, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
    assert.equal(await hint(), false, 'no hint in landscape');
    await turnTo(400, 800);
    await waitFor(hint, { what: 'the hint in portrait' });
    await turnTo(800, 400);
    await waitFor(async () => !(await hint()), { what: 'the hint gone in landscape' });
  } finally {
    await tab.close();
  }
});

// IndexedDB stops keeping the page's writes from `from` on ('start', or the game's '/create'
// request): every read-write transaction is aborted once its writes are queued, as a storage
// that is full or broken does at commit. A real Chromium, only the page's view of it changed.
function failingStore(from) {
  let failing = from === 'start';
  const open = XMLHttpRequest.prototype.open;
  XMLHttpRequest.prototype.open = function (method, url, ...rest) {
    if (new URL(url, location.href).pathname === from) failing = true;
    return open.call(this, method, url, ...rest);
  };
  const transaction = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (names, mode, ...rest) {
    const made = transaction.call(this, names, mode, ...rest);
    if (failing && mode === 'readwrite') {
      queueMicrotask(() => {
        try {
          made.abort();
        } catch (e) {
          /* already done */
        }
      });
    }
    return made;
  };
}

// A token only committed in the page's memory is lost with the tab, so the game must not go
// on with it. Where the store fails before the account is made, none is made; where it fails
// just after, the account made is one the device never kept: the next start makes another
// (the server then holds one account nobody can log in to; the device still has one).
for (const { from, creates } of [
  { from: 'start', creates: 0 },
  { from: '/create', creates: 1 },
]) {
  test(`a store that IndexedDB stops keeping from ${from} on stops the start, and a start after it makes one account`, async () => {
    const tab = await openPage(browser, { width: kWidth, height: kHeight });
    try {
      const hook = await tab.page.evaluateOnNewDocument(failingStore, from);
      await tab.goto(`${server.playUrl}?fullscreen=0`);
      await tab.waitForConsole(/the account's token cannot be kept: the browser did not keep the save \(IndexedDB\)/);
      await tab.frames(30);
      assert.equal(tab.requestsTo('/create').length, creates);
      assert.equal(tab.requestsTo('/login').length, 0, 'no login with a token that is not kept');
      assert.notEqual(await scene(tab), 'MenuScene');
      const unkept = tab.requestsTo('/create').map((r) => new URLSearchParams(r.body).get('anroidID'));

      await tab.page.removeScriptToEvaluateOnNewDocument(hook.identifier);
      tab.requests.length = 0;
      await tab.reload();
      await reachScene(tab, 'MenuScene');
      assert.equal(tab.requestsTo('/create').length, 1);
      const token = (await tab.bodyOf('/create')).trim();
      // The install's identifier was kept before the account was asked for: the same device.
      for (const id of unkept) assert.equal(new URLSearchParams(tab.requestsTo('/create')[0].body).get('anroidID'), id);

      tab.requests.length = 0;
      await tab.reload();
      await reachScene(tab, 'MenuScene');
      await waitFor(() => tab.requestsTo('/login').length > 0, { what: 'a login after the second reload' });
      assert.equal(tab.requestsTo('/create').length, 0, 'the second account was kept');
      assert.ok(tab.requestsTo('/login').some((r) => new URLSearchParams(r.body).get('Token') === token), 'with its token');
      noPageErrors(tab);
    } finally {
      await tab.close();
    }
  });
}

// Another tab brought to the front hides the game's: the browser's own visibilitychange.
test('a hidden tab puts the game in the background at once, its sound suspended, and it runs again once shown', async () => {
  const tab = await openGame();
  let other;
  try {
    await reachScene(tab, 'MenuScene');
    // The sound is the page's real Web Audio context, as SDL made it for the game's device.
    const skarm = () => tab.page.evaluate(() => ({ away: window.skarm.away, drawn: window.skarm.drawnFrames,
      visibility: document.visibilityState, sound: window.Module.SDL2?.audioContext?.state }));
    await tab.press('Shift');  // a gesture that wakes the sound and does nothing in the menu
    await waitFor(async () => { const now = await skarm(); return now.drawn > 0 && now.sound === 'running'; },
      { what: 'frames drawn, with the sound running' });
    other = await tab.context.newPage();
    await other.bringToFront();
    // The frame the change runs takes it to the background without waiting for a frame that
    // a hidden tab never gets.
    const hidden = await waitFor(async () => {
      const now = await skarm();
      return now.visibility === 'hidden' && now.away && now.sound === 'suspended' && now;
    }, { what: 'the game to go to the background, its sound suspended' });
    await new Promise((resolve) => setTimeout(resolve, 500));  // time in which nothing may run
    assert.equal((await skarm()).drawn, hidden.drawn, 'no frame ran while hidden');
    await tab.page.bringToFront();
    await waitFor(async () => {
      const now = await skarm();
      return !now.away && now.drawn > hidden.drawn + 5 && now.sound === 'running';
    }, { what: 'the game to run again, with its sound' });
    assert.equal(await scene(tab), 'MenuScene');
    noPageErrors(tab);
  } finally {
    await other?.close();
    await tab.close();
  }
});

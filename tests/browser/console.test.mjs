// The operator's console in a real browser against the real skarm-server: sign-in, a search
// that finds a player the game created, a ban the game's next "/login" sees, an unban, a promo
// code the game redeems, a coins edit, the audit trail, the refusals without the CSRF token
// or as a viewer, the export beside "admin show", and screenshots of the dashboard and of a
// player's page (kept beside the server binary, in console-shots/). On the store that
// SKARM_BROWSER_STORE names: SQLite, or a PostgreSQL cluster of its own (screenshots then in
// console-shots/postgres/).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { defaultStore, launchBrowser, openPage, Server, serverBinary, waitFor } from './harness.mjs';

const editorPassword = 'editor-password-1';
const viewerPassword = 'viewer-password-1';
// The two stores' runs may go at once: each keeps its own screenshots.
const shots = path.join(path.dirname(serverBinary()), 'console-shots', ...(defaultStore() === 'sqlite' ? [] : [defaultStore()]));

let browser, server, consoleUrl, operators;

function addOperator(name, role, password) {
  const ran = spawnSync(serverBinary(), ['operator', 'add', name, '--role', role, '--operators', operators, '--password-stdin'],
    { input: password + '\n', encoding: 'utf8' });
  assert.equal(ran.status, 0, ran.stderr);
}

// What the game sends: a form, as the phone's HTTP client posts it.
async function game(pathname, fields) {
  const response = await fetch(server.url + pathname, {
    method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body: new URLSearchParams(fields).toString(),
  });
  return response.text();
}

const device = { anroidID: 'browser-device-1', SystemLanguage: 'English', createdVersion: '1.0', deviceModel: 'Test Phone', osVersion: 'Android 13' };
const create = () => game('/create', device);
const login = (token) => game('/login', { ...device, Token: token });

before(async () => {
  server = new Server({ webRoot: null, args: ['--admin-port', '0'] });
  operators = path.join(server.dir, 'operators');
  server.extraArgs.push('--operators', operators);
  addOperator('ed', 'editor', editorPassword);
  addOperator('vi', 'viewer', viewerPassword);
  await server.start();
  const line = await waitFor(() => server.log.find((l) => /admin on http:\/\/127\.0\.0\.1:\d+ /.test(l)), { what: 'the admin address' });
  consoleUrl = /(http:\/\/127\.0\.0\.1:\d+)/.exec(line)[1] + '/console/';
  browser = await launchBrowser();
  fs.mkdirSync(shots, { recursive: true });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function signIn(tab, name, password) {
  await tab.goto(consoleUrl);
  await tab.page.waitForSelector('#signin:not([hidden])');
  await tab.page.type('#signin-name', name);
  await tab.page.type('#signin-password', password);
  await tab.page.click('#signin button[type=submit]');
}

async function signedIn(name = 'ed', password = editorPassword) {
  const tab = await openPage(browser, { width: 1280, height: 900, touch: false });
  await signIn(tab, name, password);
  await tab.page.waitForSelector('#nav:not([hidden])');
  return tab;
}

const text = (tab, selector) => tab.page.$eval(selector, (e) => e.textContent);

// The audit entry the API holds for that action on that target, newest first.
async function auditEntry(tab, action, target) {
  const found = await tab.page.evaluate(async () => (await fetch('/console/api/audit')).json());
  return found.entries.find((e) => e.action === action && e.target === target);
}

async function openPlayer(tab, id) {
  await tab.page.evaluate((to) => { location.hash = to; }, 'player/' + id);
  await waitFor(async () => (await tab.page.$('#player-facts')) && (await text(tab, '#view h1')).includes('id ' + id), { what: `player ${id}'s page` });
}

test('a wrong password is refused and the right one signs in', async () => {
  const tab = await openPage(browser, { touch: false });
  try {
    await signIn(tab, 'ed', 'not-the-password');
    await waitFor(async () => (await text(tab, '#signin-error')).includes('wrong name or password'), { what: 'the refusal' });
    assert.equal(await tab.page.$eval('#nav', (e) => e.hidden), true);
    await tab.page.$eval('#signin-password', (e) => { e.value = ''; });
    await tab.page.type('#signin-password', editorPassword);
    await tab.page.click('#signin button[type=submit]');
    await tab.page.waitForSelector('#nav:not([hidden])');
    assert.match(await text(tab, '#who'), /ed \(editor\)/);
  } finally {
    await tab.close();
  }
});

test('a player made by the game is found, banned, unbanned, edited and exported, each change in the audit', async () => {
  const token = await create();
  assert.match(token, /^[A-Za-z0-9]{30}$/);
  const tab = await signedIn();
  try {
    // The search by the device id the game sent.
    await tab.page.evaluate(() => { location.hash = 'players'; });
    await tab.page.waitForSelector('#search-q');
    await tab.page.type('#search-q', device.anroidID);
    await tab.page.select('#search-by', 'device');
    await tab.page.click('#view form button[type=submit]');
    // One read of the table: it is drawn anew as the answer comes, so a row found by one
    // look may be gone by the next.
    const id = await waitFor(async () => {
      const cells = await tab.page.$$eval('#results tr', (rows) => rows.map((r) => r.querySelector('td')?.textContent ?? ''));
      return cells.length === 2 && Number(cells[1]) > 0 ? Number(cells[1]) : 0;
    }, { what: 'one search result' });

    await openPlayer(tab, id);
    const player = `player ${id}`;
    await tab.page.type('#ban-reason', 'cheating in the arena');
    await tab.page.click('#ban');
    await waitFor(async () => (await text(tab, '#player-facts')).includes('banned: cheating in the arena'), { what: 'the ban shown' });
    assert.equal(await login(token), 'ban.');
    const ban = await auditEntry(tab, 'ban', player);
    assert.deepEqual([ban.who, ban.before, ban.after], ['console:ed', { banned: false }, { banned: true, reason: 'cheating in the arena' }]);

    await tab.page.click('#unban');
    await waitFor(async () => (await text(tab, '#player-facts')).includes('not banned'), { what: 'the unban shown' });
    assert.notEqual(await login(token), 'ban.');
    assert.deepEqual((await auditEntry(tab, 'unban', player)).before, { banned: true });

    const before = JSON.parse(await login(token)).coins;
    await tab.page.$eval('#edit-coins', (e) => { e.value = ''; });
    await tab.page.type('#edit-coins', '4321');
    await tab.page.click('#balances button[type=submit]');
    await waitFor(async () => JSON.parse(await login(token)).coins === 4321, { what: 'the coins at the next login' });
    const coins = await auditEntry(tab, 'balances', player);
    assert.equal(coins.before.coins, before);
    assert.equal(coins.after.coins, 4321);

    // The page's cards share the row: the last one ends where the row ends.
    await openPlayer(tab, id);
    const gap = await waitFor(() => tab.page.$eval('#view .grid', (g) => String(g.getBoundingClientRect().right - g.lastElementChild.getBoundingClientRect().right)),
      { what: 'the player page\'s cards' });
    assert.ok(Math.abs(Number(gap)) < 2, `the cards leave ${gap} px empty on the right`);
    // The server writes sightings behind, every ten seconds: the page shows one once written.
    await waitFor(async () => {
      await tab.reload();  // the same hash again would not draw the page anew
      await openPlayer(tab, id);
      return !(await text(tab, '#player-facts')).includes('not since the server kept it');
    }, { what: 'the last sighting on the page', timeout: 30000, every: 1000 });
    assert.match(await text(tab, '#player-facts'), /last seen\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC/);

    await tab.screenshot(path.join(shots, 'player.png'));

    // The export holds what "admin show" prints, member for member.
    const exported = await tab.page.evaluate(async (p) => (await fetch(`/console/api/players/${p}/export`)).json(), id);
    assert.deepEqual(exported.account, server.account(id));
    assert.ok(!JSON.stringify(exported).includes(token), 'never the token');
  } finally {
    await tab.close();
  }
});

test('a promo code made in the console is redeemed by the game and its uses counted', async () => {
  const a = await create(), b = await create();
  const tab = await signedIn();
  try {
    await tab.page.evaluate(() => { location.hash = 'promos'; });
    await tab.page.waitForSelector('#promo-form');
    await tab.page.type('#promo-code', 'FROSTY');
    await tab.page.type('#promo-coins', '25');
    await tab.page.$eval('#promo-uses', (e) => { e.value = ''; });
    await tab.page.type('#promo-uses', '5');
    await tab.page.click('#promo-form button[type=submit]');
    await waitFor(async () => (await text(tab, '#promo-list')).includes('FROSTY'), { what: 'the new code listed' });
    assert.equal(await game('/shop/promo', { promo: 'FROSTY', token: a }), '25');
    assert.equal(await game('/shop/promo', { promo: 'FROSTY', token: b }), '25');
    assert.equal(await game('/shop/promo', { promo: 'FROSTY', token: b }), 'no.');
    await tab.reload();
    await waitFor(async () => {
      const rows = await tab.page.$$eval('#promo-list tr', (trs) => trs.map((r) => [...r.cells].map((c) => c.textContent)));
      const row = rows.find((cells) => cells[0] === 'FROSTY');
      return row && row[1] === '25' && row[2] === '2' && row[3] === '5';
    }, { what: 'two uses counted' });
    const made = await auditEntry(tab, 'create promo', 'promo FROSTY');
    assert.deepEqual([made.before, made.after.coins, made.after.maxUses], [null, 25, 5]);
    // The player's export holds the redemption.
    const id = JSON.parse(await login(a)).ID;
    const exported = await tab.page.evaluate(async (p) => (await fetch(`/console/api/players/${p}/export`)).json(), id);
    assert.deepEqual(exported.promoRedemptions.map((r) => r.code), ['FROSTY']);
  } finally {
    await tab.close();
  }
});

test('a change without the CSRF token, or by a viewer, is refused and changes nothing', async () => {
  const token = await create();
  const editor = await signedIn();
  const viewer = await signedIn('vi', viewerPassword);
  try {
    const found = await editor.page.evaluate(async () => (await fetch('/console/api/players?by=device&q=browser-device-1')).json());
    const target = found.players[found.players.length - 1].id;
    const post = (tab, withToken) => tab.page.evaluate(async (p, t) => {
      const csrf = (await (await fetch('/console/api/session')).json()).csrf;
      const headers = { 'Content-Type': 'application/json' };
      if (t) headers['X-CSRF-Token'] = csrf;
      const r = await fetch(`/console/api/players/${p}/ban`, { method: 'POST', headers, body: JSON.stringify({ reason: 'x' }) });
      return r.status;
    }, target, withToken);
    assert.equal(await post(editor, false), 403);
    assert.equal(await post(viewer, true), 403);
    assert.notEqual(await login(token), 'ban.');
    // A viewer sees no forms that change things.
    await openPlayer(viewer, target);
    assert.equal(await viewer.page.$('#ban'), null);
  } finally {
    await editor.close();
    await viewer.close();
  }
});

test('the dashboard draws the server\'s own figures', async () => {
  // A viewer: the editor's name has used its burst of sign-ins by now.
  const tab = await signedIn('vi', viewerPassword);
  try {
    await tab.page.evaluate(() => { location.hash = 'dashboard'; });
    await tab.page.waitForSelector('[data-chart=p50] canvas');
    // Requests after the first reading: the next one has latencies to draw.
    for (let i = 0; i < 20; ++i) await login('no-such-token-' + i);
    // Two readings make a rate; the charts then carry figures, not dashes.
    await waitFor(async () => {
      const p50 = await tab.page.$eval('[data-chart=p50] .value', (e) => e.textContent).catch(() => '-');
      return p50 !== '-';
    }, { what: 'a latency on the dashboard', timeout: 15000 });
    await tab.frames(2);
    // The latency charts start at their first real figure: nothing is drawn in the bottom
    // left corner just above the axis, where an empty first reading used to start a slope
    // from zero.
    for (const chart of ['p50', 'p99']) {
      const corner = await tab.page.$eval(`[data-chart=${chart}] canvas`, (c) => {
        const d = c.getContext('2d').getImageData(0, c.height - 3, 3, 2).data;
        return Math.max(...d.filter((_, i) => i % 4 === 3));
      });
      assert.equal(corner, 0, `the ${chart} chart draws from its bottom left corner`);
    }
    await tab.screenshot(path.join(shots, 'dashboard.png'));
    const table = await text(tab, '#endpoints');
    assert.ok(table.includes('/login'), table);
  } finally {
    await tab.close();
  }
});

// The console's pages. Everything shown is built as DOM nodes with text content, never as
// HTML text: player names and promo codes come from outside.
'use strict';

const state = { name: '', role: '', csrf: '', timer: 0, samples: [] };

function el(tag, attrs, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs || {})) {
    if (key === 'onclick' || key === 'onsubmit' || key === 'onchange') node[key] = value;
    else if (value !== false && value !== undefined && value !== null) node.setAttribute(key, value === true ? '' : value);
  }
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

function status(text) {
  const s = document.getElementById('status');
  s.textContent = text;
  if (text) setTimeout(() => { if (s.textContent === text) s.textContent = ''; }, 4000);
}

async function call(method, path, body) {
  const headers = {};
  if (method !== 'GET') headers['X-CSRF-Token'] = state.csrf;
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  const response = await fetch('/console/api/' + path, {
    method, headers, credentials: 'same-origin', body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let data = text;
  try { data = JSON.parse(text); } catch (e) { /* the metrics are plain text */ }
  if (response.status === 401 && path !== 'session') showSignIn();
  if (!response.ok) throw new Error((data && data.error) || ('the server answered ' + response.status));
  return data;
}

function when(seconds) {
  if (!seconds) return 'never';
  return new Date(seconds * 1000).toISOString().replace('T', ' ').replace(/\.\d+Z$/, ' UTC');
}

function day(seconds) { return new Date(seconds * 1000).toISOString().slice(0, 10); }

function editor() { return state.role === 'editor'; }

// Sign-in and the frame around the pages.

function showSignIn() {
  state.csrf = '';
  clearInterval(state.timer);
  document.getElementById('signin').hidden = false;
  document.getElementById('nav').hidden = true;
  document.getElementById('signout').hidden = true;
  document.getElementById('who').textContent = '';
  document.getElementById('view').replaceChildren();
}

function signedIn(session) {
  state.name = session.name;
  state.role = session.role;
  state.csrf = session.csrf;
  document.getElementById('signin').hidden = true;
  document.getElementById('nav').hidden = false;
  document.getElementById('signout').hidden = false;
  document.getElementById('who').textContent = session.name + ' (' + session.role + ')';
  route();
}

async function signIn(event) {
  event.preventDefault();
  const error = document.getElementById('signin-error');
  error.textContent = '';
  try {
    const session = await call('POST', 'session', {
      name: document.getElementById('signin-name').value,
      password: document.getElementById('signin-password').value,
    });
    document.getElementById('signin-password').value = '';
    signedIn(session);
  } catch (e) {
    error.textContent = e.message;
  }
}

async function signOut() {
  try { await call('DELETE', 'session'); } catch (e) { /* signed out either way */ }
  showSignIn();
}

function route() {
  if (!state.csrf) return;
  clearInterval(state.timer);
  const [page, arg] = (location.hash.slice(1) || 'dashboard').split('/');
  for (const a of document.querySelectorAll('#nav a'))
    a.classList.toggle('active', a.getAttribute('href') === '#' + (page === 'player' ? 'players' : page));
  const view = document.getElementById('view');
  view.replaceChildren();
  const pages = { dashboard, players, player, promos, shop, audit };
  (pages[page] || dashboard)(view, arg ? decodeURIComponent(arg) : '').catch((e) => {
    view.append(el('p', { class: 'error' }, e.message));
  });
}

// Dashboard: the server's own metrics, read every few seconds; rates and percentiles are
// taken over the interval between two readings.

function parseMetrics(text) {
  const series = [];
  for (const line of text.split('\n')) {
    const m = /^([a-z_]+)(?:\{([^}]*)\})? ([0-9.eE+-]+|NaN|\+Inf)$/.exec(line);
    if (!m) continue;
    const labels = {};
    for (const pair of (m[2] || '').split(',')) {
      const kv = /^([a-z_]+)="(.*)"$/.exec(pair);
      if (kv) labels[kv[1]] = kv[2];
    }
    series.push({ name: m[1], labels, value: Number(m[3]) });
  }
  return series;
}

function sum(series, name, filter) {
  return series.filter((s) => s.name === name && (!filter || filter(s.labels))).reduce((a, s) => a + s.value, 0);
}

function quantile(buckets, q) {
  const total = buckets.length ? buckets[buckets.length - 1].count : 0;
  if (total <= 0) return NaN;
  for (const b of buckets) if (b.count >= q * total) return b.le;
  return Infinity;
}

function intervalBuckets(now, before, endpoint) {
  const pick = (series) => series
    .filter((s) => s.name === 'skarm_request_duration_seconds_bucket' && (!endpoint || s.labels.endpoint === endpoint))
    .reduce((map, s) => { map[s.labels.le] = (map[s.labels.le] || 0) + s.value; return map; }, {});
  const a = pick(now);
  const b = before ? pick(before) : {};
  return Object.keys(a).map((le) => ({ le: le === '+Inf' ? Infinity : Number(le), count: a[le] - (b[le] || 0) }))
    .sort((x, y) => x.le - y.le);
}

function drawChart(canvas, values, color) {
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth * ratio;
  const height = canvas.clientHeight * ratio;
  canvas.width = width;
  canvas.height = height;
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, width, height);
  const finite = values.filter((v) => Number.isFinite(v));
  const top = Math.max(1e-9, ...finite);
  g.strokeStyle = '#e3e7ef';
  g.beginPath();
  g.moveTo(0, height - 0.5);
  g.lineTo(width, height - 0.5);
  g.stroke();
  g.strokeStyle = color;
  g.lineWidth = 2 * ratio;
  g.lineCap = 'round';
  g.beginPath();
  // A reading without a figure (no requests in its interval) is a gap, not a zero: drawn as
  // zero it made a slope from nothing to the first real figure.
  let drawing = false;
  values.forEach((v, i) => {
    if (!Number.isFinite(v)) { drawing = false; return; }
    const x = values.length < 2 ? width : (i / (values.length - 1)) * width;
    const y = height - (v / top) * (height - 4 * ratio) - 2 * ratio;
    if (drawing) g.lineTo(x, y);
    else { g.moveTo(x, y); g.lineTo(x, y); }  // a lone figure shows as a dot
    drawing = true;
  });
  g.stroke();
}

function format(value, unit) {
  if (!Number.isFinite(value)) return '-';
  if (unit === 'ms') return (value * 1000).toFixed(value < 0.01 ? 2 : 1) + ' ms';
  if (unit === '/s') return value.toFixed(value < 10 ? 2 : 0) + ' /s';
  return String(Math.round(value));
}

async function dashboard(view) {
  view.append(el('h1', {}, 'Dashboard'), el('p', { class: 'muted' }, 'From this process\'s own metrics, every 3 seconds.'));
  const grid = el('div', { class: 'grid', id: 'charts' });
  const table = el('table', { id: 'endpoints' });
  view.append(grid, el('h2', {}, 'Requests by endpoint'), el('div', { class: 'card' }, table));
  const charts = {};
  const chart = (key, title, unit, color) => {
    const value = el('div', { class: 'value' }, '-');
    const canvas = el('canvas', {});
    grid.append(el('div', { class: 'chart', 'data-chart': key }, el('h3', {}, title), value, canvas));
    charts[key] = { value, canvas, unit, color, values: [] };
  };
  chart('rate', 'Requests', '/s', '#2f5fd0');
  chart('p50', 'Latency p50', 'ms', '#1f8a4c');
  chart('p99', 'Latency p99', 'ms', '#c27c0e');
  chart('refused', 'Refused (429 and 4xx)', '/s', '#c23434');
  chart('storeErrors', 'Store errors', '/s', '#8a1fbf');
  chart('storeRetries', 'Store retries', '/s', '#5a6b8c');
  chart('verifyQueue', 'Battle verification queue', '', '#0e8a8a');
  state.samples = [];
  const tick = async () => {
    let series;
    try {
      series = parseMetrics(await call('GET', 'metrics'));
    } catch (e) {
      status(e.message);
      return;
    }
    const at = performance.now() / 1000;
    const before = state.samples.length ? state.samples[state.samples.length - 1] : null;
    state.samples.push({ at, series });
    if (state.samples.length > 60) state.samples.shift();
    const dt = before ? Math.max(0.001, at - before.at) : 0;
    const rate = (name, filter) => (before ? (sum(series, name, filter) - sum(before.series, name, filter)) / dt : NaN);
    // The first reading has no interval before it: it only starts the charts.
    if (!before) return;
    const buckets = intervalBuckets(series, before.series);
    const figures = {
      rate: rate('skarm_requests_total'),
      p50: quantile(buckets, 0.5),
      p99: quantile(buckets, 0.99),
      refused: rate('skarm_requests_total', (l) => l.status === '429' || l.status === '4xx'),
      storeErrors: rate('skarm_store_errors_total'),
      storeRetries: rate('skarm_store_retries_total'),
      verifyQueue: series.some((s) => s.name === 'skarm_verify_queue_length') ? sum(series, 'skarm_verify_queue_length') : NaN,
    };
    for (const [key, c] of Object.entries(charts)) {
      c.values.push(figures[key]);
      if (c.values.length > 40) c.values.shift();
      c.value.textContent = key === 'verifyQueue' && !Number.isFinite(figures[key]) ? 'not on this server' : format(figures[key], c.unit);
      drawChart(c.canvas, c.values, c.color);
    }
    const endpoints = [...new Set(series.filter((s) => s.name === 'skarm_requests_total').map((s) => s.labels.endpoint))];
    const rows = endpoints.map((endpoint) => {
      const only = (l) => l.endpoint === endpoint;
      const b = intervalBuckets(series, before && before.series, endpoint);
      return el('tr', {}, el('td', {}, endpoint),
        el('td', { class: 'num' }, format(rate('skarm_requests_total', only), '/s')),
        el('td', { class: 'num' }, format(quantile(b, 0.5), 'ms')),
        el('td', { class: 'num' }, format(quantile(b, 0.99), 'ms')),
        el('td', { class: 'num' }, format(sum(series, 'skarm_requests_total', (l) => only(l) && l.status === '429'))),
        el('td', { class: 'num' }, format(sum(series, 'skarm_requests_total', only))));
    });
    const limits = series.filter((s) => s.name === 'skarm_rate_limit_refusals_total')
      .map((s) => el('tr', {}, el('td', {}, 'refused by the ' + s.labels.limit + ' limit'), el('td', { class: 'num', colspan: 5 }, format(s.value))));
    table.replaceChildren(el('tr', {}, el('th', {}, 'endpoint'), el('th', { class: 'num' }, 'rate'), el('th', { class: 'num' }, 'p50'),
      el('th', { class: 'num' }, 'p99'), el('th', { class: 'num' }, '429 in all'), el('th', { class: 'num' }, 'requests in all')), ...rows, ...limits);
  };
  await tick();
  state.timer = setInterval(tick, 3000);
}

// Players.

async function players(view, query) {
  const [q, by, page] = (query || '').split('\u0001');
  const input = el('input', { id: 'search-q', value: q || '', placeholder: 'id, #TAG, name prefix or device id' });
  const select = el('select', { id: 'search-by' },
    ['auto', 'id', 'tag', 'name', 'device'].map((v) => el('option', { value: v, selected: (by || 'auto') === v }, v)));
  const go = (p) => { location.hash = 'players/' + encodeURIComponent([input.value, select.value, p].join('\u0001')); };
  const form = el('form', { class: 'row card', onsubmit: (e) => { e.preventDefault(); go(0); } },
    el('label', {}, 'Search', input), el('label', {}, 'by', select), el('button', { type: 'submit' }, 'Search'));
  view.append(el('h1', {}, 'Players'), form);
  const pageNumber = Number(page) || 0;
  const found = await call('GET', 'players?q=' + encodeURIComponent(q || '') + '&by=' + encodeURIComponent(by || 'auto') + '&page=' + pageNumber);
  const table = el('table', { id: 'results' }, el('tr', {}, ['id', 'tag', 'name', 'trophies', 'device id', 'created', ''].map((h) => el('th', {}, h))));
  for (const p of found.players) {
    table.append(el('tr', {}, el('td', { class: 'num' }, p.id), el('td', {}, p.tag),
      el('td', {}, el('a', { href: '#player/' + p.id }, p.name || '(no name)')), el('td', { class: 'num' }, p.trophies),
      el('td', {}, p.deviceId), el('td', {}, when(p.createdAt)), el('td', {}, p.banned ? el('span', { class: 'banned' }, 'banned') : '')));
  }
  const pager = el('div', { class: 'row' },
    pageNumber > 0 ? el('button', { class: 'plain', onclick: () => go(pageNumber - 1) }, 'Previous page') : null,
    el('span', { class: 'muted' }, 'page ' + (pageNumber + 1) + ', searched by ' + found.by),
    found.more ? el('button', { class: 'plain', onclick: () => go(pageNumber + 1) }, 'Next page') : null);
  view.append(el('div', { class: 'card' }, found.players.length ? table : el('p', { class: 'muted' }, 'No player found.'), pager));
}

async function change(path, body, done) {
  try {
    const answer = await call('POST', path, body);
    status(answer.warning || ('done: ' + answer.done));
    if (done) done(answer);
  } catch (e) {
    status(e.message);
    throw e;
  }
}

async function player(view, id) {
  const p = await call('GET', 'players/' + encodeURIComponent(id));
  const again = () => route();
  const field = (label, value) => el('tr', {}, el('th', {}, label), el('td', {}, value));
  view.append(el('h1', {}, p.name || '(no name)', ' ', el('span', { class: 'muted' }, p.tag + ' · id ' + p.id)));
  const facts = el('table', { id: 'player-facts' },
    field('ban', p.banned ? el('span', { class: 'banned' }, 'banned' + (p.banReason ? ': ' + p.banReason : '')) : el('span', { class: 'ok' }, 'not banned')),
    field('coins', p.coins), field('gems', p.gems), field('trophies', p.trophies), field('icon', p.icon),
    field('created', when(p.createdAt)),
    field('last seen', p.activityError ? el('span', { class: 'error' }, p.activityError) : (p.lastSeen ? when(p.lastSeen) : 'not since the server kept it')),
    field('free box', 'opened ' + when(p.boxes.lastFreeBox) + (p.boxes.freeBoxReadyAt > p.now ? ', ready ' + when(p.boxes.freeBoxReadyAt) : ', ready now')),
    field('big box', 'opened ' + when(p.boxes.lastBigBox) + (p.boxes.bigBoxReadyAt > p.now ? ', ready ' + when(p.boxes.bigBoxReadyAt) : ', ready now')),
    field('advert prize', when(p.boxes.lastAdvertUnlock)),
    field('device', p.device.deviceModel + ', ' + p.device.osVersion + ', id ' + p.device.deviceId),
    field('language, first version', p.device.systemLanguage + ', ' + p.device.createdVersion));
  const fighters = el('table', { id: 'fighters' }, p.fighters.map((f) => el('tr', {}, el('td', {}, f.name),
    el('td', {}, f.owned ? 'owned' : el('span', { class: 'muted' }, 'not owned')),
    el('td', {}, editor() ? el('button', { class: 'plain', onclick: () => change('players/' + p.id + '/fighter', { key: f.key, owned: !f.owned }, again) }, f.owned ? 'Take' : 'Grant') : ''))));
  view.append(el('div', { class: 'grid' }, el('div', { class: 'card' }, el('h2', {}, 'Account'), facts),
    el('div', { class: 'card' }, el('h2', {}, 'Fighters'), fighters)));
  if (editor()) {
    const num = (name, value) => el('label', {}, name, el('input', { id: 'edit-' + name, type: 'number', min: 0, value }));
    const balances = el('form', { class: 'row', id: 'balances', onsubmit: (e) => {
      e.preventDefault();
      const v = (n) => Number(document.getElementById('edit-' + n).value);
      change('players/' + p.id + '/balances', { coins: v('coins'), gems: v('gems'), trophies: v('trophies') }, again);
    } }, num('coins', p.coins), num('gems', p.gems), num('trophies', p.trophies), el('button', { type: 'submit' }, 'Save balances'));
    const rename = el('input', { id: 'edit-name', value: p.name, maxlength: 16 });
    const reason = el('input', { id: 'ban-reason', placeholder: 'reason (kept in the audit trail)' });
    view.append(el('div', { class: 'card' }, el('h2', {}, 'Change'), balances,
      el('form', { class: 'row', onsubmit: (e) => { e.preventDefault(); change('players/' + p.id + '/rename', { name: rename.value }, again); } },
        el('label', {}, 'name', rename), el('button', { type: 'submit' }, 'Rename')),
      el('div', { class: 'row' }, el('label', {}, 'reason', reason),
        p.banned ? el('button', { id: 'unban', onclick: () => change('players/' + p.id + '/unban', { reason: reason.value }, again) }, 'Unban')
          : el('button', { id: 'ban', class: 'danger', onclick: () => change('players/' + p.id + '/ban', { reason: reason.value }, again) }, 'Ban')),
      el('div', { class: 'row' },
        el('button', { class: 'plain', onclick: () => change('players/' + p.id + '/reset-boxes', {}, again) }, 'Reset box timers'),
        el('button', { class: 'plain', id: 'export', onclick: () => exportPlayer(p.id) }, 'Export as JSON'),
        el('button', { class: 'danger', onclick: () => {
          if (prompt('Type the player\'s id to delete them for good') === String(p.id))
            change('players/' + p.id + '/delete', { confirm: p.id }, () => { location.hash = 'players'; });
        } }, 'Delete player'))));
  } else {
    view.append(el('div', { class: 'card' }, el('button', { class: 'plain', id: 'export', onclick: () => exportPlayer(p.id) }, 'Export as JSON')));
  }
  const events = el('table', { id: 'player-events' }, el('tr', {}, ['when', 'event', 'value'].map((h) => el('th', {}, h))),
    (p.events || []).map((e) => el('tr', {}, el('td', {}, when(e.at)), el('td', {}, e.event), el('td', {}, e.value))));
  view.append(el('div', { class: 'card' }, el('h2', {}, 'Recent game events'),
    (p.events || []).length ? events : el('p', { class: 'muted' }, 'No game events kept.')));
  view.append(el('div', { class: 'card' }, el('h2', {}, 'Recent changes by operators'), auditTable(p.history)));
}

async function exportPlayer(id) {
  const data = await call('GET', 'players/' + id + '/export');
  const link = el('a', { href: URL.createObjectURL(new Blob([JSON.stringify(data, null, 2)], { type: 'application/json' })), download: 'player-' + id + '.json' });
  link.click();
  status('exported player ' + id);
}

// Promo codes.

async function promos(view) {
  const list = await call('GET', 'promos');
  view.append(el('h1', {}, 'Promo codes'));
  if (editor()) {
    const input = (id, attrs) => el('input', Object.assign({ id }, attrs));
    view.append(el('form', { class: 'row card', id: 'promo-form', onsubmit: (e) => {
      e.preventDefault();
      const v = (id) => document.getElementById(id).value;
      change('promos', { code: v('promo-code'), coins: Number(v('promo-coins')), maxUses: Number(v('promo-uses') || 0), expires: v('promo-expires') }, () => route());
    } }, el('label', {}, 'code', input('promo-code', { required: true })), el('label', {}, 'coins', input('promo-coins', { type: 'number', min: 1, required: true })),
    el('label', {}, 'maximum uses (0: no limit)', input('promo-uses', { type: 'number', min: 0, value: 0 })),
    el('label', {}, 'last valid day (UTC)', input('promo-expires', { type: 'date' })), el('button', { type: 'submit' }, 'Create')));
  }
  const table = el('table', { id: 'promo-list' }, el('tr', {}, ['code', 'coins', 'used', 'maximum', 'expires', ''].map((h) => el('th', {}, h))));
  for (const p of list.promos) {
    const expired = p.expiresAt && p.expiresAt <= list.now;
    table.append(el('tr', {}, el('td', {}, el('code', {}, p.code)), el('td', { class: 'num' }, p.coins), el('td', { class: 'num' }, p.used),
      el('td', { class: 'num' }, p.maxUses || 'no limit'), el('td', {}, p.expiresAt ? (expired ? 'expired ' : 'first invalid ') + when(p.expiresAt) : 'never'),
      el('td', {}, editor() && !expired ? el('button', { class: 'plain', onclick: () => change('promos/expire', { code: p.code }, () => route()) }, 'Expire now') : '')));
  }
  view.append(el('div', { class: 'card' }, table));
}

// Shop.

async function shop(view) {
  const s = await call('GET', 'shop');
  view.append(el('h1', {}, 'Shop'), el('p', { class: 'muted' }, 'The three offers of each UTC day, as the server will answer them. Read-only: the policy file sets them.'));
  const table = el('table', { id: 'rotation' }, el('tr', {}, el('th', {}, 'day'), el('th', {}, 'slot 1'), el('th', {}, 'slot 2'), el('th', {}, 'slot 3')));
  s.days.forEach((d, i) => {
    table.append(el('tr', {}, el('td', {}, day(d.day) + (i === 0 ? ' (today)' : '')),
      d.offers.map((o) => el('td', {}, o.refused ? el('span', { class: 'error' }, o.name + ': refused, ' + o.refused) : o.fighter + (o.name !== o.fighter ? ' (' + o.name + ')' : '') + ', ' + o.price))));
  });
  const b = s.boxes;
  const prizes = (t) => 'coins ' + t.coinsMin + '-' + t.coinsMax + ' (weight ' + t.coinsWeight + '), gems ' + t.gemsMin + '-' + t.gemsMax +
    ' (weight ' + t.gemsWeight + '), a fighter not yet owned (weight ' + t.characterWeight + ')';
  view.append(el('div', { class: 'card' }, table), el('div', { class: 'card' }, el('h2', {}, 'Boxes'), el('table', {},
    el('tr', {}, el('th', {}, 'free box'), el('td', {}, 'every ' + b.freeBoxSeconds / 3600 + ' h; ' + prizes(b.smallBox))),
    el('tr', {}, el('th', {}, 'big box'), el('td', {}, 'every ' + b.bigBoxSeconds / 3600 + ' h, or ' + b.bigBoxGoldPrice + ' coins or ' + b.bigBoxGemsPrice + ' gems; ' + prizes(b.bigBox))),
    el('tr', {}, el('th', {}, 'fighters a box may give'), el('td', {}, b.boxCharacters.join(', ') || 'none')))));
}

// Audit.

function auditTable(entries) {
  const show = (v) => el('pre', { class: 'json' }, JSON.stringify(v));
  return el('table', { class: 'audit' }, el('tr', {}, ['when', 'who', 'what', 'target', 'before', 'after'].map((h) => el('th', {}, h))),
    entries.map((e) => el('tr', {}, el('td', {}, when(e.at)), el('td', {}, e.who), el('td', {}, e.action), el('td', {}, e.target), el('td', {}, show(e.before)), el('td', {}, show(e.after)))));
}

async function audit(view, q) {
  const input = el('input', { id: 'audit-q', value: q || '', placeholder: 'who, what or target holds...' });
  view.append(el('h1', {}, 'Audit trail'), el('form', { class: 'row card', onsubmit: (e) => { e.preventDefault(); location.hash = 'audit/' + encodeURIComponent(input.value); } },
    el('label', {}, 'Search', input), el('button', { type: 'submit' }, 'Search')));
  const found = await call('GET', 'audit?q=' + encodeURIComponent(q || ''));
  view.append(el('div', { class: 'card', id: 'audit-list' }, found.entries.length ? auditTable(found.entries) : el('p', { class: 'muted' }, 'No entries.')));
}

window.addEventListener('hashchange', route);
window.addEventListener('DOMContentLoaded', async () => {
  document.getElementById('signin').onsubmit = signIn;
  document.getElementById('signout').onclick = signOut;
  try {
    signedIn(await call('GET', 'session'));
  } catch (e) {
    showSignIn();
  }
});

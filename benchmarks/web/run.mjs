// The browser build's figures, each a ratio measured in this run (benchmarks/web/run.sh starts
// it with the programs built):
//   1. a battle frame's time in the browser against the native build on this machine: the same
//      program (battle_frames.cpp), both on the wall clock, each frame its best of --plays
//      plays, mean, p99 and worst, with the seeded battle's end frame as proof that both played
//      the same battle;
//   2. the download, compressed as the server sends it (wasm + js + data, and the page);
//   3. navigation to the first drawn menu frame against a blank page's load, same browser,
//      same server, each in a fresh browser context (a new device with an empty cache).
// node --experimental-websocket run.mjs --native BIN --web-bench DIR --play DIR --server URL [--runs N] [--plays N]
import { spawnSync } from 'node:child_process';
import { createReadStream, existsSync, readFileSync, statSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { launch, waitFor } from './cdp.mjs';

const opts = { runs: 5, plays: 5 };
for (let i = 2; i < process.argv.length; i += 2) opts[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const need of ['native', 'web-bench', 'play', 'server'])
  if (!opts[need]) throw new Error(`run.mjs: --${need} is missing`);
const runs = Math.max(1, Number(opts.runs));
// Plays of each battle in each build: a frame's figure is its best play (battle_frames.cpp).
const plays = Math.min(100, Math.max(1, Number(opts.plays)));

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css', '.data': 'application/octet-stream' };
const benchPage = `<!doctype html><meta charset="utf-8"><title>battle frames</title><script>
var Module = { arguments: ["/tmp/skarm_battle_frames", String(new URLSearchParams(location.search).get("plays") || 5)], print: function (l) { console.log(l); if (/^battle-frames /.test(l)) window.benchLine = l; },
  printErr: function (l) { console.warn(l); }, onAbort: function (w) { window.benchLine = "aborted " + w; } };
</script><script src="battle_frames.js"></script>`;

// One origin for the page, the API (passed on to the game server) and a blank page. The
// benchmark page is cross-origin isolated, which gives performance.now() its fine resolution.
function serve(res, file, headers = {}) {
  const ext = path.extname(file);
  res.writeHead(200, { 'Content-Type': types[ext] || 'application/octet-stream', 'Cache-Control': 'no-cache',
    ...headers });
  createReadStream(file).pipe(res);
}
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://x');
  const isolated = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };
  if (url.pathname === '/blank.html') {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end('<!doctype html><title>blank</title>');
  } else if (url.pathname === '/bench/') {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', ...isolated });
    res.end(benchPage);
  } else if (url.pathname.startsWith('/bench/')) {
    const file = path.join(opts['web-bench'], path.basename(url.pathname));
    if (!existsSync(file)) return res.writeHead(404).end();
    serve(res, file, isolated);
  } else if (url.pathname.startsWith('/play/')) {
    const name = url.pathname.slice('/play/'.length).replace(/[/\\]/g, '') || 'index.html';
    const file = path.join(opts.play, name);
    if (!existsSync(file)) return res.writeHead(404).end();
    // The precompressed variant, as the game server sends it.
    const accept = req.headers['accept-encoding'] || '';
    for (const [enc, ext] of [['br', '.br'], ['gzip', '.gz']]) {
      if (accept.includes(enc) && existsSync(file + ext)) {
        const ext0 = path.extname(file);
        res.writeHead(200, { 'Content-Type': types[ext0] || 'application/octet-stream', 'Content-Encoding': enc,
          'Cache-Control': 'no-cache', Vary: 'Accept-Encoding' });
        return createReadStream(file + ext).pipe(res);
      }
    }
    serve(res, file);
  } else {
    const upstream = new URL(req.url, opts.server);
    const forward = http.request(upstream, { method: req.method, headers: { ...req.headers, host: upstream.host } },
      (up) => {
        res.writeHead(up.statusCode, up.headers);
        up.pipe(res);
      });
    forward.on('error', () => res.writeHead(502).end());
    req.pipe(forward);
  }
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const origin = `http://127.0.0.1:${server.address().port}`;

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.round(p * (s.length - 1)))];
  return { mean: s.reduce((a, b) => a + b, 0) / s.length, p99: q(0.99), worst: s[s.length - 1], n: s.length };
};
const ratio = (a, b) => (b > 0 ? a / b : NaN);
const fmt = (x, d = 2) => (Number.isFinite(x) ? x.toFixed(d) : String(x));

const browser = await launch();
const out = {};
try {
  // 1. The battle's frames, native then in the browser.
  const native = spawnSync(opts.native, ['/tmp/skarm_battle_frames_native', String(plays)], { encoding: 'utf8' });
  const nativeLine = (native.stdout || '').split('\n').find((l) => l.startsWith('battle-frames '));
  if (!nativeLine) throw new Error(`the native battle_frames printed no figures: ${native.stderr}`);
  const n = JSON.parse(nativeLine.slice('battle-frames '.length));
  const page = await browser.newPage();
  await page.send('Page.navigate', { url: `${origin}/bench/?plays=${plays}` });
  const webLine = await waitFor(page, 'window.benchLine', 600);
  if (!webLine.startsWith('battle-frames ')) throw new Error(`the browser's battle_frames: ${webLine}`);
  const w = JSON.parse(webLine.slice('battle-frames '.length));
  const isolated = await page.evaluate('self.crossOriginIsolated');
  await page.close();
  out.battle = { native: n, browser: w, crossOriginIsolated: isolated };

  // 2. The download.
  const sizes = {};
  for (const f of ['skarm.wasm', 'skarm.js', 'skarm.data', 'index.html', 'page.js', 'page.css']) {
    const base = path.join(opts.play, f);
    sizes[f] = { raw: statSync(base).size, gz: statSync(base + '.gz').size,
      br: existsSync(base + '.br') ? statSync(base + '.br').size : null };
  }
  out.download = sizes;

  // 3. Navigation to the first menu frame against a blank page, each in a fresh context.
  const blank = [], menu = [], created = [];
  for (let i = 0; i < runs; ++i) {
    const b = await browser.newPage();
    await b.send('Page.navigate', { url: `${origin}/blank.html` });
    blank.push(await waitFor(b, `(() => { const e = performance.getEntriesByType('navigation')[0];
      return e && e.loadEventEnd > 0 ? e.loadEventEnd : 0; })()`, 30));
    await b.close();
    const g = await browser.newPage();
    await g.send('Page.navigate', { url: `${origin}/play/?fullscreen=0` });
    try {
      menu.push(await waitFor(g, `window.skarm && (skarm.state === 'failed' ? -1 : skarm.sceneShownTimes.MenuScene)`,
        120));
    } catch (e) {
      throw new Error(`${e.message}; the page: ${await g.evaluate(`JSON.stringify({ state: window.skarm && skarm.state,
        visible: document.visibilityState, lines: window.skarm && skarm.lines.slice(-5) })`)}`);
    }
    if (menu[menu.length - 1] < 0) throw new Error(`the page failed: ${await g.evaluate('skarm.error')}`);
    created.push(await g.evaluate(`skarm.lines.filter((l) => l === 'scene MenuScene').length`));
    await g.close();
  }
  out.startup = { blank_ms: blank, menu_ms: menu };

  // The report: each frame's best play first.
  const lines = [];
  for (const part of ['swing', 'to_menu']) {
    const a = w[part], b = n[part];
    lines.push(`battle frame (${part === 'swing' ? 'Crystor in full swing' : 'a seeded battle to the menu'}): ` +
      `browser/native mean ${fmt(ratio(a.mean_us, b.mean_us))}x, p99 ${fmt(ratio(a.p99_us, b.p99_us))}x, ` +
      `worst ${fmt(ratio(a.worst_us, b.worst_us))}x (target <= 2x); browser ${fmt(a.mean_us, 0)}/${fmt(a.p99_us, 0)}/` +
      `${fmt(a.worst_us, 0)} us, native ${fmt(b.mean_us, 0)}/${fmt(b.p99_us, 0)}/${fmt(b.worst_us, 0)} us ` +
      `(mean/p99/worst), ${a.frames} and ${b.frames} frames`);
  }
  // Every play's frames, not only each frame's best: what a busy machine adds shows here.
  for (const part of ['swing', 'to_menu']) {
    const a = w[part].every_play, b = n[part].every_play;
    lines.push(`  every play (${part}): browser/native mean ${fmt(ratio(a.mean_us, b.mean_us))}x, p99 ` +
      `${fmt(ratio(a.p99_us, b.p99_us))}x, worst ${fmt(ratio(a.worst_us, b.worst_us))}x`);
  }
  // Both builds time on the wall clock, so a busy machine slows their frames and their
  // reference loops alike; each build's frames per its own reference loop cancel that out.
  for (const part of ['swing', 'to_menu']) {
    const a = w[part], b = n[part];
    const per = (x, ref) => x / ref;
    lines.push(`  per reference loop (${part}): browser/native mean ${fmt(ratio(per(a.mean_us, w.reference_us),
      per(b.mean_us, n.reference_us)))}x, p99 ${fmt(ratio(per(a.p99_us, w.reference_us), per(b.p99_us,
      n.reference_us)))}x, worst ${fmt(ratio(per(a.worst_us, w.reference_us), per(b.worst_us, n.reference_us)))}x`);
  }
  lines.push(`  proof: contacts ${w.swing.contacts} browser, ${n.swing.contacts} native; bots ${w.swing.bots}/` +
    `${n.swing.bots}; the seeded battle reached the menu at frame ${w.to_menu.frames_to_menu} in the browser and ` +
    `${n.to_menu.frames_to_menu} natively (${w.to_menu.frames_to_menu === n.to_menu.frames_to_menu ? 'the same' : 'DIFFERENT'}); ` +
    `${plays} plays each, ${[w.swing, w.to_menu, n.swing, n.to_menu].every((x) => x.same_every_play) ? 'every play the same' : 'PLAYS DIFFERED'}`);
  lines.push(`  reference loop: browser/native ${fmt(ratio(w.reference_us, n.reference_us))}x ` +
    `(${fmt(w.reference_us, 0)} and ${fmt(n.reference_us, 0)} us); timer isolation ${isolated}`);
  const game = ['skarm.wasm', 'skarm.js', 'skarm.data'];
  const sum = (k) => game.reduce((t, f) => t + (sizes[f][k] || 0), 0);
  const pageBytes = ['index.html', 'page.js', 'page.css'].reduce((t, f) => t + (sizes[f].br || sizes[f].gz), 0);
  const mb = (x) => (x / 1e6).toFixed(2);
  lines.push(`download (wasm + js + data): brotli ${mb(sum('br'))} MB, gzip ${mb(sum('gz'))} MB, raw ${mb(sum('raw'))} MB;` +
    ` brotli/target ${fmt(sum('br') / 5e6)} of 5 MB, brotli/raw ${fmt(sum('br') / sum('raw'))}; the page adds ${pageBytes} bytes`);
  const sb = stats(blank), sm = stats(menu);
  lines.push(`navigation to the first menu frame / a blank page's load: mean ${fmt(sm.mean / sb.mean, 1)}x, ` +
    `p99 ${fmt(sm.p99 / sb.p99, 1)}x, worst ${fmt(sm.worst / sb.worst, 1)}x; menu ${fmt(sm.mean, 0)}/${fmt(sm.p99, 0)}/` +
    `${fmt(sm.worst, 0)} ms, blank ${fmt(sb.mean, 1)}/${fmt(sb.p99, 1)}/${fmt(sb.worst, 1)} ms (mean/p99/worst), ` +
    `${runs} fresh devices, each reached the menu (${created.join(',')})`);
  console.log(lines.join('\n'));
  console.log('web-bench ' + JSON.stringify(out));
} finally {
  await browser.close();
  server.close();
}

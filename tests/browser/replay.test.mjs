// Replays across the native game and the browser build: a battle recorded by the native
// `skarm` re-runs in the browser build (its `skarm verify`, in headless Chromium, served by the
// real skarm-server), and the same battle recorded by the browser build re-runs in the native
// `skarm verify`. Both recordings of one run must also end on the same digests. The browser
// build runs as a program of its own on a small page (replay_page.html) beside the game's
// files, with the command line a test gives it: `--headless --script ... --record DIR` to
// record, `verify FILE` to re-run. First, the browser build's link is checked for the C
// library's inexact math on the battle's path (scripts/web-math-check.sh): without the game's
// own sine family in the wasm, the two builds would agree only where their libraries happen to.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import { kWaitMs, launchBrowser, openPage, serverBinary, Server, tempDir, webBuildDir } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const nativeGame = process.env.SKARM_GAME_BINARY || path.join(path.dirname(serverBinary()), 'skarm');

// A player's script: a visit to the menu, then the battle, where the player walks a new way
// every 40 frames, with the stick (a finger dragged from its centre) or the keyboard axes, and
// taps the attack button between walks; after `frames` frames the menu again. Places are the
// battle interface's on the reference screen (bottom-left origin).
function battleScript(scene, frames, stick) {
  const dirs = [[1, 0], [0.7, 0.7], [0, 1], [-0.7, 0.7], [-1, 0], [-0.7, -0.7], [0, -1], [0.7, -0.7]];
  const out = ['load-scene MenuScene', 'frames 30', `load-scene ${scene}`, 'frames 2'];
  for (let i = 0; i * 50 < frames; ++i) {
    const [dx, dy] = dirs[(i * 3) % 8];
    if (stick) {
      out.push('touch down 280 260', `touch move ${280 + dx * 120} ${260 + dy * 120}`, 'frames 40', 'touch up');
    } else {
      out.push(`axis Horizontal ${dx}`, `axis Vertical ${dy}`, 'frames 40', 'axis Horizontal 0', 'axis Vertical 0');
    }
    out.push('touch down 1680 230', 'frames 3', 'touch up', 'frames 7');
  }
  out.push('load-scene MenuScene', 'frames 5');
  return out.join('\n') + '\n';
}

// scene, fighter, 3D camera, frames, stick or keyboard axes, seed
const kCases = [
  { scene: 'CrystorScene', fighter: 'tarko', camera: 'False', frames: 6000, stick: true, seed: 7 },
  { scene: 'VarlaScene', fighter: 'varla', camera: 'False', frames: 1500, stick: false, seed: 11 },
  { scene: 'LastfallScene', fighter: 'nilo', camera: 'True', frames: 6000, stick: true, seed: 3 },
];

let browser;
let server;
let work;

before(async () => {
  assert.ok(fs.existsSync(nativeGame), `${nativeGame} is missing: build the native game first`);
  work = tempDir('replay');
  // The page beside the browser build's program files, served by the real server.
  const root = path.join(work, 'play');
  fs.mkdirSync(root);
  for (const name of ['skarm.js', 'skarm.wasm', 'skarm.data']) fs.copyFileSync(path.join(webBuildDir(), name), path.join(root, name));
  fs.copyFileSync(path.join(here, 'replay_page.html'), path.join(root, 'index.html'));
  server = await new Server({ webRoot: root }).start();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

function runNative(...args) {
  const ran = spawnSync(nativeGame, args, { encoding: 'utf8', timeout: kWaitMs });
  if (ran.error) throw ran.error;
  return ran;
}

// One run of the browser build's program on a fresh page: { lines, errors, files, aborted }.
async function runInBrowser(args, files = {}, collect = '') {
  const tab = await openPage(browser);
  try {
    await tab.goto(server.playUrl);
    const encoded = Object.fromEntries(Object.entries(files).map(([k, v]) => [k, Buffer.from(v).toString('base64')]));
    const out = await tab.page.evaluate((a, f, c) => window.runProgram(a, f, c), args, encoded, collect);
    assert.equal(out.aborted, '', `the browser build stopped: ${out.aborted}\n${out.errors.join('\n')}`);
    assert.deepEqual(tab.errors, [], 'no uncaught error in the page');
    return out;
  } finally {
    await tab.close();
  }
}

test('the browser build takes the game\'s own float sine family and its battle reaches no other inexact math', () => {
  const build = path.dirname(webBuildDir());
  const ran = spawnSync('bash', [path.join(here, '..', '..', 'scripts', 'web-math-check.sh'), build], { encoding: 'utf8', timeout: kWaitMs });
  assert.equal(ran.status, 0, `web-math-check failed:\n${ran.stderr}`);
  assert.match(ran.stderr, /sinf is the game's own/);
});

// The verify line: one JSON object.
function verdict(text, what) {
  const line = text.split('\n').find((l) => l.startsWith('{'));
  assert.ok(line, `${what}: no verify line in:\n${text}`);
  const v = JSON.parse(line);
  assert.equal(v.error, undefined, `${what}: ${line}`);
  assert.equal(v.checkpoint_mismatches, 0, `${what}: checkpoints differ: ${line}`);
  assert.equal(v.matched, true, `${what}: ${line}`);
  assert.equal(v.outcome, v.claimed.outcome, `${what}: ${line}`);
  assert.equal(v.ticks, v.claimed.ticks, `${what}: ${line}`);
  assert.equal(v.trophy_change, v.claimed.trophy_change, `${what}: ${line}`);
  assert.ok(v.ticks > 60, `${what}: the battle was played: ${line}`);
  return v;
}

for (const c of kCases) {
  test(`${c.scene}: recorded natively it re-runs in the browser build, and recorded there it re-runs natively`, async (t) => {
    const dir = path.join(work, c.scene);
    const data = path.join(dir, 'data');
    const replays = path.join(dir, 'replays');
    fs.mkdirSync(data, { recursive: true });
    fs.mkdirSync(replays);
    for (const [key, value] of [['SkarmerBattle', c.fighter], ['trophies', '40'], ['3DCAME', c.camera]]) {
      const set = runNative('store', 'set', '--data', data, key, value);
      assert.equal(set.status, 0, set.stderr);
    }
    // The store as the battle starts from, for the browser's run too (the same SQLite file).
    const store = Object.fromEntries(fs.readdirSync(data).map((name) => [`/run/data/${name}`, fs.readFileSync(path.join(data, name))]));
    const script = battleScript(c.scene, c.frames, c.stick);
    fs.writeFileSync(path.join(dir, 'script.txt'), script);
    // No server listens there: both runs play offline, on the seed of the command line.
    const common = ['--headless', '--seed', String(c.seed), '--server', 'http://127.0.0.1:9'];

    const native = runNative(...common, '--data', data, '--record', replays, '--script', path.join(dir, 'script.txt'));
    assert.equal(native.status, 0, `the native recording failed:\n${native.stdout}\n${native.stderr}`);
    const nativeFiles = fs.readdirSync(replays).filter((n) => n.endsWith('.skrp')).sort();
    assert.ok(nativeFiles.length > 0, 'the native run wrote a replay');

    const recorded = await runInBrowser(
      [...common, '--data', '/run/data', '--record', '/run/replays', '--script', '/run/script.txt'],
      { ...store, '/run/script.txt': script },
      '/run/replays',
    );
    const browserFiles = Object.keys(recorded.files).filter((n) => n.endsWith('.skrp')).sort();
    assert.equal(browserFiles.length, nativeFiles.length, `the browser build played as many battles:\n${recorded.lines.join('\n')}\n${recorded.errors.join('\n')}`);

    const nativeDigests = [];
    for (const name of nativeFiles) {
      const bytes = fs.readFileSync(path.join(replays, name));
      const out = await runInBrowser(['verify', '/run/battle.skrp'], { '/run/battle.skrp': bytes });
      const v = verdict(out.lines.join('\n'), `${name} recorded natively, re-run in the browser`);
      t.diagnostic(`recorded natively, re-run in the browser: ${v.outcome} ${v.trophy_change} after ${v.ticks} ticks, digest ${v.final_digest}`);
      nativeDigests.push(v.final_digest);
    }
    const browserDigests = [];
    for (const name of browserFiles) {
      const file = path.join(dir, `browser-${name}`);
      fs.writeFileSync(file, Buffer.from(recorded.files[name], 'base64'));
      const ran = runNative('verify', file);
      const v = verdict(ran.stdout, `${name} recorded in the browser, re-run natively`);
      t.diagnostic(`recorded in the browser, re-run natively: ${v.outcome} ${v.trophy_change} after ${v.ticks} ticks, digest ${v.final_digest}`);
      browserDigests.push(v.final_digest);
    }
    assert.deepEqual(browserDigests, nativeDigests, 'the two recordings of the run end on the same digests');
  });
}

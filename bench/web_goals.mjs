// The web build's goals, measured in headless Chromium here and printed (never a pass/fail on
// the figures: the machine's load moves them):
//   download   what the page fetches from the site, each file gzip -9, summed (goal 3 MB)
//   first menu navigation to the home menu's Play button ready for a touch (goal 2 s), the
//              median of fresh visits (new profile, cold cache)
//   match frame the game's own frame at 1280x720 on software WebGL (goal 8 ms): single driven
//              frames, each followed by a one-pixel read that waits for the GPU process to draw
//              it, so the figure holds the game's work and the rasteriser's, not vsync
//              (the game's step alone is printed too: software rasterising dominates here)
// node bench/web_goals.mjs [--site DIR] [--visits N] [--frames N]; exits 1 only when the
// page fails to do what is measured.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';
import {Game, serveSite, sleep} from '../web/smoke/harness.mjs';
import {startMatch, waitForHome} from '../web/smoke/menu.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const options = {site: path.join(repo, 'build/web/site'), visits: 3, frames: 240};
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  if (a === '--site') options.site = path.resolve(process.argv[++i]);
  else if (a === '--visits') options.visits = Number(process.argv[++i]);
  else if (a === '--frames') options.frames = Number(process.argv[++i]);
  else {
    console.error(`web goals: unexpected argument '${a}'`);
    process.exit(2);
  }
}

const kMB = 1e6;
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];

function downloadFigures(site, urls) {
  const files = [...new Set(urls.filter((u) => u.startsWith(site.base))
                                 .map((u) => new URL(u).pathname))];
  let total = 0, core = 0;
  const rows = [];
  for (const p of files.sort()) {
    const file = path.join(site.root, p.endsWith('/') ? p + 'index.html' : p);
    if (!fs.existsSync(file) || !fs.statSync(file).isFile()) continue;
    const raw = fs.readFileSync(file);
    const gz = zlib.gzipSync(raw, {level: 9}).length;
    total += gz;
    if (/\.(wasm|data|js)$/.test(p)) core += gz;
    rows.push(`    ${p.padEnd(44)} ${String(raw.length).padStart(9)} B  gzip -9 ${String(gz).padStart(9)} B`);
  }
  return {rows, total, core};
}

async function measure(site) {
  console.log(`machine: ${os.cpus().length} cores, load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  // Fresh visits: the first menu's time, and what the page downloads.
  const menuTimes = [];
  let requests = [];
  for (let v = 0; v < options.visits; ++v) {
    const game = await Game.open({site, query: 'drive'});
    try {
      menuTimes.push(await waitForHome(game, {timeoutMs: 60000}));
      if (v === 0) requests = [...game.requests];
      await game.assertNoErrors();
    } finally {
      await game.close();
    }
  }
  const dl = downloadFigures(site, requests);
  console.log('download (every file the page fetched):');
  for (const r of dl.rows) console.log(r);
  console.log(`  wasm + data + js, gzip -9: ${(dl.core / kMB).toFixed(2)} MB ` +
              `(${dl.core} B; goal <= 3 MB); everything: ${(dl.total / kMB).toFixed(2)} MB`);
  console.log(`first interactive home menu: median ${median(menuTimes).toFixed(0)} ms ` +
              `of ${menuTimes.length} fresh visits [${menuTimes.map((t) => t.toFixed(0)).join(', ')}] ` +
              '(goal <= 2000 ms)');

  // A match at 1280x720, one device pixel per CSS pixel.
  const game = await Game.open({site, query: 'drive', width: 1280, height: 720, scale: 1});
  try {
    await waitForHome(game, {timeoutMs: 60000});
    await startMatch(game, {map: 'Mall', mode: 'Seek'});
    await sleep(1000);
    const figures = await game.page.evaluate((frames) => {
      const gl = Module.canvas.getContext('webgl2');
      const pixel = new Uint8Array(4);
      const step = '{"cmd":"step","frames":1}';
      const costs = [], steps = [];
      for (let i = 0; i < frames; ++i) {
        const t0 = performance.now();
        const reply = JSON.parse(Module.tovDrive(step));
        if (!reply.ok) throw new Error(reply.error);
        const t1 = performance.now();
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        costs.push(performance.now() - t0);
        steps.push(t1 - t0);
      }
      return {costs, steps, size: [Module.canvas.width, Module.canvas.height]};
    }, options.frames);
    // For comparison: the browser's own frame intervals (vsync-capped) while the game runs.
    const intervals = await game.page.evaluate(() => new Promise((resolve) => {
      const out = [];
      let last = null;
      const tick = (t) => {
        if (last !== null) out.push(t - last);
        last = t;
        if (out.length < 120) requestAnimationFrame(tick);
        else resolve(out);
      };
      requestAnimationFrame(tick);
    }));
    const c = figures.costs.slice(10);  // the first few frames warm caches
    const st = figures.steps.slice(10);
    console.log(`match frame (Mall, Seek, ${figures.size.join('x')} drawing buffer, software ` +
                `WebGL), over ${c.length} driven frames (goal <= 8 ms):`);
    console.log(`  drawn (game + rasteriser): median ${median(c).toFixed(2)} ms, ` +
                `p95 ${quantile(c, 0.95).toFixed(2)} ms, max ${Math.max(...c).toFixed(2)} ms`);
    console.log(`  the game's step alone (wasm and GL calls, before the GPU process draws): ` +
                `median ${median(st).toFixed(2)} ms, p95 ${quantile(st, 0.95).toFixed(2)} ms`);
    console.log(`  requestAnimationFrame interval meanwhile: median ${median(intervals).toFixed(2)} ms`);
    await game.assertNoErrors();
  } finally {
    await game.close();
  }
}

const site = await serveSite(options.site);
const deadline = setTimeout(() => {
  console.error('web goals: took longer than 600 s; giving up');
  process.exit(1);
}, 600000);
let status = 0;
try {
  await measure(site);
} catch (e) {
  console.error(`web goals: ${e.stack || e}`);
  status = 1;
} finally {
  clearTimeout(deadline);
  await site.close();
}
process.exit(status);

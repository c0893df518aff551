// Where a match frame's time goes in headless Chromium on software WebGL: the frame of
// bench/web_goals.mjs (Mall, Seek, 1280x720 at one device pixel per CSS pixel, a driven step
// then a one-pixel read that waits for the rasteriser), measured again with parts of the
// drawing left out. The page's WebGL calls are wrapped before the game starts; a part is
// left out by not passing its draw calls on, so everything else (the step, every other GL
// call, the clears, the read) is still paid:
//   whole        nothing left out
//   no scene     the 3-D scene's draws (the ones made with the depth test on)
//   no UI        the interface's draws (neither the scene's nor the scaled scene's stretch)
//   stretch only the scene and the interface left out: clears, the stretch, the read
//   no draws     every draw left out: what the canvas, the step's other calls and the read cost
// The variants are visited in turn, a fresh browser each, for --rounds rounds, so a load
// that changes meanwhile falls on all of them; each prints the median of its rounds' medians.
// Every visit plays the same match (?seed). Printed only: these are not the goal's figures.
// node bench/web_frame_split.mjs [--site DIR] [--rounds N] [--frames N] [--seed N]
//                                [--query 'render-scale=1']; exits 1 only when the page fails.
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {Game, serveSite, sleep} from '../web/smoke/harness.mjs';
import {startMatch, waitForHome} from '../web/smoke/menu.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const options = {site: path.join(repo, 'build/web/site'), rounds: 3, frames: 150, seed: 7, query: ''};
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  if (a === '--site') options.site = path.resolve(process.argv[++i]);
  else if (a === '--rounds') options.rounds = Number(process.argv[++i]);
  else if (a === '--frames') options.frames = Number(process.argv[++i]);
  else if (a === '--seed') options.seed = Number(process.argv[++i]);
  else if (a === '--query') options.query = process.argv[++i];
  else {
    console.error(`web frame split: unexpected argument '${a}'`);
    process.exit(2);
  }
}
if (!(options.rounds >= 1 && options.frames > 10)) {
  console.error('web frame split: --rounds takes 1 or more, --frames more than 10');
  process.exit(2);
}

const kVariants = [
  {name: 'whole', scene: true, ui: true, stretch: true},
  {name: 'no scene', scene: false, ui: true, stretch: true},
  {name: 'no UI', scene: true, ui: false, stretch: true},
  {name: 'stretch only', scene: false, ui: false, stretch: true},
  {name: 'no draws', scene: false, ui: false, stretch: false},
];

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// Runs in the page before its scripts. Draws are sorted by the state the renderers leave:
// the 3-D scene draws with the depth test on; the stretch of a scaled scene is the first
// draw into the canvas after draws into the scene's own target; the rest is the interface.
// Until `tovSplitOn` is set (the measured frames) everything is drawn.
function splitDraws(keep) {
  const P = WebGL2RenderingContext.prototype;
  let framebuffer = null, depthTest = false, sceneTargetDrawn = false;
  const bind = P.bindFramebuffer, enable = P.enable, disable = P.disable;
  P.bindFramebuffer = function(target, fb) {
    if (target !== this.READ_FRAMEBUFFER) framebuffer = fb;
    return bind.call(this, target, fb);
  };
  P.enable = function(cap) {
    if (cap === this.DEPTH_TEST) depthTest = true;
    return enable.call(this, cap);
  };
  P.disable = function(cap) {
    if (cap === this.DEPTH_TEST) depthTest = false;
    return disable.call(this, cap);
  };
  const kept = () => {
    if (depthTest) {
      if (framebuffer) sceneTargetDrawn = true;
      return !window.tovSplitOn || keep.scene;
    }
    if (!framebuffer && sceneTargetDrawn) {
      sceneTargetDrawn = false;
      return !window.tovSplitOn || keep.stretch;
    }
    return !window.tovSplitOn || keep.ui;
  };
  for (const name of ['drawArrays', 'drawElements', 'drawArraysInstanced',
                      'drawElementsInstanced', 'drawRangeElements']) {
    const draw = P[name];
    P[name] = function(...args) {
      if (kept()) return draw.apply(this, args);
    };
  }
}

async function visit(site, variant) {
  const query = `drive&seed=${options.seed}${options.query ? '&' + options.query : ''}`;
  const game = await Game.open({site, query, width: 1280, height: 720, scale: 1,
                                beforeLoad: splitDraws, beforeLoadArg: variant});
  try {
    await waitForHome(game, {timeoutMs: 60000});
    await startMatch(game, {map: 'Mall', mode: 'Seek'});
    await sleep(1000);
    const load = os.loadavg()[0];
    const figures = await game.page.evaluate((frames) => {
      window.tovSplitOn = true;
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
      window.tovSplitOn = false;
      return {costs, steps, size: [Module.canvas.width, Module.canvas.height]};
    }, options.frames);
    await game.assertNoErrors();
    // The first few frames warm caches, as in bench/web_goals.mjs.
    return {drawn: median(figures.costs.slice(10)), step: median(figures.steps.slice(10)),
            size: figures.size, load};
  } finally {
    await game.close();
  }
}

async function measure(site) {
  console.log(`machine: ${os.cpus().length} cores, load average ` +
              `${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  const runs = new Map(kVariants.map((v) => [v.name, []]));
  for (let r = 0; r < options.rounds; ++r) {
    for (const variant of kVariants) {
      const run = await visit(site, variant);
      runs.get(variant.name).push(run);
      console.log(`  round ${r + 1} ${variant.name.padEnd(12)} drawn ${run.drawn.toFixed(2)} ms, ` +
                  `step ${run.step.toFixed(2)} ms (${run.size.join('x')}, load ${run.load.toFixed(1)})`);
    }
  }
  console.log(`match frame split (Mall, Seek, seed ${options.seed}` +
              `${options.query ? ', ' + options.query : ''}), medians of ${options.rounds} ` +
              `round(s) of ${options.frames - 10} frames:`);
  for (const [name, list] of runs) {
    console.log(`  ${name.padEnd(12)} drawn ${median(list.map((x) => x.drawn)).toFixed(2)} ms ` +
                `[${list.map((x) => x.drawn.toFixed(1)).join(' ')}], ` +
                `step ${median(list.map((x) => x.step)).toFixed(2)} ms`);
  }
  console.log(`machine load average after: ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
}

const site = await serveSite(options.site);
const deadline = setTimeout(() => {
  console.error('web frame split: took longer than 1500 s; giving up');
  process.exit(1);
}, 1500000);
let status = 0;
try {
  await measure(site);
} catch (e) {
  console.error(`web frame split: ${e.stack || e}`);
  status = 1;
} finally {
  clearTimeout(deadline);
  await site.close();
}
process.exit(status);

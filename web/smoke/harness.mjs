// Drives the built web game in headless Chromium as a tester would: real touches through the
// DevTools protocol at the on-screen rect of a named control, the game's state read through
// the page's driver hook (Module.tovDrive, present when the URL has `drive`).
//
//   const site = await serveSite('build/web/app');
//   const game = await Game.open({site, query: 'drive'});
//   await game.tap('PlayButton');
//   await game.close(); await site.close();
//
// Every wait has a deadline, and `test()` + `run()` give each test a hard timeout after which
// the browser is killed, so a stuck page fails the run instead of hanging it.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import {startServer} from '../serve.mjs';

export const chromium = process.env.TOVRANE_CHROMIUM || '/usr/bin/chromium';

export function freshProfile() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'tovrane-chromium-'));
}

// `screen`: the size of the screen the browser reports, in CSS pixels ({width, height}).
export function chromiumArgs(userDataDir, screen) {
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    // WebGL on the software rasteriser: without these headless Chromium here has no WebGL2.
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    // A test tab is never in the background: keep timers and frames running.
    '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
    `--user-data-dir=${userDataDir}`,
  ];
  // Headless Chromium's own screen is 800x600 whatever the page's emulated size. In
  // fullscreen the page's touch listeners then cover only that much of it, and a touch
  // outside reaches it as not cancelable: the screen is the page's size, as on a phone.
  if (screen) args.push(`--screen-info={${screen.width}x${screen.height}}`);
  // The sandbox cannot start as root; as anyone else it stays on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

// Serves `root` on 127.0.0.1 on a free port; `url(query)` is the page's address.
export async function serveSite(root) {
  if (!fs.existsSync(path.join(root, 'index.html')))
    throw new Error(`no index.html in ${root}: build the site first (scripts/web-smoke.sh)`);
  const server = await startServer({root, port: 0});
  const base = `http://127.0.0.1:${server.address().port}/`;
  return {
    root: path.resolve(root),
    base,
    url: (query = '') => base + (query ? `?${query}` : ''),
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

export class TimeoutError extends Error {}

export async function sleep(ms) {
  await new Promise((resolve) => setTimeout(resolve, ms));
}

// Polls `probe` (async, returns a value or something falsy) until it gives a truthy value.
export async function waitFor(what, probe, {timeoutMs = 20000, everyMs = 50} = {}) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await probe();
    if (last) return last;
    if (Date.now() > end) throw new TimeoutError(`timed out after ${timeoutMs} ms waiting for ${what}`);
    await sleep(everyMs);
  }
}

// A driver target: a path when it has a '/', else a name.
export function target(nameOrPath) {
  return nameOrPath.includes('/') ? {path: nameOrPath} : {name: nameOrPath};
}

export class Game {
  // Launches Chromium on `profile` (a fresh one unless given; pass the same one to two
  // launches to see what a reload or a new visit keeps) and opens the page.
  // `touch: false` opens it as a desktop browser with a mouse would (no touch screen);
  // `screen` is the browser's screen in CSS pixels ({width, height}), the page's size unless
  // a test turns the page and needs room for both ways. `beforeLoad(arg)`, when given, runs
  // in the page before any of its scripts (stand-ins).
  static async open({site, query = 'drive', profile, shots, width = 1280, height = 720, scale = 1,
                     touch = true, screen = {width, height}, log = () => {}, beforeLoad,
                     beforeLoadArg}) {
    const game = new Game();
    game.profile = profile || freshProfile();
    game.ownsProfile = !profile;
    game.shots = shots;
    game.log = log;
    game.browser = await puppeteer.launch({
      executablePath: chromium,
      headless: true,
      ignoreDefaultArgs: true,
      args: chromiumArgs(game.profile, screen),
      protocolTimeout: 60000,
    });
    game.page = await game.browser.newPage();
    game.watch(game.page);
    await game.page.setViewport({width, height, deviceScaleFactor: scale, hasTouch: touch,
                                 isMobile: touch});
    game.cdp = await game.page.createCDPSession();
    if (beforeLoad) await game.page.evaluateOnNewDocument(beforeLoad, beforeLoadArg);
    game.site = site;
    game.openedAt = Date.now();
    await game.page.goto(site.url(query), {waitUntil: 'load', timeout: 30000});
    return game;
  }

  // Another tab of this game's browser, on its profile, opened on the page. Closing it
  // closes the tab alone.
  async openTab(query = 'drive') {
    const tab = new Game();
    Object.assign(tab, {browser: this.browser, profile: this.profile, ownsProfile: false,
                        shots: this.shots, log: this.log, site: this.site, tabOnly: true});
    tab.nextShot = 50;  // after the first tab's screenshots
    tab.page = await this.browser.newPage();
    tab.watch(tab.page);
    await tab.page.setViewport(this.page.viewport());
    tab.cdp = await tab.page.createCDPSession();
    tab.openedAt = Date.now();
    await tab.page.goto(this.site.url(query), {waitUntil: 'load', timeout: 30000});
    return tab;
  }

  constructor() {
    this.errors = [];    // uncaught errors, console errors, aborts: any fails the test
    this.console = [];   // every console line, for the report of a failed test
    this.requests = [];  // every URL the page fetched from the site
    this.notes = [];     // the browser's notices that fail nothing
    this.nextShot = 1;
  }

  watch(page) {
    // The browser asks for /favicon.ico on its own; the page never links one.
    const browsersOwn = (url) => /\/favicon\.ico$/.test(url || '');
    // Chromium's notice of a touch the page could not cancel: the touch still reaches the
    // game (the canvas takes no scrolling), so it is kept as a note. A browser screen
    // smaller than the page brought it (see chromiumArgs); a long-busy page might still.
    const intervention = /^Ignored attempt to cancel a touch\w* event with cancelable=false/;
    page.on('console', (msg) => {
      const line = `[${msg.type()}] ${msg.text()}`;
      this.console.push(line);
      if (browsersOwn(msg.location().url)) return;
      if (intervention.test(msg.text())) {
        this.notes.push(line);
        return;
      }
      if (msg.type() === 'error' || /\bAborted\b/.test(msg.text())) this.errors.push(line);
    });
    page.on('pageerror', (err) => this.errors.push(`uncaught: ${err.message}`));
    page.on('crash', () => this.errors.push('the page crashed'));
    page.on('requestfinished', (req) => {
      const response = req.response();
      if (response && response.status() >= 400 && !browsersOwn(req.url()))
        this.errors.push(`HTTP ${response.status()} for ${req.url()}`);
      this.requests.push(req.url());
    });
    page.on('requestfailed', (req) => this.errors.push(`failed to fetch ${req.url()}`));
  }

  // One driver command; its reply, or an Error when the game refuses it.
  async drive(command) {
    const line = JSON.stringify(command);
    const text = await this.page.evaluate(async (l) => {
      const m = globalThis.Module;
      if (!m || typeof m.tovDrive !== 'function') return null;
      return String(await m.tovDrive(l));
    }, line);
    if (text === null) throw new Error('the page has no Module.tovDrive (open it with ?drive)');
    const reply = JSON.parse(text);
    if (!reply.ok) throw new Error(`${line} -> ${reply.error}`);
    return reply;
  }

  // Whether the driver hook is up (the game's main has run). Throws at once when the page
  // shows its error screen instead (window.tovError), rather than waiting out a deadline.
  async driveReady() {
    const state = await this.page.evaluate(() => ({
      error: globalThis.tovError || null,
      ready: !!(globalThis.Module && typeof Module.tovDrive === 'function'),
    }));
    if (state.error) throw new Error(`the page shows an error: ${state.error}`);
    return state.ready;
  }

  async scene() {
    return (await this.drive({cmd: 'scene'})).scene;
  }
  async find(nameOrPath) {
    return this.drive({cmd: 'find', ...target(nameOrPath)});
  }
  async shown(nameOrPath) {
    const r = await this.find(nameOrPath);
    return r.found && r.activeInHierarchy;
  }
  async text(nameOrPath) {
    return (await this.find(nameOrPath)).text;
  }

  // Waits until the scene is `name` (the driver hook may come up later than the page).
  async waitForScene(name, options) {
    return waitFor(`scene "${name}"`, async () => (await this.driveReady()) &&
                                                  (await this.scene()) === name, options);
  }
  async waitShown(nameOrPath, options) {
    return waitFor(`"${nameOrPath}" to show`, () => this.shown(nameOrPath), options);
  }

  // Game pixels (the canvas's drawing buffer) to page CSS pixels.
  async canvasMap() {
    return this.page.evaluate(() => {
      const c = (globalThis.Module && Module.canvas) || document.querySelector('canvas');
      const r = c.getBoundingClientRect();
      return {left: r.left, top: r.top, sx: r.width / c.width, sy: r.height / c.height,
              width: r.width, height: r.height};
    });
  }

  // The centre of a control in page CSS pixels, from its screenRect in the driver's reply.
  async centreOf(nameOrPath) {
    const r = await this.find(nameOrPath);
    if (!r.found) throw new Error(`no "${nameOrPath}" in the game`);
    if (!r.activeInHierarchy) throw new Error(`"${nameOrPath}" is not shown`);
    if (!r.screenRect) throw new Error(`"${nameOrPath}" is not on a canvas`);
    const [x, y, w, h] = r.screenRect;
    const m = await this.canvasMap();
    return {x: m.left + (x + w / 2) * m.sx, y: m.top + (y + h / 2) * m.sy};
  }

  // `points`, each {x, y} in CSS pixels and an `id` that stays the finger's while it is down
  // (its index when not given): for touchStart and touchMove the fingers on the screen, for
  // touchEnd those that lift (none: all of them).
  async touch(type, points) {
    await this.cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: points.map((p, i) => ({x: p.x, y: p.y, id: p.id ?? i, radiusX: 4, radiusY: 4,
                                          force: 1})),
    });
  }

  // A finger down and up at a point (CSS pixels), a few frames apart as a person's would be.
  async tapAt(p, holdMs = 80) {
    await this.touch('touchStart', [p]);
    await sleep(holdMs);
    await this.touch('touchEnd', []);
  }

  // A real touch on a control, found by name or path.
  async tap(nameOrPath, holdMs) {
    await this.tapAt(await this.centreOf(nameOrPath), holdMs);
  }

  // A finger down at `from`, moved in `steps` to `to`, held there `holdMs`, then lifted.
  async drag(from, to, {steps = 10, stepMs = 16, holdMs = 0, whileHeld} = {}) {
    await this.touch('touchStart', [from]);
    for (let i = 1; i <= steps; ++i) {
      const t = i / steps;
      await this.touch('touchMove', [{x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t}]);
      await sleep(stepMs);
    }
    try {
      if (whileHeld) await whileHeld();
      await sleep(holdMs);
    } finally {
      await this.touch('touchEnd', []);
    }
  }

  // A screenshot of the page into the shots folder, numbered in the order taken.
  async screenshot(name) {
    if (!this.shots) return null;
    fs.mkdirSync(this.shots, {recursive: true});
    const file = path.join(this.shots, `${String(this.nextShot++).padStart(2, '0')}-${name}.png`);
    await this.page.screenshot({path: file});
    this.log(`screenshot ${file}`);
    return file;
  }

  async reload(query) {
    if (query === undefined) await this.page.reload({waitUntil: 'load', timeout: 30000});
    else await this.page.goto(this.site.url(query), {waitUntil: 'load', timeout: 30000});
  }

  // Fails when the page logged an error, threw, aborted, fetched something missing or shows
  // its error screen.
  async assertNoErrors() {
    if (!this.closed) {
      const shown = await this.page.evaluate(() => globalThis.tovError || null).catch(() => null);
      if (shown) this.errors.push(`error screen: ${shown}`);
    }
    if (this.errors.length) throw new Error(`the page reported errors:\n  ${this.errors.join('\n  ')}`);
  }

  // Closes the browser (killing it when it does not close in time); keeps a profile that
  // was passed in, removes one it made.
  async close() {
    if (this.closed) return;
    this.closed = true;
    if (this.tabOnly) {
      await Promise.race([this.page.close({runBeforeUnload: true}), sleep(5000)]).catch(() => {});
      return;
    }
    const proc = this.browser && this.browser.process();
    try {
      if (this.browser) await Promise.race([this.browser.close(), sleep(5000)]);
    } catch {
      // killed below
    }
    if (proc && proc.exitCode === null && proc.signalCode === null) proc.kill('SIGKILL');
    if (this.ownsProfile) fs.rmSync(this.profile, {recursive: true, force: true});
  }
}

// ---- a small runner: named tests, each with a hard timeout ----

const tests = [];

// `fn(ctx)`: ctx.open(options) opens a game that is closed after the test whatever happens,
// ctx.log(...) prints under the test's name. Any page error in a game it opened fails it.
export function test(name, fn, {timeoutMs = 120000} = {}) {
  tests.push({name, fn, timeoutMs});
}

export function check(condition, message) {
  if (!condition) throw new Error(`check failed: ${message}`);
}

// Runs the tests whose names match `filter`; resolves to the number that failed. `report`,
// when given, hears each test's name and whether it passed.
export async function run({site, shots, filter, report}) {
  let failed = 0;
  for (const t of tests) {
    if (filter && !filter.test(t.name)) continue;
    const started = Date.now();
    const games = [];
    const testShots = shots && path.join(shots, t.name.toLowerCase().replace(/[^a-z0-9]+/g, '-'));
    const log = (...a) => console.log(`  ${a.join(' ')}`);
    const ctx = {
      site,
      shots: testShots,
      log,
      open: async (options = {}) => {
        const g = await Game.open({site, shots: testShots, log, ...options});
        games.push(g);
        return g;
      },
      // A second tab of `game`'s browser; checked and closed like the games opened above.
      openTab: async (game, query) => {
        const g = await game.openTab(query);
        games.unshift(g);  // closed before its browser
        return g;
      },
    };
    console.log(`[ RUN  ] ${t.name}`);
    let timer;
    let error = null;
    try {
      await Promise.race([
        (async () => {
          await t.fn(ctx);
          for (const g of games) await g.assertNoErrors();
        })(),
        new Promise((_, reject) => {
          timer = setTimeout(() => reject(new TimeoutError(`hard timeout of ${t.timeoutMs} ms`)),
                             t.timeoutMs);
        }),
      ]);
    } catch (e) {
      error = e;
    } finally {
      clearTimeout(timer);
    }
    if (error) {
      for (const g of games) {
        try {
          if (!g.closed) await g.screenshot('failed');
        } catch {
          // the page may be gone
        }
        const tail = g.console.slice(-40);
        if (tail.length) console.log(`  console (last ${tail.length} lines):\n    ${tail.join('\n    ')}`);
        if (g.errors.length) console.log(`  page errors:\n    ${g.errors.join('\n    ')}`);
      }
    }
    for (const g of games) {
      for (const n of new Set(g.notes)) console.log(`  note: ${n}`);
      await g.close();
    }
    const secs = ((Date.now() - started) / 1000).toFixed(1);
    if (error) {
      ++failed;
      console.log(`  ${error.stack || error}`);
      console.log(`[ FAIL ] ${t.name} (${secs} s)`);
    } else {
      console.log(`[  OK  ] ${t.name} (${secs} s)`);
    }
    if (report) report(t.name, !error);
  }
  return failed;
}

// What the player keeps in the browser: the wallet and preferences survive a reload and a
// new visit (the browser closed and started again on the same profile), and a save made
// just before the page goes away is there when it comes back.
import fs from 'node:fs';
import {check, freshProfile, sleep, test, waitFor} from './harness.mjs';

async function home(game) {
  await game.waitForScene('Home Scene', {timeoutMs: 30000});
}

async function wallet(game) {
  const r = await game.drive({cmd: 'wallet'});
  return {Coins: r.Coins, Diamonds: r.Diamonds};
}

async function pref(game, key) {
  const r = await game.drive({cmd: 'prefs', key});
  return r.exists ? (r.string !== undefined && r.string !== '' ? r.string : r.int) : null;
}

// Opens the game on `profile`, at the home scene, with its data folder in IndexedDB.
async function visit(ctx, profile) {
  const game = await ctx.open({profile});
  await home(game);
  const storage = await game.drive({cmd: 'storage'});
  check(storage.store === 'indexeddb', `the data folder lasts in IndexedDB, not "${storage.store}"`);
  return game;
}

// Coins paid in, and the wallet counted up to `total`.
async function earn(game, coins, total) {
  await game.drive({cmd: 'wallet', add_coins: coins});
  await waitFor('the payment to be counted up', async () => (await wallet(game)).Coins === total);
}

// The time from a save to its copy being in IndexedDB, in ms.
async function waitKept(game) {
  const started = Date.now();
  await waitFor('the save to reach IndexedDB', async () => (await game.drive({cmd: 'storage'})).kept,
                {timeoutMs: 10000, everyMs: 5});
  return Date.now() - started;
}

// A tab that no longer owns the save writes its prefs, quits and closes; then the owner
// reloads, to show what is stored now.
const kStaleWrites = [{key: 'PlayerName', string: 'Stale Tab'}, {key: 'Tovrane_Coins', int: 1}];
async function staleTabWritesAndGoes(stale, owner, writes) {
  for (const write of writes) await stale.drive({cmd: 'prefs_set', ...write});
  await stale.drive({cmd: 'quit'});
  await stale.page.close({runBeforeUnload: true});
  await owner.reload('drive');
  await home(owner);
}

test('PersistenceWalletAndPrefsSurviveAReloadAndANewVisit', async (ctx) => {
  const profile = freshProfile();
  try {
    let game = await visit(ctx, profile);
    const start = await wallet(game);
    check(start.Coins === 200 && start.Diamonds === 20,
          `a first visit starts with the default wallet, not ${JSON.stringify(start)}`);
    // The pref rides on the wallet's own saves, as a setting changed just before a reward.
    await game.drive({cmd: 'prefs_set', key: 'PlayerName', string: 'Reload Tester'});
    await game.drive({cmd: 'wallet', add_coins: 135, add_diamonds: 7});
    const expected = {Coins: 335, Diamonds: 27};
    // The wallet counts a payment up over a few frames, saving as it goes.
    await waitFor('the payment to be counted up',
                  async () => JSON.stringify(await wallet(game)) === JSON.stringify(expected));
    const keptMs = await waitKept(game);
    ctx.log(`last save to IndexedDB: ${keptMs} ms (storage polled every 5 ms)`);

    await game.reload('drive');
    await home(game);
    check(JSON.stringify(await wallet(game)) === JSON.stringify(expected),
          `after a reload the wallet is ${JSON.stringify(await wallet(game))}`);
    check((await pref(game, 'PlayerName')) === 'Reload Tester', 'after a reload the name is kept');
    await game.close();

    game = await visit(ctx, profile);
    check(JSON.stringify(await wallet(game)) === JSON.stringify(expected),
          `on a new visit the wallet is ${JSON.stringify(await wallet(game))}`);
    check((await pref(game, 'PlayerName')) === 'Reload Tester', 'on a new visit the name is kept');
    await game.screenshot('home-after-new-visit');
  } finally {
    fs.rmSync(profile, {recursive: true, force: true});
  }
});

test('PersistenceASaveJustBeforeThePageGoesIsThereAfterIt', async (ctx) => {
  const profile = freshProfile();
  try {
    let game = await visit(ctx, profile);
    // A payment is owed in the store from the call on (a new start pays it out), and the
    // page is reloaded at once: the copy is asked for with the save and again when the page
    // is hidden, and nothing waits for it.
    await game.drive({cmd: 'wallet', add_coins: 40});
    await game.reload('drive');
    await home(game);
    await waitFor('the payment made before the reload',
                  async () => (await wallet(game)).Coins === 240, {timeoutMs: 10000});

    // A charge is saved at once, and the tab closed at once; the page opened again in a new
    // tab, and then in the browser started again.
    const r = await game.drive({cmd: 'wallet', deduct_coins: 90});
    check(r.Coins === 150, `charged: ${r.Coins}`);
    await game.page.close({runBeforeUnload: true});
    game.page = await game.browser.newPage();
    game.watch(game.page);
    await game.page.goto(game.site.url('drive'), {waitUntil: 'load', timeout: 30000});
    await home(game);
    check((await wallet(game)).Coins === 150,
          `in a new tab after closing the tab at once: ${(await wallet(game)).Coins}`);
    await game.close();
    game = await visit(ctx, profile);
    check((await wallet(game)).Coins === 150,
          `after starting the browser again: ${(await wallet(game)).Coins}`);
  } finally {
    fs.rmSync(profile, {recursive: true, force: true});
  }
});

// ---- one tab owns the save ----

async function ownerScreen(game) {
  return game.page.evaluate(() => ({
    state: window.tovSaveOwner || null,
    shown: !document.getElementById('owner').hidden,
    text: document.getElementById('owner-message').textContent,
    button: document.getElementById('play-here').hidden ? null
                                                        : document.getElementById('play-here').textContent,
  }));
}

async function waitOwnerScreen(game, state, {timeoutMs = 30000} = {}) {
  return waitFor(`the page to show "${state}"`, async () => {
    const s = await ownerScreen(game);
    return s.state === state && s.shown && s;
  }, {timeoutMs});
}

// A real tap on the page's "Play here instead".
async function tapPlayHere(game) {
  const p = await game.page.evaluate(() => {
    const r = document.getElementById('play-here').getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  });
  await game.tapAt(p);
}

// The same on the "moved" screen, which reloads the page to ask for the save.
async function tapPlayHereToReload(game) {
  const reloaded = game.page.waitForNavigation({waitUntil: 'load', timeout: 30000});
  await tapPlayHere(game);
  await reloaded;
}

test('PersistenceASecondTabTakesTheSaveOverWithTheFirstTabsLastCoins', async (ctx) => {
  const profile = freshProfile();
  try {
    const first = await visit(ctx, profile);
    const second = await ctx.openTab(first);
    const offer = await waitOwnerScreen(second, 'elsewhere');
    check(offer.text === 'Tovrane is open in another tab' && offer.button === 'Play here instead',
          `the second tab shows ${JSON.stringify(offer)}`);
    await sleep(1000);
    check(!(await second.driveReady()), 'the second tab started a game on the same save');
    await second.screenshot('second-tab-open-elsewhere');

    // Coins the first tab earned just now, and a name it has not saved yet. (A tab in the
    // background gets no frames: the first one comes to the front to play.)
    await first.page.bringToFront();
    await earn(first, 75, 275);
    await first.drive({cmd: 'prefs_set', key: 'PlayerName', string: 'First Tab'});

    await second.page.bringToFront();
    await tapPlayHere(second);
    await second.waitForScene('Home Scene', {timeoutMs: 30000});
    const moved = await waitOwnerScreen(first, 'moved');
    check(moved.text === 'Tovrane moved to another tab', `the first tab shows ${JSON.stringify(moved)}`);
    check((await second.drive({cmd: 'storage'})).store === 'indexeddb', 'the second tab saves');
    check((await first.drive({cmd: 'storage'})).store === 'memory', 'the first tab still saves');
    check((await wallet(second)).Coins === 275, `the second tab has ${(await wallet(second)).Coins} coins`);
    check((await pref(second, 'PlayerName')) === 'First Tab', 'the first tab\'s name was lost');
    await first.screenshot('first-tab-moved');
    await second.screenshot('second-tab-playing');

    // The second tab saves on; the first one writes and goes, and must change nothing.
    await earn(second, 25, 300);
    await waitKept(second);
    await staleTabWritesAndGoes(first, second, kStaleWrites);
    check((await wallet(second)).Coins === 300,
          `after the first tab went, the wallet is ${(await wallet(second)).Coins}`);
    check((await pref(second, 'PlayerName')) === 'First Tab', 'the first tab overwrote the name');
  } finally {
    fs.rmSync(profile, {recursive: true, force: true});
  }
});

test('PersistenceClosingTheTabThatOwnsTheSaveLetsAnotherStartOnReload', async (ctx) => {
  const profile = freshProfile();
  try {
    const first = await visit(ctx, profile);
    await earn(first, 40, 240);
    const second = await ctx.openTab(first);
    await waitOwnerScreen(second, 'elsewhere');
    await first.page.close({runBeforeUnload: true});
    await second.reload('drive');
    await home(second);
    check((await ownerScreen(second)).state === 'owner', 'the reloaded tab did not own the save');
    check((await second.drive({cmd: 'storage'})).store === 'indexeddb', 'the reloaded tab does not save');
    check((await wallet(second)).Coins === 240, `the reloaded tab has ${(await wallet(second)).Coins} coins`);
  } finally {
    fs.rmSync(profile, {recursive: true, force: true});
  }
});

// The moved tab's own "Play here instead" takes the save back: it reloads and asks the tab
// that has it now, which hands over in turn.
test('PersistenceTheMovedTabTakesTheSaveBackWithWhatTheOtherTabSaved', async (ctx) => {
  const profile = freshProfile();
  try {
    const first = await visit(ctx, profile);
    const second = await ctx.openTab(first);
    await waitOwnerScreen(second, 'elsewhere');
    await second.page.bringToFront();
    await tapPlayHere(second);
    await home(second);
    await waitOwnerScreen(first, 'moved');

    // The second tab earns coins, saved and copied, and names the player without a save.
    await earn(second, 60, 260);
    await waitKept(second);
    await second.drive({cmd: 'prefs_set', key: 'PlayerName', string: 'Second Tab'});

    await first.page.bringToFront();
    await tapPlayHereToReload(first);
    await home(first);
    const moved = await waitOwnerScreen(second, 'moved');
    check(moved.text === 'Tovrane moved to another tab' && moved.button === 'Play here instead',
          `the second tab shows ${JSON.stringify(moved)}`);
    check((await ownerScreen(first)).state === 'owner', 'the first tab does not own the save');
    check((await first.drive({cmd: 'storage'})).store === 'indexeddb', 'the first tab does not save');
    check((await second.drive({cmd: 'storage'})).store === 'memory', 'the second tab still saves');
    check((await wallet(first)).Coins === 260, `the first tab has ${(await wallet(first)).Coins} coins`);
    check((await pref(first, 'PlayerName')) === 'Second Tab', 'the second tab\'s name was lost');
    await first.screenshot('first-tab-playing-again');
    await second.screenshot('second-tab-moved');

    // The first tab saves on; the second one writes, quits and closes, and changes nothing.
    await earn(first, 15, 275);
    await waitKept(first);
    await staleTabWritesAndGoes(second, first, kStaleWrites);
    check((await wallet(first)).Coins === 275,
          `after the second tab went, the wallet is ${(await wallet(first)).Coins}`);
    check((await pref(first, 'PlayerName')) === 'Second Tab', 'the second tab overwrote the name');
  } finally {
    fs.rmSync(profile, {recursive: true, force: true});
  }
}, {timeoutMs: 180000});

// Runs in the page before its scripts: once the test sets window.tovDeaf, this tab no longer
// hears another tab ask for the save, as when its answer is lost; window.tovAsksNotHeard
// counts what it missed.
function deafWhenTold() {
  const Channel = window.BroadcastChannel;
  window.tovAsksNotHeard = 0;
  window.BroadcastChannel = class extends Channel {
    set onmessage(handler) {
      super.onmessage = (e) => {
        if (window.tovDeaf && e.data === 'take') ++window.tovAsksNotHeard;
        else if (handler) handler.call(this, e);
      };
    }
    get onmessage() {
      return super.onmessage;
    }
  };
}

// The wallet in the profile's IndexedDB, as the next visit will load it.
async function nextVisitsCoins(ctx, profile) {
  const game = await visit(ctx, profile);
  const coins = (await wallet(game)).Coins;
  await game.close();
  return coins;
}

// The owner that does not answer got the save by "Play here instead" itself, and then the
// other tab asks for it back.
test('PersistenceAnOwnerThatDoesNotAnswerHasTheSaveTakenAfterTenSeconds', async (ctx) => {
  const profile = freshProfile();
  try {
    const first = await ctx.open({profile, beforeLoad: deafWhenTold});
    await home(first);
    const second = await ctx.openTab(first);
    await waitOwnerScreen(second, 'elsewhere');
    await second.page.bringToFront();
    await tapPlayHere(second);
    await home(second);
    await waitOwnerScreen(first, 'moved');
    await first.page.bringToFront();
    await tapPlayHereToReload(first);
    await home(first);
    await waitOwnerScreen(second, 'moved');
    await earn(first, 60, 260);
    await waitKept(first);

    await first.page.evaluate(() => { window.tovDeaf = true; });
    await second.page.bringToFront();
    await tapPlayHereToReload(second);
    const waiting = await waitOwnerScreen(second, 'waiting');
    const asked = Date.now();
    check(waiting.text === 'Waiting for the other tab to save…' && waiting.button === null,
          `while it waits the second tab shows ${JSON.stringify(waiting)}`);
    await home(second);
    const waitedMs = Date.now() - asked;
    ctx.log(`the second tab started ${waitedMs} ms after it began to wait`);
    check(waitedMs >= 9500 && waitedMs < 25000, `the save was taken after ${waitedMs} ms, not 10 s`);
    check(await first.page.evaluate(() => window.tovAsksNotHeard) >= 1, 'the first tab heard the ask');
    check(second.console.some((l) => /did not let go of the save within 10 s; taking it/.test(l)),
          'the second tab did not say it took the save');
    check((await second.drive({cmd: 'storage'})).store === 'indexeddb', 'the second tab does not save');
    check((await wallet(second)).Coins === 260, `the second tab has ${(await wallet(second)).Coins} coins`);

    // The silent owner hears it lost the lock: its game stops and it saves nothing more.
    const moved = await waitOwnerScreen(first, 'moved', {timeoutMs: 5000});
    check(moved.text === 'Tovrane moved to another tab', `the first tab shows ${JSON.stringify(moved)}`);
    check((await first.drive({cmd: 'storage'})).store === 'memory', 'the first tab still saves');
    await first.screenshot('silent-owner-after-the-steal');

    await earn(second, 5, 265);
    await waitKept(second);
    await staleTabWritesAndGoes(first, second, [{key: 'Tovrane_Coins', int: 1}]);
    check((await wallet(second)).Coins === 265,
          `after the silent tab went, the wallet is ${(await wallet(second)).Coins}`);
    await second.close();
    await first.close();
    check(await nextVisitsCoins(ctx, profile) === 265, 'the next visit lost the second tab\'s coins');
  } finally {
    fs.rmSync(profile, {recursive: true, force: true});
  }
}, {timeoutMs: 180000});

// A tab whose page stalls for longer than the wait (a long task, a phone that froze it) just
// after a save: its copy of that save is still to run when it wakes, after the other tab
// took the save and saved its own coins.
test('PersistenceAnOwnerThatWakesAfterTheSaveWasTakenOverwritesNothing', async (ctx) => {
  const profile = freshProfile();
  try {
    const first = await visit(ctx, profile);
    await earn(first, 60, 260);
    await waitKept(first);

    const second = await ctx.openTab(first);
    await waitOwnerScreen(second, 'elsewhere');
    // A charge, saved at once, and the page stalls for 20 s before its copy runs.
    let woke = false;
    const stall = first.page.evaluate(() => {
      Module.tovDrive('{"cmd":"wallet","deduct_coins":50}');
      for (const end = Date.now() + 20000; Date.now() < end;) {}
    }).then(() => { woke = true; });
    await second.page.bringToFront();
    await tapPlayHere(second);
    await home(second);
    check((await wallet(second)).Coins === 260, `the second tab has ${(await wallet(second)).Coins} coins`);
    await earn(second, 20, 280);
    await waitKept(second);
    check(!woke, 'the first tab woke before the second one saved (the machine is too slow to tell)');

    await stall;
    await waitOwnerScreen(first, 'moved');
    check((await first.drive({cmd: 'storage'})).store === 'memory', 'the woken tab still saves');
    await sleep(2000);  // what the woken tab was to write, it has written by now
    await first.page.close({runBeforeUnload: true});
    await second.reload('drive');
    await home(second);
    check((await wallet(second)).Coins === 280,
          `after the woken tab, the wallet is ${(await wallet(second)).Coins}`);
    await second.close();
    await first.close();
    check(await nextVisitsCoins(ctx, profile) === 280, 'the next visit lost the second tab\'s coins');
  } finally {
    fs.rmSync(profile, {recursive: true, force: true});
  }
}, {timeoutMs: 180000});

// What a tab keeps in localStorage when the page goes comes back on the next load, unless
// the tab had lost the save by then (it woke after another tab took it): the keeping is
// marked with the owner that wrote it.
test('PersistenceWhatATabKeptAfterItsSaveWasTakenDoesNotComeBack', async (ctx) => {
  const profile = freshProfile();
  try {
    const game = await visit(ctx, profile);
    // A charge, and what the page keeps of it on leaving, taken as it was written.
    const kept = await game.page.evaluate(() => {
      Module.tovDrive('{"cmd":"wallet","deduct_coins":100}');
      window.dispatchEvent(new Event('pagehide'));
      return localStorage.getItem('tovrane data folder, not yet copied');
    });
    check(kept && JSON.parse(kept).owner, `the page kept ${kept && kept.slice(0, 80)}`);
    await waitKept(game);
    await earn(game, 40, 140);
    await waitKept(game);

    // The same, as written by a tab that no longer owns the save: left out.
    await game.page.evaluate((text) => {
      const left = JSON.parse(text);
      left.owner = 'a tab that lost the save';
      localStorage.setItem('tovrane data folder, not yet copied', JSON.stringify(left));
    }, kept);
    await game.reload('drive');
    await home(game);
    check((await wallet(game)).Coins === 140,
          `a lost tab's keeping came back: ${(await wallet(game)).Coins} coins`);
    check(game.console.some((l) => /left out what a tab kept after its save was taken/.test(l)),
          'the page did not say it left it out');
  } finally {
    fs.rmSync(profile, {recursive: true, force: true});
  }
});

// Runs in the page before its scripts: a browser without Web Locks.
function noWebLocks() {
  Object.defineProperty(Navigator.prototype, 'locks', {get: () => undefined, configurable: true});
}

test('PersistenceWithoutWebLocksThePagePlaysUnguardedAndSaves', async (ctx) => {
  const profile = freshProfile();
  try {
    let game = await ctx.open({profile, beforeLoad: noWebLocks});
    await home(game);
    const said = game.console.filter((l) => /cannot keep a second tab off the save \(no Web Locks\)/.test(l));
    check(said.length === 1 && said[0].startsWith('[warn]'), `the console says ${JSON.stringify(said)}`);
    check((await game.drive({cmd: 'storage'})).store === 'indexeddb', 'the game does not save');
    check((await ownerScreen(game)).state === null, 'the page showed a tab-owner screen');
    await earn(game, 45, 245);
    await waitKept(game);
    await game.reload('drive');
    await home(game);
    check((await wallet(game)).Coins === 245, `after a reload the wallet is ${(await wallet(game)).Coins}`);
    await game.drive({cmd: 'wallet', deduct_coins: 100});
    await waitKept(game);
    await game.close();
    game = await ctx.open({profile, beforeLoad: noWebLocks});
    await home(game);
    check((await wallet(game)).Coins === 145, `on a new visit the wallet is ${(await wallet(game)).Coins}`);
  } finally {
    fs.rmSync(profile, {recursive: true, force: true});
  }
});

// ---- IndexedDB that answers too late, and what is not copied into it ----

// Runs in the page before its scripts: IndexedDB's opening of a database is told to the
// page `lateMs` late (window.tovLateOpenAnswered says when), as a slow or stuck profile.
function slowIndexedDb(lateMs) {
  const open = IDBFactory.prototype.open;
  IDBFactory.prototype.open = function (...args) {
    const request = open.apply(this, args);
    let onsuccess = null;
    Object.defineProperty(request, 'onsuccess', {set: (fn) => { onsuccess = fn; }, get: () => onsuccess});
    request.addEventListener('success', (e) => setTimeout(() => {
      window.tovLateOpenAnswered = true;
      if (onsuccess) onsuccess.call(request, e);
    }, lateMs));
    return request;
  };
}

// The data folder's files in the page, each with its size and a sum of its bytes.
async function folderFiles(game) {
  return game.page.evaluate(() => {
    const out = {};
    const walk = (dir) => {
      for (const name of FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const p = `${dir}/${name}`;
        if (FS.isDir(FS.stat(p).mode)) {
          walk(p);
        } else {
          const bytes = FS.readFile(p);
          let sum = 0;
          for (const b of bytes) sum = (sum * 31 + b) >>> 0;
          out[p] = `${bytes.length}:${sum}`;
        }
      }
    };
    walk('/data');
    return out;
  });
}

test('PersistenceAnIndexedDbAnswerAfterTheWaitLeavesTheRunningGameAlone', async (ctx) => {
  const profile = freshProfile();
  try {
    let game = await visit(ctx, profile);
    await earn(game, 135, 335);
    await waitKept(game);
    await game.close();

    game = await ctx.open({profile, beforeLoad: slowIndexedDb, beforeLoadArg: 13000});
    await home(game);
    check((await game.drive({cmd: 'storage'})).store === 'memory',
          'the game did not start from memory after the wait');
    check((await wallet(game)).Coins === 200, `from memory the wallet is ${(await wallet(game)).Coins}`);
    await earn(game, 10, 210);
    const before = await folderFiles(game);
    check(Object.keys(before).some((p) => p.endsWith('/prefs.db')), 'no prefs.db in the folder');
    await waitFor('the late answer', () => game.page.evaluate(() => !!window.tovLateOpenAnswered),
                  {timeoutMs: 30000});
    await waitFor('the page to say it left the answer out',
                  async () => game.console.some((l) => /IndexedDB answered after the wait/.test(l)),
                  {timeoutMs: 10000});
    await sleep(1000);  // what a late load wrote, it has written by now
    const after = await folderFiles(game);
    check(JSON.stringify(after) === JSON.stringify(before),
          `the late answer changed the folder:\n  ${JSON.stringify(before)}\n  ${JSON.stringify(after)}`);
    await earn(game, 5, 215);
    await game.close();

    // Nothing of the visit from memory went into IndexedDB; the saved wallet is there.
    game = await visit(ctx, profile);
    check((await wallet(game)).Coins === 335, `on the next visit the wallet is ${(await wallet(game)).Coins}`);
  } finally {
    fs.rmSync(profile, {recursive: true, force: true});
  }
});

test('PersistenceTheMusicIsKeptOutsideTheSavedFolder', async (ctx) => {
  const game = await visit(ctx, freshProfile());
  await waitFor('the music to be kept', () => game.page.evaluate(
      () => FS.analyzePath('/cache/sounds/music.kept').exists), {timeoutMs: 60000});
  await game.drive({cmd: 'wallet', add_coins: 1});
  await waitKept(game);
  const saved = await game.page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open('/data');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const keys = request.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
      keys.onsuccess = () => resolve(keys.result.map(String));
    };
  }));
  check(saved.some((k) => k.endsWith('/prefs.db')), `IndexedDB holds ${JSON.stringify(saved)}`);
  check(!saved.some((k) => /sounds|music/.test(k)), `the music went into IndexedDB: ${JSON.stringify(saved)}`);
  check(!(await game.page.evaluate(() => FS.analyzePath('/data/sounds').exists)),
        'the music is in the data folder');
});

// What the player keeps in the browser: the wallet and preferences survive a reload and a
// new visit (the browser closed and started again on the same profile), and a save made
// just before the page goes away is there when it comes back.
import fs from 'node:fs';
import {check, freshProfile, test, waitFor} from './harness.mjs';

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

// The time from a save to its copy being in IndexedDB, in ms.
async function waitKept(game) {
  const started = Date.now();
  await waitFor('the save to reach IndexedDB', async () => (await game.drive({cmd: 'storage'})).kept,
                {timeoutMs: 10000, everyMs: 5});
  return Date.now() - started;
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

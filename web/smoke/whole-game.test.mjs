// The whole game through the page: the shop and the wheel on the menu, a match won and a
// match lost, back to the menu each time.
import {check, sleep, test, waitFor} from './harness.mjs';
import {goalNumber, homeFromEnd, kShop, kStart, startMatch, tapWhenStill, waitForHome}
    from './menu.mjs';

async function coins(game) {
  return parseInt(await game.text('coinText'), 10);
}
async function prefInt(game, key) {
  return (await game.drive({cmd: 'prefs', key})).int;
}

test('an outfit bought in the shop is paid and worn, and the wheel pays a spin',
     async ({open, log}) => {
       const game = await open({query: 'drive'});
       await waitForHome(game);

       await tapWhenStill(game, kStart + 'ShopPanel(true)');
       await game.waitShown('shopPanel');
       const outfits = (await game.find('playerHolder')).children;
       check(outfits.length >= 2, 'the shop has a priced outfit');
       const item = kShop + outfits[1];
       const offer = (await game.find(item)).PlayerOutfit;
       check(offer && offer.isLocked, `"${outfits[1]}" is for sale: ${JSON.stringify(offer)}`);
       const wallet = await coins(game);
       check(wallet >= offer.outfitPrice, `a fresh wallet (${wallet}) pays ${offer.outfitPrice}`);
       await game.screenshot('shop');
       await tapWhenStill(game, item);
       await waitFor('the price to be paid', async () => (await coins(game)) === wallet - offer.outfitPrice);
       check(await prefInt(game, 'SelectedSkin') === 1, 'the bought outfit is worn');
       check(!(await game.shown(item + '/priceTag')), 'the bought outfit has no price badge');
       check((await game.find('playerHolder/' + outfits[1])).active, 'the model wears it');
       check(!(await game.find('playerHolder/' + outfits[0])).active, 'the old outfit is off');
       log(`bought "${outfits[1]}" for ${offer.outfitPrice}: ${wallet} -> ${await coins(game)} coins`);
       await game.screenshot('shop-bought');
       await tapWhenStill(game, 'Canvas/shopPanel/Content/ShopPanel(false)');
       await waitFor('the shop to close', async () => !(await game.shown('shopPanel')));

       const wheelButton = kStart + 'OpenPanel';
       check((await game.find(wheelButton)).interactable, 'a first spin is due');
       check(await game.text(wheelButton + '/Text') === 'Claim !', 'the wheel button says so');
       await tapWhenStill(game, wheelButton);
       await game.waitShown('wheelPanel');
       const before = await coins(game);
       await tapWhenStill(game, 'Spin');
       // The lift reaches the game a frame or two after the page sends it.
       await waitFor('the touch on Spin to turn the wheel',
                     async () => (await game.find('SpinWheel')).SpinWheel.spining, {timeoutMs: 2000});
       check(!(await game.find('Spin')).interactable, 'Spin is off while the wheel turns');
       const z0 = (await game.find('wheel')).eulerAngles[2];
       await sleep(1500);
       check((await game.find('wheel')).eulerAngles[2] !== z0, 'the wheel turns');
       await game.screenshot('wheel-turning');
       await waitFor('the wheel to stop', async () => !(await game.find('SpinWheel')).SpinWheel.spining,
                     {timeoutMs: 20000});
       await waitFor('the prize to be paid', async () => (await coins(game)) > before,
                     {timeoutMs: 10000});
       await game.screenshot('wheel-stopped');
       await waitFor('the wheel panel to close', async () => !(await game.shown('wheelPanel')),
                     {timeoutMs: 10000});
       check(!(await game.find(wheelButton)).interactable, 'no second spin the same day');
       log(`the wheel paid ${(await coins(game)) - before} coins; next spin in ` +
           `${await game.text(wheelButton + '/Text')}`);
     },
     {timeoutMs: 180000});

// Puts the player on the floor next to a pickup, then onto it, and waits for it to be taken.
async function collect(game, name, kind) {
  const pickup = await game.find(name);
  check(pickup.found && pickup[kind], `"${name}" is in the match`);
  const [x, , z] = pickup.position;
  await game.drive({cmd: 'move', name: 'Player', position: [x + 3, 0, z]});
  await sleep(100);
  await game.drive({cmd: 'move', name: 'Player', position: [x, 0, z]});
  await waitFor(`"${name}" to be taken`, async () => !(await game.find(name))[kind].colliderEnabled,
                {timeoutMs: 5000});
}

// Puts the player `ahead` units in front of an enemy, at the player's height.
async function inFrontOf(game, enemy, ahead) {
  const e = await game.find(enemy);
  const yaw = (e.eulerAngles[1] * Math.PI) / 180;
  const at = [e.position[0] + ahead * Math.sin(yaw), 1.02, e.position[2] + ahead * Math.cos(yaw)];
  await game.drive({cmd: 'move', name: 'Player', position: at});
}

async function waitForEnd(game, what, keepGoing, timeoutMs) {
  await waitFor(what, async () => {
    if (await game.shown('gameEndPanel')) return true;
    if (keepGoing) await keepGoing();
    return false;
  }, {timeoutMs, everyMs: 150});
}

test('a match won and a match lost, back to the menu each time', async ({open, log}) => {
  const game = await open({query: 'drive'});
  await waitForHome(game);

  const goals = await startMatch(game, {map: 'Mall', mode: 'CoinCollection'});
  const coinGoal = goalNumber(goals, 'Collect Coins ');
  const diamondGoal = goalNumber(goals, 'Collect Diamonds ');
  log(`won match: ${coinGoal} coins and ${diamondGoal} diamonds to collect`);
  for (let i = 0; i < coinGoal; ++i) await collect(game, `Coin : ${i}`, 'Coin');
  for (let i = 0; i < diamondGoal; ++i) await collect(game, `Diamond : ${i}`, 'Diamond');
  await waitForEnd(game, 'the won match to end', null, 10000);
  check(await game.shown('vicotryImage'), 'the end panel says the match was won');
  check(!(await game.shown('loseImage')), 'and not that it was lost');
  check(await game.text('userCoins') === String(coinGoal), 'it counts the coins collected');
  await sleep(800);  // the panel's pop-in
  await game.screenshot('match-won');
  await homeFromEnd(game);
  await game.screenshot('home-after-win');

  await startMatch(game, {map: 'Mall', mode: 'Seek'});
  await waitForEnd(game, 'the seeker to catch the player',
                   () => inFrontOf(game, 'Enemies/Enemy : 0', 2.0), 60000);
  check(await game.shown('loseImage'), 'the end panel says the match was lost');
  check(!(await game.shown('vicotryImage')), 'and not that it was won');
  await sleep(800);
  await game.screenshot('match-lost');
  await homeFromEnd(game);
  await game.screenshot('home-after-loss');
}, {timeoutMs: 300000});

// A phone player's hands on the page: two fingers at once, the phone turned, the key hints
// that mean nothing on a touch screen, and every touch the page's own.
import {check, sleep, test, waitFor} from './harness.mjs';
import {kStart, startMatch, tapWhenStill, waitForHome} from './menu.mjs';

async function player(game) {
  const p = await game.find('Player');
  return {at: p.position, grounded: p.PlayerMovement.isGrounded, moving: p.PlayerMovement.isMoving};
}

// Watches the player in the background until stopped: each sample's position and whether it
// stood on the ground, as often as the page answers.
function watch(game) {
  const samples = [];
  let on = true;
  const done = (async () => {
    while (on) {
      samples.push(await player(game));
      await sleep(15);
    }
  })();
  return {samples, stop: async () => { on = false; await done; }};
}

function takeOffs(samples) {
  let n = 0;
  for (let i = 1; i < samples.length; ++i) n += samples[i - 1].grounded && !samples[i].grounded;
  return n;
}

test('a second finger taps Jump or turns the camera while the first keeps running',
     async ({open, log}) => {
       const game = await open({query: 'drive'});
       await waitForHome(game);
       await startMatch(game, {map: 'Mall', mode: 'Seek'});
       for (const second of [{control: 'JumpButtonClick', drag: 0, jumps: 1},
                             {control: 'MoveCamera', drag: -60, jumps: 0}]) {
         // South of the bench, 18 units of open floor to the south (down the screen).
         await game.drive({cmd: 'move', name: 'Player', position: [0, 1.02, -8]});
         await sleep(300);
         const stick = await game.centreOf('PrimaryJoyStick');
         const other = await game.centreOf(second.control);
         const thumb = (dy) => ({x: stick.x, y: stick.y + dy, id: 7});
         const finger = (dx) => ({x: other.x + dx, y: other.y, id: 8});
         await game.touch('touchStart', [thumb(0)]);
         for (let dy = 20; dy <= 120; dy += 20) {
           await game.touch('touchMove', [thumb(dy)]);
           await sleep(16);
         }
         await sleep(200);
         const seen = watch(game);
         // The second finger goes down, moves and lifts while the thumb keeps moving.
         await game.touch('touchStart', [thumb(120), finger(0)]);
         for (let i = 1; i <= 6; ++i) {
           await game.touch('touchMove', [thumb(120 + (i % 2)), finger((second.drag * i) / 6)]);
           await sleep(16);
         }
         await game.touch('touchEnd', [finger(second.drag)]);
         const lifted = seen.samples.length;
         for (let i = 0; i < 50; ++i) {
           await game.touch('touchMove', [thumb(120 + (i % 2))]);
           await sleep(16);
         }
         await sleep(100);
         await seen.stop();
         const s = seen.samples;
         const z = s.map((p) => p.at[2]);
         log(`${second.control}: ${s.length} samples, z ${z[0].toFixed(2)} -> ` +
             `${z[lifted].toFixed(2)} (second finger up) -> ${z[z.length - 1].toFixed(2)}, ` +
             `${takeOffs(s)} take-off(s), highest ${Math.max(...s.map((p) => p.at[1])).toFixed(2)}`);
         check(s.every((p) => p.moving), 'the player runs in every sample');
         check(z[lifted] < z[0] - 1, `it ran south while the second finger was down (${z[0]} -> ${z[lifted]})`);
         check(z[z.length - 1] < z[lifted] - 2,
               `and on after that finger lifted (${z[lifted]} -> ${z[z.length - 1]})`);
         check(takeOffs(s) === second.jumps, `${second.jumps} jump(s) for ${second.control}`);
         if (second.jumps) await game.screenshot('running-after-a-jump');
         await game.touch('touchEnd', [thumb(120)]);
         await waitFor('the player to stop when the thumb lifts', async () => !(await player(game)).moving,
                       {timeoutMs: 2000});
         const stopped = (await player(game)).at[2];
         await sleep(300);
         check(Math.abs((await player(game)).at[2] - stopped) < 0.01, 'and it stays stopped');
       }
     },
     {timeoutMs: 180000});

// Every touch reaches the game as one it may take: none is given to the browser to scroll,
// also in fullscreen and to the screen's edges.
test('every touch on the page is cancelable, in fullscreen to the corners', async ({open, log}) => {
  const game = await open({query: 'drive', width: 844, height: 390, scale: 2});
  await game.page.evaluate(() => {
    window.tovTouchStarts = [];
    addEventListener('touchstart', (e) => tovTouchStarts.push(e.cancelable), {capture: true});
  });
  await waitForHome(game);
  await game.tapAt({x: 3, y: 3});
  await waitFor('fullscreen after the first tap', () => game.page.evaluate(() => !!document.fullscreenElement),
                {timeoutMs: 5000});
  const {width, height} = await game.canvasMap();
  for (const x of [2, width / 2, width - 2]) {
    for (const y of [2, height / 2, height - 2]) await game.tapAt({x, y}, 30);
  }
  await sleep(200);
  const cancelable = await game.page.evaluate(() => tovTouchStarts);
  log(`${cancelable.length} touches, cancelable: ${cancelable.join(' ')}`);
  check(cancelable.length === 10, 'every touch reached the page');
  check(cancelable.every((c) => c), 'every one of them could be cancelled');
  check(game.notes.length === 0, `the browser noted nothing: ${game.notes.join('; ')}`);
});

// The game is laid out for landscape: when the phone turns anyway the canvas, the menu and
// the outfit beside it follow, and in fullscreen the page asks for landscape.
test('the phone turned: the canvas and the home menu follow, landscape is asked for once',
     async ({open, log}) => {
       const game = await open({query: 'drive', width: 844, height: 390, scale: 2});
       await waitForHome(game);
       const turn = async (width, height, type) => {
         // The device's metrics change as a phone's do when it turns: size and orientation.
         await game.page.setViewport({width, height, deviceScaleFactor: 2, hasTouch: true,
                                      isMobile: true, isLandscape: type.startsWith('landscape')});
         await waitFor(`a ${width}x${height} canvas`, () => game.page.evaluate(
             (w, h) => Module.canvas.width === w * 2 && Module.canvas.height === h * 2 &&
                       Module.canvas.getBoundingClientRect().width === w, width, height),
             {timeoutMs: 5000});
         await sleep(300);  // a frame or two laid out at the new size
         // Nothing of the start panel runs off the canvas, and the outfit stands in it, its
         // middle clear of every control (its rect is its parts' boxes, a little generous).
         const [cw, ch] = [width * 2, height * 2];
         const outfit = (await game.find('playerHolder')).screenBounds;
         check(outfit, 'the outfit is drawn in front of the camera');
         const [ox, oy, ow, oh] = outfit;
         log(`${type}: the outfit at [${outfit.map((v) => v.toFixed(0))}]`);
         check(ox >= 0 && oy >= 0 && ox + ow <= cw && oy + oh <= ch,
               `the outfit [${outfit.map((v) => v.toFixed(0))}] inside ${cw}x${ch}`);
         const core = [ox + ow / 4, oy + oh / 4, ow / 2, oh / 2];
         const content = 'Canvas/startPanel/Content';
         for (const child of (await game.find(content)).children) {
           const r = await game.find(`${content}/${child}`);
           if (!r.activeInHierarchy || !r.screenRect) continue;
           const [x, y, w, h] = r.screenRect;
           check(x >= -0.5 && y >= -0.5 && x + w <= cw + 0.5 && y + h <= ch + 0.5,
                 `"${child}" [${r.screenRect.map((v) => v.toFixed(0))}] inside ${cw}x${ch}`);
           check(x + w <= core[0] || core[0] + core[2] <= x || y + h <= core[1] || core[1] + core[3] <= y,
                 `"${child}" [${r.screenRect.map((v) => v.toFixed(0))}] covers the outfit`);
         }
         const play = (await game.find(kStart + 'PlayButton')).screenRect;
         log(`${type} ${width}x${height}: canvas ${cw}x${ch}, Play at [${play.map((v) => v.toFixed(0))}]`);
         await game.screenshot(`home-${type}`);
         return play;
       };
       const upright = await turn(390, 844, 'portraitPrimary');
       check(upright[2] < 780 / 2, 'upright the menu is laid out smaller, to the narrow side');
       // A touch finds the Play button where the game now draws it. (Before any fullscreen:
       // headless Chromium cannot turn its own window, only the page's emulated screen.)
       await tapWhenStill(game, kStart + 'PlayButton');
       await game.waitShown('mapSelectionPanel');
       await game.drive({cmd: 'click', path: 'Canvas/mapSelectionPanel/Content/MapSelectionPanel(false)'});
       await waitFor('the start panel again', () => game.shown('startPanel'));
       const sideways = await turn(844, 390, 'landscapePrimary');
       check(sideways[2] > upright[2], 'turned back, the menu grows again');

       // That first tap asked for fullscreen, and then for landscape, which this browser
       // refuses; out of fullscreen and back in it is asked again, and said no more.
       const lockSaid = () => game.console.filter((l) => /landscape refused/.test(l)).length;
       await waitFor('the landscape lock to be asked for', async () => lockSaid() > 0,
                     {timeoutMs: 5000});
       await game.page.evaluate(() => document.exitFullscreen());
       await game.tapAt({x: 3, y: 3});
       await waitFor('fullscreen again', () => game.page.evaluate(() => !!document.fullscreenElement),
                     {timeoutMs: 5000});
       await sleep(300);
       check(lockSaid() === 1, `the refusal is said once (${lockSaid()})`);
     },
     {timeoutMs: 120000});

// Keyboard hints under Jump and Shape: for a player with keys, not for one with a finger.
test('the key hints under Jump show on a desktop and with a key, not after a touch',
     async ({open, log}) => {
       const hintOf = async (game) => `${(await game.find('JumpButtonClick')).path}/Key`;
       const desktop = await open({query: 'drive&map=Mall&mode=Seek', touch: false});
       await desktop.waitForScene('Gameplay', {timeoutMs: 60000});
       await desktop.waitShown('instructionsPanel');
       await desktop.drive({cmd: 'click', name: 'LetsStartTheGame'});
       await desktop.waitShown('gameplayUI');
       let hint = await hintOf(desktop);
       check(await desktop.shown(hint), 'a desktop shows "Space" under Jump');
       await desktop.screenshot('desktop-hints');
       await desktop.close();

       // A phone's page, started by the driver: no touch yet, but nothing to press keys on.
       const phone = await open({query: 'drive&map=Mall&mode=Seek'});
       await phone.waitForScene('Gameplay', {timeoutMs: 60000});
       await phone.waitShown('instructionsPanel');
       await phone.drive({cmd: 'click', name: 'LetsStartTheGame'});
       await phone.waitShown('gameplayUI');
       await sleep(300);
       hint = await hintOf(phone);
       check(!(await phone.shown(hint)), 'a touch-only screen starts with no key under Jump');
       check(await phone.shown('JumpButtonClick'), 'but Jump itself is there');
       await phone.screenshot('touch-no-hints');
       await phone.page.keyboard.press('KeyQ');
       await waitFor('the hint back after a key', () => phone.shown(hint), {timeoutMs: 3000});
       check(await phone.text(hint) === 'Space', 'it names Space');
       await phone.screenshot('after-a-key-hints');
       await phone.tapAt({x: 640, y: 200});
       await waitFor('the hint gone after a tap', async () => !(await phone.shown(hint)),
                     {timeoutMs: 3000});
       await phone.screenshot('after-a-tap-no-hints');
       log('hints: desktop shown; phone hidden, shown after a key, hidden after a tap');
     },
     {timeoutMs: 180000});

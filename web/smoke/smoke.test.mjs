// The web build's smoke test: the real page, real touches, the game read through its driver.
import {check, sleep, test, waitFor} from './harness.mjs';
import {flatDistance, kStart, startMatch, tapWhenStill, waitForHome} from './menu.mjs';

test('a match starts from the menu by touch and a drag on the stick moves the player',
     async ({open, log}) => {
       const game = await open({query: 'drive'});
       const menuAt = await waitForHome(game);
       log(`home menu interactive ${menuAt.toFixed(0)} ms after navigation`);
       await game.screenshot('home-menu');

       await startMatch(game, {map: 'Mall', mode: 'Seek'});
       const player = await game.find('Player');
       check(player.found && player.activeInHierarchy, 'the match has a player');
       const before = player.position;

       // The stick's rect is where a press may land; push it up (forward) and hold.
       const stick = await game.centreOf('PrimaryJoyStick');
       const canvas = await game.canvasMap();
       check(stick.x < canvas.left + canvas.width / 2, 'the move stick is on the left half');
       let moving = false;
       await game.drag(stick, {x: stick.x, y: stick.y - 80}, {
         whileHeld: async () => {
           await sleep(300);
           moving = (await game.find('Player')).PlayerMovement?.isMoving === true;
           await sleep(900);
         },
       });
       const after = (await game.find('Player')).position;
       const moved = flatDistance(before, after);
       log(`the player moved ${moved.toFixed(2)} units from [${before}] to [${after}]`);
       check(moving, 'the player is moving while the stick is held');
       check(moved > 1.0, `the drag moved the player (${moved.toFixed(2)} units)`);
       await game.screenshot('match');
     },
     {timeoutMs: 180000});

// A phone's screen: CSS pixels smaller than the game's drawing buffer, so a touch reaches the
// right control only when the page and the game agree on the scale between them.
test('on a phone-sized screen at two device pixels per CSS pixel the menu takes touches',
     async ({open}) => {
       const game = await open({query: 'drive', width: 844, height: 390, scale: 2});
       await waitForHome(game);
       const canvas = await game.canvasMap();
       check(Math.abs(canvas.sx - 0.5) < 0.01 && Math.abs(canvas.sy - 0.5) < 0.01,
             `the drawing buffer is twice the CSS size: ${JSON.stringify(canvas)}`);
       await game.screenshot('phone-home');
       await tapWhenStill(game, kStart + 'PlayButton');
       await game.waitShown('mapSelectionPanel');
       await tapWhenStill(game, 'Canvas/mapSelectionPanel/Content/MapSelectionPanel(false)');
       await waitFor('the start panel again', async () => !(await game.shown('mapSelectionPanel')) &&
                                                         (await game.shown('startPanel')));
     },
     {timeoutMs: 120000});

// A phone player's hands on the page: two fingers at once, the phone turned, the key hints
// that mean nothing on a touch screen, and every touch the page's own.
import {check, sleep, test, waitFor} from './harness.mjs';
import {kStart, startMatch, tapWhenStill, waitForHome} from './menu.mjs';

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

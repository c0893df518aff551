// The home menu's road into a match, pressed by touch as a player would.
import {check, waitFor} from './harness.mjs';

export const kStart = 'Canvas/startPanel/Content/';
export const kCards = 'Canvas/mapSelectionPanel/Content/Cards/';
export const kModes = 'Canvas/modeSelectionPanel/Content/Modes/';
export const kShop = 'Canvas/shopPanel/Content/Outfits/';

// Waits for the home menu with its Play button ready for a touch; the page's milliseconds
// since navigation when it was.
export async function waitForHome(game, {timeoutMs = 30000} = {}) {
  await game.waitForScene('Home Scene', {timeoutMs});
  await waitFor('the Play button', async () => {
    const play = await game.find(kStart + 'PlayButton');
    return play.found && play.activeInHierarchy && play.interactable;
  }, {timeoutMs, everyMs: 10});
  return game.page.evaluate(() => performance.now());
}

// Waits until a control has stopped moving (panels pop in with a scale tween): the same
// rect over a few frames. On a slow machine two reads can fall within one frame, which
// would say nothing, so a read counts only once the game has drawn frames since the last.
export async function waitStill(game, nameOrPath, {timeoutMs = 10000} = {}) {
  let last = null;
  await waitFor(`"${nameOrPath}" to come to rest`, async () => {
    const {frame} = await game.drive({cmd: 'scene'});
    if (last && frame - last.frame < 3) return false;
    const r = await game.find(nameOrPath);
    if (!r.found || !r.activeInHierarchy || !r.screenRect) {
      last = null;
      return false;
    }
    const same = last && r.screenRect.every((v, i) => Math.abs(v - last.rect[i]) < 0.5);
    last = {frame, rect: r.screenRect};
    return same;
  }, {timeoutMs, everyMs: 60});
}

export async function tapWhenStill(game, nameOrPath, options) {
  await waitStill(game, nameOrPath, options);
  await game.tap(nameOrPath);
}

// Play, a map card, a mode: the match loads; then the goals panel's start button.
export async function startMatch(game, {map = 'Mall', mode = 'Seek'} = {}) {
  await tapWhenStill(game, kStart + 'PlayButton');
  await game.waitShown('mapSelectionPanel');
  await tapWhenStill(game, `${kCards}${map}/ModeSelection(true)`);
  await game.waitShown('modeSelectionPanel');
  await tapWhenStill(game, kModes + mode);
  await game.waitForScene('Gameplay', {timeoutMs: 60000});
  await game.waitShown('instructionsPanel');
  const goals = await game.text('infoText');
  await tapWhenStill(game, 'LetsStartTheGame');
  await game.waitShown('gameplayUI');
  // The match's controls pop in while the goals panel shrinks away over them: a touch
  // before both settle lands beside the stick or on the closing panel.
  await waitFor('the goals panel to close', async () => !(await game.shown('instructionsPanel')));
  await waitStill(game, 'PrimaryJoyStick');
  return goals;
}

// The end panel's Home button, back to the menu.
export async function homeFromEnd(game) {
  await tapWhenStill(game, 'Canvas/gameEndPanel/Content/GoToHome');
  await waitForHome(game);
}

export function flatDistance(a, b) {
  return Math.hypot(a[0] - b[0], a[2] - b[2]);
}

export function goalNumber(goals, label) {
  const at = goals.indexOf(label);
  check(at >= 0, `the goals name "${label}": ${JSON.stringify(goals)}`);
  return parseInt(goals.slice(at + label.length), 10);
}

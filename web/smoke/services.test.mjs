// The game's services in the browser, with the browser's own services in place
// ({"cmd":"services","set":"normal"}): the home menu's Share, Like and Rate buttons tapped
// by a finger, against stand-ins for navigator.share, navigator.clipboard and window.open
// that record what the game handed them and whether the tap's user activation was still
// alive (the browser opens a share sheet or a pop-up only then). The ad simulator draws
// its overlay in the page as on the desktop.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {check, test, waitFor} from './harness.mjs';

const kStart = 'Canvas/startPanel/Content/';

// The home menu once its buttons stand still (the panel pops in with a scale tween).
async function waitForHome(game) {
  await game.waitForScene('Home Scene', {timeoutMs: 30000});
  let last = null;
  await waitFor('the home menu to come to rest', async () => {
    const r = await game.find(kStart + 'PlayButton');
    if (!r.found || !r.activeInHierarchy || !r.screenRect) return false;
    const same = last && r.screenRect.every((v, i) => Math.abs(v - last[i]) < 0.5);
    last = r.screenRect;
    return same;
  }, {everyMs: 60});
}

// page.evaluate hands the page a user activation of its own (puppeteer evaluates with
// userGesture), which would hide whether the tap's activation reached the game's call.
// These reads hand it none.
async function quietly(game, fn, ...args) {
  const r = await game.cdp.send('Runtime.evaluate', {
    expression: `(${fn})(...${JSON.stringify(args)})`,
    awaitPromise: true,
    returnByValue: true,
    userGesture: false,
  });
  if (r.exceptionDetails) throw new Error(`in the page: ${r.exceptionDetails.text}`);
  return r.result.value;
}

async function quietDrive(game, command) {
  const line = JSON.stringify(command);
  const reply = JSON.parse(await quietly(game, async (l) => String(await Module.tovDrive(l)), line));
  if (!reply.ok) throw new Error(`${line} -> ${reply.error}`);
  return reply;
}

// A finger on a control once no activation is left from earlier evaluations: whatever
// activation the game's call then sees came from this tap.
async function tapWithOnlyItsOwnActivation(game, nameOrPath) {
  const at = await game.centreOf(nameOrPath);
  await waitFor('earlier user activation to run out',
                () => quietly(game, () => !navigator.userActivation.isActive),
                {timeoutMs: 15000, everyMs: 250});
  await game.tapAt(at);
}

const kRateLink = /^https:\/\/play\.google\.com\/store\/apps\/details\?id=\S+$/;

// Replaces the page's share sheet, clipboard and pop-ups as `how` says:
//   share: 'resolve' | the name of the DOMException it rejects with | null (no Web Share)
//   clipboard: true (writeText) | false (none: the copy command, stubbed too)
// Every call lands in globalThis.tovCalls.
async function stubBrowser(game, how) {
  await game.page.evaluate((how) => {
    const calls = (globalThis.tovCalls = []);
    const active = () => navigator.userActivation.isActive;
    const define = (object, name, value) =>
      Object.defineProperty(object, name, {value, configurable: true, writable: true});
    define(window, 'open', (url, target, features) => {
      calls.push({api: 'open', url, target, features, active: active()});
      return null;
    });
    if (how.share) {
      define(navigator, 'canShare', (data) => !!data);
      define(navigator, 'share', (data) => {
        const call = {api: 'share', keys: Object.keys(data).sort(), title: data.title,
                      text: data.text, url: data.url, active: active(), files: []};
        calls.push(call);
        for (const file of data.files || []) {
          const entry = {name: file.name, type: file.type, size: file.size};
          call.files.push(entry);
          // The browser itself reads the picture back.
          createImageBitmap(file).then((b) => { entry.width = b.width; entry.height = b.height; },
                                       (e) => { entry.error = String(e); });
        }
        if (how.share === 'resolve') return Promise.resolve();
        return Promise.reject(new DOMException('refused by the test', how.share));
      });
    } else {
      define(navigator, 'share', undefined);
    }
    if (how.clipboard) {
      define(navigator, 'clipboard', {writeText: (text) => {
        calls.push({api: 'writeText', text});
        return Promise.resolve();
      }});
    } else {
      define(navigator, 'clipboard', undefined);
      define(document, 'execCommand', (command) => {
        const el = document.activeElement;
        calls.push({api: 'execCommand', command, tag: el && el.tagName,
                    selected: el && el.value !== undefined ?
                        el.value.substring(el.selectionStart, el.selectionEnd) : null});
        return true;
      });
    }
  }, how);
}

async function calls(game, api) {
  return (await quietly(game, () => globalThis.tovCalls)).filter((c) => c.api === api);
}

// The home menu with the browser's services in; `how` as stubBrowser's.
async function homeWithBrowserServices(ctx, how) {
  const game = await ctx.open({query: 'drive'});
  await waitForHome(game);
  await game.drive({cmd: 'services', set: 'normal'});
  await stubBrowser(game, how);
  return game;
}

// The share results recorded from event index `since` on, once `count` are there.
async function shareResults(game, since, count = 1) {
  return waitFor(`${count} share result(s)`, async () => {
    const {events} = await quietDrive(game, {cmd: 'events', since});
    const results = events.filter((e) => e.kind === 'share_result').map((e) => e.result);
    return results.length >= count && results;
  }, {timeoutMs: 10000});
}

async function nextEvent(game) {
  return (await quietDrive(game, {cmd: 'events'})).next;
}

test('services: a tapped Share reaches the browser share sheet with the capture as a PNG', async (ctx) => {
  const game = await homeWithBrowserServices(ctx, {share: 'resolve', clipboard: true});
  const since = await nextEvent(game);
  await tapWithOnlyItsOwnActivation(game, kStart + 'ShareUs');
  check((await shareResults(game, since)).join() === 'shared', 'a resolved share is "shared"');
  const [share] = await calls(game, 'share');
  ctx.log(`share: ${JSON.stringify(share)}`);
  check(share.active, 'the tap\'s user activation was alive when the game called navigator.share');
  check(share.keys.join() === 'files,text,title,url', `share data keys: ${share.keys}`);
  check(share.title === 'Tovrane', `title: ${share.title}`);
  check(kRateLink.test(share.url), `the store link as the url: ${share.url}`);
  check(share.text && !share.text.includes('http'), `the text without the link: ${share.text}`);
  check(share.files.length === 1 && share.files[0].type === 'image/png' &&
            share.files[0].name === 'screenshot.png', `one PNG file: ${JSON.stringify(share.files)}`);
  const canvas = await game.page.evaluate(() => {
    const c = Module.canvas;
    return {width: c.width, height: c.height};
  });
  const picture = await waitFor('the browser to decode the picture', async () => {
    const [s] = await calls(game, 'share');
    return (s.files[0].width || s.files[0].error) && s.files[0];
  });
  check(picture.width === canvas.width && picture.height === canvas.height,
        `the capture decodes at the canvas's size ${canvas.width}x${canvas.height}: ` +
            JSON.stringify(picture));
  await game.screenshot('share-done');
});

test('services: a cancelled Web Share is not shared; with no tap there is no activation', async (ctx) => {
  const game = await homeWithBrowserServices(ctx, {share: 'AbortError', clipboard: true});
  let since = await nextEvent(game);
  await tapWithOnlyItsOwnActivation(game, kStart + 'ShareUs');
  check((await shareResults(game, since)).join() === 'not_shared', 'AbortError is "not_shared"');

  // The driver's click is no browser input: the stand-in must see no activation, or the
  // check of the tapped share would prove nothing.
  await waitFor('the tap\'s activation to run out',
                () => quietly(game, () => !navigator.userActivation.isActive),
                {timeoutMs: 15000, everyMs: 250});
  since = await nextEvent(game);
  await quietDrive(game, {cmd: 'click', path: kStart + 'ShareUs'});
  await shareResults(game, since);
  const shares = await calls(game, 'share');
  check(shares.length === 2, `two shares: ${shares.length}`);
  check(shares[0].active && !shares[1].active,
        `activation: tapped ${shares[0].active}, clicked by the driver ${shares[1].active}`);
});

test('services: without Web Share the capture is downloaded and the text copied', async (ctx) => {
  const game = await homeWithBrowserServices(ctx, {share: null, clipboard: true});
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'tovrane-downloads-'));
  try {
    const cdp = await game.browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    const since = await nextEvent(game);
    await game.tap(kStart + 'ShareUs');
    check((await shareResults(game, since)).join() === 'shared', 'a download is "shared"');
    const file = path.join(downloads, 'screenshot.png');
    await waitFor('the download', () => fs.existsSync(file) && fs.statSync(file).size > 0);
    const png = fs.readFileSync(file);
    check(png.subarray(1, 4).toString() === 'PNG', 'the download is a PNG');
    const size = [png.readUInt32BE(16), png.readUInt32BE(20)];
    ctx.log(`downloaded ${png.length} bytes, ${size.join('x')}`);
    if (ctx.shots) {
      fs.mkdirSync(ctx.shots, {recursive: true});
      fs.copyFileSync(file, path.join(ctx.shots, 'downloaded-share.png'));
    }
    check(size[0] > 0 && size[1] > 0, `a picture: ${size}`);
    const [copied] = await calls(game, 'writeText');
    check(copied && /\n/.test(copied.text) && kRateLink.test(copied.text.split('\n').pop()),
          `the text with its store link copied: ${copied && JSON.stringify(copied.text)}`);
  } finally {
    fs.rmSync(downloads, {recursive: true, force: true});
  }
});

test('services: without navigator.clipboard the text goes through a selected textarea', async (ctx) => {
  const game = await homeWithBrowserServices(ctx, {share: null, clipboard: false});
  const cdp = await game.browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'deny'});
  const since = await nextEvent(game);
  await game.tap(kStart + 'ShareUs');
  await shareResults(game, since);
  const [copy] = await calls(game, 'execCommand');
  check(copy && copy.command === 'copy' && copy.tag === 'TEXTAREA',
        `the copy command on a textarea: ${JSON.stringify(copy)}`);
  check(kRateLink.test(copy.selected.split('\n').pop()), `the text selected: ${copy.selected}`);
  const left = await game.page.evaluate(() => document.querySelectorAll('textarea').length);
  check(left === 0, `the textarea is gone: ${left}`);
});

for (const [button, link] of [['rateUs', kRateLink], ['likeUs', /^https:\/\/www\.facebook\.com\/tovranegames$/]]) {
  test(`services: ${button} opens its web page in a new tab without an opener`, async (ctx) => {
    const game = await homeWithBrowserServices(ctx, {share: 'resolve', clipboard: true});
    await tapWithOnlyItsOwnActivation(game, kStart + button);
    const [opened] = await waitFor('the link', async () => {
      const o = await calls(game, 'open');
      return o.length && o;
    });
    ctx.log(`opened: ${JSON.stringify(opened)}`);
    check(link.test(opened.url), `the page: ${opened.url}`);
    check(opened.target === '_blank' && opened.features === 'noopener',
          `a new tab without an opener: ${opened.target} ${opened.features}`);
    check(opened.active, 'opened while the tap\'s activation was alive');
  });
}

test('services: the ad simulator draws its rewarded ad over the page and pays', async (ctx) => {
  const game = await homeWithBrowserServices(ctx, {share: 'resolve', clipboard: true});
  const since = await nextEvent(game);
  await game.tap(kStart + 'WatchAdToGetCoins');
  await game.waitShown('AdCard', {timeoutMs: 5000});
  await game.screenshot('rewarded-ad');
  const paid = await waitFor('the rewarded ad to finish', async () => {
    const {events} = await game.drive({cmd: 'events', since});
    return events.find((e) => e.kind === 'ad_result');
  }, {timeoutMs: 15000});
  check(paid.type === 'rewarded_video' && paid.rewarded === true, `paid: ${JSON.stringify(paid)}`);
  await waitFor('the card to go', async () => !(await game.shown('AdCard')));
});

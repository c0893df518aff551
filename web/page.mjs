// The page around the game: checks what the browser must have, loads the navigation module
// with the game (tovrane.js), shows progress until the first frame, and hands the game
// the page's life: gestures for fullscreen, page hide/show as focus loss/gain.
// The game reads its options from the address itself (?map=Mall&drive, see ArgsFromQuery).
const $ = (id) => document.getElementById(id);
const canvas = $('canvas');
const times = {start: performance.now()};
window.tovTimes = times;  // for tests: start, gameLoaded, firstFrame (ms since the page began)

function showError(text) {
  $('loading').hidden = true;
  $('message').textContent = text;
  $('error').hidden = false;
  window.tovError = text;
}

function setProgress(fraction, text) {
  $('fill').style.width = `${Math.round(Math.min(Math.max(fraction, 0), 1) * 100)}%`;
  if (text !== undefined) $('status').textContent = text;
}

// What the game cannot run without. Threads need shared memory, which a browser gives only
// to a cross-origin isolated page (web/serve.mjs sends the headers).
function missingFeature() {
  if (typeof SharedArrayBuffer === 'undefined' || !window.crossOriginIsolated) {
    return 'This page is not cross-origin isolated, so the browser gives it no shared memory ' +
        '(SharedArrayBuffer) for the game\'s threads. Serve it with scripts/web.sh, which ' +
        'sends the Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy headers.';
  }
  if (!document.createElement('canvas').getContext('webgl2')) {
    return 'This browser has no WebGL 2, which the game draws with. Try an up-to-date ' +
        'Chrome, Firefox or Safari, and check that hardware acceleration is on.';
  }
  return null;
}

// One tab owns the save (src/platform/core/web/data_folder.js), which tells the page here.
const kOwnerScreens = {
  elsewhere: {text: 'Tovrane is open in another tab', button: true},
  waiting: {text: 'Waiting for the other tab to save…', button: false},
  moved: {text: 'Tovrane moved to another tab', button: true},
};
function showSaveOwner(state, onPlayHere) {
  window.tovSaveOwner = state;  // for tests
  const screen = kOwnerScreens[state];
  $('owner').hidden = !screen;
  if (!screen) return;
  $('loading').hidden = true;
  $('owner-message').textContent = screen.text;
  const button = $('play-here');
  button.hidden = !screen.button;
  button.disabled = false;
  button.onclick = () => {
    button.disabled = true;
    onPlayHere();
  };
}

let running = false;  // the game's first frame is on screen
let visible = !document.hidden;
function reportVisible(now) {
  if (!running || now === visible) return;
  visible = now;
  Module._tov_page_visible(now ? 1 : 0);
}
document.addEventListener('visibilitychange', () => reportVisible(!document.hidden));
window.addEventListener('pagehide', () => reportVisible(false));
window.addEventListener('pageshow', () => reportVisible(!document.hidden));

// A phone's first touch asks for fullscreen and, where the browser allows, landscape.
const phone = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
const kFullscreenDelayMs = 1000;  // a browser keeps a tap's activation for some seconds
// The game is laid out for a landscape screen (1920x1080 scaled to fit). Most browsers lock
// only in fullscreen, many not even then; the game still plays upright, so a refusal is
// said once on the console and otherwise let be.
let lockRefusalSaid = false;
function lockLandscape() {
  const orientation = screen.orientation;
  if (!orientation || typeof orientation.lock !== 'function') return;
  orientation.lock('landscape').catch((e) => {
    if (lockRefusalSaid) return;
    lockRefusalSaid = true;
    console.info(`The screen stays unlocked: landscape refused (${(e && e.name) || e})`);
  });
}
function goFullscreen() {
  const root = document.documentElement;
  if (!phone || document.fullscreenElement || !root.requestFullscreen) return;
  root.requestFullscreen({navigationUI: 'hide'})
      .then(lockLandscape, () => {});  // fullscreen refused or unsupported: play as the page is
}
// Fullscreen takes the tap's user activation, which the game's Share, Rate and Like need
// for the browser's share sheet and new tab a few frames later: it waits until they had it
// (a tap they used leaves none, and the next tap asks again).
document.addEventListener('pointerup', () => setTimeout(goFullscreen, kFullscreenDelayMs),
                          {capture: true});
canvas.addEventListener('contextmenu', (e) => e.preventDefault());
// Some browsers size the viewport only after the rotation: resize again once it settled.
window.addEventListener('orientationchange',
                        () => setTimeout(() => window.dispatchEvent(new Event('resize')), 200));

let dependencies = 0;
window.Module = {
  canvas,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  // The game's log lines of one frame, as one message: a message per line, with the stack
  // a warning carries, cost more than the frame itself.
  tovLog: (lines) => console.log(lines.endsWith('\n') ? lines.slice(0, -1) : lines),
  // Emscripten's download reports: "Downloading data... (loaded/total)".
  setStatus: (text) => {
    const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
    if (m) setProgress(0.05 + 0.85 * (Number(m[1]) / Number(m[2])), 'Loading the game…');
  },
  monitorRunDependencies: (left) => {
    dependencies = Math.max(dependencies, left);
    if (left === 0) setProgress(0.95, 'Starting…');
  },
  onRuntimeInitialized: () => { times.gameLoaded = performance.now(); },
  tovFirstFrame: () => {
    times.firstFrame = performance.now();
    running = true;
    $('loading').hidden = true;
    reportVisible(!document.hidden);
  },
  tovShowError: showError,
  tovShowSaveOwner: (state, onPlayHere) => {
    showSaveOwner(state, onPlayHere);
    if (state === 'owner' && !running) $('loading').hidden = false;
  },
  onAbort: (what) => showError(`The game stopped: ${what}`),
};

function start() {
  const missing = missingFeature();
  if (missing) return showError(missing);
  setProgress(0.05, 'Loading the game…');
  // The navigation module loads alongside the game's download; main() waits for it.
  const navigation = import('./recast/recast-navigation.wasm.js')
      .then(({default: Recast}) => Recast())
      .then((recast) => { globalThis.tovRecast = recast; });
  Module.preRun = [() => {
    Module.addRunDependency('navigation');
    navigation.then(() => Module.removeRunDependency('navigation'),
                    (e) => showError(`The navigation module could not be loaded: ${e && e.message || e}`));
  }];
  const script = document.createElement('script');
  script.src = 'tovrane.js';
  script.onerror = () => showError('tovrane.js could not be loaded.');
  document.body.appendChild(script);
}

start();

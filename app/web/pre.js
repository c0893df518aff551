// The browser build's files, as the game looks for them: the packaged maps (the .data file
// holds them under /assets). Plain ES5: emscripten 3.1.6's optimiser reads this file.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (!ENV['TOVRANE_ASSETS_DIR']) ENV['TOVRANE_ASSETS_DIR'] = '/assets';
});

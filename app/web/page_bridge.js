// The game's calls to its page (web/page.mjs sets the Module.tov* hooks). Plain ES5:
// emscripten 3.1.6's optimiser reads this file.
mergeInto(LibraryManager.library, {
  // A frame's log lines, each ending in a newline.
  tov_page_log: function (lines) {
    if (Module['tovLog']) Module['tovLog'](UTF8ToString(lines));
  },
  tov_page_show_error: function (text) {
    if (Module['tovShowError']) Module['tovShowError'](UTF8ToString(text));
  },
  // SDL's web audio calls these two from its inline JS, which pulls in no library code.
  tov_page_first_frame__deps: ['$autoResumeAudioContext', '$dynCall'],
  tov_page_first_frame: function () {
    if (Module['tovFirstFrame']) Module['tovFirstFrame']();
  },
  // Module.tovDrive(line) -> reply, answered by the driver between two frames.
  tov_page_expose_driver: function (on) {
    if (!on) {
      delete Module['tovDrive'];
      return;
    }
    Module['tovDrive'] = function (line) {
      return ccall('tov_drive', 'string', ['string'], [String(line)]);
    };
  }
});

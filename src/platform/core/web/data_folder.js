// The data folder between visits. Emscripten's IDBFS is an in-memory folder with a copy in
// the page's IndexedDB: it is loaded from there before main() runs, and copied back when
// the game asks (after each save, see data_sync.h) and when the page is hidden or left.
// Plain ES5: emscripten 3.1.6's optimiser processes this file.
(function () {
  // The pthread workers load this script too; the file system is the main thread's.
  if (Module['ENVIRONMENT_IS_PTHREAD']) return;

  // A lost IndexedDB (private windows, a broken profile) can leave the load unanswered: the
  // game then starts from memory rather than never.
  var kLoadWaitMs = 10000;
  var dir = '';

  function call(name, args) {
    var sp = stackSave();
    try {
      Module['_' + name].apply(null, args.map(function (a) {
        return typeof a === 'string' ? allocateUTF8OnStack(a) : a;
      }));
    } finally {
      stackRestore(sp);
    }
  }

  function loaded(note) {
    if (note) console.warn('data folder ' + dir + ': ' + note + '; kept in memory only');
    // Told before main, once the runtime is up, so the game log has it too.
    addOnPreMain(function () {
      call('tov_data_folder_loaded', [note ? 0 : 1, note || '']);
    });
  }

  Module['tovCopyDataFolder'] = function () {
    // After the current task, so that the saves of one frame make one copy.
    setTimeout(function () {
      var started = Date.now();
      var finish = function (err) {
        if (err) console.warn('data folder ' + dir + ': copy to IndexedDB failed: ' + err);
        Module['tovLastCopyMs'] = Date.now() - started;
        call('tov_data_folder_copied', [err ? 0 : 1]);
      };
      try {
        FS.syncfs(false, finish);
      } catch (e) {
        finish(e);
      }
    }, 0);
  };

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    // Emscripten 3.1.6 leaves a file replaced by a rename in its name cache: once the file
    // that replaced it is deleted, lookups find the old one again, bytes and all. Every
    // "write a temporary, rename it over" save would bring back old saves that way.
    var rename = FS.rename;
    FS.rename = function (oldPath, newPath) {
      var replaced = null;
      try {
        replaced = FS.lookupPath(newPath).node;
      } catch (e) {}
      rename(oldPath, newPath);
      if (replaced && replaced !== FS.lookupPath(newPath).node) FS.destroyNode(replaced);
    };

    // Programs that never write to the data folder (some tests) leave out its code.
    if (!Module['_tov_data_folder_path']) return;
    dir = UTF8ToString(Module['_tov_data_folder_path']());
    FS.mkdirTree(dir);
    if (ENVIRONMENT_IS_NODE) return;  // tests: a plain in-memory folder, quietly
    // Without IndexedDB, IDBFS aborts the whole program instead of failing the load.
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      loaded('this browser has no IndexedDB');
      return;
    }
    try {
      FS.mount(IDBFS, {}, dir);
    } catch (e) {
      loaded('cannot mount IndexedDB (' + e + ')');
      return;
    }
    addRunDependency('tov-data-folder');
    var settled = false;
    var settle = function (note) {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      loaded(note);
      removeRunDependency('tov-data-folder');
    };
    var timer = setTimeout(function () {
      settle('IndexedDB did not answer within ' + kLoadWaitMs / 1000 + ' s');
    }, kLoadWaitMs);
    try {
      FS.syncfs(true, function (err) {
        settle(err ? 'loading from IndexedDB failed (' + err + ')' : '');
      });
    } catch (e) {
      settle('loading from IndexedDB failed (' + e + ')');
    }

    var hidden = function () {
      if (runtimeInitialized) call('tov_data_folder_hidden', []);
    };
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') hidden();
    });
    window.addEventListener('pagehide', hidden);
  });
})();

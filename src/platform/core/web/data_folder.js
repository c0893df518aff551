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

  var mount = null;   // the folder's IDBFS mount
  var copied = null;  // its files and their times as the last copy (or the load) left them
  var saving = false;  // loaded from IndexedDB, and the save has not moved to another tab
  // What changed since the last copy, kept in localStorage when the page goes: Chromium
  // drops an IndexedDB transaction still running when a page is reloaded or closed, and
  // localStorage is written at once. The next visit puts it back into the folder.
  var kLeftKey = 'tovrane data folder, not yet copied';
  var kLeftBudget = 1024 * 1024;  // bytes of files kept that way; the smallest go first
  var leftAt = 0;                 // when the page last kept changes there (Date.now())

  // The folder's files and their times now (IDBFS answers at once).
  function listFolder() {
    var local = null;
    var failure = null;
    IDBFS.getLocalSet(mount, function (err, set) {
      failure = err;
      local = set;
    });
    if (failure) throw failure;
    return local;
  }

  function changedSince(local, known) {
    return Object.keys(local.entries).filter(function (path) {
      var was = known[path];
      return !was || was['timestamp'].getTime() !== local.entries[path]['timestamp'].getTime();
    });
  }

  // Writes into IndexedDB what changed since the last copy, in one transaction whose
  // requests are all made before this returns.
  function copyChanges(done) {
    var listedAt = Date.now();
    var local = listFolder();
    IDBFS.reconcile(local, {type: 'remote', db: IDBFS.dbs[mount.mountpoint], entries: copied},
                    function (err) {
                      // A copy that ends after the save moved away changes nothing.
                      if (!err && saving) {
                        copied = local.entries;
                        // What the page kept on leaving is in IndexedDB now.
                        if (leftAt && listedAt >= leftAt) {
                          localStorage.removeItem(kLeftKey);
                          leftAt = 0;
                        }
                      }
                      done(err);
                    });
  }

  // A copy the game asked for: after the current task, so that the saves of one frame make
  // one copy.
  Module['tovCopyDataFolder'] = function () {
    setTimeout(function () {
      if (!saving) return;  // the save moved to another tab meanwhile
      var started = Date.now();
      var finish = function (err) {
        if (err) console.warn('data folder ' + dir + ': copy to IndexedDB failed: ' + err);
        Module['tovLastCopyMs'] = Date.now() - started;
        call('tov_data_folder_copied', [err ? 0 : 1]);
      };
      try {
        copyChanges(finish);
      } catch (e) {
        finish(e);
      }
    }, 0);
  };

  function toBase64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  function fromBase64(text) {
    var chars = atob(text);
    var bytes = new Uint8Array(chars.length);
    for (var i = 0; i < chars.length; ++i) bytes[i] = chars.charCodeAt(i);
    return bytes;
  }

  // What changed since the last copy, into localStorage (written at once).
  function keepInLocalStorage() {
    var local = listFolder();
    var files = changedSince(local, copied)
                    .map(function (path) {
                      return {path: path, node: FS.lookupPath(path).node};
                    })
                    .filter(function (f) {
                      return FS.isFile(f.node.mode);
                    })
                    .map(function (f) {
                      f.bytes = MEMFS.getFileDataAsTypedArray(f.node);
                      return f;
                    })
                    .sort(function (a, b) {
                      return a.bytes.length - b.bytes.length;
                    });
    var left = {owner: mark, files: {}, gone: []};  // whose it is: see takeBackWhatWasLeft
    var size = 0;
    files.forEach(function (f) {
      if ((size += f.bytes.length) > kLeftBudget) return;
      left.files[f.path] = {time: local.entries[f.path]['timestamp'].getTime(),
                            bytes: toBase64(f.bytes)};
    });
    Object.keys(copied).forEach(function (path) {
      if (!local.entries[path]) left.gone.push(path);
    });
    if (!Object.keys(left.files).length && !left.gone.length) return;
    localStorage.setItem(kLeftKey, JSON.stringify(left));
    leftAt = Date.now();
  }

  // The page is hidden or left: its changes since the last copy go into IndexedDB (which
  // may not finish) and into localStorage (which does).
  function copyBeforeLeaving() {
    if (!saving) return;
    try {
      copyChanges(function (err) {
        if (err) console.warn('data folder ' + dir + ': copy on leaving failed: ' + err);
      });
      keepInLocalStorage();
    } catch (e) {
      console.warn('data folder ' + dir + ': keeping the changes on leaving failed: ' + e);
    }
  }

  // Puts back into the folder what the last visit kept on leaving, with its times, so the
  // first copy writes it into IndexedDB.
  function takeBackWhatWasLeft() {
    var text = localStorage.getItem(kLeftKey);
    if (!text) return false;
    var left = JSON.parse(text);
    // Kept by a tab that had lost the save by then (see markTheSave): older than what was
    // loaded. What the owner before this tab kept, or a page without marks, comes back.
    if (mark && left.owner && left.owner !== markBefore) {
      localStorage.removeItem(kLeftKey);
      console.warn('data folder ' + dir + ': left out what a tab kept after its save was taken');
      return false;
    }
    Object.keys(left.files).forEach(function (path) {
      var file = left.files[path];
      FS.mkdirTree(PATH.dirname(path));
      FS.writeFile(path, fromBase64(file.bytes));
      FS.utime(path, file.time, file.time);
    });
    left.gone.forEach(function (path) {
      try {
        FS.unlink(path);
      } catch (e) {}
    });
    leftAt = Date.now();
    return true;
  }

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
    addRunDependency('tov-data-folder');
    ownTheSave(load);
  });

  // Loads the folder, then lets main() run.
  function load() {
    var settled = false;
    var timer = null;
    var settle = function (note) {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      loaded(note);
      removeRunDependency('tov-data-folder');
    };
    // Without IndexedDB, IDBFS aborts the whole program instead of failing the load.
    if (typeof indexedDB === 'undefined' || !indexedDB) return settle('this browser has no IndexedDB');
    try {
      mount = FS.mount(IDBFS, {}, dir).mount;
    } catch (e) {
      return settle('cannot mount IndexedDB (' + e + ')');
    }
    timer = setTimeout(function () {
      settle('IndexedDB did not answer within ' + kLoadWaitMs / 1000 + ' s');
    }, kLoadWaitMs);
    // Past the wait the game runs from memory, on files of its own: an answer this late
    // writes nothing into the folder under it, and IndexedDB keeps the saved copy for the
    // next visit (this one copies nothing into it).
    ['storeLocalEntry', 'removeLocalEntry'].forEach(function (name) {
      var write = IDBFS[name];
      IDBFS[name] = function () {
        if (settled && !saving) return arguments[arguments.length - 1](null);
        return write.apply(IDBFS, arguments);
      };
    });
    var answeredLate = function () {
      console.warn('data folder ' + dir + ': IndexedDB answered after the wait; left out, ' +
                   'the saved copy stays there for the next visit');
    };
    var populate = function () {
      if (settled) return answeredLate();
      FS.syncfs(true, function (err) {
        if (settled) return answeredLate();
        if (!err) {
          copied = listFolder().entries;
          saving = true;
          try {
            if (takeBackWhatWasLeft()) {
              setTimeout(function () {
                copyChanges(function (err) {
                  if (err) console.warn('data folder ' + dir + ': copy failed: ' + err);
                });
              }, 0);
            }
          } catch (e) {
            console.warn('data folder ' + dir + ': what the last visit left could not be put ' +
                         'back: ' + e);
          }
        }
        settle(err ? 'loading from IndexedDB failed (' + err + ')' : '');
      });
    };
    try {
      if (guarded) markTheSave(function () { return !settled; }, populate);
      else populate();
    } catch (e) {
      settle('loading from IndexedDB failed (' + e + ')');
    }

    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') copyBeforeLeaving();
    });
    window.addEventListener('pagehide', copyBeforeLeaving);
  }

  // One tab owns the save. Two tabs that each loaded the folder would each copy their own
  // wallet into IndexedDB, the last copy winning; so a second tab starts no game but offers
  // to take the save over: the first tab then stops its game, copies what it has not yet
  // copied, stops saving, and only then lets go, so the second one loads its last coins.
  // The owner holds a Web Lock (Chromium, Firefox, Safari 15.4 and the phones' browsers of
  // those); the offer goes over a BroadcastChannel.
  var kOwnerLock = 'tovrane-save';
  var kTakeWaitMs = 10000;  // an owner that does not let go by then (a frozen tab) loses it
  var kTakeOnStart = 'tovrane: take the save';  // sessionStorage, set by "Play here instead"
  var channel = null;
  var movedAway = false;
  var guarded = false;  // this tab holds the lock

  // The page's screens for it (web/page.mjs): 'elsewhere', 'waiting', 'owner', 'moved'.
  function show(state, onPlayHere) {
    if (Module['tovShowSaveOwner']) Module['tovShowSaveOwner'](state, onPlayHere);
  }

  function ownTheSave(start) {
    if (!navigator.locks || typeof BroadcastChannel === 'undefined') {
      console.warn('data folder ' + dir + ': this browser cannot keep a second tab off the ' +
                   'save (no Web Locks); with two tabs open the last to save wins');
      return start();
    }
    channel = new BroadcastChannel(kOwnerLock);
    var hold = function () {
      guarded = true;
      show('owner');
      return new Promise(function (letGo) {
        channel.onmessage = function (e) {
          if (e.data === 'take') handOver(letGo);
        };
        start();
      });
    };
    var take = function () {
      show('waiting');
      var waiting = new AbortController();
      var timer = setTimeout(function () {
        console.warn('data folder ' + dir + ': the other tab did not let go of the save within ' +
                     kTakeWaitMs / 1000 + ' s; taking it');
        waiting.abort();
        navigator.locks.request(kOwnerLock, {steal: true}, hold).catch(lost);
      }, kTakeWaitMs);
      var granted = false;
      navigator.locks.request(kOwnerLock, {signal: waiting.signal}, function () {
        granted = true;
        clearTimeout(timer);
        return hold();
      }).catch(function (e) {
        // Before the grant an abort is the wait given up above; after it, a tab that took
        // the lock from this one (it breaks a held lock with the same AbortError).
        if (granted || e.name !== 'AbortError') lost(e);
      });
      channel.postMessage('take');
    };
    var asked = false;
    navigator.locks.request(kOwnerLock, {ifAvailable: true}, function (lock) {
      asked = true;
      if (lock) return hold();
      console.log('data folder ' + dir + ': the game is open in another tab; not loaded here');
      if (sessionStorage.getItem(kTakeOnStart)) {
        sessionStorage.removeItem(kTakeOnStart);
        take();
      } else {
        show('elsewhere', take);
      }
      return null;
    }).catch(function (e) {
      if (asked) return lost(e);
      // Locks refused to this page (some privacy settings): play unguarded rather than not.
      console.warn('data folder ' + dir + ': cannot keep a second tab off the save (' + e + ')');
      start();
    });
  }

  // The lock alone cannot stop a tab whose lock was taken while its page stalled (a long
  // task, a phone that froze it): it wakes with copies and a hand-over still to run, before
  // it hears of the loss. So the owner marks the folder's IndexedDB as its own before
  // loading, and each write of a tab first reads the mark in the same transaction: once
  // another tab marked it, the write is undone whole and the tab stops saving. The mark it
  // replaced says whose leftovers in localStorage (keepInLocalStorage) may come back.
  var kMarkKey = 'tovrane: the tab that owns the save';  // no timestamp: no file to IDBFS
  var mark = null;        // this tab's, once written
  var markBefore = null;  // the one it replaced: the tab that owned the save before

  // `wanted()`: the load still waits (past its wait the game runs on files of its own, and
  // what another visit left stays for the next one).
  function markTheSave(wanted, done) {
    var mine = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
    IDBFS.getDB(mount.mountpoint, function (err, db) {
      if (err || !wanted()) return done();  // the load says why
      var unmarked = function (e) {
        console.warn('data folder ' + dir + ': cannot mark the save as this tab\'s (' + e +
                     '); a tab that stalls could still write over it');
        done();
      };
      try {
        var t = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        var store = t.objectStore(IDBFS.DB_STORE_NAME);
        var before = store.get(kMarkKey);
        var found = null;
        before.onsuccess = function () {
          if (!wanted()) return;
          found = before.result ? before.result.owner : '';
          store.put({owner: mine}, kMarkKey);
        };
        t.oncomplete = function () {
          if (found !== null) {
            mark = mine;
            markBefore = found || null;
            fence(db);
          }
          done();
        };
        t.onabort = function () {
          unmarked(t.error);
        };
      } catch (e) {
        unmarked(e);
      }
    });
  }

  function fence(db) {
    var transaction = db.transaction;
    db.transaction = function (stores, mode) {
      var t = transaction.apply(db, arguments);
      if (mode !== 'readwrite') return t;
      var check = t.objectStore(IDBFS.DB_STORE_NAME).get(kMarkKey);
      check.onsuccess = function () {
        if (!check.result || check.result.owner === mark) return;  // cleared: nobody's
        t.abort();
        if (!movedAway) {
          movedAway = true;
          if (Module['_tov_page_hand_over']) Module['_tov_page_hand_over']();
        }
        stopSaving('another tab took the save while this one did not answer; what this tab ' +
                   'did since stays here');
      };
      return t;
    };
  }

  // Another tab asked for the save: the game stops, the copy catches up, then the lock goes.
  function handOver(letGo) {
    if (movedAway) return;
    movedAway = true;
    if (Module['_tov_page_hand_over']) Module['_tov_page_hand_over']();
    var done = function (err) {
      if (err) console.warn('data folder ' + dir + ': the last copy before handing over failed: ' +
                            err + '; the other tab takes it from localStorage');
      stopSaving('the save moved to another tab');
      letGo();
    };
    if (!saving) return done(null);
    try {
      keepInLocalStorage();  // in case the copy fails
      copyChanges(done);
    } catch (e) {
      done(e);
    }
  }

  // The lock was taken without asking (an owner that did not answer) or could not be had.
  function lost(e) {
    if (movedAway) return;
    movedAway = true;
    if (Module['_tov_page_hand_over']) Module['_tov_page_hand_over']();
    stopSaving('the save was taken by another tab (' + (e && e.message || e) + ')');
  }

  var stopped = false;
  function stopSaving(why) {
    if (stopped) return;
    stopped = true;
    saving = false;  // nothing more goes out of this page: no copies, nothing kept on leaving
    console.log('data folder ' + dir + ': ' + why + '; this tab saves nothing more');
    if (Module['_tov_data_folder_handed_over']) call('tov_data_folder_handed_over', []);
    show('moved', function () {
      sessionStorage.setItem(kTakeOnStart, '1');
      location.reload();
    });
  }
})();

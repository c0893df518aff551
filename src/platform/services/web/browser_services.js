// The page's side of the services: links, the clipboard and the share sheet. window,
// document and navigator live on the page's main thread, so every call runs there (one
// from another thread waits for it). Plain ES5: emscripten's optimiser reads this file.
mergeInto(LibraryManager.library, {
  $tovWeb__deps: ['tov_web_log', 'tov_web_share_done', 'free'],
  $tovWeb: {
    SHARED: 1,
    NOT_SHARED: 2,

    // One line in the game's log.
    log: function(line) {
      var text = allocateUTF8(line);
      _tov_web_log(text);
      _free(text);
    },

    describe: function(error) {
      if (!error) return 'no reason given';
      return (error.name || 'Error') + (error.message ? ': ' + error.message : '');
    },

    // The game checked the link already; this keeps anything else from becoming a page.
    isWebPage: function(url) { return /^https?:\/\/[^\s\/?#@]+([\/?#][^\s]*)?$/i.test(url); },

    // The hidden-textarea copy, for browsers without navigator.clipboard.
    copyByCommand: function(text) {
      if (typeof document === 'undefined' || !document.body || !document.execCommand) return false;
      var area = document.createElement('textarea');
      area.value = text;
      area.setAttribute('readonly', '');
      area.style.position = 'fixed';
      area.style.top = '0';
      area.style.left = '0';
      area.style.opacity = '0';
      var focused = document.activeElement;
      document.body.appendChild(area);
      area.focus();
      area.select();
      var copied = false;
      try {
        copied = document.execCommand('copy');
      } catch (e) {
        copied = false;
      }
      document.body.removeChild(area);
      // The canvas takes the keys again.
      if (focused && focused.focus) focused.focus();
      return copied;
    },

    // Failures are logged the way the desktop's clipboard logs them.
    copy: function(text) {
      var refused = function(reason) {
        tovWeb.log('share: the clipboard refused the text: ' + reason);
      };
      var clipboard = typeof navigator !== 'undefined' ? navigator.clipboard : undefined;
      if (clipboard && typeof clipboard.writeText === 'function') {
        var written;
        try {
          written = clipboard.writeText(text);
        } catch (e) {
          written = Promise.reject(e);
        }
        Promise.resolve(written).then(null, function(e) { refused(tovWeb.describe(e)); });
      } else if (!tovWeb.copyByCommand(text)) {
        refused('the browser has no clipboard to write to');
      }
    },

    // Saves the picture through the browser's download; false when it cannot.
    download: function(blob, name) {
      if (typeof document === 'undefined' || !document.body || typeof URL === 'undefined' ||
          !URL.createObjectURL) {
        return false;
      }
      var href = URL.createObjectURL(blob);
      var link = document.createElement('a');
      link.href = href;
      link.download = name;
      link.style.display = 'none';
      document.body.appendChild(link);
      link.click();
      document.body.removeChild(link);
      // The download has read the picture long before this.
      setTimeout(function() { URL.revokeObjectURL(href); }, 60000);
      return true;
    },

    share: function(id, title, text, url, picture, name) {
      var done = function(code) { _tov_web_share_done(id, code); };
      var nav = typeof navigator !== 'undefined' ? navigator : undefined;
      if (url && !tovWeb.isWebPage(url)) url = '';
      if (nav && typeof nav.share === 'function') {
        var data = {};
        if (title) data.title = title;
        if (text) data.text = text;
        if (url) data.url = url;
        if (picture && typeof File === 'function' && typeof nav.canShare === 'function') {
          var file = new File([picture], name, {type: 'image/png'});
          var files = false;
          try {
            files = nav.canShare({files: [file]});
          } catch (e) {
            files = false;
          }
          if (files) data.files = [file];
        }
        var shared;
        try {
          shared = nav.share(data);
        } catch (e) {
          shared = Promise.reject(e);
        }
        Promise.resolve(shared).then(function() { done(tovWeb.SHARED); }, function(e) {
          // AbortError: the player closed the sheet. Anything else the browser refused.
          if (!e || e.name !== 'AbortError') {
            tovWeb.log('share: the browser did not share: ' + tovWeb.describe(e));
          }
          done(tovWeb.NOT_SHARED);
        });
        return;
      }
      if (picture && !tovWeb.download(picture, name)) {
        tovWeb.log('share: the browser can neither share nor download the picture');
        done(tovWeb.NOT_SHARED);
        return;
      }
      var all = [text, url].filter(function(part) { return part; }).join('\n');
      if (all) tovWeb.copy(all);
      done(picture || all ? tovWeb.SHARED : tovWeb.NOT_SHARED);
    },
  },

  tov_web_open_url__proxy: 'sync',
  tov_web_open_url__deps: ['$tovWeb'],
  tov_web_open_url: function(urlPtr) {
    var url = UTF8ToString(urlPtr);
    if (!tovWeb.isWebPage(url)) {
      tovWeb.log('links: the page refused to open ' + url);
      return 0;
    }
    if (typeof window === 'undefined' || typeof window.open !== 'function') {
      tovWeb.log('links: no browser window to open ' + url);
      return 0;
    }
    try {
      // With noopener the browser hands back no window, so a blocked pop-up looks the same
      // as an opened one.
      window.open(url, '_blank', 'noopener');
    } catch (e) {
      tovWeb.log('links: the browser could not open ' + url + ': ' + tovWeb.describe(e));
      return 0;
    }
    return 1;
  },

  tov_web_copy_text__proxy: 'sync',
  tov_web_copy_text__deps: ['$tovWeb'],
  tov_web_copy_text: function(textPtr) { tovWeb.copy(UTF8ToString(textPtr)); },

  tov_web_share__proxy: 'sync',
  tov_web_share__deps: ['$tovWeb', 'tov_web_share_done'],
  tov_web_share: function(id, titlePtr, textPtr, urlPtr, png, pngSize, namePtr) {
    try {
      // slice: a Blob cannot be made over the threads' shared memory, and the bytes are
      // freed when the call returns.
      var picture = pngSize > 0 ?
          new Blob([HEAPU8.slice(png, png + pngSize)], {type: 'image/png'}) : null;
      tovWeb.share(id, UTF8ToString(titlePtr), UTF8ToString(textPtr), UTF8ToString(urlPtr),
                   picture, UTF8ToString(namePtr) || 'tovrane.png');
    } catch (e) {
      // Thrown into the game it would end it; the share is only lost.
      tovWeb.log('share: the page could not share: ' + tovWeb.describe(e));
      _tov_web_share_done(id, tovWeb.NOT_SHARED);
    }
  },
});

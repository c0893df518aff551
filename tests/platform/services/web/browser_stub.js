// Stand-ins for window.open, navigator.clipboard and navigator.share, set up by the tests
// through tovBrowser.setUp(json) on the page's thread; every call is written to
// tovBrowser.calls. Plain ES5: emscripten's optimiser reads this file.
var tovBrowser = {
  calls: [],
  pending: 0,  // pictures still being read

  setUp: function(json) {
    var how = JSON.parse(json);
    tovBrowser.calls = [];
    tovBrowser.pending = 0;
    globalThis.window = how.window ? {open: tovBrowser.open} : undefined;
    var nav = {};
    if (how.clipboard) nav.clipboard = {writeText: tovBrowser.answer('writeText', how.clipboard)};
    if (how.share === 'throw') {
      Object.defineProperty(nav, 'share', {get: function() { throw new Error('broken page'); }});
    } else if (how.share) {
      nav.share = tovBrowser.answer('share', how.share);
      nav.canShare = function(data) {
        tovBrowser.calls.push({api: 'canShare', files: data.files.length});
        return how.canShareFiles;
      };
    }
    globalThis.navigator = nav;
  },

  open: function(url, target, features) {
    tovBrowser.calls.push({api: 'open', url: url, target: target, features: features});
    return null;
  },

  // A function that records its call and settles as `how` says: "resolve", "never", or
  // the name of the error it rejects with. (share: "throw" makes reading it throw.)
  answer: function(api, how) {
    return function(arg) {
      var call = {api: api};
      if (api === 'writeText') call.text = arg;
      if (api === 'share') tovBrowser.recordShare(call, arg);
      tovBrowser.calls.push(call);
      if (how === 'resolve') return Promise.resolve();
      if (how === 'never') return new Promise(function() {});
      var error = new Error('refused by the test');
      error.name = how;
      return Promise.reject(error);
    };
  },

  recordShare: function(call, data) {
    call.keys = Object.keys(data).sort();
    call.title = data.title;
    call.text = data.text;
    call.url = data.url;
    call.files = (data.files || []).map(function(file) {
      var entry = {name: file.name, type: file.type};
      tovBrowser.pending++;
      file.arrayBuffer().then(function(buffer) {
        entry.bytes = Array.prototype.slice.call(new Uint8Array(buffer));
        tovBrowser.pending--;
      });
      return entry;
    });
  },
};
globalThis.tovBrowser = tovBrowser;

// The page's loader, the one script index.html names: it fetches the show's two files,
// velmorashine.js.gz and velmorashine.wasm.gz (gzip-compressed at build time, so that any
// server sends them small), unpacks them with the browser's own DecompressionStream, runs
// the show's script and hands it the wasm. It reports the download's progress and says in
// one line when a file is missing, damaged or cut short, or the browser cannot unpack it.
//
//   VelmoraLoader.onProgress(function (loaded, total) {...});  // bytes of both files; total
//                                                              // 0 while a length is unknown
//   VelmoraLoader.onFailure(function (line) {...});            // instead of the line below
//   VelmoraLoader.instantiate(imports)   // a promise of {instance, module}: the wasm
//                                        // (for Module.instantiateWasm)
//
// Without an onFailure handler (the show's script may be what failed) the line goes to
// index.html's velmoraFail, or else replaces the canvas in the #message paragraph, and
// window.velmoraState becomes 'error'.
'use strict';

var Module = typeof Module !== 'undefined' ? Module : {};

var VelmoraLoader = (function () {
  var files = ['velmorashine.js.gz', 'velmorashine.wasm.gz'];
  var loaded = [0, 0], totals = [0, 0];
  var progressHandlers = [], failureHandlers = [];
  var failure = null;
  var instantiate = null;
  var AGAIN = ': reload, or ask the site to replace it.';

  function report() {
    var sum = loaded[0] + loaded[1];
    var total = totals[0] && totals[1] ? totals[0] + totals[1] : 0;
    progressHandlers.forEach(function (f) { f(sum, total); });
  }

  function fail(line) {
    if (failure !== null) return;  // the first failure is the one to say
    failure = line;
    console.error('velmorashine: ' + line);
    if (failureHandlers.length) {
      failureHandlers.forEach(function (f) { f(line); });
      return;
    }
    showFailure();
  }

  function showFailure() {
    if (typeof window.velmoraFail === 'function') {
      window.velmoraFail(failure);
      return;
    }
    var canvas = document.getElementById('show'), message = document.getElementById('message');
    if (canvas) canvas.hidden = true;
    if (message) {
      message.textContent = failure;
      message.hidden = false;
    }
    window.velmoraState = 'error';
  }

  function LoadError(line) {
    this.line = line;
  }

  function isGzip(bytes) {
    return bytes.length >= 2 && bytes[0] === 0x1f && bytes[1] === 0x8b;
  }

  // One file's bytes as the server sent them, counted as they arrive.
  function download(k) {
    var name = files[k];
    return fetch(name, {credentials: 'same-origin'}).catch(function (e) {
      throw new LoadError(name + ' could not be loaded (' + e.message + ')' + AGAIN);
    }).then(function (response) {
      if (!response.ok) {
        throw new LoadError(name + ' could not be loaded (HTTP ' + response.status +
                            (response.statusText ? ' ' + response.statusText : '') + ')' + AGAIN);
      }
      // A server that compresses the file again has the browser undo that: the length it
      // gives is then not of the bytes read here.
      var encoding = response.headers.get('Content-Encoding');
      var length = Number(response.headers.get('Content-Length'));
      var known = (!encoding || encoding === 'identity') && length > 0;
      totals[k] = known ? length : 0;
      var reader = response.body.getReader(), chunks = [];
      function next() {
        return reader.read().then(function (step) {
          if (step.done) return new Blob(chunks);
          chunks.push(step.value);
          loaded[k] += step.value.length;
          report();
          return next();
        });
      }
      return next().catch(function (e) {
        throw new LoadError(name + ' was cut short while loading (' + e.message + ')' + AGAIN);
      }).then(function (blob) {
        if (known && blob.size !== length) {
          throw new LoadError(name + ' is incomplete (' + blob.size + ' of ' + length +
                              ' bytes)' + AGAIN);
        }
        totals[k] = blob.size;
        return blob.arrayBuffer();
      });
    });
  }

  // The file unpacked: gzip's own check (CRC-32 and length) finds a damaged or cut file.
  // A file that arrives unpacked already (a server that labelled it gzip-encoded) is used
  // as it came.
  function unpack(k, raw) {
    var name = files[k];
    var bytes = new Uint8Array(raw);
    if (!isGzip(bytes)) return Promise.resolve(raw);
    var stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    // The stream's error says no more than "Failed to fetch".
    return new Response(stream).arrayBuffer().catch(function () {
      throw new LoadError(name + ' is damaged or incomplete' + AGAIN);
    });
  }

  function fetchFile(k) {
    return download(k).then(function (raw) { return unpack(k, raw); });
  }

  function start() {
    if (typeof fetch !== 'function' || typeof DecompressionStream !== 'function' ||
        typeof WebAssembly !== 'object') {
      // index.html has said so already where it checks.
      fail('Velmorashine needs a newer browser: this one lacks fetch, DecompressionStream ' +
           'or WebAssembly.');
      return;
    }
    var failed = function (e) {
      fail(e instanceof LoadError ? e.line : String(e && e.message || e));
    };
    var script = fetchFile(0);
    // The wasm is compiled as soon as it is unpacked, while the script is still on its way.
    var wasm = fetchFile(1).then(function (bytes) {
      var head = new Uint8Array(bytes, 0, Math.min(4, bytes.byteLength));
      if (head.length < 4 || head[0] !== 0 || head[1] !== 0x61 || head[2] !== 0x73 || head[3] !== 0x6d)
        throw new LoadError(files[1] + ' is damaged (not WebAssembly)' + AGAIN);
      return WebAssembly.compile(bytes).catch(function (e) {
        throw new LoadError(files[1] + ' is damaged or incomplete (' + e.message + ')' + AGAIN);
      });
    });
    wasm.catch(failed);
    instantiate = function (imports) {
      return wasm.then(function (module) {
        return WebAssembly.instantiate(module, imports).then(function (instance) {
          return {instance: instance, module: module};
        }, function (e) {
          throw new LoadError(files[1] + ' does not start (' + e.message + ')' + AGAIN);
        });
      });
    };
    // The show's script instantiates the wasm through this (or the page's own) instead
    // of fetching it.
    Module.instantiateWasm = function (imports, receive) {
      instantiate(imports).then(function (r) { receive(r.instance, r.module); }).catch(failed);
      return {};
    };
    script.then(function (text) {
      if (failure !== null) return;  // the wasm failed first: the show's script stays out
      var element = document.createElement('script');
      var url = URL.createObjectURL(new Blob([text], {type: 'text/javascript'}));
      element.src = url;
      element.onload = function () {
        URL.revokeObjectURL(url);
        // A failure of the wasm while the script was on its way: said again over what the
        // page's script set up when it ran.
        if (failure !== null && !failureHandlers.length) showFailure();
      };
      element.onerror = function () {
        URL.revokeObjectURL(url);
        fail(files[0] + ' does not run' + AGAIN);
      };
      document.body.appendChild(element);
    }).catch(failed);
  }

  if (!window.velmoraTooOld) start();  // index.html has said the browser is too old
  return {
    instantiate: function (imports) {
      return instantiate ? instantiate(imports) : Promise.reject(new LoadError(failure));
    },
    // f(loaded, total) now and after each piece of either file arrives.
    onProgress: function (f) {
      progressHandlers.push(f);
      var total = totals[0] && totals[1] ? totals[0] + totals[1] : 0;
      f(loaded[0] + loaded[1], total);
    },
    // f(line) for a failure, now if one happened already.
    onFailure: function (f) {
      failureHandlers.push(f);
      if (failure !== null) f(failure);
    },
    failure: function () { return failure; }
  };
})();

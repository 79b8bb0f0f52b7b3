// The page around the show (linked in front of the program's own script): the canvas's
// size, the cards, the download's progress (loader.js), the clock the show reads,
// the viewer's keys and clicks, full screen, a lost WebGL context, and every failure
// said in one line. ?start=MS begins the show later, ?t=MS draws one still.
//
// window.velmoraState says where the page is: loading, waiting, playing, paused, ended,
// still, nowebgl or error.
//
// What the viewer does:
//   click or key (but F, Escape)  starts the show; after the end plays it again; one
//                                 given while loading is kept and starts it when ready;
//                                 a click brings back a sound the browser held back
//   Space                         pauses and resumes picture and sound together
//   Left, Right                   10 s back or on (the picture of the moment at once)
//   F, double-click, the button   full screen on and off
//   Escape                        leaves full screen; when not in full screen, ends the show
(function () {
  'use strict';
  var SHOW_MS = 245000;
  var SEEK_MS = 10000;
  var CONTROLS_MS = 2000;  // the controls stay this long after the mouse stops
  var canvas = document.getElementById('show');
  var card = document.getElementById('card');
  var cardLine = document.getElementById('line');
  var bar = document.getElementById('bar');
  var controls = document.getElementById('controls');
  var status = document.getElementById('status');
  var fullscreenButton = document.getElementById('fullscreen');
  var message = document.getElementById('message');

  var failed = false;
  // One line on the page in place of everything else, and on the console.
  function fail(line) {
    if (failed) return;
    failed = true;
    console.error('velmorashine: ' + line);
    window.velmoraFail(line);
  }
  Module.velmoraFail = fail;
  if (window.velmoraState === 'error') failed = true;  // a browser too old (index.html)
  window.velmoraState = failed ? 'error' : 'loading';

  // ?t=MS and ?start=MS: whole milliseconds of the show.
  var params = new URLSearchParams(window.location.search);
  function moment(name, most) {
    if (!params.has(name)) return -1;
    var value = params.get(name);
    if (/^[0-9]{1,6}$/.test(value) && Number(value) <= most) return Number(value);
    fail('?' + name + '=' + value + ' is not a moment of the show: give whole milliseconds from 0 to ' +
         most + '.');
    return -1;
  }
  var stillMs = moment('t', SHOW_MS);
  var startMs = Math.max(0, moment('start', SHOW_MS - 1));
  // A still is the picture alone, until the mouse moves.
  if (stillMs >= 0) controls.classList.add('away');

  // The page's state for its tests: the sound and the clock of the last frame.
  var sound = null;      // the soundtrack, once mixed (null: the show runs silently)
  var soundOn = false;   // the sound plays and is the clock
  var clockMs = 0;       // without sound: the show time at clockAt
  var clockAt = 0;
  var lastClock = 0;     // the show time the last frame was drawn for
  var lastClockAt = 0;   // and performance.now() when it was read
  window.velmoraSound = function () { return sound; };
  window.velmoraLastClock = function () { return [lastClock, lastClockAt]; };
  window.velmoraTimes = {};  // performance.now() when the page reached each state

  function setState(s) {
    window.velmoraState = s;
    if (!(s in window.velmoraTimes)) window.velmoraTimes[s] = performance.now();
    document.body.classList.toggle('playing', s === 'playing' || s === 'paused');
    if (s !== 'still') showControls();
  }

  // --- The canvas and the cards -----------------------------------------------------

  // The drawing buffer: the canvas's size on screen in device pixels, kept 4:3.
  function bufferSize() {
    var box = canvas.getBoundingClientRect();
    var ratio = window.devicePixelRatio || 1;
    var h = Math.max(1, Math.round(box.height * ratio));
    return [Math.max(1, Math.round(h * 4 / 3)), h];
  }
  var size = bufferSize();
  canvas.width = size[0];
  canvas.height = size[1];
  var rendererReady = false;  // the program has drawn at the canvas's size
  window.addEventListener('resize', function () {
    var s = bufferSize();
    if (s[0] === canvas.width && s[1] === canvas.height) return;
    canvas.width = s[0];
    canvas.height = s[1];
    if (rendererReady) Module._webResize(s[0], s[1]);
  });

  function showCard(line) {
    cardLine.textContent = line;
    bar.hidden = true;
    card.hidden = false;
  }
  function hideCard() {
    card.hidden = true;
  }

  // The moment, m:ss of 4:05, beside the full-screen button while it shows.
  function clockText(ms) {
    var s = Math.floor(ms / 1000);
    return Math.floor(s / 60) + ':' + ('0' + s % 60).slice(-2);
  }
  function showStatus() {
    var s = window.velmoraState;
    if (s !== 'playing' && s !== 'paused') {
      status.textContent = '';
      return;
    }
    status.textContent = (s === 'paused' ? 'paused ' : '') + clockText(Module._webShowTime()) +
                         ' / ' + clockText(SHOW_MS);
  }

  // --- Full screen -------------------------------------------------------------------

  var root = document.documentElement;
  var canFullscreen = !!(document.fullscreenEnabled || document.webkitFullscreenEnabled) &&
                      !!(root.requestFullscreen || root.webkitRequestFullscreen);
  fullscreenButton.hidden = !canFullscreen;
  var leftFullscreenAt = -1e9;  // performance.now() when full screen last ended
  function fullscreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }
  function toggleFullscreen() {
    if (!canFullscreen) return;
    var p;
    if (fullscreenElement()) {
      p = (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else {
      p = (root.requestFullscreen || root.webkitRequestFullscreen).call(root);
    }
    if (p && p.catch) {
      p.catch(function (e) { console.warn('velmorashine: full screen refused (' + e.message + ')'); });
    }
  }
  function fullscreenChanged() {
    if (!fullscreenElement()) leftFullscreenAt = performance.now();
    var on = !!fullscreenElement();
    fullscreenButton.title = on ? 'Leave full screen (F)' : 'Full screen (F)';
    fullscreenButton.setAttribute('aria-label', on ? 'Leave full screen' : 'Full screen');
  }
  document.addEventListener('fullscreenchange', fullscreenChanged);
  document.addEventListener('webkitfullscreenchange', fullscreenChanged);
  fullscreenButton.addEventListener('click', function (e) {
    e.stopPropagation();
    toggleFullscreen();
  });
  fullscreenButton.addEventListener('dblclick', function (e) { e.stopPropagation(); });

  // The controls show on the cards, and for a moment after the mouse moves or a key
  // acts; the cursor hides with them while the show plays.
  var controlsTimer = 0;
  function showControls() {
    showStatus();
    controls.classList.remove('away');
    document.body.classList.add('pointer');
    clearTimeout(controlsTimer);
    var s = window.velmoraState;
    if (s === 'playing' || s === 'paused' || s === 'still') {
      controlsTimer = setTimeout(function () {
        controls.classList.add('away');
        document.body.classList.remove('pointer');
      }, CONTROLS_MS);
    }
  }
  var lastMouse = '';
  document.addEventListener('mousemove', function (e) {
    // Chromium sends a move without moving when the page changes under the cursor.
    var at = e.screenX + ',' + e.screenY;
    if (at === lastMouse) return;
    lastMouse = at;
    showControls();
  });

  // --- The clock -------------------------------------------------------------------------

  // From ms on: the sound starts there (inside the viewer's gesture, where browsers
  // allow it) and the show plays.
  function playFrom(ms) {
    clockMs = ms;
    clockAt = performance.now();
    lastClock = ms;
    soundOn = sound !== null && sound.start(ms);
    setState('playing');
    hideCard();
    Module._webPlay();
  }
  function silence() {
    if (soundOn) sound.stop();
    soundOn = false;
  }
  // The show's clock: the sound being heard when it plays (-1 until its first sample is
  // heard: the frame on screen stays), else the time since the start. An output that has
  // not started 2 s after the start leaves the show silent, on the page's own clock.
  var frameInterval = 1000;  // ms between the last two live frames
  Module.velmoraShowMs = function () {
    var now = performance.now();
    frameInterval = now - lastClockAt;
    lastClockAt = now;
    if (soundOn) {
      var heard = sound.showMs();
      if (heard !== null) return (lastClock = heard);
      if (performance.now() - clockAt < 2000) return -1;
      console.warn('velmorashine: the sound has not started; the show runs silently');
      silence();
      clockMs = lastClock;
      clockAt = performance.now();
    }
    return (lastClock = clockMs + performance.now() - clockAt);
  };

  // --- What the viewer does -----------------------------------------------------------

  var pending = false;  // a click or key while loading, kept for when the show is ready

  function begin() {
    var s = window.velmoraState;
    if (s === 'loading') {
      pending = true;
      cardLine.textContent = 'loading: the show starts when it is ready';
    } else if (s === 'waiting') {
      // The start: from the card's state at 0, as the program starts; a later start is a
      // seek, the still of that moment first.
      playFrom(startMs > 0 ? Module._webSeek(startMs) : 0);
    } else if (s === 'ended') {
      playFrom(Module._webSeek(0));
    } else if (s === 'playing' && sound !== null && !soundOn) {
      // A show that went on silently (a browser that allows sound only inside the
      // viewer's gesture, where the start came after the loading): sound from here on.
      playFrom(Module._webShowTime());
    }
  }
  function pauseOrResume() {
    var s = window.velmoraState;
    if (s === 'playing') {
      Module._webPause();
      silence();
      setState('paused');
    } else if (s === 'paused') {
      playFrom(Module._webShowTime());
    }
  }
  function seek(by) {
    var s = window.velmoraState;
    if (s !== 'playing' && s !== 'paused') return;
    var to = Module._webShowTime() + by;
    if (to >= SHOW_MS) {
      Module._webQuit();  // past the end: the show ends, as it does at its end
      return;
    }
    var at = Module._webSeek(Math.max(0, to));
    if (s === 'playing') playFrom(at);
    showControls();
  }
  function quit() {
    var s = window.velmoraState;
    if (s === 'waiting' || s === 'playing' || s === 'paused') Module._webQuit();
  }

  document.addEventListener('click', function (e) {
    if (e.button === 0) begin();
  });
  document.addEventListener('dblclick', function (e) {
    if (!failed) toggleFullscreen();
  });
  document.addEventListener('keydown', function (e) {
    if (failed || e.ctrlKey || e.metaKey || e.altKey) return;
    var key = e.key;
    if (key === 'Escape' || key === 'Esc') {
      // Full screen first, as video players do (the browser may have left it already,
      // on this very key); the show ends only at an Escape outside full screen.
      if (fullscreenElement()) {
        toggleFullscreen();
      } else if (performance.now() - leftFullscreenAt > 500) {
        quit();
      }
      return;
    }
    if (['Shift', 'Control', 'Alt', 'Meta', 'Tab', 'CapsLock'].indexOf(key) >= 0) return;
    if (e.repeat && key !== 'ArrowLeft' && key !== 'ArrowRight') return;
    var s = window.velmoraState;
    if (key === 'f' || key === 'F') {
      toggleFullscreen();
    } else if (s === 'playing' || s === 'paused') {
      if (key === ' ' || key === 'Spacebar') pauseOrResume();
      else if (key === 'ArrowLeft') seek(-SEEK_MS);
      else if (key === 'ArrowRight') seek(SEEK_MS);
      else return;
    } else {
      begin();
    }
    showControls();
    e.preventDefault();
  });

  // --- A lost WebGL context ----------------------------------------------------------

  // Kept from being lost for good (preventDefault lets the browser restore it); the show
  // plays on meanwhile, unseen, in time with its sound, and is drawn again once restored.
  canvas.addEventListener('webglcontextlost', function (e) {
    e.preventDefault();
    console.warn('velmorashine: the WebGL context was lost; waiting for it to come back');
  });
  canvas.addEventListener('webglcontextrestored', function () {
    if (!Module._webContextRestored()) fail('The WebGL context came back but the show cannot draw in it: reload the page.');
  });

  // --- Loading -----------------------------------------------------------------------

  // The download (loader.js: the packed script and wasm) with its progress on the card:
  // their sizes from Content-Length when the server sends them (a server that compresses
  // them again gives none: the bar then stays hidden). A file missing or damaged is said
  // in one line.
  function progress(done, total) {
    if (!total) return;
    bar.hidden = false;
    bar.firstChild.style.width = Math.min(100, 100 * done / total).toFixed(1) + '%';
  }
  VelmoraLoader.onProgress(progress);
  VelmoraLoader.onFailure(fail);
  Module.instantiateWasm = function (imports, receive) {
    if (failed) return {};
    VelmoraLoader.instantiate(imports).then(function (result) {
      // The program starts (WebGL's context, the show's initialisers: the page is busy
      // for a while) once the card has reached the screen.
      return new Promise(function (resolve) {
        requestAnimationFrame(function () { setTimeout(resolve, 0); });
      }).then(function () { receive(result.instance, result.module); });
    }).catch(function (e) {
      fail(e.line || e.message);
    });
    return {};
  };
  Module.onAbort = function (what) {
    fail('The show stopped on an error (' + what + '): reload the page.');
  };
  Module.canvas = canvas;
  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.error(text); };

  Module.velmoraStillMs = function () { return failed ? -1 : stillMs; };
  Module.velmoraNoWebGL = function () {
    fail('Velmorashine needs WebGL 2, which this browser does not offer.');
    window.velmoraState = 'nowebgl';
  };

  // The schedule's checkpoints, replayed a little at a time (show/checkpoint.h): in
  // long slices on the cards and paused, short ones beside a playing show only where its
  // frames leave time (50 frames a second or more), so that the sound is never starved.
  var prepared = 0;  // the show time the checkpoints reach
  function prepare() {
    if (prepared >= SHOW_MS || failed) return;
    var s = window.velmoraState;
    if (s !== 'playing') prepared = Module._webPrepare(30);
    else if (frameInterval < 20) prepared = Module._webPrepare(4);
    if (s === 'loading') maybeReady();
    setTimeout(prepare, s === 'playing' ? 16 : 0);
  }

  // Ready once the program has started, the soundtrack is mixed and the checkpoints
  // reach ?start=; a click or key kept from the loading starts the show then.
  var programDone = false, soundDone = false;
  function maybeReady() {
    if (window.velmoraState !== 'loading' || !programDone || !soundDone) return;
    if (prepared < startMs) return;
    setState('waiting');
    showCard('click to start');
    if (pending) begin();
  }
  Module.velmoraReady = function (still) {
    if (failed) return;
    rendererReady = true;
    var s = bufferSize();
    if (s[0] !== canvas.width || s[1] !== canvas.height) {
      canvas.width = s[0];
      canvas.height = s[1];
      Module._webResize(s[0], s[1]);
    }
    if (still) {
      hideCard();
      setState('still');
      return;
    }
    programDone = true;
    // The soundtrack, mixed after the card is on screen, in slices between which the page
    // goes on painting and answering (sound.js); the checkpoints after it, so that the
    // two do not share the page's time while the viewer waits.
    new Promise(function (resolve) { setTimeout(resolve, 0); }).then(function () {
      return typeof VelmoraSound === 'undefined' ? null : VelmoraSound.mix(Module, SHOW_MS);
    }).then(function (s) {
      sound = s;
      soundDone = true;
      prepare();
    }, function (e) {
      console.warn('velmorashine: the soundtrack could not be mixed (' + e.message + '); the show runs silently');
      soundDone = true;
      prepare();
    });
  };
  Module.velmoraEnded = function () {
    silence();
    setState('ended');
    showCard('Velmorashine \u00b7 click to play it again');
  };
})();

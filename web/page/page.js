// The page around the show (linked in front of the program's own script): the canvas's
// size, the first click or key that starts picture and sound together, Escape, the
// clock the show reads, ?start=MS to begin later in the show and ?t=MS for one still.
// window.velmoraState says where the page is: loading (also while the soundtrack is
// mixed), waiting, playing, ended, still or nowebgl.
(function () {
  'use strict';
  var canvas = document.getElementById('show');
  var message = document.getElementById('message');
  var params = new URLSearchParams(window.location.search);
  var stillMs = -1;
  if (params.has('t')) {
    var t = params.get('t');
    if (/^[0-9]{1,6}$/.test(t) && Number(t) <= 245000) {
      stillMs = Number(t);
    } else {
      console.warn('velmorashine: t=' + t + ' is not a time from 0 to 245000 ms; playing the show');
    }
  }
  // ?start=MS: the live show begins there instead of at 0.
  var startMs = 0;
  if (params.has('start')) {
    var from = params.get('start');
    if (/^[0-9]{1,6}$/.test(from) && Number(from) < 245000) {
      startMs = Number(from);
    } else {
      console.warn('velmorashine: start=' + from + ' is not a time from 0 to 244999 ms; starting at 0');
    }
  }
  var startedAt = 0;   // performance.now() at the start, when there is no sound
  var sound = null;    // the soundtrack, mixed before the waiting frame's click
  var playing = false; // the sound was started
  var lastClock = 0;   // the show time the last frame was drawn for
  var lastClockAt = 0; // and performance.now() when it was read
  window.velmoraState = 'loading';
  // The page's state for its tests: the sound and the clock of the last frame.
  window.velmoraSound = function () { return sound; };
  window.velmoraLastClock = function () { return [lastClock, lastClockAt]; };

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

  Module.canvas = canvas;
  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.error(text); };

  Module.velmoraStillMs = function () { return stillMs; };
  Module.velmoraStartMs = function () { return startMs; };
  Module.velmoraNoWebGL = function () {
    canvas.hidden = true;
    message.textContent = 'Velmorashine needs WebGL 2, which this browser does not offer.';
    message.hidden = false;
    window.velmoraState = 'nowebgl';
  };
  Module.velmoraReady = function (still) {
    if (still) {
      window.velmoraState = 'still';
      return;
    }
    // The soundtrack is mixed once, now (about a second), so that the first click
    // starts sound and pictures together.
    setTimeout(function () {
      if (typeof VelmoraSound !== 'undefined') sound = VelmoraSound.render(Module, 245000);
      window.velmoraState = 'waiting';
    }, 0);
  };
  Module.velmoraEnded = function () {
    canvas.classList.remove('playing');
    if (playing) sound.stop();
    playing = false;
    window.velmoraState = 'ended';
  };
  // The show's clock: the sound being heard when it plays (-1 until its first sample is
  // heard: the frame on screen stays), else the time since the start. An output that has
  // not started 2 s after the click leaves the show silent, on the page's own clock.
  Module.velmoraShowMs = function () {
    lastClockAt = performance.now();
    if (playing) {
      var heard = sound.showMs();
      if (heard !== null) return (lastClock = heard);
      if (performance.now() - startedAt < 2000) return -1;
      console.warn('velmorashine: the sound has not started; the show runs silently');
      sound.stop();
      playing = false;
      startMs = lastClock;
      startedAt = performance.now();
    }
    return (lastClock = startMs + performance.now() - startedAt);
  };

  function start() {
    if (window.velmoraState !== 'waiting') return;
    window.velmoraState = 'playing';
    canvas.classList.add('playing');
    startedAt = performance.now();
    lastClock = startMs;
    playing = sound !== null && sound.start(startMs);
    Module._webStart();
  }
  canvas.addEventListener('click', start);
  document.addEventListener('click', function (e) { if (e.target !== canvas) start(); });
  document.addEventListener('keydown', function (e) {
    if (e.key === 'Escape') {
      if (window.velmoraState === 'waiting' || window.velmoraState === 'playing') {
        Module._webQuit();
      }
      return;
    }
    start();
  });
  window.addEventListener('resize', function () {
    if (window.velmoraState === 'still' || window.velmoraState === 'loading') return;
    var s = bufferSize();
    if (s[0] === canvas.width && s[1] === canvas.height) return;
    canvas.width = s[0];
    canvas.height = s[1];
    Module._webResize(s[0], s[1]);
  });
})();

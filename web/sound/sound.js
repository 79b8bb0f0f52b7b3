// The show's sound in the page: the soundtrack mixed before the show starts by the show's
// own module player compiled into the page's wasm (web_sound.cpp), a few chunks at a time
// in short slices between which the page goes on drawing and answering, held in one Web
// Audio buffer and played from a show time. Its clock is the show's clock: showMs() says
// which moment of the show is being heard now.
//
//   VelmoraSound.mix(Module, 245000, onProgress).then(function (sound) {...});
//                                        // sound null: no Web Audio or no mix
//   ...in the first click or key handler:  sound.start(0);
//   ...every frame:  var t = sound.showMs();            // null until the sound is heard
//   ...at Escape or the end:  sound.stop();
'use strict';

var VelmoraSound = (function () {
  var AudioContextClass = window.AudioContext || window.webkitAudioContext;

  function Sound(buffer) {
    this.buffer = buffer;          // the whole render, at the mixer's own rate
    this.context = null;           // made by start(), inside the user's gesture
    this.source = null;
    this.startShowMs = 0;          // the show time at the buffer offset playback starts from
    this.startContextTime = 0;     // the context time at which that sample plays
    this.lastShowMs = null;
  }

  var progress = [0, 0];  // the last mix's frames mixed and its length, for the tests
  var sliceMs = 16;  // the longest stretch of mixing before the page gets its turn again

  // Runs `work` soon as a task of its own: a message to ourselves, which browsers do not
  // hold back as they do nested timeouts (4 ms each).
  var soon = (function () {
    if (typeof MessageChannel !== 'function') return function (work) { setTimeout(work, 0); };
    var channel = new MessageChannel(), queue = [];
    channel.port1.onmessage = function () { queue.shift()(); };
    return function (work) { queue.push(work); channel.port2.postMessage(0); };
  })();

  // Mixes the first `ms` milliseconds of the soundtrack in the wasm module into an
  // AudioBuffer, in slices of about sliceMs each (the whole show is some hundreds of ms of
  // work), calling onProgress(mixedFrames, totalFrames) after each. The
  // promise gives the Sound, or null, with one line on the console, where the page cannot
  // play it; it never rejects.
  function mix(module, ms, onProgress) {
    return new Promise(function (resolve) {
      if (!AudioContextClass || typeof AudioBuffer !== 'function') {
        console.warn('sound: this browser has no Web Audio; the show runs silently');
        resolve(null);
        return;
      }
      var total = module._velmora_sound_open(ms);
      if (total <= 0) {
        console.warn('sound: the soundtrack could not be mixed; the show runs silently');
        resolve(null);
        return;
      }
      progress = [0, total];
      var rate = module._velmora_sound_rate();
      var buffer = new AudioBuffer({numberOfChannels: 2, length: total, sampleRate: rate});
      var left = buffer.getChannelData(0), right = buffer.getChannelData(1);
      var done = 0;
      var sound = new Sound(buffer);
      function slice() {
        var began = performance.now();
        do {
          var frames = module._velmora_sound_mix();
          if (frames === 0) {
            progress = [done, total];
            if (onProgress) onProgress(done, total);
            resolve(sound);
            return;
          }
          var samples = module.HEAP16.subarray(module._velmora_sound_frames() >> 1,
                                               (module._velmora_sound_frames() >> 1) + 2 * frames);
          for (var i = 0, j = 0; i < frames; i++, j += 2) {
            left[done + i] = samples[j] / 32768;
            right[done + i] = samples[j + 1] / 32768;
          }
          done += frames;
        } while (performance.now() - began < sliceMs);
        progress = [done, total];
        if (onProgress) onProgress(done, total);
        soon(slice);
      }
      soon(slice);
    });
  }

  // Plays from show time `showMs` on (the buffer's first sample is the show's 0 ms).
  // Browsers start sound only in a user's gesture, so this is called from the first
  // click or key handler (or with autoplay allowed). Returns false without Web Audio.
  Sound.prototype.start = function (showMs) {
    if (this.source) this.stopSource();
    if (!this.context) {
      try {
        this.context = new AudioContextClass();
      } catch (e) {
        console.warn('sound: no audio output (' + e.message + '); the show runs silently');
        return false;
      }
    }
    if (this.context.state !== 'running') {
      this.context.resume().catch(function (e) {
        console.warn('sound: the audio output does not start (' + e.message + ')');
      });
    }
    this.source = this.context.createBufferSource();
    this.source.buffer = this.buffer;
    this.source.connect(this.context.destination);
    this.startShowMs = showMs;
    this.startContextTime = this.context.currentTime;
    this.lastShowMs = null;
    this.source.start(this.startContextTime, showMs / 1000);
    return true;
  };

  // The context time of the sample being heard now: the output's own timestamp carried
  // forward to this moment, so the output latency is taken into account.
  Sound.prototype.heardContextTime = function () {
    var c = this.context;
    if (c.getOutputTimestamp) {
      var stamp = c.getOutputTimestamp();
      if (stamp.contextTime > 0 && stamp.performanceTime > 0)
        return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
    }
    return c.currentTime - (c.outputLatency || 0) - (c.baseLatency || 0);
  };

  // The show time being heard now, in milliseconds (a float, never going backwards), or
  // null before start(), after stop(), and until the first sample is heard (the context
  // starts a little after the gesture): the page holds its first frame until then.
  Sound.prototype.showMs = function () {
    if (!this.source || this.context.state !== 'running') return null;
    var heard = this.heardContextTime() - this.startContextTime;
    if (heard < 0) return null;
    var t = this.startShowMs + heard * 1000;
    if (this.lastShowMs !== null && t < this.lastShowMs) t = this.lastShowMs;
    this.lastShowMs = t;
    return t;
  };

  // The render's length in milliseconds and its rate.
  Sound.prototype.lengthMs = function () {
    return this.buffer.duration * 1000;
  };
  Sound.prototype.rate = function () {
    return this.buffer.sampleRate;
  };
  // 'running' while sound plays; 'suspended' (waiting for a gesture), 'closed' or
  // 'none' (not started) otherwise.
  Sound.prototype.state = function () {
    return this.context ? this.context.state : 'none';
  };

  Sound.prototype.stopSource = function () {
    try {
      this.source.stop();
    } catch (e) {
      // never started: nothing to stop
    }
    this.source.disconnect();
    this.source = null;
  };

  // Silence for good: the source stopped and the output closed.
  Sound.prototype.stop = function () {
    if (this.source) this.stopSource();
    if (this.context) {
      this.context.close();
      this.context = null;
    }
  };

  return {mix: mix, progress: function () { return progress.slice(); }};
})();

#!/usr/bin/env python3
"""The web page's speed beside the program's, in one run:

  bench_web.py BUILD_DIR PAGE_DIR [STEP_MS]

draws the show every STEP_MS (default 250) of show time in headless Chromium (WebGL on
SwiftShader, each frame waited for) and in the real program under Xvfb (Mesa's
llvmpipe; the tests' tick shim steps its clock by STEP_MS a frame and swap_times
records each frame's time), twice each, then prints each scene's median frame time in
both, from the frames where that scene draws alone, and the page's size gzipped. Beside
them, what a viewer sees: the page playing live for LIVE_S seconds in the middle of
each scene, the frames drawn a second and the ms a frame that gives."""

import gzip
import os
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, 'web', 'tests'))
import chromium  # noqa: E402

LIVE_S = 5
WINDOWS = [(0, 38000), (37000, 66000), (66000, 94000), (93000, 106000), (105000, 120000),
           (119000, 132000), (132000, 145000), (145000, 159000), (159000, 172000),
           (171000, 199000), (198500, 225000), (225000, 244000)]


def scene_alone(t):
    """The one scene drawing at t, or None where two or none draw."""
    scenes = [k + 1 for k, (a, b) in enumerate(WINDOWS) if a <= t <= b]
    return scenes[0] if len(scenes) == 1 else None


def page_times(page, step):
    server = chromium.Server(page)
    times = {}
    with chromium.Browser() as b:
        b.navigate(server.url('?start=1'))
        b.wait_for("window.velmoraState === 'waiting'", timeout=300)
        for t in range(step, 245000, step):
            ms = b.evaluate("""(() => { const px = new Uint8Array(4);
                const began = performance.now(); Module._webDrawFrame(%d);
                GLctx.readPixels(0, 0, 1, 1, GLctx.RGBA, GLctx.UNSIGNED_BYTE, px);
                return performance.now() - began; })()""" % t)
            times[t] = ms
    server.close()
    return times


def live_rates(page):
    """Frames drawn a second while the page plays live, LIVE_S seconds from each scene's
    middle (where it draws alone, or most of its window)."""
    server = chromium.Server(page)
    rates = {}
    with chromium.Browser() as b:
        for k, (a, z) in enumerate(WINDOWS, start=1):
            b.navigate(server.url('?start=%d' % ((a + z) // 2 - LIVE_S * 500)))
            b.wait_for("window.velmoraState === 'waiting'", timeout=300)
            b.key(' ', 'Space', 32)
            b.wait_for("window.velmoraState === 'playing' && Module._webFrameCount() > 0", timeout=60)
            f0, t0 = b.evaluate('[Module._webFrameCount(), performance.now()]')
            b.pump(LIVE_S)
            f1, t1 = b.evaluate('[Module._webFrameCount(), performance.now()]')
            rates[k] = (f1 - f0) * 1000.0 / (t1 - t0)
    server.close()
    return rates


def native_times(build, step):
    shims = [os.path.join(build, 'tests/shims/libtickshim.so'),
             os.path.join(build, 'web/tests/libswap_times.so')]
    for shim in shims:
        if not os.path.isfile(shim):
            sys.exit('bench_web.py: %s is missing: build with -DBUILD_TESTING=ON' % shim)
    out = tempfile.NamedTemporaryFile(prefix='velmora-swaps-', delete=False)
    out.close()
    env = dict(os.environ, SDL_AUDIODRIVER='dummy', VELMORA_TICK_STEP=str(step),
               VELMORA_SWAP_TIMES=out.name,
               LD_PRELOAD=':'.join(shims))
    subprocess.run([os.path.join(SOURCE, 'tests/tools/xvfb/xvfb-run'), '-a', '-s',
                    '-screen 0 640x480x24', os.path.join(build, 'app/velmorashine')],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    lines = open(out.name).read().split()
    os.unlink(out.name)
    # Swap 1 is the waiting frame; with the clock stepped each frame, swap s draws at
    # about s steps of show time.
    return {s * step: float(v) for s, v in enumerate(lines, start=1) if s >= 2}


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    build, page = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    step = int(argv[3]) if len(argv) > 3 else 250
    began = time.time()
    load = os.getloadavg()[0]
    # In the order program, page, page, program, so that a machine whose load changes
    # during the run weighs on both alike; each scene's median is over both runs.
    native, web = [], []
    native.append(native_times(build, step))
    web.append(page_times(page, step))
    web.append(page_times(page, step))
    native.append(native_times(build, step))
    live = live_rates(page)
    print('Frame times, median ms, of the frames where one scene draws alone, every %d ms '
          'of show time' % step)
    print('(load average %.1f at the start, %.1f at the end: other work was running)' %
          (load, os.getloadavg()[0]))
    print('scene  frames   page (SwiftShader)   program (llvmpipe)   ratio   page live: frames/s  ms/frame')
    print('       (frames: of both runs together)')
    for k in range(1, 13):
        w = [ms for run in web for t, ms in run.items() if scene_alone(t) == k]
        n = [ms for run in native for t, ms in run.items() if scene_alone(t) == k]
        if not w or not n:
            continue
        mw, mn = statistics.median(w), statistics.median(n)
        rate = live.get(k, 0.0)
        print('%5d  %6d   %14.1f       %14.1f     %6.2f   %19.1f  %8.1f' %
              (k, len(w), mw, mn, mw / mn, rate, 1000.0 / rate if rate else float('nan')))
    total = 0
    disk = 0
    for name in ('index.html', 'loader.js', 'velmorashine.js.gz', 'velmorashine.wasm.gz'):
        data = open(os.path.join(page, name), 'rb').read()
        size = len(gzip.compress(data, 9))
        disk += len(data)
        total += size
        print('%-20s %7d bytes, %7d gzipped' % (name, len(data), size))
    print('the page: %d bytes, %d gzipped; benchmark took %.0f s' % (disk, total, time.time() - began))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""How soon the page speaks and is ready, in headless Chromium:

  bench_load.py PAGE_DIR [PAGE_DIR...] [--runs N]

serves each page from a plain server (no compression, as a file host sends it) and loads
it N times (default 3) in a fresh browser, with and without a slowed link (1.5 Mbit/s,
40 ms latency: Network.emulateNetworkConditions) and a CPU slowed 4x
(Emulation.setCPUThrottlingRate), then prints the medians, in ms from navigation: the
first paint, the frame on which the show's first picture (the waiting card) is on the
canvas (the frame after the one it was drawn for), and ready (the card waits for a
click: picture and sound mixed), and the time of a fixed loop the page runs first
(probe: about 4 times longer where the CPU is slowed, which shows the throttling held
from the page's start). Also the page's bytes on disk and gzipped. A benchmark: it
prints figures and fails on nothing."""

import gzip
import os
import statistics
import sys
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, 'web', 'tests'))
import chromium  # noqa: E402

# Records, from the page's first script on, the animation frame after the one on which
# the show's main() had run (the card it drew has reached the screen by then: a long task
# in between delays it) and the first one in the waiting state.
RECORDER = """window.velmoraLoadTimes = {};
(function () {  // a fixed piece of work at the start: shows the CPU throttling applied
  var began = performance.now(), x = 0;
  for (var i = 0; i < 3000000; i++) x = (x * 31 + i) | 0;
  window.velmoraLoadTimes.probe = performance.now() - began + (x & 0);
})();
(function frame() {
  // The time the callback runs (its argument, the frame's start, can be earlier than the
  // end of a long task that held the frame back).
  var t = window.velmoraLoadTimes, now = performance.now();
  if (t.card === undefined && t.drawn) t.card = now;
  if (!t.drawn && typeof Module !== 'undefined' && Module.calledRun) t.drawn = true;
  if (t.ready === undefined && window.velmoraState === 'waiting') t.ready = now;
  if (t.failed === undefined && ['error', 'nowebgl'].includes(window.velmoraState)) t.failed = now;
  requestAnimationFrame(frame);
})();"""

CONDITIONS = [
    ('plain', None, 1),
    ('1.5 Mbit/s link', {'offline': False, 'latency': 40, 'downloadThroughput': 1500000 / 8,
                         'uploadThroughput': 750000 / 8}, 1),
    ('CPU slowed 4x', None, 4),
    ('both', {'offline': False, 'latency': 40, 'downloadThroughput': 1500000 / 8,
              'uploadThroughput': 750000 / 8}, 4),
]

PAGE_FILES = [('index.html', 'loader.js', 'velmorashine.js.gz', 'velmorashine.wasm.gz'),
              ('index.html', 'velmorashine.js', 'velmorashine.wasm')]


def sizes(page):
    for files in PAGE_FILES:
        if all(os.path.isfile(os.path.join(page, f)) for f in files):
            data = [open(os.path.join(page, f), 'rb').read() for f in files]
            return sum(len(d) for d in data), sum(len(gzip.compress(d, 9)) for d in data)
    return None, None


def one_load(server, network, cpu):
    with chromium.Browser() as b:
        # First a page of the same origin, which then navigates itself to the page, so that
        # the throttling below applies to the renderer the page loads in (a navigation the
        # browser starts may give the page a new process, without it).
        b.navigate(server.url().rsplit('/', 1)[0] + '/favicon.ico')
        b.wait_for("document.readyState === 'complete'", timeout=60)
        b.call('Network.enable')
        b.call('Network.setCacheDisabled', {'cacheDisabled': True})
        if network:
            b.call('Network.emulateNetworkConditions', network)
        if cpu != 1:
            b.call('Emulation.setCPUThrottlingRate', {'rate': cpu})
        b.call('Page.addScriptToEvaluateOnNewDocument', {'source': RECORDER})
        b.evaluate("location.href = '%s'" % server.url())
        deadline = time.monotonic() + 300
        while True:
            try:
                # An evaluation during the navigation itself is refused: asked again.
                b.wait_for("window.velmoraLoadTimes && (window.velmoraLoadTimes.ready !== "
                           "undefined || window.velmoraLoadTimes.failed !== undefined)",
                           timeout=max(1, deadline - time.monotonic()))
                break
            except RuntimeError as e:
                if 'navigated' not in str(e) or time.monotonic() > deadline:
                    raise
        return b.evaluate("""(() => { const p = performance.getEntriesByType('paint')
            .find(e => e.name === 'first-paint'); const t = window.velmoraLoadTimes;
            return [p ? p.startTime : null, t.card, t.ready, t.probe]; })()""")


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float('nan')


def main(argv):
    runs = 3
    if '--runs' in argv:
        i = argv.index('--runs')
        runs = int(argv[i + 1])
        argv = argv[:i] + argv[i + 2:]
    pages = argv[1:]
    if not pages:
        print(__doc__)
        return 2
    print('%s, load %s' % (time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime()),
                           ' '.join('%.1f' % x for x in os.getloadavg())))
    for page in pages:
        disk, packed = sizes(page)
        print('%s: %s bytes on disk, %s gzipped' % (page, disk, packed))
        server = chromium.Server(page)
        print('  %-16s %12s %12s %12s %8s   (medians of %d, ms from navigation)' %
              ('', 'first paint', 'card drawn', 'ready', 'probe', runs))
        for name, network, cpu in CONDITIONS:
            loads = [one_load(server, network, cpu) for _ in range(runs)]
            print('  %-16s %12.0f %12.0f %12.0f %8.1f' % (name, median(l[0] for l in loads),
                                                           median(l[1] for l in loads),
                                                           median(l[2] for l in loads),
                                                           median(l[3] for l in loads)), flush=True)
        server.close()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

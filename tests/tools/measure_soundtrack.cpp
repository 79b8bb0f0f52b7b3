// Measures a render of the soundtrack as the show's player mixed it (SDL's disk driver
// file: 44100 Hz, signed 16-bit big-endian stereo) against the module it came from and
// the show's scene starts:
//   - timing: where the song's sharp note onsets (notes on instruments that start at full
//     level) fall in the render against where the module's rows put them (a row is 1/6 s),
//     at five moments and at every scene start, relative to the song's own start in the
//     render; each must be within 20 ms of its nominal time;
//   - scene marks: how far the mean log-spectrum of the 2 s after a moment lies from that
//     of the 2 s before (the RMS difference over third-octave bands, in dB), at every half
//     second of the song and at each scene start; at least 10 of the 11 scene starts must
//     rank above the song's 75th percentile;
//   - level: the peak stays below full scale and no 5 s between 2 s and 240 s is silent.
// Prints one line a figure and "FAIL: ..." for each failed check; status 1 on any.
//   measure_soundtrack MODULE RAW
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "music/musicfile.h"
#include "music/xmreader.h"
#include "show/show.h"

namespace {

constexpr int RATE = 44100;
constexpr int ROWS_PER_SECOND = 6;
constexpr double TOLERANCE_MS = 20;
constexpr double MARK_WINDOW_S = 2;
constexpr int MARKS_WANTED = 10;

// The scenes' first milliseconds, taken from the show's table at compile time, so this
// program needs none of the scenes' code.
constexpr std::array<int, sceneCount> sceneStarts() {
    std::array<int, sceneCount> starts{};
    for (int k = 0; k < sceneCount; k++) starts[(size_t)k] = sceneTable[k].window.startMs;
    return starts;
}
constexpr std::array<int, sceneCount> SCENE_STARTS = sceneStarts();

// Song-time onsets, in seconds, of notes that start at full level, with their volume.
struct Onset {
    double seconds;
    double weight;
};

// Whether a sample strikes once: after its first 4 ms its level (RMS over 2 ms at the
// rate it plays C-4) never climbs 6 dB back above a quieter stretch before it, while it
// is still within 20 dB of its loudest. A clap's bursts strike several times.
bool strikesOnce(const XmSample& s) {
    if (s.loopLength > 0) return true;
    double rate = 8363 * std::pow(2.0, s.relativeNote / 12.0);
    size_t window = std::max<size_t>(1, (size_t)(rate * 0.002));
    std::vector<double> level;
    for (size_t a = 0; a + window <= s.pcm.size(); a += window) {
        double sum = 0;
        for (size_t n = a; n < a + window; n++) sum += (double)s.pcm[n] * s.pcm[n];
        level.push_back(std::sqrt(sum / (double)window));
    }
    if (level.empty()) return true;
    double loudest = *std::max_element(level.begin(), level.end());
    double quietest = loudest;
    for (size_t k = 2; k < level.size(); k++) {
        if (level[k] < loudest / 10) break;
        if (level[k] > 2 * quietest) return false;
        quietest = std::min(quietest, level[k]);
    }
    return true;
}

std::vector<Onset> sharpOnsets(const XmModule& m) {
    std::vector<Onset> onsets;
    int row = 0;
    for (uint8_t order : m.orders) {
        if (order >= m.patterns.size()) continue;
        const XmPattern& p = m.patterns[order];
        for (int r = 0; r < p.rowCount; r++, row++)
            for (int c = 0; c < m.channelCount; c++) {
                const XmCell& cell = p.cells[(size_t)r * m.channelCount + c];
                if (cell.note < 1 || cell.note > 96 || cell.instrument < 1 ||
                    cell.instrument > m.instruments.size())
                    continue;
                const XmInstrument& in = m.instruments[cell.instrument - 1];
                const XmEnvelope& e = in.volumeEnvelope;
                if ((e.flags & XM_ENVELOPE_ON) && e.y[0] < 32) continue;  // a slow attack
                size_t sample = in.sampleForNote[cell.note - 1];
                if (sample >= in.samples.size() || !strikesOnce(in.samples[sample])) continue;
                double volume = cell.volume >= 0x10 && cell.volume <= 0x50 ? cell.volume - 0x10 : 64;
                onsets.push_back({(double)row / ROWS_PER_SECOND, volume / 64});
            }
    }
    return onsets;
}

// Onset strength in 1 ms frames: the rise of the log energy of the first difference of
// the signal (its treble, where attacks are) over the loudest of the 30 ms before, so
// that the later bursts of a clap ringing on the same row are no new onset.
std::vector<double> onsetStrength(const std::vector<double>& mono) {
    size_t frames = mono.size() * 1000 / RATE;
    std::vector<double> level(frames);
    for (size_t f = 0; f < frames; f++) {
        size_t a = f * RATE / 1000, b = (f + 1) * RATE / 1000;
        double e = 1e-2;
        for (size_t n = std::max<size_t>(a, 1); n < b; n++) {
            double d = mono[n] - mono[n - 1];
            e += d * d;
        }
        level[f] = std::log(e);
    }
    std::vector<double> rise(frames);
    for (size_t f = 30; f < frames; f++) {
        double before = *std::max_element(&level[f - 30], &level[f - 3]);
        rise[f] = std::max(0.0, level[f] - before);
    }
    return rise;
}

// Sum of the onset strength at the nominal onsets within +-3 s of a song moment, with
// the render shifted by offsetMs.
double alignment(const std::vector<double>& rise, const std::vector<Onset>& onsets,
                 double moment, int offsetMs) {
    double sum = 0;
    for (const Onset& o : onsets) {
        if (std::fabs(o.seconds - moment) > 3) continue;
        long f = std::lround(o.seconds * 1000) + offsetMs;
        for (long k = f - 1; k <= f + 2; k++)
            if (k >= 0 && k < (long)rise.size()) sum += o.weight * rise[(size_t)k];
    }
    return sum;
}

// The shift (ms) within [lo, hi] that best lines the render up with the module there.
int bestShift(const std::vector<double>& rise, const std::vector<Onset>& onsets, double moment,
              int lo, int hi) {
    int best = lo;
    double most = -1;
    for (int s = lo; s <= hi; s++) {
        double a = alignment(rise, onsets, moment, s);
        if (a > most) most = a, best = s;
    }
    return best;
}

void fft(std::vector<std::complex<double>>* x) {
    size_t n = x->size();
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap((*x)[i], (*x)[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        std::complex<double> w = std::polar(1.0, -2 * M_PI / (double)len);
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> u = 1;
            for (size_t k = 0; k < len / 2; k++, u *= w) {
                std::complex<double> a = (*x)[i + k], b = (*x)[i + k + len / 2] * u;
                (*x)[i + k] = a + b;
                (*x)[i + k + len / 2] = a - b;
            }
        }
    }
}

// Log-spectra in dB over third-octave bands from 50 Hz to 11 kHz (the player mixes at
// 22050 Hz, so nothing lies above), one per hop of 1024 samples (2048-sample Hann
// windows); a floor 100 dB under full scale keeps silence finite.
constexpr int FFT_SIZE = 2048, HOP = 1024;
std::vector<std::vector<double>> logSpectra(const std::vector<double>& mono) {
    std::vector<int> edges;  // FFT bins
    for (double f = 50; f < 11100; f *= std::pow(2.0, 1.0 / 3))
        edges.push_back((int)std::lround(f * FFT_SIZE / RATE));
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<double> window(FFT_SIZE);
    for (int i = 0; i < FFT_SIZE; i++) window[i] = 0.5 - 0.5 * std::cos(2 * M_PI * i / FFT_SIZE);
    std::vector<std::vector<double>> spectra;
    for (size_t start = 0; start + FFT_SIZE <= mono.size(); start += HOP) {
        std::vector<std::complex<double>> x(FFT_SIZE);
        for (int i = 0; i < FFT_SIZE; i++) x[i] = mono[start + i] * window[i];
        fft(&x);
        std::vector<double> bands;
        for (size_t b = 0; b + 1 < edges.size(); b++) {
            double power = 0;
            for (int k = edges[b]; k < std::max(edges[b + 1], edges[b] + 1); k++) power += std::norm(x[k]);
            power /= std::max(edges[b + 1] - edges[b], 1);
            bands.push_back(10 * std::log10(power / (FFT_SIZE * FFT_SIZE / 16.0) + 1e-10));
        }
        spectra.push_back(bands);
    }
    return spectra;
}

// RMS over bands of the difference between the mean spectra after and before a moment.
double spectralChange(const std::vector<std::vector<double>>& spectra, double renderSeconds) {
    long centre = std::lround(renderSeconds * RATE / HOP);
    long span = std::lround(MARK_WINDOW_S * RATE / HOP);
    if (centre - span < 0 || centre + span > (long)spectra.size()) return -1;
    size_t bands = spectra[0].size();
    double sum = 0;
    for (size_t b = 0; b < bands; b++) {
        double before = 0, after = 0;
        for (long k = centre - span; k < centre; k++) before += spectra[(size_t)k][b];
        for (long k = centre; k < centre + span; k++) after += spectra[(size_t)k][b];
        double d = (after - before) / (double)span;
        sum += d * d;
    }
    return std::sqrt(sum / (double)bands);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE RAW\n", argv[0]);
        return 2;
    }
    std::vector<unsigned char> bytes;
    XmModule module;
    std::string error;
    if (!readMusicFile(argv[1], &bytes) || !readXm(bytes.data(), bytes.size(), &module, &error)) {
        std::fprintf(stderr, "%s: cannot read the module %s %s\n", argv[0], argv[1], error.c_str());
        return 2;
    }
    FILE* in = std::fopen(argv[2], "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[2]);
        return 2;
    }
    std::vector<double> mono;
    int peak = 0;
    unsigned char frame[4];
    while (std::fread(frame, 1, 4, in) == 4) {
        int left = (int16_t)(frame[0] << 8 | frame[1]), right = (int16_t)(frame[2] << 8 | frame[3]);
        peak = std::max({peak, std::abs(left), std::abs(right)});
        mono.push_back((left + right) / 65536.0);
    }
    std::fclose(in);

    int status = 0;
    auto fail = [&](const char* what) {
        std::printf("FAIL: %s\n", what);
        status = 1;
    };
    int songRows = 0;
    for (uint8_t o : module.orders)
        if (o < module.patterns.size()) songRows += module.patterns[o].rowCount;
    const double songSeconds = (double)songRows / ROWS_PER_SECOND;

    // The song's start in the render: its first sound. The player mixes exact zeros until
    // it starts, and the song's first row strikes a note at full level.
    std::vector<Onset> onsets = sharpOnsets(module);
    std::vector<double> rise = onsetStrength(mono);
    size_t first = 0;
    while (first < mono.size() && mono[first] == 0) first++;
    const int start = (int)(first * 1000 / RATE);
    std::printf("song starts %d ms into the render\n", start);
    if (first == mono.size()) fail("the render is silent");
    if ((double)mono.size() / RATE < start / 1000.0 + songSeconds)
        fail("the render is shorter than the song");

    // Timing, followed moment by moment from the start so that a drift is tracked
    // rather than mistaken for another row.
    std::vector<double> moments = {10, 60, 120, 180, 230};
    for (int k = 1; k < sceneCount; k++) moments.push_back(SCENE_STARTS[(size_t)k] / 1000.0);
    std::sort(moments.begin(), moments.end());
    int shift = start;
    double worst = 0;
    for (double moment : moments) {
        if (moment + 3 > songSeconds) continue;
        shift = bestShift(rise, onsets, moment, shift - 60, shift + 60);
        double late = shift - start;
        worst = std::max(worst, std::fabs(late));
        bool scene = false;
        for (int k = 1; k < sceneCount; k++) scene = scene || SCENE_STARTS[(size_t)k] == std::lround(moment * 1000);
        std::printf("timing at %6.1f s%s: %+5.0f ms\n", moment, scene ? " (scene start)" : "", late);
    }
    std::printf("timing: worst %.0f ms\n", worst);
    if (worst > TOLERANCE_MS) fail("the song drifts more than 20 ms from its rows");

    // Scene marks.
    std::vector<std::vector<double>> spectra = logSpectra(mono);
    std::vector<double> all;
    for (double t = MARK_WINDOW_S; t + MARK_WINDOW_S <= songSeconds; t += 0.5) {
        double d = spectralChange(spectra, t + start / 1000.0);
        if (d >= 0) all.push_back(d);
    }
    std::vector<double> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    double p75 = sorted[(size_t)(0.75 * (double)(sorted.size() - 1))];
    std::printf("scene marks: 75th percentile of %zu half-second moments %.2f dB\n", sorted.size(), p75);
    int marked = 0;
    for (int k = 1; k < sceneCount; k++) {
        double t = SCENE_STARTS[(size_t)k] / 1000.0;
        double d = spectralChange(spectra, t + start / 1000.0);
        double rank = (double)(std::lower_bound(sorted.begin(), sorted.end(), d) - sorted.begin()) /
                      (double)sorted.size() * 100;
        bool above = d > p75;
        marked += above;
        std::printf("scene %2d at %6.1f s: change %.2f dB, percentile %3.0f%s\n", k + 1, t, d, rank,
                    above ? "" : "  (unmarked)");
    }
    std::printf("scene marks: %d of %d above the 75th percentile\n", marked, sceneCount - 1);
    if (marked < MARKS_WANTED) fail("fewer than 10 scene starts are marked in the music");

    // Level.
    double peakDb = 20 * std::log10(std::max(peak, 1) / 32768.0);
    std::printf("peak %.2f dB\n", peakDb);
    if (peak >= 32767) fail("the render clips");
    double quietest = 0;
    double quietestAt = 0;
    for (double t = 2; t + 5 <= 240; t += 0.5) {
        size_t a = (size_t)((t + start / 1000.0) * RATE), b = a + 5 * RATE;
        if (b > mono.size()) break;
        double sum = 0;
        for (size_t n = a; n < b; n++) sum += (double)mono[n] * mono[n];
        double db = 10 * std::log10(sum / (double)(b - a) + 1e-20);
        if (quietestAt == 0 || db < quietest) quietest = db, quietestAt = t;
    }
    std::printf("quietest 5 s: %.1f dB from %.1f s\n", quietest, quietestAt);
    if (quietest < -60) fail("5 s of the song are silent");
    return status;
}

// velmorashine-capture: the show drawn offscreen, frame by frame at a fixed rate, into
// stills, numbered frames, a video with its soundtrack, a contact sheet or a benchmark.
//
// It shares everything that draws with the program (the scenes, the timeline, the font
// and drawFrame) and replaces only the window and the clock: an OSMesa context instead of
// the SDL window, and frame k drawn at t = floor(k * 1000 / fps) ms instead of the wall
// clock. Its start-up is the program's, minus the window and the sound device. Frames
// are drawn by worker processes in parallel (--jobs), each with its own context, into
// the same files as one process drawing them all.
//
// This file is main: it reads the options and runs one mode. The tool's files, each
// including only files listed below it:
//   capture_stills      --at and --from/--to: stills and numbered frames
//   capture_video       --video: the run, the soundtrack and ffmpeg put together
//   capture_sheet       --sheet: a labelled thumbnail of every scene
//   capture_bench       --bench: frame and initialiser timings
//   capture_modes       the modes main chooses from
//   capture_run         drawFrames: a run drawn in this process or by workers
//   capture_loop        the frame loop of one process
//   capture_workers     the worker processes, the checkpoint pass, their frames in order
//   capture_plan        chunks of frames for workers, how many workers fit
//   capture_tasks       the threads and processes a run may start
//   capture_progress    the progress line
//   capture_encoders    the encoder of each kind of video: its arguments and its cost
//   capture_estimate    the time a run will take, from the scenes' costs and its own
//   scene_costs.txt     what a frame of each scene costs: --bench's rows, read by the build
//   capture_bench_table the rows of --bench's table
//   capture_ffmpeg      ffmpeg started with its log, fed by its pipe, judged at its end
//   capture_pipe        the pipe to ffmpeg and frames spliced into it
//   capture_soundtrack  the module mixed as the program plays it, into a WAV file
//   capture_frames      what a run is, and one frame drawn and read back in its format
//   capture_gl          the OSMesa context, its framebuffers, reading pixels, the wraps
//   capture_yuv         RGB frames converted to yuv420p as ffmpeg converts them
//   capture_memory      the memory of a run's processes, how many workers it affords
//   capture_leftovers   what killed runs left in their temporary names, removed
//   capture_files       output directories, temporary and output files, PNG pictures
//   capture_cleanup     what an interrupt or a failure removes and stops
//   capture_options     the options and their checks
//   capture_log         the tool's name and its messages
//   capture_clock       its monotonic clock
#include <signal.h>

#include <new>
#include <string>
#include <vector>

#include "capture/capture_cleanup.h"
#include "capture/capture_files.h"
#include "capture/capture_leftovers.h"
#include "capture/capture_log.h"
#include "capture/capture_memory.h"
#include "capture/capture_modes.h"
#include "capture/capture_options.h"
#include "process/descriptors.h"
#include "show/frame.h"
#include "show/widths.h"

int main(int argc, char** argv) {
    int reopened = openStandardDescriptors();
    installInterruptHandlers();
    rememberOutOfMemoryKills();
    Options o;
    int status = parseOptions(argc, argv, reopened, o);
    if (status != 0) return status;
    if ((o.mode == Mode::stills || o.mode == Mode::sequence) && !prepareDirectory(o.outDir)) {
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);  // a dead ffmpeg shows as a failed write
    // What killed runs left where this one writes.
    std::vector<std::string> places = {temporaryDirectory()};
    if (o.mode == Mode::stills || o.mode == Mode::sequence) places.push_back(o.outDir);
    if (o.mode == Mode::video || o.mode == Mode::sheet) places.push_back(directoryOf(o.file));
    removeLeftovers(places);

    // The show's globals: the per-frame viewport and aspect follow the frame size.
    screenWidth = o.width;
    screenHeight = o.height;
    if (o.scaleWidths) widthScale = (float)o.height / 480.0f;

    // The capture's own containers throw when memory runs out (an address-space limit):
    // one line, and the cleanup below.
    try {
        switch (o.mode) {
            case Mode::stills:
                status = runStills(o);
                break;
            case Mode::sequence:
                status = runSequence(o);
                break;
            case Mode::video:
                status = runVideo(o);
                break;
            case Mode::sheet:
                status = runSheet(o);
                break;
            case Mode::bench:
                status = runBench(o);
                break;
            default:
                break;
        }
    } catch (const std::bad_alloc&) {
        say("out of memory%s", addressSpaceNote());
        status = 1;
    }
    // Whatever a failed mode registered and did not remove itself; the output directory
    // of a run that drew what was asked stays (one that failed goes if it is empty).
    if (status == 0) keepDirectory();
    cleanUpNow();
    return status;
}

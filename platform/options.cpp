/*
 * Turns the argument list into display options in two passes: the first looks only for a help or
 * version request, the second reads window and size settings and stops at the first bad one.
 * Conflicts between options are checked after the second pass, so their order on the command line
 * does not matter.
 */
#include "platform/options.h"

#include <cstring>

#include "show/framesize.h"

namespace {

constexpr int largestWindow = 16384;

bool startsWithDigit(const char* s) {
    return s[0] >= '0' && s[0] <= '9';
}

}  // namespace

Request readCommandLine(int argc, char** argv, DisplayOptions* o, std::string* problem) {
    // This pass runs first so that a request here wins over bad values: "--size --help" gives
    // help, not an error.
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0) return Request::help;
        if (std::strcmp(argv[i], "--version") == 0) return Request::version;
    }
    const char* sizeGiven = nullptr;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--window") {
            if (o->window) {
                *problem = "--window is given twice";
                return Request::badValue;
            }
            o->window = true;
            // The size is optional: the next argument is one when it starts with a digit.
            if (value == nullptr || !startsWithDigit(value)) continue;
            i++;
            int w = 0, h = 0;
            // Refusing 0 also keeps windowWidth 0 free to mean that no size was given.
            if (!parseDimensions(value, &w, &h) || w < 1 || h < 1 || w > largestWindow ||
                h > largestWindow) {
                *problem = "--window wants WIDTHxHEIGHT in digits, each from 1 to " +
                           std::to_string(largestWindow) + ", like 1024x768, not '" + value + "'";
                return Request::badValue;
            }
            o->windowWidth = w;
            o->windowHeight = h;
        } else if (a == "--size") {
            if (value == nullptr) {
                *problem = "--size needs a value: WIDTHxHEIGHT or screen";
                return Request::badValue;
            }
            if (sizeGiven != nullptr) {
                *problem = std::string("--size is given twice ('") + sizeGiven + "' and '" +
                           value + "')";
                return Request::badValue;
            }
            // Kept for the duplicate check and message; the i++ below stops the value being read
            // as an option.
            sizeGiven = value;
            i++;
            if (std::strcmp(value, "screen") == 0) {
                o->screenSize = true;
                continue;
            }
            std::string wrong = frameSizeProblem("--size", value, &o->width, &o->height);
            if (!wrong.empty()) {
                *problem = wrong + "; or --size screen";
                return Request::badValue;
            }
        }
    }
    // A bare --window leaves windowWidth at 0, so "--window --size 1280x960" passes while
    // "--window 1024x768 --size screen" is refused.
    if (sizeGiven != nullptr && o->windowWidth != 0) {
        *problem = "--size and --window WIDTHxHEIGHT both give the window's size: give one";
        return Request::badValue;
    }
    return Request::show;
}

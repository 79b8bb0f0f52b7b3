// The conversion behind capture_yuv.h: one libswscale context for each source layout at
// the process's size.
#include "capture/capture_yuv.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "capture/capture.h"

namespace {

struct Converter {
    SwsContext* context = nullptr;
    int width = 0, height = 0;
};

// RGB24 rows from the top, RGB0 rows from the bottom. libswscale's RGB24 and RGB0 input
// readers compute the same values, so both give the same bytes.
Converter fromRgb, fromRgb0;

bool convert(Converter& c, AVPixelFormat format, int w, int h, const uint8_t* firstRow,
             int rowStride, std::vector<uint8_t>& yuv) {
    if (c.context == nullptr || c.width != w || c.height != h) {
        sws_freeContext(c.context);
        // SWS_BICUBIC is yuvScalerFlags, ffmpeg's own default.
        c.context = sws_getContext(w, h, format, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                   nullptr, nullptr, nullptr);
        c.width = w;
        c.height = h;
        if (c.context == nullptr) {
            say("libswscale cannot convert %dx%d RGB frames to yuv420p", w, h);
            return false;
        }
    }
    yuv.resize(yuv420Bytes(w, h));
    int chromaWidth = (w + 1) / 2;
    uint8_t* planes[3] = {yuv.data(), yuv.data() + (size_t)w * (size_t)h,
                          yuv.data() + (size_t)w * (size_t)h +
                              (size_t)chromaWidth * (size_t)((h + 1) / 2)};
    int strides[3] = {w, chromaWidth, chromaWidth};
    const uint8_t* source[1] = {firstRow};
    int sourceStride[1] = {rowStride};
    return sws_scale(c.context, source, sourceStride, 0, h, planes, strides) == h;
}

}  // namespace

size_t yuv420Bytes(int w, int h) {
    size_t chroma = (size_t)((w + 1) / 2) * (size_t)((h + 1) / 2);
    return (size_t)w * (size_t)h + 2 * chroma;
}

bool convertToYuv420(int w, int h, const uint8_t* rgb, std::vector<uint8_t>& yuv) {
    return convert(fromRgb, AV_PIX_FMT_RGB24, w, h, rgb, 3 * w, yuv);
}

bool convertBottomUpToYuv420(int w, int h, const uint8_t* rgba, std::vector<uint8_t>& yuv) {
    // The top row is the last one read; a negative stride walks up from it.
    const uint8_t* top = rgba + (size_t)(h - 1) * (size_t)w * 4;
    return convert(fromRgb0, AV_PIX_FMT_RGB0, w, h, top, -4 * w, yuv);
}

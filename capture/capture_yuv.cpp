// The conversion behind capture_yuv.h: one libswscale context for the process's size.
#include "capture/capture_yuv.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "capture/capture_log.h"

namespace {

SwsContext* context = nullptr;
int contextWidth = 0, contextHeight = 0;

}  // namespace

size_t yuv420Bytes(int w, int h) {
    size_t chroma = (size_t)((w + 1) / 2) * (size_t)((h + 1) / 2);
    return (size_t)w * (size_t)h + 2 * chroma;
}

// RGB0 rows from the bottom: libswscale's RGB0 reader computes what its RGB24 reader
// does for rows from the top, so the bytes are those of ffmpeg converting the RGB frame.
bool convertBottomUpToYuv420(int w, int h, const uint8_t* rgba, std::vector<uint8_t>& yuv) {
    if (context == nullptr || contextWidth != w || contextHeight != h) {
        sws_freeContext(context);
        // SWS_BICUBIC is yuvScalerFlags, ffmpeg's own default.
        context = sws_getContext(w, h, AV_PIX_FMT_RGB0, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                 nullptr, nullptr, nullptr);
        contextWidth = w;
        contextHeight = h;
        if (context == nullptr) {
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
    // The top row is the last one read; a negative stride walks up from it.
    const uint8_t* source[1] = {rgba + (size_t)(h - 1) * (size_t)w * 4};
    int sourceStride[1] = {-4 * w};
    return sws_scale(context, source, sourceStride, 0, h, planes, strides) == h;
}

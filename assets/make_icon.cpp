// make_icon IN.png OUT.png: the desktop icon from a still of the show. Takes the centre
// 768 x 768 pixels of an 8-bit RGB still (the capture tool's 1280 x 960 frame) and
// averages each 3 x 3 block into one pixel of a 256 x 256 RGB picture.
#include <png.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int iconSize = 256;
constexpr int block = 3;
constexpr int cropSize = iconSize * block;

// Uses libpng's simplified API in two steps: the header gives the size, then the pixels are
// decoded into rgb. False comes after a message.
bool readRgb(const char* path, int& w, int& h, std::vector<png_byte>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        std::fprintf(stderr, "make_icon: cannot read %s: %s\n", path, image.message);
        return false;
    }
    // Set between the two steps, this makes libpng convert the pixels to three bytes each;
    // PNG_IMAGE_SIZE depends on it, so it must precede the resize.
    image.format = PNG_FORMAT_RGB;
    w = (int)image.width;
    h = (int)image.height;
    rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without padding, which main's index arithmetic relies
    // on.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "make_icon: cannot decode %s: %s\n", path, image.message);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon IN.png OUT.png\n");
        return 2;
    }
    int w = 0, h = 0;
    std::vector<png_byte> still;
    if (!readRgb(argv[1], w, h, still)) return 1;
    // Keeps left and top from going negative, so that every block read below lies inside the
    // still.
    if (w < cropSize || h < cropSize) {
        std::fprintf(stderr, "make_icon: %s is %dx%d, smaller than %dx%d\n", argv[1], w, h,
                     cropSize, cropSize);
        return 1;
    }
    // A 1280x960 still gives left 256 and top 96.
    int left = (w - cropSize) / 2, top = (h - cropSize) / 2;
    std::vector<png_byte> icon(iconSize * iconSize * 3);
    for (int y = 0; y < iconSize; y++)
        for (int x = 0; x < iconSize; x++)
            for (int c = 0; c < 3; c++) {
                int sum = 0;
                for (int dy = 0; dy < block; dy++)
                    for (int dx = 0; dx < block; dx++)
                        sum += still[((top + y * block + dy) * w + left + x * block + dx) * 3 + c];
                // Adding 4 before dividing by 9 rounds to the nearest value: a sum of 13 gives 1,
                // 14 gives 2. The largest sum, 2295, gives 255 and still fits the byte.
                icon[(y * iconSize + x) * 3 + c] = (png_byte)((sum + block * block / 2) / (block * block));
            }

    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = iconSize;
    out.height = iconSize;
    out.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&out, argv[2], 0, icon.data(), 0, nullptr)) {
        std::fprintf(stderr, "make_icon: cannot write %s: %s\n", argv[2], out.message);
        return 1;
    }
    return 0;
}

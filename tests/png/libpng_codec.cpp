/*
 * Wraps libpng for the tests: WriteWithLibpng builds a fixed 3 x 2 RGBA image into a byte vector
 * with each text before or after IDAT, and ReadWithLibpng decodes a byte vector into texts, 8-bit
 * RGBA pixels, warnings and an error message. Both do their I/O through callbacks on memory.
 * libpng errors go to OnError, which stores the message in the LibpngRead given as error pointer
 * and longjmps back to the setjmp in ReadHead or ReadRest, so a broken file ends the read with
 * error set and whatever was gathered by then.
 */
#include "libpng_codec.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace pngtest {

namespace {

// Must match the rows of the pixels array in WriteWithLibpng.
constexpr png_uint_32 kWidth = 3;
constexpr png_uint_32 kHeight = 2;

struct Source {
    const Bytes* file;
    size_t pos = 0;
};

// The length is checked before copying, so pos never passes the end; a request beyond the
// remaining bytes raises a libpng error, which OnError turns into a longjmp, instead of reading
// outside the vector.
void ReadFromMemory(png_structp png, png_bytep data, png_size_t n) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (n > source->file->size() - source->pos)
        png_error(png, "read past the end");
    std::memcpy(data, source->file->data() + source->pos, n);
    source->pos += n;
}

void WriteToMemory(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void Flush(png_structp) {}

// The message is copied into the std::string before png_longjmp, which does not return.
void OnError(png_structp png, png_const_charp message) {
    static_cast<LibpngRead*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

// Warnings are only collected; the read goes on.
void OnWarning(png_structp png, png_const_charp message) {
    static_cast<LibpngRead*>(png_get_error_ptr(png))->warnings.emplace_back(message);
}

// libpng marks tEXt as -1, zTXt as 0 and iTXt as 1 or 2, so compression >= 1 picks itxt_length for
// iTXt and text_length otherwise. Every text held in info is tagged with the given side of IDAT.
void CollectTexts(png_structp png, png_infop info, bool afterImage, LibpngRead* result) {
    png_textp texts = nullptr;
    int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i)
        result->texts.push_back({texts[i].key,
                                 std::string(texts[i].text, texts[i].compression >= 1 ? texts[i].itxt_length
                                                                                      : texts[i].text_length),
                                 texts[i].compression, afterImage});
}

// Each step below holds only plain C data or what its caller owns between
// setjmp and its end, so a longjmp out of libpng skips no destructor.

// The header, turned into 8-bit RGBA rows, and the texts in front of IDAT.
bool ReadHead(png_structp png, png_infop info, LibpngRead* result) {
    // setjmp returns nonzero when OnError jumps back here; false then skips the pixel read.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    // Palette and low bit depths are expanded, 16-bit samples cut to 8, grey turned into RGB, and
    // an opaque 0xFF alpha added after each pixel where none exists. Interlace handling makes
    // png_read_image return whole rows.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Updates rowbytes to the transformed layout; a 2 x 2 RGB image then gives 8 bytes per row and
    // 16 in all.
    png_read_update_info(png, info);
    CollectTexts(png, info, false, result);
    return true;
}

// The pixels, and the texts after them.
void ReadRest(png_structp png, png_infop endInfo, png_bytep* rows, LibpngRead* result) {
    // After an error here the pixels may be only partly filled and result->error says why.
    if (setjmp(png_jmpbuf(png)))
        return;
    png_read_image(png, rows);
    png_read_end(png, endInfo);
    CollectTexts(png, endInfo, true, result);
}

} // namespace

// Texts marked afterImage go into endInfo and are written by png_write_end after the image data;
// the others go into info and are written by png_write_info before it. Each png_text points into
// the caller's strings, which live until the function returns.
Bytes WriteWithLibpng(const std::vector<LibpngText>& texts) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);
    std::vector<png_text> before, after;
    for (const LibpngText& t : texts) {
        png_text entry{};
        entry.compression = t.compression;
        entry.key = const_cast<char*>(t.keyword.c_str());
        entry.text = const_cast<char*>(t.text.c_str());
        entry.text_length = t.text.size();
        (t.afterImage ? after : before).push_back(entry);
    }
    // 4 bytes per pixel, kWidth * 4 bytes per row.
    unsigned char pixels[kHeight][kWidth * 4] = {{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0},
                                                 {1, 2, 3, 4, 250, 251, 252, 253, 9, 99, 199, 255}};
    png_bytep rows[kHeight] = {pixels[0], pixels[1]};
    // Reached again only when libpng raises an error while writing, which then becomes a
    // std::runtime_error.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the test image");
    }
    png_set_write_fn(png, &out, WriteToMemory, Flush);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!before.empty())
        png_set_text(png, info, before.data(), static_cast<int>(before.size()));
    png_write_info(png, info);
    png_write_image(png, rows);
    if (!after.empty())
        png_set_text(png, endInfo, after.data(), static_cast<int>(after.size()));
    png_write_end(png, endInfo);
    png_destroy_info_struct(png, &endInfo);
    png_destroy_write_struct(&png, &info);
    return out;
}

// result is handed to libpng as error pointer, so OnError and OnWarning fill it. The pixel buffer
// is sized only after ReadHead, from the transformed rowbytes times the height, and the three
// structs are destroyed whether or not the read succeeded.
LibpngRead ReadWithLibpng(const Bytes& file) {
    LibpngRead result;
    Source source{&file};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &result, OnError, OnWarning);
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);
    png_set_read_fn(png, &source, ReadFromMemory);
    if (ReadHead(png, info, &result)) {
        const size_t rowBytes = png_get_rowbytes(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        result.pixels.assign(rowBytes * height, 0);
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = result.pixels.data() + y * rowBytes;
        ReadRest(png, endInfo, rows.data(), &result);
    }
    png_destroy_read_struct(&png, &info, &endInfo);
    return result;
}

} // namespace pngtest

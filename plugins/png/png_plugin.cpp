// The five exports of the png comment plug-in.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <zlib.h>

#include "cpi.h"
#include "file_writer.h"
#include "plugin_info.h"
#include "png_info.h"
#include "png_reader.h"
#include "png_text.h"
#include "text_block.h"

namespace {

// Maps a GetPluginInfo index to a static text. Any index not listed gives null, which
// GetPluginInfo turns into a return of 0 without touching the buffer.
const char* InfoText(uint32_t index) {
    switch (index) {
    case CPI_INFO_VERSION:
        return CPI_VERSION_TEXT;
    case CPI_INFO_DESCRIPTION:
        return kPngDescription;
    case CPI_INFO_FILTER:
        return "*.png";
    case CPI_INFO_TYPENAME:
        return "PNG Image";
    default:
        return nullptr;
    }
}

// The colour type in words, as the information text shows it.
std::string ColourWords(int32_t colourType) {
    // Colour types 0, 2, 3, 4 and 6 have names. Any other value is spelled as its number; for
    // example, 5 gives "colour type 5".
    switch (colourType) {
    case 0:
        return "greyscale";
    case 2:
        return "RGB";
    case 3:
        return "palette";
    case 4:
        return "greyscale + alpha";
    case 6:
        return "RGBA";
    default:
        return "colour type " + std::to_string(colourType);
    }
}

std::string FormatInfo(const CPngReader& reader, int32_t fileSize) {
    std::string colour = ColourWords(reader.ColourType()) + ", " + std::to_string(reader.BitDepth()) + " bit";
    char text[160];
    // snprintf cuts the text to fit the 160-byte buffer, so a long colour string shortens the line
    // instead of overrunning it.
    std::snprintf(text, sizeof text, "PNG Image\r\nPixel Size : %d x %d (%s)\r\nFile Size  : %d byte",
                  reader.Width(), reader.Height(), colour.c_str(), fileSize);
    return text;
}

// A block holding the recorded comment, or CPI_ERR_MEMORY.
int32_t MakeCommentBlock(const CPngReader& reader, HLOCAL* block) {
    // One byte more than the recorded comment, so a 4-byte comment gets a 5-byte block.
    // CopyComment is given that same count.
    int32_t capacity = reader.CommentLength() + 1;
    auto* data = static_cast<char*>(AllocTextBlock(block, static_cast<size_t>(capacity)));
    if (data == nullptr)
        return CPI_ERR_MEMORY;
    reader.CopyComment(data, capacity);
    LocalUnlock(*block);
    return CPI_OK;
}

int32_t ReadComment(const unsigned char* image, int32_t size, HLOCAL* comment, HLOCAL* info) {
    CPngReader reader(image, size);
    // Scan has three results. kNotHandled means the bytes are not a PNG with a whole IHDR, and
    // becomes a format error. kNoMemory covers failed allocations and inflation. Anything else
    // means the walk finished.
    int32_t walk = reader.Scan();
    if (walk == CPngReader::kNotHandled)
        return CPI_ERR_FORMAT;
    if (walk == CPngReader::kNoMemory)
        return CPI_ERR_MEMORY;
    // The text first: once the comment block exists, nothing may throw.
    std::string infoText = FormatInfo(reader, size);
    HLOCAL commentBlock = nullptr;
    // A block is made only when the reader recorded a comment (a length of 0 or more). Without
    // one, *comment is left as the host passed it.
    if (reader.CommentLength() >= 0 && MakeCommentBlock(reader, &commentBlock) != CPI_OK)
        return CPI_ERR_MEMORY;
    HLOCAL infoBlock = nullptr;
    // If the info block cannot be made, the comment block is freed here, because the host never
    // receives it.
    if (MakeTextBlock(&infoBlock, infoText.data(), infoText.size()) != CPI_OK) {
        if (commentBlock != nullptr)
            LocalFree(commentBlock); // the host takes no block from a failed call
        return CPI_ERR_MEMORY;
    }
    // Both outputs are set only after every allocation has succeeded. A failed call therefore
    // leaves *comment and *info unchanged.
    if (commentBlock != nullptr)
        *comment = commentBlock;
    *info = infoBlock;
    return CPI_OK;
}

// The text actually written: up to textLength bytes, and never past its zero
// byte, whatever textLength claims.
size_t CommentTextLength(const char* text, int32_t textLength) {
    if (text == nullptr || textLength <= 0)
        return 0;
    // Text "ab\0cd" with textLength 5 gives 2, so the chunk never carries the zero byte or
    // anything after it.
    return strnlen(text, static_cast<size_t>(textLength));
}

bool WriteUint32(CFileWriter& file, uint32_t value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    // Writes the value big-endian, as PNG stores it. For example, 13 becomes 00 00 00 0D.
    return file.Write(bytes, sizeof bytes);
}

// Writes the chunk carrying text: its head, the text and the CRC of its type
// and data.
bool WriteCommentChunk(CFileWriter& file, const std::vector<unsigned char>& head, const unsigned char* text,
                       size_t n) {
    // The CRC skips the 4-byte length field at the front of head and covers the type, the keyword
    // fields and then the text.
    uLong crc = crc32_z(0, head.data() + 4, head.size() - 4); // type and the fields before the text
    crc = crc32_z(crc, text, n);
    return file.Write(head.data(), head.size()) && file.Write(text, n) &&
           WriteUint32(file, static_cast<uint32_t>(crc));
}

// Writes image with bytes [pos, pos + removed) replaced by a comment chunk
// with head and text (nothing when n is 0) to fileName.
int32_t WriteImageWithComment(const char* fileName, const unsigned char* image, int32_t size, int32_t pos,
                              int32_t removed, const std::vector<unsigned char>& head,
                              const unsigned char* text, size_t n) {
    CFileWriter file;
    if (!file.Create(fileName))
        return CPI_ERR_WRITE;
    // The file is written in three parts: image[0, pos), the new chunk, then everything from pos +
    // removed to the end. With no old comment, removed is 0 and pos is 33, so the chunk lands
    // right after IHDR. With n of 0, the old chunk is simply dropped.
    bool ok = file.Write(image, static_cast<size_t>(pos));
    if (ok && n > 0)
        ok = WriteCommentChunk(file, head, text, n);
    int32_t tail = pos + removed;
    ok = ok && file.Write(image + tail, static_cast<size_t>(size - tail));
    // Close comes first in this expression so it runs even after a failed write. A failed close
    // also makes the result CPI_ERR_WRITE.
    ok = file.Close() && ok;
    return ok ? CPI_OK : CPI_ERR_WRITE;
}

int32_t WriteNewFile(const char* fileName, const unsigned char* image, int32_t size, const char* text,
                     int32_t textLength) {
    // A negative length, or a null text with a positive length, is refused before anything is read
    // or created.
    if (textLength < 0 || (text == nullptr && textLength > 0))
        return CPI_ERR_WRITE;
    size_t n = CommentTextLength(text, textLength);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::vector<unsigned char> head;
    if (n > 0) {
        // The head is built before the image is scanned. An empty head means the text would exceed
        // a chunk's length limit.
        head = pngtext::CommentChunkHead(bytes, n);
        if (head.empty())
            return CPI_ERR_WRITE; // longer than a chunk may be
    }
    CPngReader reader(image, size);
    int32_t walk = reader.Scan();
    if (walk == CPngReader::kNoMemory)
        return CPI_ERR_MEMORY;
    if (walk == CPngReader::kNotHandled)
        return CPI_ERR_WRITE;
    // For example, an old comment chunk at 33 holding 10 data bytes gives removed 22, so that
    // chunk is replaced in place.
    return WriteImageWithComment(fileName, image, size, reader.CommentPos(), reader.CommentBlockLength(),
                                 head, bytes, n);
}

} // namespace

CPI_EXPORT int32_t CPI_CALL GetPluginInfo(uint32_t index, char* buffer, int32_t size) {
    const char* text = InfoText(index);
    if (text == nullptr)
        return 0;
    return CopyPluginInfo(text, buffer, size);
}

CPI_EXPORT int32_t CPI_CALL IsSupported(const unsigned char* image, int32_t size) {
    CPngReader reader(image, size);
    // Only the first 16 bytes are checked. The result is 0 when the bytes are handled and -1
    // otherwise.
    return reader.CheckSignature() == CPngReader::kPng ? 0 : -1;
}

CPI_EXPORT int32_t CPI_CALL GetComment(HWND, const unsigned char* image, int32_t size, HLOCAL* comment,
                                       HLOCAL* info) {
    // Null output pointers are refused up front, so ReadComment can assign through them without
    // checks.
    if (comment == nullptr || info == nullptr)
        return CPI_ERR_MEMORY;
    try {
        return ReadComment(image, size, comment, info);
    } catch (...) {
        return CPI_ERR_MEMORY;
    }
}

CPI_EXPORT int32_t CPI_CALL WriteComment(HWND, const char* fileName, unsigned char* image, int32_t size,
                                         const char* text, int32_t textLength) {
    try {
        return WriteNewFile(fileName, image, size, text, textLength);
    } catch (...) {
        return CPI_ERR_MEMORY;
    }
}

CPI_EXPORT int32_t CPI_CALL ConfigurationDlg(HWND owner, int32_t function) {
    switch (function) {
    case CPI_CONFIG_ABOUT:
        MessageBoxA(owner, kPngDescription, "About", MB_OK | MB_ICONINFORMATION);
        return CPI_OK;
    // The flags answer says the About box is the only configuration offered. Any other function
    // code gets CPI_ERR_PLUGIN.
    case CPI_CONFIG_FLAGS:
        return CPI_FLAG_ABOUT;
    default:
        return CPI_ERR_PLUGIN;
    }
}

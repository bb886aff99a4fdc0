/*
 * Builds JPEG byte streams for tests, one marker segment at a time. Segment adds the 0xFF marker
 * prefix and a big-endian length field, and the named builders only fill in contents. Join then
 * concatenates the pieces in the order given. BaselineJfif and App1ExifWithThumbnail show how the
 * pieces combine into whole streams.
 */
#include "jpeg_fixtures.h"

namespace jpegtest {

namespace {

// Appends the low 16 bits of value, high byte first, as JPEG length and size fields need. For
// example, 258 becomes 0x01, 0x02.
void PutUint16(Bytes& out, int value) {
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
    out.push_back(static_cast<unsigned char>(value & 0xFF));
}

} // namespace

// Copies each part in order into one vector, so an empty part adds nothing.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Soi() { return {0xFF, 0xD8}; }
Bytes Eoi() { return {0xFF, 0xD9}; }

// The length field counts its own two bytes and the contents, but not the marker. For example,
// Com("thumb") gives FF FE 00 07 followed by the 5 text bytes.
Bytes Segment(unsigned char marker, const Bytes& contents) {
    Bytes out{0xFF, marker};
    PutUint16(out, static_cast<int>(contents.size()) + 2);
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

// The fixed fields are 14 bytes and the thumbnail adds 3 bytes per pixel, so Segment writes a
// length of 16 + 3 * w * h.
Bytes App0Jfif(int thumbnailWidth, int thumbnailHeight) {
    Bytes contents = {'J', 'F', 'I', 'F', 0, // identifier
                      1, 2,                  // version 1.02
                      0, 0, 1, 0, 1,         // no units, density 1 x 1
                      static_cast<unsigned char>(thumbnailWidth), static_cast<unsigned char>(thumbnailHeight)};
    contents.resize(contents.size() + static_cast<size_t>(3 * thumbnailWidth * thumbnailHeight), 0x80); // RGB thumbnail
    return Segment(0xE0, contents);
}

// The identifier is followed by its terminating zero and then payloadBytes filler bytes, so the
// length field is identifier + 3 + payloadBytes.
Bytes App0(const std::string& identifier, int payloadBytes) {
    Bytes contents = FromText(identifier);
    contents.push_back(0);
    contents.resize(contents.size() + static_cast<size_t>(payloadBytes), 0x10);
    return Segment(0xE0, contents);
}

// Unlike Segment, the length field is written as given and the body is fitted to it. Resize pads
// with zeros or cuts the body, so a small lengthField truncates even the 14-byte header.
Bytes App1Exif(int lengthField, const Bytes& contents) {
    Bytes out{0xFF, 0xE1};
    PutUint16(out, lengthField);
    Bytes body = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8}; // identifier, big-endian TIFF header
    body.insert(body.end(), contents.begin(), contents.end());
    body.resize(static_cast<size_t>(lengthField - 2), 0x00);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// One table byte plus 64 entries makes 65 content bytes and a length of 67.
Bytes Dqt() {
    Bytes contents{0x00}; // 8-bit table 0
    contents.resize(65, 0x01);
    return Segment(0xDB, contents);
}

// One class/id byte, 16 code counts and one value give 18 content bytes.
Bytes Dht() {
    Bytes contents{0x00}; // DC table 0: one code of length 1 for value 0
    Bytes counts(16, 0);
    counts[0] = 1;
    contents.insert(contents.end(), counts.begin(), counts.end());
    contents.push_back(0x00);
    return Segment(0xC4, contents);
}

// Height is written before width. One precision byte, four size bytes and ten component bytes make
// 15 content bytes, so the length is 17.
Bytes Frame(unsigned char marker, int width, int height) {
    Bytes contents{8}; // precision
    PutUint16(contents, height);
    PutUint16(contents, width);
    contents.insert(contents.end(), {3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}); // three components
    return Segment(marker, contents);
}

Bytes Sos() { return Segment(0xDA, {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}); }

Bytes EntropyData() {
    return {0x12, 0x34, 0xFF, 0x00, // stuffed 0xFF
            0xFE, 0x00, 0x02,       // looks like a COM only to a walk that ignores the stuffing
            0x56, 0xFF, 0xD0,       // RST0
            0x78, 0xFF, 0x00, 0x9A};
}

Bytes Com(const std::string& text) { return Segment(0xFE, FromText(text)); }

// The length is 14 header bytes + the thumbnail + 2 for the field itself + 10. Because App1Exif
// pads the body to lengthField - 2, ten zero bytes follow the thumbnail.
Bytes App1ExifWithThumbnail() {
    Bytes thumbnail = Join({Soi(), Com("thumb"), Frame(0xC0, 160, 120), Sos(), EntropyData(), Eoi()});
    return App1Exif(static_cast<int>(14 + thumbnail.size() + 2 + 10), thumbnail);
}

Bytes VideoLikeData() {
    Bytes ftyp = {0x00, 0x00, 0x00, 0x18, 'f', 't', 'y', 'p', 'm', 'p', '4', '2', 0x00, 0x00, 0x00, 0x00,
                  'i',  's',  'o',  'm',  'm', 'p', '4', '2'};
    Bytes mdat = {0x00, 0x00, 0x00, 0x48, 'm', 'd', 'a', 't', 0x11, 0x22};
    // Twelve text bytes give this fake COM a length field of 14.
    Bytes fakeComment = Segment(0xFE, FromText("not a commen"));
    Bytes fakeFrame = Frame(0xC0, 4096, 2048);
    Bytes loose = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0xFF, 0xD9, 0x00, 0x33, 0xFF, 0x00, 0xFF, 0xFE};
    return Join({ftyp, mdat, fakeComment, {0x44}, fakeFrame, loose, {0x55, 0x66, 0x77}});
}

// The segments appear in file order, with the entropy data after SOS and before EOI. The stream
// contains no COM segment.
Bytes BaselineJfif() {
    return Join({Soi(), App0Jfif(), Dqt(), Frame(0xC0, 640, 480), Dht(), Sos(), EntropyData(), Eoi()});
}

} // namespace jpegtest

#pragma once
// Pictures for the picture box's tests: the program's own resources, and files made from them
// whose headers claim other sizes.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.h"

namespace plakaru::tests {

std::string_view AnimatedGif();  // 56 x 21, several frames
std::string_view PhotoJpeg();    // 396 x 515, baseline
std::string_view IconPng();      // 48 x 48, opaque

inline void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
}

inline std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return ~crc;
}

// The icon, its header claiming `width` x `height`, its checksum made right again.
inline Bytes PngDeclaring(std::uint32_t width, std::uint32_t height) {
    std::string png(IconPng());
    PutBigEndian(png, 16, width, 4);  // IHDR data starts after the signature, length and type
    PutBigEndian(png, 20, height, 4);
    PutBigEndian(png, 29, Crc32(std::string_view(png).substr(12, 17)), 4);
    return Bytes(png);
}

// The photograph, its frame header claiming `width` x `height`.
inline Bytes JpegDeclaring(std::uint16_t width, std::uint16_t height) {
    std::string jpeg(PhotoJpeg());
    const std::size_t frame = jpeg.find("\xFF\xC0");
    PutBigEndian(jpeg, frame + 5, height, 2);
    PutBigEndian(jpeg, frame + 7, width, 2);
    return Bytes(jpeg);
}

// A GIF of one frame: the screen `screen` pixels square, the frame `frame` pixels square.
inline Bytes GifDeclaring(std::uint16_t screen, std::uint16_t frame) {
    const char slo = static_cast<char>(screen & 0xFF);
    const char shi = static_cast<char>(screen >> 8);
    const char flo = static_cast<char>(frame & 0xFF);
    const char fhi = static_cast<char>(frame >> 8);
    std::string gif = "GIF89a";
    gif += {slo, shi, slo, shi, '\x80', 0, 0};  // screen, a two-colour table
    gif += {0, 0, 0, '\xFF', '\xFF', '\xFF'};   // the table
    gif += {',', 0, 0, 0, 0, flo, fhi, flo, fhi, 0};
    gif += {2, 2, '\x4C', '\x01', 0, ';'};  // a little pixel data, the end
    return Bytes(gif);
}

// A valid PNG of grey pixels of the given shade, its pixel data stored uncompressed.
inline Bytes GreyPng(std::uint32_t width, std::uint32_t height, char shade) {
    std::string raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        raw.append(width, shade);
    }
    std::string zlib("\x78\x01", 2);
    for (std::size_t at = 0; at < raw.size(); at += 65535) {
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
        zlib += static_cast<char>(at + length == raw.size() ? 1 : 0);
        zlib += {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8),
                 static_cast<char>(~length & 0xFF), static_cast<char>((~length >> 8) & 0xFF)};
        zlib.append(raw, at, length);
    }
    std::uint32_t a = 1, b = 0;
    for (const char byte : raw) {
        a = (a + static_cast<unsigned char>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    zlib.append(4, '\0');
    PutBigEndian(zlib, zlib.size() - 4, b << 16 | a, 4);
    const auto chunk = [](std::string_view type, std::string_view data) {
        std::string bytes(4, '\0');
        PutBigEndian(bytes, 0, static_cast<std::uint32_t>(data.size()), 4);
        bytes.append(type).append(data);
        bytes.append(4, '\0');
        PutBigEndian(bytes, bytes.size() - 4, Crc32(std::string_view(bytes).substr(4, 4 + data.size())), 4);
        return bytes;
    };
    std::string header(13, '\0');
    PutBigEndian(header, 0, width, 4);
    PutBigEndian(header, 4, height, 4);
    header[8] = 8;  // eight bits of grey, no interlacing
    return Bytes(std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", ""));
}

// A GIF of one pixel, transparent (over a black colour table entry).
inline Bytes TransparentGif() {
    return Bytes(std::string_view("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF"
                                  "\x21\xF9\x04\x01\x00\x00\x00\x00"
                                  "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                                  43));
}

inline Bytes FirstHalf(std::string_view bytes) {
    return Bytes(bytes.substr(0, bytes.size() / 2));
}

}  // namespace plakaru::tests

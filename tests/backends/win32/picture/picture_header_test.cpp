// The sizes read from pictures' headers before anything is decoded, and the decode limits.

#include "picture/picture_header.h"

#include <gtest/gtest.h>

#include "test_pictures.h"

namespace plakaru::picture {
namespace {

using namespace plakaru::tests;

std::string WithSegmentBeforeFrame(std::string_view jpeg, std::string_view segment) {
    std::string bytes(jpeg);
    bytes.insert(2, segment);
    return bytes;
}

TEST(PictureHeader, DeclaredSizesComeFromEachFormatsHeaders) {
    const std::string progressive = [] {
        std::string jpeg(PhotoJpeg());
        jpeg[jpeg.find("\xFF\xC0") + 1] = '\xC2';
        return jpeg;
    }();
    const struct {
        const char* name;
        Bytes bytes;
        std::optional<PictureSize> size;
    } rows[] = {
        {"animated GIF", Bytes(AnimatedGif()), PictureSize{56, 21}},
        {"baseline JPEG", Bytes(PhotoJpeg()), PictureSize{396, 515}},
        {"progressive JPEG", Bytes(progressive), PictureSize{396, 515}},
        {"JPEG with fill bytes and a comment first",
         Bytes(WithSegmentBeforeFrame(PhotoJpeg(), std::string_view("\xFF\xFF\xFF\xFE\x00\x04hi", 8))),
         PictureSize{396, 515}},
        {"PNG", Bytes(IconPng()), PictureSize{48, 48}},
        {"PNG claiming 30000 x 30000", PngDeclaring(30000, 30000), PictureSize{30000, 30000}},
        {"JPEG claiming 30000 x 20000", JpegDeclaring(30000, 20000), PictureSize{30000, 20000}},
        {"GIF claiming 30000", GifDeclaring(30000, 30000), PictureSize{30000, 30000}},
        {"GIF whose frame outgrows its screen", GifDeclaring(10, 30000), PictureSize{30000, 30000}},
        {"half a GIF: the frames up to the cut", FirstHalf(AnimatedGif()), PictureSize{56, 21}},
        {"half a JPEG: the frame header is early", FirstHalf(PhotoJpeg()), PictureSize{396, 515}},
        {"GIF signature alone", Bytes(std::string_view("GIF89a")), std::nullopt},
        {"JPEG cut before its frame header", Bytes(PhotoJpeg().substr(0, 20)), std::nullopt},
        {"JPEG whose pixels come before any frame header", Bytes(std::string_view("\xFF\xD8\xFF\xDA\x00\x02", 6)),
         std::nullopt},
        {"JPEG with a segment length under two", Bytes(std::string_view("\xFF\xD8\xFF\xE0\x00\x01\xFF\xC0", 8)),
         std::nullopt},
        {"PNG whose first chunk is no image header", Bytes(std::string(IconPng()).replace(12, 4, "IDAT")),
         std::nullopt},
        {"PNG signature alone", Bytes(IconPng().substr(0, 8)), std::nullopt},
        {"an HTML page", Bytes(std::string_view("<!DOCTYPE html><title>502</title>")), std::nullopt},
        {"nothing", Bytes(), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DeclaredPictureSize(row.bytes), row.size);
    }
}

TEST(PictureHeader, DecodersAreGivenTheWholeFramesOfACutGifAndAJpegEndMarker) {
    const std::string head = std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13) + std::string("\0\0\0\xFF\xFF\xFF", 6);
    const std::string delay("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);  // a frame's delay
    const std::string frame = std::string(",\0\0\0\0\x01\0\x01\0\0", 10) + std::string("\x02\x02\x4C\x01\x00", 5);
    const std::string whole = head + delay + frame + delay + frame + ";";
    const std::string jpeg(PhotoJpeg());
    const struct {
        const char* name;
        std::string bytes;
        std::string input;
    } rows[] = {
        {"a whole GIF", whole, whole},
        {"a GIF without its trailer", whole.substr(0, whole.size() - 1), whole},
        {"a GIF cut inside its second frame", whole.substr(0, whole.size() - 4), head + delay + frame + ";"},
        {"a GIF cut inside the second frame's delay", head + delay + frame + delay.substr(0, 5),
         head + delay + frame + ";"},
        {"a GIF cut after a frame's header", head + delay + frame + frame.substr(0, 10), head + delay + frame + ";"},
        {"a GIF cut inside its only frame", head + delay + frame.substr(0, 12), head + delay + frame.substr(0, 12)},
        {"a whole JPEG", jpeg, jpeg},
        {"a cut JPEG", jpeg.substr(0, 1000), jpeg.substr(0, 1000) + "\xFF\xD9"},
        {"a PNG", std::string(IconPng()), std::string(IconPng())},
        {"no picture", "<html>", "<html>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DecoderInput(Bytes(row.bytes)), row.input);
    }
}

TEST(PictureHeader, LimitsRefuseEmptyOverlongAndOverlargePictures) {
    const struct {
        PictureSize size;
        bool within;
    } rows[] = {
        {{1, 1}, true},         {{4096, 4096}, true},        {{16384, 1024}, true},  {{1024, 16384}, true},
        {{0, 10}, false},       {{10, 0}, false},            {{4097, 4096}, false},  {{16385, 1}, false},
        {{1, 16385}, false},    {{5000, 5000}, false},       {{30000, 30000}, false}, {{65535, 65535}, false},
        {{0xFFFFFFFF, 1}, false}, {{0xFFFFFFFF, 0xFFFFFFFF}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.size.width) + " x " + std::to_string(row.size.height));
        EXPECT_EQ(WithinDecodeLimits(row.size), row.within);
    }
}

}  // namespace
}  // namespace plakaru::picture

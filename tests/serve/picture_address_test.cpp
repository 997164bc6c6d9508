// The service's addresses: what each path asks for, and the status each bad one is refused with.

#include "serve/picture_address.h"

#include <gtest/gtest.h>

#include <string>

namespace plakaru::serve {
namespace {

struct PathRow {
    std::string path;  // after "/pictures"
    int status;        // 0: a picture request
    PictureRequest request;
};

TEST(PicturePath, EachPathAsksForItsLinesOrIsRefusedWithItsStatus) {
    const std::string longest(64, 'x');
    const std::string tooLong(65, 'x');
    std::string hanLongest;  // 字, one UTF-16 code unit each
    std::string han;
    for (int i = 0; i < 64; ++i) {
        hanLongest += "%E5%AD%97";
        han += "字";
    }
    const std::string emojiTooLong = [] {
        std::string text;
        for (int i = 0; i < 33; ++i) text += "%F0%9F%98%80";  // two code units each: 66
        return text;
    }();
    const PathRow rows[] = {
        {"/1", 0, {1, {"", "", "", ""}}},
        {"/12/a", 0, {12, {"a", "", "", ""}}},
        {"/3/a/b/c/d", 0, {3, {"a", "b", "c", "d"}}},
        {"/3//b", 0, {3, {"", "b", "", ""}}},
        {"/3/a/", 0, {3, {"a", "", "", ""}}},
        {"/2/%E4%BD%A0%E5%A5%BD/a%2Fb", 0, {2, {"你好", "a/b", "", ""}}},
        {"/2/100%25/a+b", 0, {2, {"100%", "a+b", "", ""}}},
        {"/2/" + longest, 0, {2, {longest, "", "", ""}}},
        {"/2/" + hanLongest, 0, {2, {han, "", "", ""}}},
        {"/0/a", 404, {}},
        {"/abc", 404, {}},
        {"/-1", 404, {}},
        {"/1234567890", 404, {}},
        {"", 404, {}},
        {"/3/a/b/c/d/e", 400, {}},
        {"/3/a/b/c/d/", 400, {}},
        {"/3/%FF", 400, {}},
        {"/3/%C0%AF", 400, {}},     // an overlong "/"
        {"/3/%ED%A0%80", 400, {}},  // a surrogate
        {"/3/%E4%BD", 400, {}},     // cut short
        {"/3/%00", 400, {}},        // would end the text early
        {"/3/a%0Ab", 400, {}},
        {"/3/%7F", 400, {}},
        {"/3/%C2%85", 400, {}},  // a C1 control
        {"/3/%4", 400, {}},
        {"/3/%zz", 400, {}},
        {"/3/" + tooLong, 422, {}},
        {"/3/" + emojiTooLong, 422, {}},
    };
    for (const PathRow& row : rows) {
        SCOPED_TRACE(row.path.substr(0, 80));
        const auto parsed = ParsePicturePath(row.path);
        if (row.status != 0) {
            ASSERT_TRUE(std::holds_alternative<RequestFault>(parsed));
            EXPECT_EQ(std::get<RequestFault>(parsed).status, row.status);
            EXPECT_FALSE(std::get<RequestFault>(parsed).reason.empty());
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<PictureRequest>(parsed));
        const PictureRequest& request = std::get<PictureRequest>(parsed);
        EXPECT_EQ(request, row.request);
    }
}

TEST(PicturePath, TheAddressOfARequestAsksForTheSameRequest) {
    const PictureRequest requests[] = {
        {1, {"", "", "", ""}},     {7, {"你好", "", "", ""}},        {2, {"a/b", "", "%", "d e"}},
        {3, {"", "", "", "last"}}, {4, {"?#&=+", "~._-", "😀", "x"}},
    };
    for (const PictureRequest& request : requests) {
        const std::string path = PicturePath(request);
        SCOPED_TRACE(path);
        ASSERT_TRUE(path.starts_with("/pictures/"));
        EXPECT_EQ(
            path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%/"),
            std::string::npos);
        const auto parsed = ParsePicturePath(std::string_view(path).substr(kPicturesPrefix.size()));
        ASSERT_TRUE(std::holds_alternative<PictureRequest>(parsed));
        EXPECT_EQ(std::get<PictureRequest>(parsed), request);
    }
    EXPECT_EQ(PicturePath({5, {"a", "", "", ""}}), "/pictures/5/a");
}

}  // namespace
}  // namespace plakaru::serve

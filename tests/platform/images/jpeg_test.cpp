// JPEG pictures that are damaged or larger than a picture may be.
#include "platform/images/jpeg.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "support/run.h"

namespace quern::test {
namespace {

const std::string kPhoto = ReadFile(QUERN_FIXTURES "/images/photo.jpg");

std::string ErrorOf(std::string_view bytes) {
    try {
        DecodeJPEG(bytes, "p.jpg");
    } catch (const QuernError& e) {
        return e.what();
    }
    return "no error";
}

TEST(DecodeJPEG, DamagedPictureDataIsAnError) {
    ASSERT_EQ(ErrorOf(kPhoto), "no error");
    const std::size_t scan = kPhoto.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    const std::string cut = kPhoto.substr(0, scan + 20);
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"data cut short", cut},
        // The end marker hides the cut from the end-of-file check: the rest would be grey.
        {"data cut short but ending with an end marker", cut + "\xFF\xD9"},
        {"a restart marker in the middle of the data", cut + "\xFF\xD3" + kPhoto.substr(scan + 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(ErrorOf(c.file).starts_with("JPEG error: ")) << ErrorOf(c.file);
    }
}

TEST(DecodeJPEG, RefusesPicturesBeyondTheCapsBeforeDecoding) {
    // The frame header holds the height and the width, two bytes each, after its length and
    // precision.
    const std::size_t frame = kPhoto.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    std::string huge = kPhoto;
    huge.replace(frame + 5, 4, "\x4E\x20\x4E\x20");  // 20000 × 20000
    EXPECT_EQ(ErrorOf(huge),
              "圖檔 \"p.jpg\" 過大: 寬 20000 點、高 20000 點 (每邊最多 65536 點，全圖最多 "
              "268435456 點)");
}

}  // namespace
}  // namespace quern::test

#include "objects/render_cache.h"

#include <gtest/gtest.h>

#include "objects/line_or_box.h"

namespace quern {
namespace {

TEST(RenderCache, KeepsPerObjectUntilTheLayoutIsLoadedAgain) {
    RenderCache cache;
    const LineOrBox a, b;
    cache.UseLayoutLoad(1);
    cache.TextOf(a).valid = true;
    EXPECT_EQ(cache.NextPictureNumber(a), 1);
    EXPECT_EQ(cache.NextPictureNumber(a), 2);
    EXPECT_EQ(cache.NextPictureNumber(b), 1) << "each object counts its own pictures";
    EXPECT_FALSE(cache.TextOf(b).valid);

    cache.UseLayoutLoad(1);
    EXPECT_TRUE(cache.TextOf(a).valid) << "the same load keeps what was drawn";
    // A new load may put a new object where an old one was: nothing of the old one is kept.
    cache.UseLayoutLoad(2);
    EXPECT_FALSE(cache.TextOf(a).valid);
    EXPECT_EQ(cache.NextPictureNumber(a), 1);
}

}  // namespace
}  // namespace quern

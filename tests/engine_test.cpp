#include <gtest/gtest.h>

#include "harness/guarded_input.h"

using quarn::test::parse_guarded;

TEST(Parse, EmptyInput) {
    auto r = parse_guarded("");
    EXPECT_EQ(r.map.breaks.count, 0u);
}

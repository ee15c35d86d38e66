/*
 * Checks that TRY carries an error out of nested calls with its kind and message intact.
 */
#include "base/error.h"

#include <gtest/gtest.h>

namespace {

Result<int> half(int n) {
    if (n % 2) return invalid_data("oneven getal");
    return n / 2;
}

Result<int> quarter(int n) {
    int h = TRY(half(n));
    return TRY(half(h));
}

}  // namespace

// 8 halves to 4, then 2; 6 halves to 3, which the second call rejects.
TEST(Error, TryPassesTheFirstErrorUpUnchanged) {
    EXPECT_EQ(quarter(8).value(), 2);
    auto r = quarter(6);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(r.error().message, "oneven getal");
    EXPECT_EQ(unexpected_eof().message, "failed to fill whole buffer");
}

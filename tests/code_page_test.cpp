/*
 * Checks that code page 437 keeps printable ASCII unchanged, maps an arrow and é, and refuses the
 * euro sign.
 */
#include <gtest/gtest.h>

#include "services/code_page.h"

using namespace velquarin;

TEST(CodePage, ArrowAndAsciiRoundTrip) {
  EXPECT_EQ(cp437ToUtf8(24), "\u2191");
  for (int code = 32; code <= 126; ++code) {
    EXPECT_EQ(unicodeToCp437(static_cast<char32_t>(code)), code);
  }
  EXPECT_EQ(unicodeToCp437(U'\u00e9'), 0x82);
  EXPECT_FALSE(unicodeToCp437(U'\u20ac').has_value());
}

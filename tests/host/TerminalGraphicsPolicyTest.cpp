/*
 * Pins the limits put on the image cache size, in megabytes and in bytes, and the exact
 * environment announced for a given version.
 */
#include "preferences/TerminalGraphicsPolicy.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalGraphicsPolicy, ClampsTheImageCacheWithoutRoundingToTheStep)
{
    EXPECT_EQ(TerminalGraphicsPolicy::clampImageCacheMegabytes(10), 32);
    EXPECT_EQ(TerminalGraphicsPolicy::clampImageCacheMegabytes(100), 100);
    EXPECT_EQ(TerminalGraphicsPolicy::clampImageCacheMegabytes(4096), 512);
    EXPECT_EQ(TerminalGraphicsPolicy::clampImageCacheMegabytes(std::numeric_limits<qint64>::min()), 32);
    // The clamp holds for the byte count too: 1048576 MB asked for gives 512 MB, which is
    // 536870912 bytes.
    EXPECT_EQ(TerminalGraphicsPolicy::imageCacheLimitBytes(1 << 20), qint64(512) * 1048576);
}

TEST(TerminalGraphicsPolicy, AnnouncesTheTerminalAndItsGraphicsProtocols)
{
    const QList<QPair<QString, QString>> expected{
        {"COLORTERM", "truecolor"},
        {"LC_TERMINAL", "Tidewell"},
        {"LC_TERMINAL_VERSION", "9.9"},
        {"TIDEWELL_GRAPHICS_PROTOCOLS", "kitty,iterm2,sixel"},
        {"TERM_PROGRAM", "Tidewell"},
        {"TERM_PROGRAM_VERSION", "9.9"},
    };
    // QList compares position by position, so a changed order fails just as a missing or extra
    // variable does.
    EXPECT_EQ(TerminalGraphicsPolicy::environment("9.9"), expected);
}

}  // namespace

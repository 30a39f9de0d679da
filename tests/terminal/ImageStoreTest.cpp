// The image store: the byte limit holds, the least recently shown picture goes first, and
// placements go with their pictures.
#include "graphics/ImageStore.h"

#include <gtest/gtest.h>

using namespace terminal;

namespace {

std::shared_ptr<const TerminalImage> picture(int width, int height)
{
    auto image = std::make_shared<TerminalImage>();
    image->width = width;
    image->height = height;
    image->pixels.assign(std::size_t(width) * std::size_t(height), 0xFF102030);
    return image;
}

std::uint32_t place(ImageStore &store, std::uint32_t image)
{
    ImagePlacement placement;
    placement.image = image;
    placement.columns = placement.rows = 1;
    placement.cellWidth = placement.cellHeight = 10;
    return store.addPlacement(placement);
}

constexpr std::size_t cost = 100 * 100 * 4 + ImageStore::imageOverheadBytes;

TEST(ImageStore, EvictsTheLeastRecentlyShownFirstAndKeepsTheBound)
{
    ImageStore store(3 * cost);
    const std::uint32_t a = store.addImage(picture(100, 100));
    const std::uint32_t b = store.addImage(picture(100, 100));
    const std::uint32_t c = store.addImage(picture(100, 100));
    const std::uint32_t shownA = place(store, a);
    const std::uint32_t shownB = place(store, b);
    store.markShown(shownA);  // b is now the oldest shown
    const std::uint32_t d = store.addImage(picture(100, 100));
    ASSERT_NE(d, 0u);
    EXPECT_NE(store.image(a), nullptr);
    EXPECT_EQ(store.image(b), nullptr);
    EXPECT_EQ(store.placement(shownB), nullptr);  // its placement went with it
    EXPECT_NE(store.image(c), nullptr);
    EXPECT_LE(store.usedBytes(), store.limitBytes());

    // A smaller limit evicts at once; a picture larger than the whole limit is refused.
    store.setLimitBytes(cost);
    EXPECT_EQ(store.imageCount(), 1u);
    EXPECT_EQ(store.addImage(picture(200, 200)), 0u);
    EXPECT_LE(store.usedBytes(), store.limitBytes());
    EXPECT_EQ(store.addPlacement(ImagePlacement {}), 0u);  // no such image
}

TEST(ImageStore, AFloodOfTinyPicturesStaysBounded)
{
    ImageStore store(ImageStore::defaultLimitBytes);
    for (int i = 0; i < 100000; ++i)
        place(store, store.addImage(picture(1, 1)));
    EXPECT_LE(store.imageCount(), ImageStore::maxImages);
    EXPECT_LE(store.placementCount(), ImageStore::maxPlacements);
    EXPECT_LE(store.usedBytes(), store.limitBytes());
}

}  // namespace

/*
 * Checks how a bar's width is shared among its parts, how a selection fades the others and which
 * part a click hits. The segments built by ProportionBarLayout::segments are also the input of
 * segmentAt, so drawing and hit testing share one geometry.
 */
#include "korvane/charts/ProportionBarLayout.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace korvane::charts {
namespace {

TEST(ProportionBarLayout, SegmentsTakeTheirShareWithTwoPointGapsAndMinimums)
{
    // Gaps come off the width first: three parts in 300 points leave 296 to share. For 1000 and 1,
    // the small part's share is 298 / 1001, about 0.3, and is raised to 2 points. The large part
    // isn't reduced to make up for it, so the row ends near 301.7, slightly beyond the bar. A part
    // of 0 gets no minimum width.
    const struct {
        const char* name;
        std::vector<double> values;
        double width;
        std::vector<double> x;
        std::vector<double> widths;
    } cases[]{
        {"parts 0 and 0: a total of 1, two empty segments two points apart", {0, 0}, 300, {0, 2}, {0, 0}},
        {"parts 100, 1 and 0", {100, 1, 0}, 300,
         {0, 296.0 * 100 / 101 + 2, 296.0 * 100 / 101 + 296.0 / 101 + 4},
         {296.0 * 100 / 101, 296.0 / 101, 0}},
        {"parts 1,000 and 1: the small one gets 2 points, the large one keeps its share", {1000, 1}, 300,
         {0, 298.0 * 1000 / 1001 + 2},
         {298.0 * 1000 / 1001, 2}},
        {"negative values count as 0", {-5, 10}, 102, {0, 2}, {0, 100}},
        {"a total below 1 counts as 1", {0.25, 0.25}, 102, {0, 27}, {25, 25}},
        {"no parts", {}, 300, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto segments = ProportionBarLayout::segments(c.values, c.width, false, PartSelection::none());
        ASSERT_EQ(segments.size(), c.values.size());
        for (std::size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].index, i);
            EXPECT_NEAR(segments[i].x, c.x[i], 1e-9) << "segment " << i;
            EXPECT_NEAR(segments[i].width, c.widths[i], 1e-9) << "segment " << i;
        }
    }
}

TEST(ProportionBarLayout, OnlyASelectableBarDimsThePartsNotSelected)
{
    const std::vector<double> values{1, 2, 3};
    const struct {
        const char* name;
        bool selectable;
        // PartSelection::of(std::nullopt) still counts as a selection, unlike none(). It matches
        // no part, so a selectable bar dims them all.
        PartSelection selection;
        std::vector<double> opacity;
    } cases[]{
        {"selectable, nothing selected", true, PartSelection::none(), {1, 1, 1}},
        {"selectable, the middle selected", true, PartSelection::of(1), {0.4, 1, 0.4}},
        {"selectable, an identifier of no part", true, PartSelection::of(std::nullopt), {0.4, 0.4, 0.4}},
        {"not selectable", false, PartSelection::of(1), {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto segments = ProportionBarLayout::segments(values, 100, c.selectable, c.selection);
        for (std::size_t i = 0; i < segments.size(); ++i) EXPECT_EQ(segments[i].opacity, c.opacity[i]);
    }
}

TEST(ProportionBarLayout, ClicksHitTheSegmentUnderThePointer)
{
    // 48 points, a gap, a segment of no width at 50, a gap, then 48 points from 52.
    const auto segments = ProportionBarLayout::segments(std::vector<double>{1, 0, 1}, 100, true, PartSelection::none());
    const struct {
        double x;
        std::optional<std::size_t> hit;
    } cases[]{{0, 0}, {47.9, 0}, {48.5, std::nullopt}, {50, std::nullopt}, {51, std::nullopt}, {52, 2}, {99.9, 2}, {100, std::nullopt}, {-1, std::nullopt}};
    // A segment includes its left edge but not its right: 52 hits the third part, while 100 hits
    // nothing. The empty part at 50 can't be hit.
    for (const auto& c : cases) EXPECT_EQ(ProportionBarLayout::segmentAt(segments, c.x, 100), c.hit) << "x = " << c.x;
}

} // namespace
} // namespace korvane::charts

/*
 * Fills a rectangle with one cell per positive value, each cell's area proportional to its value.
 * rects() scales the values to areas and sorts their indices, then Squarifier takes them in that
 * order, building a row against the shorter side of the free space until another item would worsen
 * its shape. Results are written by original index, so sorting does not disturb the caller's
 * order. cells() applies the spacing and drops what is too small.
 */
#include "korvane/charts/TreemapLayout.hpp"

#include <algorithm>
#include <limits>

namespace korvane::charts::TreemapLayout {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The areas of a row, summed in row order, with their extremes.
struct RowStats {
    double sum = 0;
    // Starting from opposite infinities lets the first area set both extremes.
    double largest = -infinity;
    double smallest = infinity;
    bool empty = true;

    // Returning a copy lets run() compare the row with and without the candidate.
    RowStats adding(double area) const
    {
        return {sum + area, std::max(largest, area), std::min(smallest, area), false};
    }
};

// The row's worst aspect ratio along `side`; positive infinity for a row that cannot be laid.
double worst(const RowStats& row, double side)
{
    if (row.empty || !(row.sum > 0) || !(row.smallest > 0)) return infinity;
    // A cell is sum ÷ side thick and area × side ÷ sum long, so only the largest and smallest
    // areas can be the worst. Two areas of 6 along a side of 4 are cells of 3 by 2, giving 1.5.
    const double d = side * side;
    const double squared = row.sum * row.sum;
    return std::max((row.largest * d) / squared, squared / (row.smallest * d));
}

// Holds the free space and the open row for a single run, which uses up the space. The result is
// held by reference and must already have an entry for each value, since place() assigns by index.
class Squarifier {
public:
    Squarifier(std::span<const double> values, Rect area, double scale, std::vector<Rect>& result)
        : values_(values), free_(area), scale_(scale), result_(result)
    {
    }

    void run(const std::vector<std::size_t>& queue)
    {
        std::size_t next = 0;
        while (next < queue.size()) {
            const std::size_t candidate = queue[next];
            const RowStats grown = stats_.adding(area(candidate));
            const double side = std::min(free_.width, free_.height);
            // A tie joins the row.
            if (row_.empty() || worst(grown, side) <= worst(stats_, side)) {
                row_.push_back(candidate);
                stats_ = grown;
                ++next;
            } else {
                // The candidate is not consumed here: the next pass finds the row empty and
                // accepts it, measured against the new shorter side.
                place();
            }
        }
        // No later candidate closes the last row, so it is placed here.
        if (!row_.empty()) place();
    }

private:
    double area(std::size_t index) const { return values_[index] * scale_; }

    void place()
    {
        const double sum = stats_.sum;
        if (free_.width >= free_.height) {
            // A column along the left edge, largest on top.
            const double thickness = sum / free_.height;
            double top = free_.minY();
            for (const std::size_t index : row_) {
                const double length = area(index) / thickness;
                result_[index] = {free_.minX(), top, thickness, length};
                top += length;
            }
            // Rounding can make the last row slightly thicker than the space left; the floor keeps
            // the remainder from going negative.
            free_ = {free_.minX() + thickness, free_.minY(), std::max(free_.width - thickness, 0.0), free_.height};
        } else {
            // A band along the top edge, largest at the left.
            const double thickness = sum / free_.width;
            double left = free_.minX();
            for (const std::size_t index : row_) {
                const double length = area(index) / thickness;
                result_[index] = {left, free_.minY(), length, thickness};
                left += length;
            }
            free_ = {free_.minX(), free_.minY() + thickness, free_.width, std::max(free_.height - thickness, 0.0)};
        }
        row_.clear();
        // The statistics must be reset together with the row, as the next thickness comes from
        // their sum.
        stats_ = {};
    }

    std::span<const double> values_;
    Rect free_;
    double scale_;
    std::vector<Rect>& result_;
    std::vector<std::size_t> row_;
    RowStats stats_;
};

} // namespace

std::vector<Rect> rects(std::span<const double> values, Rect area)
{
    std::vector<Rect> result(values.size());
    if (values.empty()) return result;

    double total = 0;
    for (const double value : values) {
        // NaN fails every comparison, so test it apart to let it poison the total.
        if (value > 0 || value != value) total += value;
    }
    // The negated comparisons also catch NaN, in the total as well as in the area's sides.
    if (!(total > 0) || !(area.width > 0) || !(area.height > 0)) return result;

    const double scale = (area.width * area.height) / total;

    std::vector<std::size_t> queue;
    queue.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] > 0) queue.push_back(i);
    }
    std::stable_sort(queue.begin(), queue.end(),
                     [&](std::size_t a, std::size_t b) { return values[a] > values[b]; });

    // Values 3 and 1 in a 10 by 4 area become areas 30 and 10. The first alone has a worst ratio
    // of 1.875, and adding the second would raise it to 10, so they become columns 7.5 and 2.5
    // wide.
    Squarifier(values, area, scale, result).run(queue);
    return result;
}

std::vector<TreemapCell> cells(std::span<const double> values, Size size, double spacing)
{
    const std::vector<Rect> laidOut = rects(values, {0, 0, size.width, size.height});
    const double inset = spacing / 2;
    std::vector<TreemapCell> result;
    result.reserve(laidOut.size());
    for (std::size_t i = 0; i < laidOut.size(); ++i) {
        const Rect cell = laidOut[i].insetBy(inset, inset);
        // Dropped cells leave no placeholder, so a position in this list can differ from the
        // item's index, which the cell carries.
        if (cell.width > 1 && cell.height > 1) result.push_back({i, cell});
    }
    return result;
}

} // namespace korvane::charts::TreemapLayout

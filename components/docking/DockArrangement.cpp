/*
 * Computes the rows, positions and bounds of the bars in one dock without touching any widget.
 * ArrangeDockBars clamps, sorts and renumbers the slots, then runs three passes over the same
 * vector. The first separates full-size rows and overlapping bars, the second pulls rows back
 * inside the client length, and the third places each bar using the row thicknesses from
 * DockRowSizes. DockRowAtPosition reads those thicknesses back to map a transverse drop position
 * to a row.
 */
#include "DockArrangement.h"

#include "ToolbarHooks.h"

#include <algorithm>
#include <climits>
#include <map>

int ClampDockRow(int row) { return std::clamp(row, 0, kMaxDockRow); }
int ClampDockPos(int pos) { return std::clamp(pos, kMinDockPos, kMaxDockPos); }

namespace {

// Orders by row, then by position; the int argument is unused.
int CompareSlots(const TDockBarSlot& a, const TDockBarSlot& b, int)
{
    if (a.DockRow != b.DockRow) return a.DockRow < b.DockRow ? -1 : 1;
    if (a.DockPos != b.DockPos) return a.DockPos < b.DockPos ? -1 : 1;
    return 0;
}

// Answers -1 when there are no bars, which makes DockRowSizes return an empty vector.
int HighestRow(const std::vector<TDockBarSlot>& bars)
{
    int highest = -1;
    for (const auto& b : bars) highest = std::max(highest, b.DockRow);
    return highest;
}

int SaturatedInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

}  // namespace

std::vector<int> DockRowSizes(const std::vector<TDockBarSlot>& bars)
{
    const int highest = HighestRow(bars);
    // Each row starts at 8; a row with no bars keeps that minimum.
    std::vector<int> sizes(static_cast<size_t>(highest + 1), 8);
    for (const auto& b : bars)
        if (b.DockRow >= 0) sizes[static_cast<size_t>(b.DockRow)] = std::max(sizes[static_cast<size_t>(b.DockRow)], b.Thickness);
    return sizes;
}

TDockArrangement ArrangeDockBars(std::vector<TDockBarSlot>& bars, TDockAxis axis, int clientLength,
                                 bool limitToOneRow)
{
    TDockArrangement result;
    if (bars.empty()) return result;
    const bool horizontal = axis != daVertical;

    for (auto& b : bars) {
        b.DockRow = ClampDockRow(b.DockRow);
        b.DockPos = ClampDockPos(b.DockPos);
    }
    SortListWithData(bars, CompareSlots, 0);
    // With one row allowed, every bar shares row 0 in its sorted order.
    if (limitToOneRow)
        for (auto& b : bars) b.DockRow = 0;

    // Renumber the used rows 0..n-1 in order (the same result as moving every higher row down
    // over each unused one, without walking the unused rows).
    {
        // Example: rows 0, 3, 3, 7 become 0, 1, 1, 2; std::map walks its keys in ascending order.
        std::map<int, int> renumber;
        for (const auto& b : bars) renumber.emplace(b.DockRow, 0);
        int next = 0;
        for (auto& [row, index] : renumber) index = next++;
        for (auto& b : bars) b.DockRow = renumber[b.DockRow];
    }

    // First pass: full-size bars get their row alone; bars on a row do not overlap.
    int highest = HighestRow(bars);
    for (int row = 0; row <= highest; ++row) {
        long long p = 0;
        for (size_t i = 0; i < bars.size(); ++i) {
            TDockBarSlot& b = bars[i];
            if (b.DockRow != row) continue;
            if (b.FullSize) {
                // When anything else is on the full-size bar's row, every other bar on that row or
                // below, earlier ones included, moves down one row, and the loop bound is
                // recomputed.
                bool shared = false;
                for (size_t j = 0; j < bars.size(); ++j)
                    if (j != i && bars[j].DockRow == row) shared = true;
                if (shared) {
                    for (size_t j = 0; j < bars.size(); ++j)
                        if (j != i && bars[j].DockRow >= row) ++bars[j].DockRow;
                    highest = HighestRow(bars);
                }
            }
            // p is the end of the previous bar on the row, and a bar starting at or before it, the
            // unplaced -1 included, is pushed to it. Example: a bar at 0 of length 50, then one at
            // 30, moves the second to 50.
            if (b.DockPos <= p)
                b.DockPos = SaturatedInt(p);
            else
                p = b.DockPos;
            p += b.Length;
        }
    }

    result.RowThicknesses = DockRowSizes(bars);

    // Second pass: keep rows inside the dock. Every bar of a row moves back by the excess of the
    // row's last bar, so the row ends at the client edge.
    for (int row = 0; row <= highest; ++row) {
        for (size_t i = 0; i < bars.size(); ++i) {
            TDockBarSlot& b = bars[i];
            if (b.DockRow != row) continue;
            if (b.FullSize) {
                b.DockPos = 0;
                continue;
            }
            // Scanning back from the end finds the row's furthest bar, and b moves back by that
            // bar's excess. Example with client length 100: bars at 10 (length 40) and 60 (length
            // 60) end at 120, so both move back 20, to -10 and 40.
            for (size_t j = bars.size(); j-- > i;) {
                const TDockBarSlot& other = bars[j];
                if (other.DockRow != row) continue;
                const long long end = static_cast<long long>(other.DockPos) + other.Length;
                if (end > clientLength) {
                    b.DockPos = SaturatedInt(b.DockPos - (end - clientLength));
                    break;
                }
            }
        }
    }

    // Third pass: place the rows.
    long long offset = 0;
    for (int row = 0; row <= highest; ++row) {
        // Each row is 4 pixels thicker than its content: rows of 8 and 22 give a dock thickness of
        // 12 + 26 = 38.
        const int t = result.RowThicknesses[static_cast<size_t>(row)] + 4;
        long long p = 0;
        for (auto& b : bars) {
            if (b.DockRow != row) continue;
            // Negative positions rise to 0 and overlaps are removed again; in the example the bars
            // end at 0 and 40, so the row ends at 100.
            if (b.DockPos <= p) b.DockPos = SaturatedInt(p);
            if (b.FullSize) b.Length = clientLength;
            b.Bounds = horizontal ? QRect(b.DockPos, SaturatedInt(offset), b.Length, t)
                                  : QRect(SaturatedInt(offset), b.DockPos, t, b.Length);
            p = static_cast<long long>(b.DockPos) + b.Length;
        }
        offset += t;
    }
    result.Thickness = SaturatedInt(offset);
    return result;
}

int DockRowAtPosition(const std::vector<int>& rowThicknesses, int pos, bool& before)
{
    before = false;
    const int highest = static_cast<int>(rowThicknesses.size()) - 1;
    long long start = 0;
    for (int i = 0; i <= highest + 1; ++i) {
        // The row after the last one runs to LLONG_MAX, so every position past the end lands
        // there.
        const long long end = i <= highest ? start + rowThicknesses[static_cast<size_t>(i)] + 4 : LLONG_MAX;
        // Example with one row of 20, spanning 0..24: up to 5 gives row 0 with Before, 6..19 gives
        // row 0, 20..29 gives row 1 with Before, and 30 or more gives row 1.
        if (pos <= start + 5) {
            before = true;
            return i;
        }
        if (start + 5 <= pos && pos <= end - 5) return i;
        start = end;
    }
    return 0;
}

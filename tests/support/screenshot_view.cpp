/*
 * Compares screenshot pixels with what a text snapshot or the shared picture says should be there.
 * The text checks map each cell to a pixel box through CellLayout and its attribute to two palette
 * colours. The picture check first finds the brown rectangle, then scales the expected points into
 * it and looks for them, and last counts pixels that belong to nothing. Differences come back as
 * descriptions, so one run reports all it finds.
 */
#include "support/screenshot_view.h"

#include <algorithm>
#include <cstdlib>

#include "support/pictures.h"

namespace test {
namespace {

using platform::Rgb;

// The largest difference in one channel, not a sum: (10,0,0) and (0,4,0) are 10 apart.
int distance(const Rgb& a, const Rgb& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The ends may come in either order, since a foreground channel can be darker than the
// background's.
bool between(int v, int a, int b, int tolerance) {
  return v >= std::min(a, b) - tolerance && v <= std::max(a, b) + tolerance;
}

struct CellBox {
  int x, y, w, h;
};

CellBox cell_box(const CellLayout& l, int col, int row) {
  return {l.left_px + col * l.cell_width_px, l.top_px + row * l.cell_height_px, l.cell_width_px,
          l.cell_height_px};
}

struct Point {
  int x, y, color;
};

// The drawn pixels of the shared picture of item 3, with their colours.
std::vector<Point> item_three_points() {
  // Colour 0 counts as undrawn.
  const platform::Framebuffer picture = item_three_picture();
  std::vector<Point> points;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.at(x, y) != 0) points.push_back({x, y, picture.at(x, y)});
  return points;
}

}  // namespace

// `color` indexes the palette unchecked, so it must be from 0 to 15.
bool ShownColors::near(const Rgb& shown, int color) const {
  return distance(shown, palette[static_cast<std::size_t>(color)]) <= tolerance;
}

ShownColors pc_colors(int tolerance) { return {platform::kTextModeColors, tolerance}; }

ShownColors xterm_ansi_colors() {
  // Index 1 is blue and 4 is red, the reverse of ANSI numbering, so that the halves of an
  // attribute index this table directly.
  return {{{
              {0, 0, 0},
              {0, 0, 238},
              {0, 205, 0},
              {0, 205, 205},
              {205, 0, 0},
              {205, 0, 205},
              {205, 205, 0},
              {229, 229, 229},
              {127, 127, 127},
              {92, 92, 255},
              {0, 255, 0},
              {0, 255, 255},
              {255, 0, 0},
              {255, 0, 255},
              {255, 255, 0},
              {255, 255, 255},
          }},
          2};
}

// The snapshot must be complete(): attributes are indexed by the shape of the characters, with no
// check here.
std::vector<std::string> text_differences(const Screenshot& shot, const TextSnapshot& snap,
                                          const CellLayout& layout, const ShownColors& colors) {
  std::vector<std::string> wrong;
  for (int row = 0; row < snap.rows(); ++row) {
    for (int col = 0; col < snap.cols(); ++col) {
      if (col == snap.cursor_col && row == snap.cursor_row) continue;
      int attr = snap.attrs[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
      char32_t ch = snap.chars[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
      // Attribute 0x1E gives background 1 and foreground 14. The top bit is masked off, so 0x9E
      // gives the same pair.
      const Rgb& bg = colors.palette[static_cast<std::size_t>((attr >> 4) & 7)];
      const Rgb& fg = colors.palette[static_cast<std::size_t>(attr & 15)];
      // A character in its background's own colour cannot be told from a space, so it is checked
      // as a blank.
      bool blank = ch == U' ' || ch == U'\u00A0' || fg == bg;
      CellBox box = cell_box(layout, col, row);
      // Checked before any pixel of the cell is read, since the loops below do not clip to the
      // screenshot.
      if (box.x + box.w > shot.width || box.y + box.h > shot.height) {
        wrong.push_back("cell " + std::to_string(col + 1) + "," + std::to_string(row + 1) +
                        " is off the screen");
        continue;
      }
      int foreground = 0, strange = 0;
      for (int y = box.y; y < box.y + box.h; ++y) {
        for (int x = box.x; x < box.x + box.w; ++x) {
          const Rgb& p = shot.at(x, y);
          if (blank) {
            strange += distance(p, bg) > colors.tolerance;
            continue;
          }
          // With background 0 and foreground 170 in a channel, and the other channels equal, a
          // pixel at 85 counts as foreground and one at 84 does not.
          foreground += 2 * distance(p, bg) >= distance(fg, bg);
          // Each channel is tested by itself: a smoothed edge lies between the two colours in all
          // three.
          strange += !(between(p.r, bg.r, fg.r, colors.tolerance) &&
                       between(p.g, bg.g, fg.g, colors.tolerance) &&
                       between(p.b, bg.b, fg.b, colors.tolerance));
        }
      }
      // A character fails in two ways: by a colour that is no blend, or by having no foreground
      // pixel, as when it was not drawn.
      if (strange > 0 || (!blank && foreground == 0)) {
        const Rgb& p = shot.at(box.x + box.w / 2, box.y + box.h / 2);
        wrong.push_back("cell " + std::to_string(col + 1) + "," + std::to_string(row + 1) +
                        " attr " + std::to_string(attr) + (blank ? " blank" : " character") + ": " +
                        std::to_string(strange) + " pixels in other colours, middle " +
                        std::to_string(p.r) + "," + std::to_string(p.g) + "," +
                        std::to_string(p.b));
      }
    }
  }
  return wrong;
}

// Needs a complete() snapshot, whose cursor lies inside the attributes. Unlike text_differences,
// it clips a cell that runs off the screenshot.
bool cursor_seen(const Screenshot& shot, const TextSnapshot& snap, const CellLayout& layout,
                 const ShownColors& colors) {
  int attr = snap.attrs[static_cast<std::size_t>(snap.cursor_row)]
                       [static_cast<std::size_t>(snap.cursor_col)];
  const Rgb& bg = colors.palette[static_cast<std::size_t>((attr >> 4) & 7)];
  CellBox box = cell_box(layout, snap.cursor_col, snap.cursor_row);
  for (int y = box.y; y < box.y + box.h && y < shot.height; ++y)
    for (int x = box.x; x < box.x + box.w && x < shot.width; ++x)
      if (distance(shot.at(x, y), bg) > colors.tolerance) return true;
  return false;
}

PictureSeen look_at_item_three(const Screenshot& shot, const CellLayout& l, int cols, int rows,
                               const ShownColors& colors, int units_a_cell) {
  PictureSeen seen;
  int area_right = l.left_px + cols * l.cell_width_px;
  int area_bottom = l.top_px + rows * l.cell_height_px;
  if (shot.width < area_right || shot.height < area_bottom) {
    seen.faults.push_back("the screenshot does not hold the text area");
    return seen;
  }
  // The bounds start inside out, so the first brown pixel sets all four, and `right` stays -1 when
  // there is none.
  int left = area_right, top = area_bottom, right = -1, bottom = -1;
  for (int y = l.top_px; y < area_bottom; ++y) {
    for (int x = l.left_px; x < area_right; ++x) {
      if (!colors.near(shot.at(x, y), 6)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) {
    seen.faults.push_back("no brown");
    return seen;
  }
  seen = {left, top, right - left + 1, bottom - top + 1, {}};
  // Points are in 640 by 480 coordinates; a brown area 320 pixels wide gives scale_x 0.5.
  double scale_x = seen.width / 640.0, scale_y = seen.height / 480.0;
  int unit_w = units_a_cell > 0 ? l.cell_width_px : 1;
  // Rounded up, so that a cell of odd height is fully covered: 17 pixels in two halves gives 9.
  int unit_h = units_a_cell > 0 ? (l.cell_height_px + units_a_cell - 1) / units_a_cell : 1;
  // The span of pixels where a point may appear, widened by one unit on each side. At scale 0.5
  // with unit 1, x = 101 covers left + 49 to left + 52.
  auto reach_x = [&](const Point& p, int& from, int& to) {
    from = left + static_cast<int>(p.x * scale_x) - unit_w;
    to = left + static_cast<int>((p.x + 1) * scale_x) + unit_w;
  };
  auto reach_y = [&](const Point& p, int& from, int& to) {
    from = top + static_cast<int>(p.y * scale_y) - unit_h;
    to = top + static_cast<int>((p.y + 1) * scale_y) + unit_h;
  };
  std::vector<Point> points = item_three_points();
  for (const Point& p : points) {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    reach_x(p, x0, x1);
    reach_y(p, y0, y1);
    bool found = false;
    // One pixel of the right colour is enough. The search is clipped to the brown rectangle, which
    // also keeps it within the screenshot.
    for (int y = std::max(y0, top); y <= std::min(y1, bottom) && !found; ++y)
      for (int x = std::max(x0, left); x <= std::min(x1, right) && !found; ++x)
        found = colors.near(shot.at(x, y), p.color);
    if (!found)
      seen.faults.push_back("point " + std::to_string(p.x) + "," + std::to_string(p.y) +
                            " missing in colour " + std::to_string(p.color));
  }
  // The search above finds missing points; this pass finds extra ones, which it would not notice.
  int others_inside = 0, others_outside = 0;
  for (int y = l.top_px; y < area_bottom; ++y) {
    for (int x = l.left_px; x < area_right; ++x) {
      const Rgb& shown = shot.at(x, y);
      bool inside = x >= left && x <= right && y >= top && y <= bottom;
      if (!inside) {
        others_outside += distance(shown, {0, 0, 0}) > colors.tolerance;
        continue;
      }
      // Brown is dismissed first, so the loop over the points runs only for the other pixels
      // inside.
      if (colors.near(shown, 6)) continue;
      bool near_a_point = false;
      for (const Point& p : points) {
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        reach_x(p, x0, x1);
        reach_y(p, y0, y1);
        // Only the place is tested here, not the colour: the search above has already looked for
        // each point's own colour.
        near_a_point = near_a_point || (x >= x0 && x <= x1 && y >= y0 && y <= y1);
      }
      others_inside += !near_a_point;
    }
  }
  if (others_inside > 0)
    seen.faults.push_back(std::to_string(others_inside) + " pixels inside away from any point");
  if (others_outside > 0)
    seen.faults.push_back(std::to_string(others_outside) + " pixels around it not black");
  return seen;
}

}  // namespace test

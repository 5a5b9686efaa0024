// Pixel geometry the Qt-free screen models compute in: a point, a rectangle
// by its corner and size, and the character cell of a screen's font.
#pragma once

namespace kvx {

struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool contains(int x, int y) const { return x >= left && x <= right() && y >= top && y <= bottom(); }
    bool operator==(const PixelRect&) const = default;
};

// The average width and the height of a font's characters.
struct CharCell {
    int width = 8;
    int height = 16;
};

}  // namespace kvx

// A page of text in character cells, as the text screens (connect window,
// active list, status, voltmeter, motion data) draw it: the screen's logic
// writes rows and colours here, a view paints them in the screen font, and
// tests read the page instead of pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvx {

// Colours as 0x00RRGGBB.
enum class PageColour : std::uint32_t {
    Black = 0x000000, White = 0xFFFFFF, Red = 0xFF0000, Green = 0x008000, Blue = 0x0000FF,
    DarkBlue = 0x000080, Grey = 0x808080, LightGrey = 0xC0C0C0, Yellow = 0xFFFF00,
};

struct PageCell {
    char character = ' ';
    PageColour foreground = PageColour::Black;
    PageColour background = PageColour::White;

    bool operator==(const PageCell&) const = default;
};

class TextPage {
public:
    TextPage(int columns, int rows);

    int columns() const { return columns_; }
    int rows() const { return rows_; }

    // Writes text from (column, row); what falls outside the page is dropped.
    void write(int column, int row, std::string_view text, PageColour foreground = PageColour::Black,
               PageColour background = PageColour::White);
    void clearRow(int row);
    void clear();

    const PageCell& cell(int column, int row) const;
    // The characters of a row, trailing blanks removed.
    std::string rowText(int row) const;
    // Whether anything changed since the view last painted.
    bool changed() const { return changed_; }
    void markPainted() const { changed_ = false; }

private:
    int columns_;
    int rows_;
    std::vector<PageCell> cells_;
    mutable bool changed_ = true;
};

// A row's changed cells, columns `first` to `last`.
struct ChangedSpan {
    int row = 0;
    int first = 0;
    int last = 0;
    bool operator==(const ChangedSpan&) const = default;
};

// The cells of `page` that differ from `shown`, one span per row that has any,
// with `shown` brought up to date. A `shown` of another size counts as blank.
std::vector<ChangedSpan> takeChangedSpans(const TextPage& page, std::vector<PageCell>& shown);

}  // namespace kvx

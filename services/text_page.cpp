/*
 * Keeps the cells row by row in one vector. The clearing methods go through write(), which clips
 * and compares, so it raises changed_ only for a real difference. takeChangedSpans works from the
 * caller's own copy of the cells and leaves that flag alone.
 */
#include "services/text_page.h"

#include <algorithm>

namespace kvx {

// The cell count uses the clamped members, which are declared before cells_ and so initialised
// first.
TextPage::TextPage(int columns, int rows)
    : columns_(std::max(columns, 1)), rows_(std::max(rows, 1)),
      cells_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_))
{
}

void TextPage::write(int column, int row, std::string_view text, PageColour foreground, PageColour background)
{
    if (row < 0 || row >= rows_)
        return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Text "abc" at column -1 shows "bc" from column 0: characters left of the page are
        // skipped one by one.
        const long at = static_cast<long>(column) + static_cast<long>(i);
        if (at < 0)
            continue;
        if (at >= columns_)
            break;
        PageCell& target = cells_[static_cast<std::size_t>(row * columns_ + at)];
        const PageCell updated{text[i], foreground, background};
        if (target != updated) {
            target = updated;
            changed_ = true;
        }
    }
}

void TextPage::clearRow(int row)
{
    write(0, row, std::string(static_cast<std::size_t>(columns_), ' '));
}

void TextPage::clear()
{
    for (int row = 0; row < rows_; ++row)
        clearRow(row);
}

const PageCell& TextPage::cell(int column, int row) const
{
    static const PageCell outside;
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_)
        return outside;
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
}

std::string TextPage::rowText(int row) const
{
    std::string text;
    for (int column = 0; column < columns_; ++column)
        text.push_back(cell(column, row).character);
    // In a blank row nothing is found, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::vector<ChangedSpan> takeChangedSpans(const TextPage& page, std::vector<PageCell>& shown)
{
    const auto columns = static_cast<std::size_t>(page.columns());
    // A '\0' cell differs from a blank one, so after a change of size blank cells are reported
    // too.
    if (shown.size() != columns * static_cast<std::size_t>(page.rows()))
        shown.assign(columns * static_cast<std::size_t>(page.rows()), PageCell{'\0'});
    std::vector<ChangedSpan> spans;
    for (int row = 0; row < page.rows(); ++row) {
        ChangedSpan span{row, -1, -1};
        for (int column = 0; column < page.columns(); ++column) {
            PageCell& was = shown[static_cast<std::size_t>(row) * columns + static_cast<std::size_t>(column)];
            const PageCell& now = page.cell(column, row);
            if (was == now)
                continue;
            was = now;
            if (span.first < 0)
                span.first = column;
            // Changes in columns 2 and 7 give one span from 2 to 7, with the unchanged cells
            // between them included.
            span.last = column;
        }
        if (span.first >= 0)
            spans.push_back(span);
    }
    return spans;
}

}  // namespace kvx

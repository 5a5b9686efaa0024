#include "services/text_page.h"

#include <algorithm>

namespace kvx {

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
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace kvx

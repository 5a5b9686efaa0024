// Text of a fixed capacity, stored in place: longer input is cut, nothing is
// allocated. The setup model's names, units and labels are of this kind.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kvx {

template <std::size_t Capacity>
class FixedText {
public:
    static constexpr std::size_t capacity = Capacity;

    FixedText() = default;
    FixedText(std::string_view text) { assign(text); }  // NOLINT: texts convert freely
    FixedText& operator=(std::string_view text)
    {
        assign(text);
        return *this;
    }

    void assign(std::string_view text)
    {
        size_ = std::min(text.size(), Capacity);
        std::copy_n(text.begin(), size_, chars_.begin());
    }
    void clear() { size_ = 0; }

    std::string_view view() const { return {chars_.data(), size_}; }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }  // NOLINT
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    friend bool operator==(const FixedText& a, const FixedText& b) { return a.view() == b.view(); }
    friend bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }

private:
    std::array<char, Capacity> chars_{};
    std::size_t size_ = 0;
};

}  // namespace kvx

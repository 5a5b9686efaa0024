// Text files as other editors save them: the same lines with CR LF or
// CR-only line ends, for the readers' tests.
#pragma once

#include <string>
#include <string_view>

namespace kvx::test {

inline std::string withLineEnds(std::string_view text, std::string_view lineEnd)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += lineEnd;
        else
            out += c;
    }
    return out;
}

}  // namespace kvx::test

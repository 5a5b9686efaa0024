#include "setup/printf_format.h"

namespace kvx {

namespace {

bool printable(char c)
{
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7E;
}

// The length modifier at the start of a conversion's rest: hh, h or l before
// an integer conversion, l before a floating one; empty when there is none.
std::string_view lengthModifier(std::string_view rest, FormatKind kind)
{
    if (kind == FormatKind::Integer && rest.substr(0, 2) == "hh")
        return rest.substr(0, 2);
    if (!rest.empty() && (rest[0] == 'l' || (kind == FormatKind::Integer && rest[0] == 'h')))
        return rest.substr(0, 1);
    return {};
}

}  // namespace

std::optional<std::string> checkedPrintfFormat(std::string_view format, FormatKind kind, std::size_t capacity)
{
    if (format.empty() || format.size() > capacity)
        return std::nullopt;
    std::string out;
    int conversions = 0;
    std::size_t i = 0;
    // A field number, saturating well above the limits.
    auto number = [&] {
        int value = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            if (value <= 1000)
                value = value * 10 + (format[i] - '0');
            ++i;
        }
        return value;
    };
    while (i < format.size()) {
        const char c = format[i];
        if (!printable(c))
            return std::nullopt;
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += "%%";
            i += 2;
            continue;
        }
        if (++conversions > 1)
            return std::nullopt;
        const std::size_t start = i++;
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            ++i;
        const int width = number();
        int precision = 0;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = number();
        }
        if (width > maxFormatWidth || precision > maxFormatPrecision)
            return std::nullopt;
        out.append(format.substr(start, i - start));
        const std::string_view length = lengthModifier(format.substr(i), kind);
        i += length.size();
        // An int is passed: 'l' would read a long. Before a floating conversion it changes nothing.
        if (length != "l" || kind == FormatKind::Float)
            out.append(length);
        if (i >= format.size())
            return std::nullopt;
        const std::string_view allowed = kind == FormatKind::Float ? "fFeEgGaA" : "diuoxX";
        if (allowed.find(format[i]) == std::string_view::npos)
            return std::nullopt;
        out += format[i++];
    }
    if (conversions != 1)
        return std::nullopt;
    return out;
}

}  // namespace kvx

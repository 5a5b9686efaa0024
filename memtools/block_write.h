// Block Write's logic: one byte, word or double word at an address of the
// controller's memory, read and written, shown and taken in hexadecimal,
// decimal or binary. SZZ and BIR keep values most significant byte first;
// the value is turned round on the way in and out, and written with the
// wide 'W' request.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/link_error.h"
#include "setup/session.h"

namespace kvx {

class ShellServices;

inline constexpr std::string_view blockWriteCaptionPrefix = "Write/Read for";
inline constexpr std::string_view blockWriteCaption = "Write";

class BlockWriter {
public:
    // A size other than 2 or 4 in the shared settings becomes 1; the value is 0.
    explicit BlockWriter(ShellServices& shell);

    std::string caption() const;
    int size() const { return size_; }
    BlockValueFormat format() const;
    std::uint32_t value() const { return value_; }
    // The value in the current size and format, as the contents edit shows it.
    std::string valueText() const;
    std::string addressText() const;

    // The address edit's text taken (a text without a leading hexadecimal
    // digit leaves the address as it was); returns what the edit shows again.
    std::string takeAddress(std::string_view text);
    // The contents edit's text taken as the value; returns what it shows again.
    std::string takeValue(std::string_view text);

    // Read Value: the address taken, size bytes read into the low bytes of
    // the value. A link failure is shown and leaves the value as it was.
    bool readValue(std::string_view addressEdit);
    // Load Value: the address and the value taken, the low size bytes
    // written, then a beep. A link failure is shown before the beep. While
    // the Load check is on the bytes are read back before the beep (a failed
    // read is a failure) and other bytes are shown in the Load check box after it.
    bool loadValue(std::string_view addressEdit, std::string_view contentsEdit);
    // Size 1, 2 or 4 (shared with Block Read's length), or a format; then Read Value.
    bool setSize(int size, std::string_view addressEdit);
    bool setFormat(BlockValueFormat format, std::string_view addressEdit);

private:
    bool withinReach();
    bool checkLoadedValue(std::span<const std::uint8_t> memory, bool mostSignificantFirst);
    void showLinkFailure(LinkError error);

    ShellServices& shell_;
    int size_ = 1;
    std::uint32_t value_ = 0;
    std::string heldText_;  // what the controller holds instead of the loaded value
};

}  // namespace kvx

// Block Read's logic: up to 64 bytes of controller memory from an address,
// read once or continuously, drawn as a hex dump on a page of character
// cells with a count of reads and of failed link attempts. Only bytes that
// changed since they were last drawn are drawn again.
//
// The continuous read is driven from outside, one read per turn of the
// program's event loop (turn()), so that every window keeps painting; the main
// timer serves no other screen meanwhile. A stop request (a click, a key, a
// close) ends it at the next turn with a beep.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "memtools/messages.h"
#include "services/text_page.h"
#include "setup/session.h"

namespace kvx {

class ShellServices;

inline constexpr std::string_view blockReadCaptionPrefix = "Read from";

class BlockReader {
public:
    static constexpr std::size_t capacity = 64;
    static constexpr int bytesPerLine = 16;
    static constexpr int pageColumns = 39;  // eight groups of four hex digits and their blanks
    static constexpr int pageRows = 8;
    static constexpr int dumpRows = 4;
    static constexpr int labelRow = 6;
    static constexpr int countRow = 7;
    static constexpr int readsLabelColumn = 9;
    static constexpr int errorsLabelColumn = 24;
    static constexpr int readsColumn = 6;
    static constexpr int errorsColumn = 24;

    explicit BlockReader(ShellServices& shell);

    // The drawn area: four dump lines, the labels and the counts.
    const TextPage& page() const { return page_; }
    std::string caption() const;

    // Where byte i (0..63) of the dump is drawn.
    static int byteColumn(std::size_t i);
    static int byteRow(std::size_t i);

    // The edits' texts taken into the shared settings; each returns what the
    // edit shows again. An address without a leading hexadecimal digit, and a
    // length without a leading digit, leave the setting as it was.
    std::string takeAddress(std::string_view text);
    std::string takeLength(std::string_view text);
    std::string addressText() const;
    std::string lengthText() const;

    // Asked before every button's action and before a close: false while a
    // continuous read runs, which the request then stops. So a first close
    // during a continuous read ends the read and a second one closes.
    bool mayClose();

    // Counts to zero, the dump blank, the address and the length taken from
    // the edits' texts. Anything but Ready (after the user was told) leaves
    // nothing to read: a length of 0, or a block beyond the controller's reach.
    enum class Prepared { Ready, LengthZero, OutOfReach };
    Prepared prepare(std::string_view addressText, std::string_view lengthText);
    // One read of the block prepare took (the shared settings may change
    // meanwhile in Block Write): counted, and on success the changed bytes
    // drawn; a failure is only counted (in the link's failed attempts).
    void readOnce();

    // The continuous read.
    void startContinuous();
    bool running() const { return running_; }
    void requestStop() { stop_ = true; }
    bool stopRequested() const { return stop_; }
    enum class Turn { Read, Held, Finished, Idle };
    // One turn: a read; nothing while polls are held off (a box or an upload
    // has the line); or, once a stop was requested, the end with a beep.
    Turn turn();

    long readCount() const { return readCount_; }
    std::uint32_t errorCount() const;
    // Dump bytes drawn since the dialog was set up (unchanged bytes are not drawn again).
    long bytesDrawn() const { return bytesDrawn_; }
    std::size_t length() const;
    // The block the reads take, as prepare took it.
    std::uint32_t blockAddress() const { return blockAddress_; }
    std::size_t blockLength() const { return blockLength_; }

private:
    void drawLabels();
    void drawByte(std::size_t i, std::uint8_t value);
    void drawCounts(bool always);

    ShellServices& shell_;
    TextPage page_{pageColumns, pageRows};
    std::array<std::uint8_t, capacity> dump_{};
    std::array<std::optional<std::uint8_t>, capacity> cache_{};
    std::uint32_t blockAddress_ = 0;
    std::size_t blockLength_ = 0;
    long readCount_ = 0;
    std::optional<long> readsDrawn_;
    std::optional<std::uint32_t> errorsDrawn_;
    long bytesDrawn_ = 0;
    bool running_ = false;
    bool stop_ = false;
    // While the continuous read runs, the main timer polls no other screen.
    std::optional<TimerHold> timerHold_;
};

}  // namespace kvx

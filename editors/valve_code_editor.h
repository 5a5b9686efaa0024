// The Valve Code dialog's logic, without a window: the library the controller
// holds as a list of codes, the pending and current valve values (code,
// overlap, gamma correction, output scale, symmetry and the mode, solenoid,
// LVDT and loop bits), choosing or typing a code, and the commands that read,
// load and store them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "editors/controller_editor.h"
#include "setup/session.h"
#include "editors/valve_library.h"

namespace kvx {

class ShellServices;

// The Valve Code screen's entry in the screen security table.
inline constexpr int valveCodeScreenEntry = 12;

// The valve numbers (parameters 4 to 7) and the bit fields the dialog shows.
inline constexpr std::array<int, 4> valveNumberParams{4, 5, 6, 7};
enum class ValveBits { Mode, Solenoid, DriverLvdt, Loop };
inline constexpr std::array<ValveBits, 4> allValveBits{ValveBits::Mode, ValveBits::Solenoid, ValveBits::DriverLvdt,
                                                       ValveBits::Loop};

class ValveCodeEditor final : public ControllerEditor {
public:
    // Opening: reads the library when online, with the wait cursor. A failed
    // read keeps the entries read before it, says "Error reading %d " once and
    // takes the program offline.
    explicit ValveCodeEditor(ShellServices& shell);

    const ValveLibrary& library() const { return library_; }
    // The code list's lines and the library entry of each.
    const std::vector<std::string>& codeLines() const { return lines_; }
    int lineEntry(int line) const { return listed_.at(static_cast<std::size_t>(line)); }
    // The line of the pending code, or -1 when the library does not hold it.
    int pendingLine() const;
    // The code list's text: the pending code's line, or the number alone.
    std::string pendingCodeText() const;
    // The code list's text as last chosen or typed.
    const std::string& codeText() const { return codeText_; }
    std::string currentCodeText() const;

    // The user picked a line: its code becomes the pending code (within the
    // code parameter's limits) and, when the code changed, the entry's values
    // are applied.
    void selectLine(int line);
    // The code list's text was typed (Enter, or leaving the list): leading
    // digits naming a code of the library select it (true then); any other
    // code number becomes the pending code as typed.
    bool typeCode(const std::string& text);
    // Get Defaults: the values of the entry the list shows (the pending
    // code's) again, its mode bits put into parameter 1 as choosing does;
    // nothing when the library does not hold the pending code.
    void getDefaults() { defaults(); }

    // " %5.1f " of parameters 4 to 7 (k = 0..3), pending and current.
    std::string pendingNumber(int k) const;
    std::string currentNumber(int k) const;
    // Drawn red: the pending number, code or bit field differs from the controller's.
    bool numberRed(int k) const { return pendingNumber(k) != currentNumber(k); }
    bool codeRed() const;
    bool bitsRed(ValveBits field) const;
    // An edit lost the focus: its number, within the parameter's limits.
    void setNumber(int k, const std::string& text);

    // The labels of the numbers (k = 0..3) and of the bit fields.
    static std::string numberLabel(int k);
    std::string bitsLabel(ValveBits field) const;

    // The choices, the pending choice and the current choice's text of a bit field.
    static std::vector<std::string> bitChoices(ValveBits field);
    int pendingBits(ValveBits field) const;
    std::string currentBitsText(ValveBits field) const;
    void chooseBits(ValveBits field, int choice);

    // SEJ has no gamma correction; SZZ and BIR neither show nor change the
    // mode, solenoid and LVDT bits and call their loop "Valve Loop".
    bool gammaShown() const;
    bool modeBitsShown() const;
    std::string loopLabel() const;

    // Lists and edits take input (level at opening); the commands stay as they
    // were once the library was read.
    bool editsEnabled() const { return editsEnabled_; }

    void read() override;
    // Load: the warning, then the screen's parameters in their order. The Load
    // check's read-back is the dialog's read of them: the current values take
    // what the controller holds and the pending ones stay as loaded, so that a
    // value that did not take stays red. With the check off they are read
    // after the question, and both take what was read.
    void loadAll() override;
    void fileOpened() override;
    // "Valve Code For ..." (with the file name once one is known).
    std::string caption() const override;

private:
    CommandKind kindOf(int command) const override { return dialogKindOf(command, true); }
    // By the dialog's labels and as it shows them: the code as its current
    // code, the numbers with " %5.1f ", the bit fields by choice; a
    // difference the dialog's texts do not show goes by value as the
    // parameter editor shows it.
    std::vector<std::string> checkLinesOf(const ReadBackResult& result) const override;
    bool mayRead() const override { return online_; }
    bool mayWrite() const override { return mayWrite_; }
    void defaults() override;
    std::uint8_t type() const;
    bool paramExists(int index) const;
    void buildLines();
    void applyEntry(int entry);
    void markChanged();
    std::vector<int> loadedParams() const;
    void takeLoopBits();
    std::uint32_t bitsOf(const std::vector<ValueCell>& values, int index) const;
    std::string numberText(const std::vector<ValueCell>& values, int k) const;

    ValveLibrary library_;
    std::vector<int> listed_;
    std::vector<std::string> lines_;
    std::string codeText_;  // the code list's text as last typed or chosen
    bool editsEnabled_ = false;
    bool online_ = false;
    bool mayWrite_ = false;
};

}  // namespace kvx

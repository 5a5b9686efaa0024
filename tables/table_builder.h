// The table builder's logic, without a window: the curve of one table entry
// per time step, drawn with the mouse freehand or point to point, walked and
// edited between two measuring cursors, smoothed, read from and loaded into
// the controller, and kept in controller files. Mouse positions come in as
// client pixels; what the window must do in return (move the pointer, draw a
// segment, redraw the plot) is queued here for it to take.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/configuration.h"
#include "setup/session.h"
#include "tables/table_axes.h"
#include "tables/table_printout.h"

namespace kvx {

class ShellServices;

// The commands of the frame, its control bar and its client.
namespace tablecmd {
inline constexpr int exit = 101;
inline constexpr int activateCursors = 102;
inline constexpr int eraseCursors = 105;
inline constexpr int print = 120;
inline constexpr int removeLine = 151;
inline constexpr int save = 153;
inline constexpr int open = 154;
inline constexpr int setup = 155;
inline constexpr int freehand = 158;
inline constexpr int pointToPoint = 159;
inline constexpr int smooth = 162;
inline constexpr int increaseScans = 170;
inline constexpr int decreaseScans = 171;
inline constexpr int applyScans = 200;      // Enter in the scans-per-point edit
inline constexpr int applyScansEsc = 201;   // Esc does the same
inline constexpr int read = 5103;
inline constexpr int load = 5104;
inline constexpr int layoutOpen = 52000;
inline constexpr int layoutSave = 52682;
inline constexpr int readKey = 52003;       // F2
inline constexpr int loadKey = 52002;       // F3
}  // namespace tablecmd

// The Table Builder's entry in the screen security table.
inline constexpr int tableBuilderScreen = 5;

enum class DrawMode { None, Freehand, PointToPoint, Cursors };

struct CurvePoint {
    float time = 0;
    float value = 0;
};

struct LineSegment {
    PixelPoint from;
    PixelPoint to;
};

// The colours the plot draws with, after the fix-ups that keep grid, text and
// the fifth colour visible (0x00BBGGRR).
struct TableColours {
    std::uint32_t background = 0;
    std::uint32_t graph = 0;
    std::uint32_t grid = 0;
    std::uint32_t text = 0;
    std::uint32_t fifth = 0;
    std::uint32_t cursor = 0;  // graph XOR white
};
TableColours tableColours(const PlotColours& colours);

// A text of the readout strip: its character column and colour.
struct ReadoutText {
    enum class Colour { Black, Blue, Red };
    int column = 0;
    std::string text;
    Colour colour = Colour::Black;
};

// A label under or beside the plot: its anchor pixel and text.
struct AxisLabel {
    PixelPoint at;
    std::string text;
};

// What the window does after a close request: nothing more, Save, or stay
// open (Cancel, offered when another controller is about to be connected).
enum class ClosingStep { None, Save, Cancel };

class TableBuilder {
public:
    explicit TableBuilder(ShellServices& shell);

    const TableDef& table() const { return table_; }
    // N, the capacity of the curve.
    int pointCount() const { return static_cast<int>(points_.size()); }
    // Only tables of type letter I can be read, loaded and shown from the controller.
    bool convertible() const { return convertible_; }
    // The session still defines the table this builder was opened for.
    bool sameTable(const ControllerSession& session) const;

    // ------------------------------------------------------------ layout --
    // Lays out a client of that size for a font of average width cw and
    // height ch; scroll goes back to 0 unless `keepScroll`.
    void layout(int clientWidth, int clientHeight, int cw, int ch, bool keepScroll = false);
    const TableLayout& geometry() const { return layout_; }
    const TableAxes& axes() const { return axes_; }
    int scroll() const { return scroll_; }
    // Scrolls to `position`, kept within 0..N - W.
    void setScroll(int position);
    // V: the columns of the plot that show entries.
    int visibleWidth() const;

    // ----------------------------------------------------------- opening --
    // The first paint: online, the table is read (no message); offline, the
    // curve is built from the session's stored table.
    void firstPaint();
    // The text of the box that says the table cannot be converted (type letter not I).
    std::string notConvertibleText() const;

    // ---------------------------------------------------------- commands --
    bool enabled(int command) const;
    bool busy() const { return busy_; }
    // Read (5103, F2): online only; "Read successful." when `withMessage`.
    bool read(bool withMessage = true);
    // Load (5104, F3): the scans-per-point parameter, the values, end marks, 0x5F.
    bool load();
    // Remove Line (151): asks, then empties the curve.
    void removeLine();
    void setMode(DrawMode mode);
    DrawMode mode() const { return mode_; }
    void activateCursors();
    void eraseCursors();
    // One smoothing pass (162, and each tick while the Smooth button is held).
    void smoothPass();
    void setSmoothHeld(bool held) { smoothHeld_ = held; }
    bool smoothHeld() const { return smoothHeld_; }

    // Scans per point: the edit's text, applying a typed text, and 170 / 171.
    bool hasScansPerPoint() const;
    std::string scansText() const;
    void applyScansText(std::string_view text);
    void stepScans(int delta);

    // ------------------------------------------------------------- mouse --
    void press(PixelPoint at);
    void move(PixelPoint at);
    void release();

    // What the window must do after an event: move the pointer there, draw
    // these segments and markers over the plot, or redraw the plot whole.
    std::optional<PixelPoint> takePointerMove() { return std::exchange(pointerMove_, std::nullopt); }
    std::vector<LineSegment> takeSegments() { return std::exchange(segments_, {}); }
    std::vector<PixelPoint> takeMarkers() { return std::exchange(markers_, {}); }
    bool takeFullRedraw() { return std::exchange(fullRedraw_, false); }
    void requestFullRedraw() { fullRedraw_ = true; }

    // ------------------------------------------------------------- state --
    int length() const { return len_; }
    std::span<const CurvePoint> curve() const { return {points_.data(), static_cast<std::size_t>(len_)}; }
    bool curveExists() const { return curveExists_; }
    bool penDown() const { return penDown_; }
    bool grabbed() const { return grabbed_; }
    PixelPoint pen() const;
    int heldIndex() const { return held_; }
    bool cursorsActive() const { return cursorsActive_; }
    int cursor(int which) const { return which == 1 ? cursor1_ : cursor2_; }
    bool cursorDragged(int which) const { return which == 1 ? cursor1Dragged_ : cursor2Dragged_; }
    bool modified() const { return modified_; }

    // ----------------------------------------------------------- drawing --
    // The polyline of the visible points.
    std::vector<PixelPoint> visibleCurve() const;
    std::vector<int> gridColumns() const;
    std::vector<int> gridRows() const;
    std::vector<AxisLabel> timeLabels() const;
    // Value max and value min with "%5.*f", centred on the plot's top and bottom edges.
    std::array<AxisLabel, 2> valueLabels() const;
    // The value axis title, one letter a line from the top of its area down
    // (`at` is each letter's centre): a line is a character high, or less
    // when the whole name needs it, down to two thirds of that; a name that
    // does not fit even then is cut.
    std::vector<AxisLabel> valueTitleLetters() const;
    // The two readout lines of the strip.
    std::vector<ReadoutText> readoutLabels() const;
    std::vector<ReadoutText> readoutValues() const;
    // The pixel of entry i.
    PixelPoint pixelOf(int index) const;
    bool insidePlot(int index) const;

    // Line colour (0x00BBGGRR) and width 1..4, grid, and the five plot colours.
    std::uint32_t lineColour() const { return lineColour_; }
    void setLineColour(std::uint32_t bgr) { lineColour_ = bgr & 0xFFFFFFu; fullRedraw_ = true; }
    int lineWidth() const { return lineWidth_; }
    void setLineWidth(int width);
    bool gridOn() const { return gridOn_; }
    void setGridOn(bool on) { gridOn_ = on; fullRedraw_ = true; }
    const PlotColours& colours() const { return colours_; }
    void setColour(int index, std::uint32_t bgr);
    void setDefaultColours();
    // The setup dialog closed: the colours become the shared plot colours.
    void shareColours();
    // What Print (120) puts on the page.
    TablePrintout printout() const;

    // ------------------------------------------------------------- files --
    // "Table for" and the station, or the file's caption with its modified mark.
    std::string caption() const;
    // Puts the curve's values into the session's stored table (a controller
    // file written now holds them).
    void storeInSession();
    // Open (154): reads the file into the pending values and the stored table,
    // and rebuilds the curve from it.
    bool openFile(const std::string& path);
    // After Save (153) wrote the file.
    void saved();
    // Closing: asks whether to write the modified table to the controller
    // (online) or to a file; Load runs here, Save is left to the window.
    // `cancellable` adds Cancel to the question.
    ClosingStep closing(bool cancellable = false);

private:
    ControllerSession& session() const;
    bool online() const;
    bool mayLoad() const;
    double xMax() const;
    void recomputeAxes();
    void buildCurveFromStored();
    void setCurve(std::span<const float> values, std::size_t count);
    void retimePoints();
    void placePenOnLastPoint();
    void markModified();
    void pointerTo(PixelPoint at) { pointerMove_ = at; }
    int penColumn() const;
    PixelPoint clampedToPlot(PixelPoint at) const;
    int scrollBy(int columns);
    void startCurve(PixelPoint at);
    void appendRun(PixelPoint at);
    // Step 3 of a run: fills the entries between the pen and `to` (when `to`
    // lies two or more columns right of the pen), reaching its row one column
    // before it; gives the pixel of the last filled entry (the pen when none).
    PixelPoint fillRun(PixelPoint to);
    void grab(int column);
    void walk(PixelPoint at);
    void editFreehand(PixelPoint at, int moved);
    void editPointToPoint(PixelPoint at);
    // Re-draws entries in place from the entry at `fromIndex` (row `fromRow`):
    // the length, the pen and the last drawn entry are kept, so the number of
    // points does not change.
    void redrawInPlace(int fromIndex, int fromRow, const std::function<void()>& edit);
    // The time and value of a pixel.
    CurvePoint pointAt(PixelPoint pixel) const;
    void pickCursor(PixelPoint at);
    void dragCursor(PixelPoint at);
    bool strictlyBetweenCursors(int column) const;
    void clampCursors();
    void resetAnchor() { anchor_.reset(); }

    ShellServices& shell_;
    TableDef table_;
    bool convertible_ = false;
    std::vector<CurvePoint> points_;  // N entries; the first len_ are the curve
    int len_ = 0;

    TableLayout layout_;
    TableAxes axes_;
    int scroll_ = 0;

    DrawMode mode_ = DrawMode::None;
    bool curveExists_ = false;
    // Whether the curve stands for the table: built from it, read, opened,
    // drawn or erased. Until then a save keeps the session's table values.
    bool curveHoldsTable_ = false;
    bool penDown_ = false;
    bool grabbed_ = false;
    bool cursor1Dragged_ = false;
    bool cursor2Dragged_ = false;
    bool firstDragMove_ = false;
    bool cursorsActive_ = false;
    bool modified_ = false;
    bool busy_ = false;
    bool firstPaintDone_ = false;
    bool smoothHeld_ = false;

    int penIndex_ = 0;  // the last drawn entry; its column follows the scroll
    int penRow_ = 0;
    int held_ = 0;
    int cursor1_ = 0;
    int cursor2_ = 0;
    int lastMoveColumn_ = -1;
    // Editing point to point between the cursors: where the last click's run ended.
    struct Anchor {
        int index = 0;
        int row = 0;
    };
    std::optional<Anchor> anchor_;

    std::uint32_t lineColour_ = 0;
    int lineWidth_ = 1;
    bool gridOn_ = true;
    PlotColours colours_{};

    std::optional<PixelPoint> pointerMove_;
    std::vector<LineSegment> segments_;
    std::vector<PixelPoint> markers_;
    bool fullRedraw_ = true;
};

// The two texts of the client's first line (labels) and second line (values)
// start at these character columns of the strip.
inline constexpr std::string_view tableOffText = "       off       ";

}  // namespace kvx

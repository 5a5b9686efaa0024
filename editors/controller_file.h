// Controller files: a complete set of values for one controller type (every
// parameter, the velocity and position table cells and the stored table) in a
// text file that every editor opens and saves, plus the file commands the
// editors share (Open, Save, Save As, Delete) without their dialogs.
//
// The file: a header "%4d %c %d" (ES number, type letter, layout flag), one
// "%9.3f     | name" line per parameter, then optional "VelocityTable" and
// "PositionTable" sections and always a "Table" section of stored values.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "setup/session.h"

namespace kvx {

class Host;

// "TOV", "SEK", "LUF", "HOY", "SEJ", "YAT", "SEF", "SZZ", "BIR", "QOR" for
// type codes 1 to 5 and 7 to 11; "KVX" for every other code.
std::string controllerFileExtension(std::uint8_t typeCode);

// The name Save As proposes: station id, two-digit year, month, day and the
// extension, e.g. "A240315.TOV" for station 'A', type 1, 15 March 2024.
std::string defaultControllerFileName(char stationId, std::uint8_t typeCode, std::chrono::year_month_day date);

// The filter of the file dialogs, e.g. "TOV Files|*.TOV|".
std::string controllerFileFilter(std::uint8_t typeCode);

// The name Save As writes: when the file part of `name` holds no '.', the name
// followed by "." and the extension; otherwise the name unchanged.
std::string withControllerFileExtension(std::string_view name, std::uint8_t typeCode);

// Writes the session's parameters with the given cells (the editors pass
// `pendingValues`, the command-line tool `currentValues`), the table sections
// and the stored table. The file is written beside the target under a temporary
// name and renamed over it, keeping an existing file's permissions. False, with
// no message, when the path is empty or the file cannot be written (`error`
// then says why, as "<path>: <reason>"); the old file is then as it was. While
// the debug trace is on, every W parameter adds a trace line.
bool writeControllerFile(const ControllerSession& session, const std::filesystem::path& path,
                         std::span<const ValueCell> values, std::string* error = nullptr);

// Reads a controller file into `values` (at most 700 cells) and, when the whole
// file was accepted, the table section into the cells after the parameters and
// into the session's stored table. Every refusal is shown through `host`
// (caption "ReadFile") and gives false; the cells are then filled up to the
// line that failed, and the stored table is untouched.
//
// Lines are taken up to their line feed (a CR before it is dropped); of a longer
// line only the first 79 characters (59 in the table section) count and the rest
// of it is skipped. A value line starts with a number (leading blanks allowed);
// the text after it is ignored. By the parameter's kind: D, W and every other
// integer kind round the number (add 0.5, truncate) into 0..4294967295,
// 0..65535 and 0..255, clamping values outside; C keeps its byte sign-extended;
// I, L and U keep the number as a float, clamped to the float range. A value
// line without a number, or with NaN or infinity, is refused as undecodable. In
// the table section a line without a finite number is passed over.
//
// A file that ends, or reaches its table sections, before every parameter has
// its line says how many lines are missing ("ReadFile", OK and Cancel): the
// parameters without a line keep their values, and Cancel refuses the file.
// A type-9 file with layout flag 0 holds the older layout: on firmware above
// 1.05 two lines fewer than the setup has, mapped to the newer places; on
// older firmware a line for every parameter, in order.
//
// Only a regular file of at most 4 MiB is read; anything else cannot be opened.
bool readControllerFile(ControllerSession& session, const std::filesystem::path& path, char expectedTypeLetter,
                        std::span<ValueCell> values, Host& host);

// The first line of a controller file: the ES number, the type letter and
// the layout flag (0 when absent).
struct ControllerFileHeader {
    std::uint16_t esNumber = 0;
    char typeLetter = '\0';
    long layoutFlag = 0;
};
// The header of the file at `path`, read as readControllerFile reads it;
// nothing when the file cannot be read or does not start with a header.
std::optional<ControllerFileHeader> readControllerFileHeader(const std::filesystem::path& path);

// Open: reads the file into `pendingValues` for the session's type letter. The
// cells change only when the whole file was read; then the session's file name
// becomes `path`, file-name-known is set, file-modified cleared, and the
// pending values are no longer marked unread. On failure the session is as it was.
bool openControllerFile(ControllerSession& session, const std::filesystem::path& path, Host& host);

// Save: writes `pendingValues` to `path`. On success the session's file name
// becomes `path`, file-name-known is set and file-modified cleared. On failure
// shows "Cannot write file <path>: <reason>" captioned "WriteFile" and leaves the session
// as it was. (Save As passes withControllerFileExtension of the chosen name.)
// Pending values a failed read left unread are not written (refuseUnreadValues).
bool saveControllerFile(ControllerSession& session, const std::filesystem::path& path, Host& host);

// When the pending values hold cells that a failed read of the controller
// left as they were: says so ("WriteFile") and gives true; nothing may be
// saved from them, or a later load would write those cells into a controller.
bool refuseUnreadValues(const ControllerSession& session, Host& host);

// Save As, when it added the extension to the typed name: asks "<path>
// already exists.\nDo you want to replace it?" (with the save dialog's
// caption, Yes and No) when that file exists. True when there is no such
// file or on Yes.
bool confirmReplacing(const std::filesystem::path& path, Host& host, std::string_view caption = "Save KVX File");

// Delete: beeps and asks "Are You Sure?" with the path, captioned
// "DELETE <path>" (OK, Cancel); deletes that one file on OK. True when the
// file was deleted.
bool deleteControllerFile(const std::filesystem::path& path, Host& host);

}  // namespace kvx

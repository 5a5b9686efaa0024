// Reading a controller project's setup file into the session: finding it by
// type, letter, ES number and firmware version, in its plain (".ini") or
// scrambled (".set") form, or asking the user for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kvx {

class Host;
struct ControllerSession;

// What the reader made of a file, line by line, for the setup linter.
struct SetupReadReport {
    struct Note {
        int line = 0;          // 1-based line number in the file; 0 for the file as a whole
        std::string text;      // why the line was ignored or cut
    };
    std::vector<Note> notes;
    std::filesystem::path file;  // the file that was read
    int screenSecurityLines = 0;  // S;S lines stored
};

enum class SetupForm { Plain, Scrambled };

// "TOVA0123v105.ini": type name, type letter, then "%04dv%d.ini" of the
// session's ES number and firmware version.
std::string setupFileName(const ControllerSession& session);

// Finds and reads the setup of the controller with this identity word (type
// code high byte, type letter low byte) from the working directory; when
// neither form exists, offers to browse for it. False leaves the defaults.
bool readSetup(ControllerSession& session, std::uint16_t identityWord, const std::filesystem::path& workingDirectory,
               Host& host, SetupReadReport* report = nullptr);

// Reads one given file in the given form (used by the linter and the tests).
// Only a regular file is read; one that cannot be opened fails with the defaults.
//
// Both reads note in `report` every line they ignore or cut and why: unknown
// indices, full tables, unreadable first fields, lines shorter than their
// format (their missing fields come from the previous line of the same kind),
// texts cut to their slots, unsafe monitor formats replaced by "%.2f" or
// "%d", block lengths and table sizes cut to the model's limits, and table
// references (`sourceParam`, `scansPerPointParam`) that name no parameter:
// these keep the number read instead of an index.
bool readSetupFile(ControllerSession& session, std::uint16_t identityWord, const std::filesystem::path& file,
                   SetupForm form, Host& host, SetupReadReport* report = nullptr);

}  // namespace kvx

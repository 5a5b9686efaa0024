// The connection check that decides whether the program is online with a
// controller, and the window captions that name the controller and the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kvx {

class Host;
class Link;
struct ControllerSession;
struct DeviceIdentity;
struct UserNames;

// The ES numbers a build accepts: the first `length` entries of `numbers`.
// A length of 99 accepts every ES number.
struct EsFilter {
    static constexpr int anyLength = 99;
    std::span<const std::uint16_t> numbers;
    int length = anyLength;

    bool accepts(std::uint16_t esNumber) const;
};

// The build setting. To restrict a build, list its ES numbers here and set
// the length to their count.
inline constexpr std::uint16_t buildEsNumbers[] = {0};
inline constexpr EsFilter buildEsFilter{buildEsNumbers, EsFilter::anyLength};

// The session takes a controller's identity: the record, the station, type
// letter, type code and ES number, the station id cells of the loaded setup
// (pending and current) hold the station, and captions stop naming a file.
// Every way of picking a controller (connect, offline, the device list) ends here.
void adoptIdentity(ControllerSession& session, const DeviceIdentity& record);

// Identifies `station` into `record`, checks its ES number against `filter`,
// reads its setup from `workingDirectory` and compares the setup's ES number
// with the controller's. Online only when all of that succeeded. Whatever the
// outcome the session takes the record as its identity, the station id cells
// take the station, captions stop naming a file and `refreshTitle` (when
// given) runs. Shows its own messages. `link` must address the session's own
// identity (the identification sets its firmware version there).
bool checkConnection(Link& link, ControllerSession& session, UserNames& names,
                     const std::filesystem::path& workingDirectory, Host& host, char station, DeviceIdentity& record,
                     const std::function<void()>& refreshTitle = {}, const EsFilter& filter = buildEsFilter);

// "<prefix> <type name>: <station>-<name>", or without "-<name>" when no
// user name applies. Online, a station description of the user's comes first,
// then a name for the controller's type and letter; offline only the latter.
std::string windowCaption(const ControllerSession& session, const UserNames& names, std::string_view prefix,
                          char station);

// The caption of a window showing a file: "... -[<file name>]", followed by
// " modified" when the file is modified. Online the name is the station's
// description, offline the first name for the session's type code.
std::string fileCaption(const ControllerSession& session, const UserNames& names, std::string_view prefix,
                        char station, std::string_view fileName, bool modified);

// The caption of an editor of the session's station: fileCaption with
// `filePrefix` once the session's values have a file name, else windowCaption.
std::string editorCaption(const ControllerSession& session, const UserNames& names, std::string_view prefix,
                          std::string_view filePrefix);

}  // namespace kvx

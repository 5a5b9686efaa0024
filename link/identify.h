// Asking a station who it is: type, type letter, ES number, firmware version,
// date and description, for both generations of controllers and the type-10
// layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/link_error.h"
#include "link/session_identity.h"

namespace kvx {

class Link;

// Identifies `station` into `record`. Fields that cannot be read keep the
// values the record starts with ("??", "??/??/??", the session's type). On
// success the session's firmware version becomes versionNumber(record.version).
// UnknownType when the controller names a type the program does not know.
LinkError identifyController(Link& link, char station, DeviceIdentity& record);

// The two forms in which a station is asked for its identification: the
// newer generation's wide read of its type block, the older generation's
// short read of its date block.
enum class IdentityForm { Newer, Older };

// One read of the first block identification asks for, in `form`, with a
// single attempt: the request `kvxtool ping` repeats.
LinkError probeIdentity(Link& link, char station, IdentityForm form);

// The number after the first 'v' times 100, rounded: "v1.23" 123, "v2" 200;
// "vA..." 0; no 'v' 100.
std::int32_t versionNumber(std::string_view text);

// "Id: B  Type: SEK-B\nVersion: ...\nDate: ...\nDesc: ..."
std::string identityText(const DeviceIdentity& record);

}  // namespace kvx

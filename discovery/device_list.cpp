/*
 * Lists the user's named controller types and switches the session to the offline setup of the one
 * picked. The constructor builds the lines in the order of the type names, so a line number is
 * also the index pick() uses. pick() makes the checks that can refuse first and touches the
 * session only after them.
 */
#include "discovery/device_list.h"

#include <algorithm>

#include "link/controller_types.h"
#include "link/host.h"
#include "services/companion.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "setup/values.h"

namespace kvx {

DeviceList::DeviceList(ShellServices& services) : services_(services)
{
    const auto& entries = services_.settings().names.typeNames;
    const std::uint8_t sessionType = services_.session().identity.typeCode;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        lines_.push_back(typeName(entries[i].typeCode) + ": " + entries[i].name);
        // No break here, so a later entry with the same type code replaces an earlier one.
        if (entries[i].typeCode == sessionType)
            initialSelection_ = static_cast<int>(i);
    }
    if (entries.empty())
        lines_.emplace_back(noneText);
}

bool DeviceList::pick(int line)
{
    const auto& entries = services_.settings().names.typeNames;
    if (line < 0 || line >= static_cast<int>(entries.size()))
        return false;
    const TypeNameEntry entry = entries[static_cast<std::size_t>(line)];
    Host& host = services_.host();
    ControllerSession& session = services_.session();

    // Without an offline setup the session would carry the new type with the
    // old type's setup and values: the pick is refused and nothing changes.
    const auto& directory = services_.settings().workingDirectory;
    // The pick changes the type but keeps the session's ES number, so the file looked for depends
    // on both.
    const std::string baseName = offlineBaseName(typeName(entry.typeCode), entry.typeLetter, session.identity.esNumber);
    const int version = getOfflineFileVersion(directory, baseName);
    if (version <= 0) {
        host.ask(noOfflineSetupText(baseName, directory.string()), "Device List", Buttons::Ok, Icon::Information);
        return false;
    }

    // Asked only once a setup is known to exist, so no editor is closed for a pick that has no
    // file.
    if (!services_.registry().closeEditorsForAnotherController())
        return false;
    services_.registry().closeEditors();
    host.beep();
    session.identity.online = false;
    services_.setOffline(true);
    // The identity is set before readSetup(), which is given the session and its identity word.
    session.identity.typeLetter = entry.typeLetter;
    session.identity.typeCode = entry.typeCode;
    session.identity.firmwareVersion = version;
    readSetup(session, session.identityWord(), directory, host);
    clearCurrentValues(session);
    // Runs after the clearing, so the pending values are the cleared ones too and none of the
    // former type's remain.
    takeCurrentValues(session);
    services_.refreshTitle();
    return true;
}

std::string noOfflineSetupText(std::string_view baseName, std::string_view directory)
{
    std::string text = "There is no offline setup for ";
    text.append(baseName).append(" (").append(baseName).append("v<version>.ini or .set) in ");
    text.append(directory).append(".\nKVXH keeps working with the controller it had.");
    return text;
}

}  // namespace kvx

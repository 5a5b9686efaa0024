/*
 * Connects a file chooser to the controller-file functions for the Open, Compare, Save, Save As
 * and Delete commands. Open, Compare, Save As and Delete get a path from the chooser and keep it
 * in the caller's `lastPath`; all but Compare then pass it to a function that works on the file
 * and reports failures through the host. The session reached through ShellServices is shared
 * state: its file name and file-name-known flag decide whether Save can write at once or must go
 * through Save As. Polling is held off separately for each chooser dialog and each transfer, not
 * across a whole command.
 */
#include "editors/controller_file_dialogs.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include "editors/controller_file.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "ui/dialogs.h"

namespace kvx {

namespace {

// Keeps a cancelled dialog as an empty optional, so callers can tell it from a chosen path. The
// path comes back as UTF-8, the encoding toStdString produces.
std::optional<std::string> fromQt(const std::optional<QString>& chosen)
{
    if (!chosen)
        return std::nullopt;
    return chosen->toStdString();
}

// Holds no state, so one instance can serve every window.
class QtFileChooser final : public FileChooser {
public:
    std::optional<std::string> openFile(QWidget* owner, const std::string& title, const std::string& filter,
                                        const std::string& initial) override
    {
        return fromQt(chooseOpenFile(owner, QString::fromStdString(title), filter, QString::fromStdString(initial)));
    }
    std::optional<std::string> saveFile(QWidget* owner, const std::string& title, const std::string& filter,
                                        const std::string& initial) override
    {
        return fromQt(chooseSaveFile(owner, QString::fromStdString(title), filter, QString::fromStdString(initial)));
    }
    // A file that must exist: the open form of the dialog, which neither
    // offers to create a file nor asks before "replacing" it, with a Delete button.
    std::optional<std::string> deleteFile(QWidget* owner, const std::string& title, const std::string& filter,
                                          const std::string& initial) override
    {
        return fromQt(chooseFileToDelete(owner, QString::fromStdString(title), filter, QString::fromStdString(initial)));
    }
};

// Runs a dialog or a file transfer with the timer's polls held off.
template <typename Work>
auto withoutPolling(ControllerSession& session, Work work)
{
    // The hold needs a name: an unnamed temporary would end with this statement, before `work`
    // runs. It is released when the function returns or throws.
    const PollingHold hold(session);
    return work();
}

// A name in the working directory: the dialogs would otherwise start in the
// process's current directory.
std::string inWorkingDirectory(ShellServices& shell, const std::string& name)
{
    return (shell.settings().workingDirectory / name).string();
}

// The last path wins. Without one, type code 1 gives "*.TOV" in the working directory.
std::string initialName(ShellServices& shell, const std::string& lastPath)
{
    if (!lastPath.empty())
        return lastPath;
    return inWorkingDirectory(shell, "*." + controllerFileExtension(shell.session().identity.typeCode));
}

std::chrono::year_month_day today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2 and becomes
    // 2024 and 3.
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                       std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

// Compares the normalized text of the absolute paths. With "/work" as current directory,
// "x/../A.TOV" and "/work/A.TOV" match. The error_code overload is used so that a failure does not
// throw.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code ignored;
    return std::filesystem::absolute(a, ignored).lexically_normal() ==
           std::filesystem::absolute(b, ignored).lexically_normal();
}

void refreshParameterEditors(ShellServices& shell)
{
    // A slot without a screen gives null and is skipped.
    for (Slot slot : {Slot::Parameter1, Slot::Parameter2})
        if (Screen* screen = shell.registry().at(slot))
            screen->refreshTitle();
}

}  // namespace

FileChooser& qtFileChooser()
{
    // Created on the first call and kept until the program ends, so the returned reference stays
    // valid as a default argument.
    static QtFileChooser chooser;
    return chooser;
}

bool fileOpen(ShellServices& shell, QWidget* owner, std::string& lastPath, FileChooser& chooser)
{
    ControllerSession& session = shell.session();
    const auto chosen = withoutPolling(session, [&] {
        return chooser.openFile(owner, "Call KVX File", controllerFileFilter(session.identity.typeCode),
                                initialName(shell, lastPath));
    });
    if (!chosen)
        return false;
    // Set before the read, so the next dialog starts at this file even when its contents are
    // refused.
    lastPath = *chosen;
    const bool read = withoutPolling(session, [&] { return openControllerFile(session, *chosen, shell.host()); });
    if (read)
        refreshParameterEditors(shell);
    return read;
}

// Only picks the path: the file is not read here and the session does not change.
std::optional<std::string> chooseCompareFile(ShellServices& shell, QWidget* owner, std::string& lastPath,
                                             FileChooser& chooser)
{
    ControllerSession& session = shell.session();
    const auto chosen = withoutPolling(session, [&] {
        return chooser.openFile(owner, "Compare KVX File", controllerFileFilter(session.identity.typeCode),
                                initialName(shell, lastPath));
    });
    if (chosen)
        lastPath = *chosen;
    return chosen;
}

bool fileSave(ShellServices& shell, QWidget* owner, std::string& lastPath, FileChooser& chooser)
{
    ControllerSession& session = shell.session();
    // Both tests matter, because fileDelete clears the flag but leaves the old name in `fileName`.
    if (!session.fileNameKnown || session.fileName.empty())
        return fileSaveAs(shell, owner, lastPath, chooser);
    // Must come before the write, which takes the table from the session.
    shell.registry().storeOpenTable();
    return withoutPolling(session, [&] { return saveControllerFile(session, session.fileName, shell.host()); });
}

bool fileSaveAs(ShellServices& shell, QWidget* owner, std::string& lastPath, FileChooser& chooser)
{
    ControllerSession& session = shell.session();
    if (withoutPolling(session, [&] { return refuseUnreadValues(session, shell.host()); }))
        return false;  // before asking for a name
    const std::uint8_t type = session.identity.typeCode;
    const auto chosen = withoutPolling(session, [&] {
        // Proposes the dated name each time; `lastPath` plays no part here, unlike in Open and
        // Delete.
        return chooser.saveFile(owner, "Save KVX File", controllerFileFilter(type),
                                inWorkingDirectory(shell, defaultControllerFileName(session.identity.stationId, type,
                                                                                    today())));
    });
    if (!chosen)
        return false;
    // For type 1, "A240315" becomes "A240315.TOV" and is asked about below, while "A240315.TXT"
    // stays as typed and needs no second question.
    const std::string path = withControllerFileExtension(*chosen, type);
    // The dialog asked about the name as typed; the name with the extension
    // added may be another file that exists.
    if (path != *chosen && !confirmReplacing(path, shell.host()))
        return false;
    // Reached only once the final name is settled, so declining to replace a file keeps the
    // earlier `lastPath`.
    lastPath = path;
    shell.registry().storeOpenTable();
    return withoutPolling(session, [&] { return saveControllerFile(session, path, shell.host()); });
}

bool fileDelete(ShellServices& shell, QWidget* owner, std::string& lastPath, FileChooser& chooser)
{
    ControllerSession& session = shell.session();
    const auto chosen = withoutPolling(session, [&] {
        return chooser.deleteFile(owner, "Delete KVX File", controllerFileFilter(session.identity.typeCode),
                                  initialName(shell, lastPath));
    });
    if (!chosen)
        return false;
    lastPath = *chosen;
    const bool deleted = withoutPolling(session, [&] { return deleteControllerFile(*chosen, shell.host()); });
    // The captions named the file that is gone.
    if (deleted && session.fileNameKnown && sameFile(session.fileName, *chosen)) {
        // From here on fileSave goes through Save As instead of recreating the deleted file.
        session.fileNameKnown = false;
        shell.refreshTitle();
    }
    return deleted;
}

}  // namespace kvx

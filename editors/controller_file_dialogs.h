// The controller-file commands every editor shares: Open, Save, Save As and
// Delete with their file dialogs. The dialogs come from a FileChooser, which
// tests replace; the program uses the Qt file dialogs.
#pragma once

#include <optional>
#include <string>

class QWidget;

namespace kvx {

class ShellServices;

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Each gives the chosen path, or nothing when the user cancels.
    // An existing file.
    virtual std::optional<std::string> openFile(QWidget* owner, const std::string& title, const std::string& filter,
                                                const std::string& initial) = 0;
    // A file to write; asks before replacing an existing one.
    virtual std::optional<std::string> saveFile(QWidget* owner, const std::string& title, const std::string& filter,
                                                const std::string& initial) = 0;
    // An existing file to delete.
    virtual std::optional<std::string> deleteFile(QWidget* owner, const std::string& title,
                                                  const std::string& filter, const std::string& initial) = 0;
};

// The Qt file dialogs (ui/dialogs.h), with the program's filters.
FileChooser& qtFileChooser();

// Open (103): "Call KVX File", then reads the file into the pending values
// (only a wholly read file changes them). On success the session knows the
// file, and both parameter editors refresh their captions. True when read.
// `lastPath` is the calling window's last file; it becomes the chosen path.
bool fileOpen(ShellServices& shell, QWidget* owner, std::string& lastPath, FileChooser& chooser = qtFileChooser());
// Save (105): writes the pending values to the session's file, or runs Save As
// when no file is known. A failed write is reported and keeps file-modified.
bool fileSave(ShellServices& shell, QWidget* owner, std::string& lastPath, FileChooser& chooser = qtFileChooser());
// Save As (106): "Save KVX File" with the dated default name; a name without
// a '.' gets the type's extension.
bool fileSaveAs(ShellServices& shell, QWidget* owner, std::string& lastPath, FileChooser& chooser = qtFileChooser());
// Compare's file: "Compare KVX File" with the filter and initial name of
// Open; the chosen path becomes `lastPath`. Nothing when cancelled.
std::optional<std::string> chooseCompareFile(ShellServices& shell, QWidget* owner, std::string& lastPath,
                                             FileChooser& chooser = qtFileChooser());
// Delete (104): "Delete KVX File", then "Are You Sure?" with the path; deletes
// only that file. When it was the session's file, no file is known any more
// and the captions say so.
bool fileDelete(ShellServices& shell, QWidget* owner, std::string& lastPath, FileChooser& chooser = qtFileChooser());

}  // namespace kvx

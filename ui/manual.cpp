/*
 * Finds the manual on disk and hands it to the desktop as a file URL, with the section as its
 * fragment; either failure ends in a box.
 */
#include "ui/manual.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <string>

#include "link/host.h"
#include "services/program_files.h"

namespace kvx {

void openManual(Host& host, std::string_view anchor)
{
    const std::filesystem::path file = manualFile();
    // With an error code, a failed lookup counts as no file instead of throwing.
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
        host.ask("The manual is not installed beside this program.", "Help", Buttons::Ok, Icon::Warning);
        return;
    }
    QUrl manual = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    // The anchor "serial" makes the URL end in "#serial".
    if (!anchor.empty())
        manual.setFragment(QString::fromUtf8(anchor.data(), static_cast<qsizetype>(anchor.size())));
    if (!QDesktopServices::openUrl(manual))
        host.ask("The manual could not be opened in a browser:\n" + manual.toString().toStdString(), "Help",
                 Buttons::Ok, Icon::Warning);
}

}  // namespace kvx

// The common dialogs every screen uses: files (with the program's
// "description|pattern|" filters), colours as the files keep them
// (0x00BBGGRR), fonts and printers.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

class QPrinter;
class QWidget;

namespace kvx {

QColor colourFromBgr(std::uint32_t bgr);
std::uint32_t bgrFromColour(const QColor& colour);

// True when the file part of `path` holds '*' or '?': a filter pattern such
// as "*.lay", not the name of a file.
bool isFilePattern(const QString& path);

// Nothing when the user cancels. An initial name that is a pattern is not
// proposed as the name: the dialog starts in its folder, and the filter
// shows the files.
std::optional<QString> chooseOpenFile(QWidget* owner, const QString& title, std::string_view filter,
                                      const QString& initial);
// An existing file, chosen to be deleted: the dialog's button says "Delete".
std::optional<QString> chooseFileToDelete(QWidget* owner, const QString& title, std::string_view filter,
                                          const QString& initial);
// Asks before replacing an existing file.
std::optional<QString> chooseSaveFile(QWidget* owner, const QString& title, std::string_view filter,
                                      const QString& initial);
std::optional<std::uint32_t> chooseColour(QWidget* owner, std::uint32_t bgr);
std::optional<QFont> chooseFont(QWidget* owner, const QFont& initial);
// The font dialog offering fixed-pitch faces only (the printouts' columns).
std::optional<QFont> chooseFixedPitchFont(QWidget* owner, const QFont& initial);
// Lets the user pick a printer (or a PDF file); false when cancelled.
bool choosePrinter(QWidget* owner, QPrinter& printer);

}  // namespace kvx

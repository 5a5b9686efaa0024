/*
 * Wraps Qt's standard dialogs so that callers see a cancel as an empty optional, or as false for
 * the printer. File dialogs get the program's filter translated by qtFileFilter, and colours pass
 * through the two BGR converters on their way in and out.
 */
#include "ui/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "ui/qt_host.h"

namespace kvx {

QColor colourFromBgr(std::uint32_t bgr)
{
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
    // ignored.
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

std::uint32_t bgrFromColour(const QColor& colour)
{
    // The top byte stays zero, so the colour's alpha is lost.
    return static_cast<std::uint32_t>(colour.red()) | (static_cast<std::uint32_t>(colour.green()) << 8) |
           (static_cast<std::uint32_t>(colour.blue()) << 16);
}

namespace {

QString startingPoint(const QString& initial)
{
    return isFilePattern(initial) ? QFileInfo(initial).path() : initial;
}

}  // namespace

bool isFilePattern(const QString& path)
{
    // Only the last part of the path counts, so a '*' in a folder's name doesn't make a pattern.
    const QString name = QFileInfo(path).fileName();
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

std::optional<QString> chooseOpenFile(QWidget* owner, const QString& title, std::string_view filter,
                                      const QString& initial)
{
    const QString chosen = QFileDialog::getOpenFileName(owner, title, startingPoint(initial), qtFileFilter(filter));
    return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
}

std::optional<QString> chooseFileToDelete(QWidget* owner, const QString& title, std::string_view filter,
                                          const QString& initial)
{
    QFileDialog dialog(owner, title, initial, qtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Delete"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

std::optional<QString> chooseSaveFile(QWidget* owner, const QString& title, std::string_view filter,
                                      const QString& initial)
{
    const QString chosen = QFileDialog::getSaveFileName(owner, title, startingPoint(initial), qtFileFilter(filter));
    return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
}

std::optional<std::uint32_t> chooseColour(QWidget* owner, std::uint32_t bgr)
{
    // A cancelled dialog returns an invalid colour, which keeps a cancel apart from black, whose
    // value is 0.
    const QColor chosen = QColorDialog::getColor(colourFromBgr(bgr), owner);
    return chosen.isValid() ? std::optional<std::uint32_t>(bgrFromColour(chosen)) : std::nullopt;
}

std::optional<QFont> chooseFont(QWidget* owner, const QFont& initial)
{
    // On cancel getFont returns the initial font, so only this flag tells a cancel from choosing
    // the same font again.
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, owner);
    return ok ? std::optional<QFont>(chosen) : std::nullopt;
}

std::optional<QFont> chooseFixedPitchFont(QWidget* owner, const QFont& initial)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, owner, QString(), QFontDialog::MonospacedFonts);
    return ok ? std::optional<QFont>(chosen) : std::nullopt;
}

bool choosePrinter(QWidget* owner, QPrinter& printer)
{
    // The dialog writes the user's choices into the caller's printer, which must outlive the call.
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace kvx

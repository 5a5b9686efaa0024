/*
 * Runs the print dialog from the choice of source to the finished pages. OK leads to print(),
 * which gathers cells for the checked source, turns them into lines, asks for a printer and hands
 * the lines to printLines for drawing. Each stage that yields nothing returns early and leaves the
 * dialog open, so the user can change the source and try again. The printer font lives in the
 * shared settings rather than in the dialog, so print() picks up a face set moments before. A
 * caller that wants other lines must set its line maker before exec().
 */
#include "editors/param_print_dialog.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <ctime>

#include "editors/controller_file.h"
#include "editors/param_printout.h"
#include "link/host.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/dialogs.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

// QLineEdit applies this limit to typed text and to the path that browse() sets.
constexpr int pathCapacity = 259;

// localtime_r fills a struct owned by the caller, so the result does not depend on the C library's
// shared buffer.
std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

// Row positions come from paginatePrintout, so the index of a string within its page is its row,
// and blank strings only hold a place. Returns the result that print() uses to decide whether the
// dialog may close.
bool printLines(QPrinter& printer, const QFont& font, const std::vector<std::string>& lines)
{
    printer.setDocName(QStringLiteral("Parameters"));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setFont(font);
    // Measured against the printer, not the screen, so widths and heights are in the same device
    // pixels as the page height below.
    const QFontMetrics metrics(painter.font(), painter.device());
    const int width = metrics.horizontalAdvance(QLatin1Char('x'));
    // At least 1, because the height is a divisor in the page calculation.
    const int lineHeight = std::max(1, metrics.lineSpacing());
    const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    const auto pages = paginatePrintout(lines, printoutLinesPerPage(pageHeight, lineHeight));
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0) {
            printer.newPage();
            painter.setFont(font);
        }
        for (std::size_t n = 0; n < pages[p].size(); ++n) {
            if (pages[p][n].empty())
                continue;
            // The row's top is at (n + 2) line heights; text is drawn from its baseline.
            const int top = int(n + 2) * lineHeight;
            painter.drawText(5 * width, top + metrics.ascent(), QString::fromStdString(pages[p][n]));
        }
    }
    return painter.end();
}

// The default chooser captures `this`; it is stored in a member of the same dialog, so it cannot
// outlive what it points to.
TParamPrintDialog::TParamPrintDialog(ShellServices& shell, QWidget* parent, PrinterChooser chooser)
    : QDialog(parent), shell_(shell), chooser_(std::move(chooser))
{
    setWindowTitle(QStringLiteral("Print Parameters"));
    if (!chooser_)
        chooser_ = [this](QPrinter& printer) { return choosePrinter(this, printer); };

    auto* group = new QGroupBox(QStringLiteral("Print source"), this);
    // The three buttons share `group` as parent, which makes Qt treat them as exclusive: checking
    // one clears the others. print() relies on this when it tests only two of them.
    pending_ = new QRadioButton(QStringLiteral("&Pending "), group);
    current_ = new QRadioButton(QStringLiteral("&Current"), group);
    file_ = new QRadioButton(QStringLiteral("&File"), group);
    pending_->setChecked(true);
    path_ = new QLineEdit(group);
    path_->setMaxLength(pathCapacity);
    auto* browseButton = new QPushButton(QStringLiteral("Browse"), group);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_);
    fileRow->addWidget(path_, 1);
    fileRow->addWidget(browseButton);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(pending_);
    groupLayout->addWidget(current_);
    groupLayout->addLayout(fileRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // An ActionRole button triggers neither accepted nor rejected, so it needs its own connection
    // and leaves the dialog open.
    auto* fontButton = buttons->addButton(QStringLiteral("F&ont..."), QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);

    connect(browseButton, &QPushButton::clicked, this, &TParamPrintDialog::browse);
    connect(fontButton, &QPushButton::clicked, this, &TParamPrintDialog::choosePrinterFont);
    // OK goes to print() instead of accept(), since closing has to wait for the outcome.
    connect(buttons, &QDialogButtonBox::accepted, this, &TParamPrintDialog::print);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TParamPrintDialog::print()
{
    ControllerSession& session = shell_.session();
    Host& host = shell_.host();
    // Pending is the fallback when neither of the other two is checked. The path is passed for
    // each source, but gatherPrintSet looks at it only for File.
    const PrintSource source = current_->isChecked() ? PrintSource::Current
                               : file_->isChecked()  ? PrintSource::File
                                                     : PrintSource::Pending;
    host.waitCursor(true);
    const auto set = gatherPrintSet(shell_.link(), session, host, source, path_->text().toStdString());
    host.waitCursor(false);
    if (!set)
        return;
    // The lines are made, and the time stamped, before the printer is chosen, so an empty printout
    // ends here without showing the print dialog.
    const auto lines = printout_ ? printout_(session, set->cells, set->heading, localNow())
                                 : printoutLines(session, set->cells, set->heading, localNow());
    if (lines.empty())
        return;  // a setup without parameters prints nothing
    QPrinter printer;
    if (!chooser_(printer))
        return;
    // The wait cursor is set again only now, so that it does not cover the printer dialog.
    host.waitCursor(true);
    const bool printed = printLines(printer, printerFont(shell_.settings().printerFont.name, shell_.settings().printerFont.size), lines);
    host.waitCursor(false);
    if (printed)
        accept();
}

void TParamPrintDialog::browse()
{
    const std::uint8_t type = shell_.session().identity.typeCode;
    const auto chosen =
        chooseOpenFile(this, QStringLiteral("Print KVX File"), controllerFileFilter(type),
                       QString::fromStdString(
                           (shell_.settings().workingDirectory / ("*." + controllerFileExtension(type))).string()));
    if (!chosen)
        return;
    path_->setText(*chosen);
    // Picking a file implies printing it, so the source follows; a cancelled choice has already
    // returned and changes neither path nor source.
    file_->setChecked(true);
}

void TParamPrintDialog::choosePrinterFont()
{
    HostSettings& settings = shell_.settings();
    // The dialog opens on the face the printouts use: the configured one, or
    // the fixed-pitch face standing in for it on this machine.
    const QFont shown = printerFont(settings.printerFont.name, settings.printerFont.size);
    const auto chosen = chooseFixedPitchFont(this, shown);
    if (!chosen)
        return;
    // Works on a copy so that the chosen size survives when only the family is put back. With A
    // configured and B standing in for it, choosing B at 12 points stores A at 12.
    QFont taken = *chosen;
    // A face left as it was shown keeps the configured name, which another
    // machine may have installed.
    if (plainFamily(chosen->family()) == plainFamily(shown.family()))
        taken.setFamily(QString::fromStdString(settings.printerFont.name));
    setPrinterFont(taken);
}

// The settings change before the write, which is why the font still holds for the session when
// saving fails.
void TParamPrintDialog::setPrinterFont(const QFont& font)
{
    HostSettings& settings = shell_.settings();
    settings.printerFont.name = plainFamily(font.family()).toStdString().substr(0, FontSetting::nameCapacity);
    settings.printerFont.size = font.pointSize();
    // Tells the two false results apart: one that leaves this empty stays silent, one with a
    // reason is shown.
    std::string error;
    // Nothing is written (and nothing said) while no controller is known.
    if (!writeConfiguration(settings, shell_.session().identity, settings.placement, ConfigurationWrite::KnownController,
                            &error)
        && !error.empty())
        shell_.host().ask("The printer font could not be saved in " + std::string(configurationFileName)
                              + "; it holds for this session.\n" + error,
                          "Print Parameters", Buttons::Ok, Icon::Warning);
}

void runPrintParameters(ShellServices& shell, QWidget* parent)
{
    TParamPrintDialog dialog(shell, parent);
    dialog.exec();
}

void runPrintTable(ShellServices& shell, QWidget* parent, PrintedTable table)
{
    TParamPrintDialog dialog(shell, parent);
    // `table` is captured by value, and the maker is set before exec() because print() reads it
    // when OK is pressed.
    dialog.setPrintout([table](const ControllerSession& session, std::span<const ValueCell> cells,
                               std::string_view heading, const std::tm& time) {
        return tablePrintoutLines(session, cells, heading, time, table);
    });
    dialog.exec();
}

}  // namespace kvx

// The Print Parameters dialog printing into a PDF file offscreen; the file's
// text (pdftotext) must hold the printout's lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>

#include "editors/controller_file.h"
#include "editors/param_print_dialog.h"
#include "editors/param_printout.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/file_size_limit.h"
#include "support/scripted_host.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"
#include "ui/screen_font.h"

namespace kvx::test {
namespace {

using PrintShell = SimShell;

// Words separated by single blanks: the PDF's text keeps the words and their
// order, not the exact run of blanks between them.
std::string words(const std::string& text)
{
    std::istringstream in(text);
    std::string word;
    std::string out;
    // The stream skips every kind of white space, so line ends and form feeds count as separators
    // too: "a  b\n\fc" becomes "a b c". A search can therefore match words that stand on two lines
    // or two pages.
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// The text of a PDF, pages separated by form feeds; nothing when pdftotext is missing.
std::optional<std::string> pdfText(const std::filesystem::path& pdf)
{
    // A missing tool and a failing one are kept apart: nullopt lets the caller skip its text
    // checks, while a failed run gives an empty string, in which the callers' searches find
    // nothing and the test fails.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return std::nullopt;
    const auto out = pdf.string() + ".txt";
    const std::string command = "pdftotext -layout '" + pdf.string() + "' '" + out + "'";
    if (std::system(command.c_str()) != 0)
        return std::string();
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test starts from the SEK setup with three known pending values, a temporary working
// directory and a scripted host. Printing goes to a PDF because the dialog is handed its printer
// chooser from here.
class ParamPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ControllerSession& s = shell.controllerSession;
        // The key holds 2 in its high byte and the letter in its low byte: 2 << 8 | 'B' is 0x0242.
        ASSERT_TRUE(readSetupFile(s, std::uint16_t(2 << 8 | 'B'), std::string(KVX_DEMO_DIR) + "/SEKB2044v205.ini",
                                  SetupForm::Plain, shell.scriptedHost));
        s.identity.esNumber = 2044;
        s.identity.stationId = 'B';
        // Clears whatever the setup left pending, so that only the three values set below differ
        // from a default cell.
        std::fill(s.pendingValues.begin(), s.pendingValues.end(), ValueCell{});
        s.pendingValues[1] = ValueCell::fromInt(0x0100);  // Force Only
        // The low byte 0x11 is 17 and the top bit 0x8000 marks it custom; it is printed as "17 C".
        s.pendingValues[3] = ValueCell::fromInt(0x8011);  // valve 17, custom
        s.pendingValues[9] = ValueCell::fromFloat(212.5f);
        // The font test finds PELORIN.INI in this directory, so saving settings stays inside the
        // temporary one.
        shell.hostSettings.workingDirectory = dir.path();
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    PrinterChooser pdfInto(const std::filesystem::path& file)
    {
        // The path is captured by value because the returned function runs after this call has
        // ended. It also holds the fixture's address for the counter, so it must not outlive the
        // test. Returning true tells the dialog to go on printing.
        return [this, file](QPrinter& printer) {
            ++printerChoices;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(file.string()));
            return true;
        };
    }

    PrintShell shell;
    TempDir dir;
    // Counts how often a dialog got as far as choosing a printer; 0 shows that a print was refused
    // before that point.
    int printerChoices = 0;
};

TEST_F(ParamPrintTest, PendingValuesPrintIntoAPdfAndTheDialogCloses)
{
    const auto pdf = dir / "pending.pdf";
    TParamPrintDialog dialog(shell, nullptr, pdfInto(pdf));
    EXPECT_TRUE(dialog.pendingButton()->isChecked());
    EXPECT_EQ(dialog.windowTitle(), "Print Parameters");
    dialog.print();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(std::filesystem::exists(pdf));

    // The dialog's own results are checked above, so they still count on a machine where the text
    // checks are skipped.
    const auto text = pdfText(pdf);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    const std::string all = words(*text);
    const auto lines = printoutLines(shell.controllerSession, shell.controllerSession.pendingValues,
                                     printoutHeading(shell.controllerSession), std::tm{});
    for (std::size_t i = 1; i < lines.size(); ++i) {  // the heading's time is the print's own
        // An empty line is left out because an empty string is found in any text, so checking it
        // would prove nothing.
        if (!lines[i].empty()) {
            EXPECT_NE(all.find(words(lines[i])), std::string::npos) << lines[i];
        }
    }
    EXPECT_NE(all.find("ES-2044 SEK-B TYPE-B"), std::string::npos);
    EXPECT_NE(all.find("Valve Code: 17 C"), std::string::npos);
    EXPECT_NE(all.find("Main Application: Force Only"), std::string::npos);
    EXPECT_NE(all.find("Pressure Setpoint: 212.5 bar"), std::string::npos);
}

TEST_F(ParamPrintTest, NothingPrintedStaysInTheDialog)
{
    const auto pdf = dir / "none.pdf";
    TParamPrintDialog dialog(shell, nullptr, pdfInto(pdf));

    dialog.currentButton()->setChecked(true);
    shell.scriptedHost.expect("NOT ONLINE", "Print");
    dialog.print();
    dialog.fileButton()->setChecked(true);
    dialog.print();  // no path: a beep
    // One dialog is used for both refused prints, so the count adds up over the two.
    EXPECT_EQ(shell.scriptedHost.beeps, 2);
    EXPECT_EQ(printerChoices, 0);

    // A chooser that returns false stands for a user who cancels the printer dialog; the print
    // must then not accept the parameter dialog.
    TParamPrintDialog cancelled(shell, nullptr, [](QPrinter&) { return false; });
    cancelled.print();
    EXPECT_NE(cancelled.result(), QDialog::Accepted);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(ParamPrintTest, ControllerFilePrintsWithItsPathAsHeading)
{
    std::vector<ValueCell> cells(maxParams);
    // The same parameter is pending as 212.5, so 88.5 in the PDF can only have come from the file.
    cells[9] = ValueCell::fromFloat(88.5f);
    const auto file = dir / "B240305.SEK";
    ASSERT_TRUE(writeControllerFile(shell.controllerSession, file, cells));
    // A copy taken before printing, to show that reading the file for the printout leaves the
    // session's pending values alone.
    const auto before = shell.controllerSession.pendingValues;

    const auto pdf = dir / "file.pdf";
    TParamPrintDialog dialog(shell, nullptr, pdfInto(pdf));
    dialog.fileButton()->setChecked(true);
    dialog.pathEdit()->setText(QString::fromStdString(file.string()));
    dialog.print();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(shell.controllerSession.pendingValues, before);

    const auto text = pdfText(pdf);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    const std::string all = words(*text);
    EXPECT_NE(all.find(file.string()), std::string::npos);
    EXPECT_NE(all.find("Pressure Setpoint: 88.5 bar"), std::string::npos);
}

TEST_F(ParamPrintTest, LongPrintoutBreaksIntoPages)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back("Line " + std::to_string(i));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const auto pdf = dir / "long.pdf";
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(10);
    ASSERT_TRUE(printLines(printer, font, lines));

    const auto text = pdfText(pdf);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // pdftotext ends each page with a form feed, so their number is the number of pages.
    const auto pages = std::count(text->begin(), text->end(), '\f');
    EXPECT_GE(pages, 3);
    const std::string all = words(*text);
    // The first and last pairs show that neither end of the printout is lost when it is split.
    EXPECT_NE(all.find("Line 0 Line 1"), std::string::npos);
    EXPECT_NE(all.find("Line 198 Line 199"), std::string::npos);
}

// Font... opens on the face the printouts use (the configured one or its
// fixed-pitch stand-in), offers fixed-pitch faces only, and OK without a change
// keeps the configured name. Whatever face is configured, the printout's
// columns get a fixed pitch.
TEST_F(ParamPrintTest, PrinterFontOkWithoutAChangeKeepsTheConfiguredFace)
{
    shell.hostSettings.printerFont = {"Courier New", 10};
    TParamPrintDialog dialog(shell, nullptr);
    QString preset;
    bool fixedPitchOnly = false;
    // The font dialog blocks inside choosePrinterFont, so the timer has to be set first; it fires
    // from the dialog's own event loop. If no font dialog is active, preset stays empty and the
    // family check below fails.
    QTimer::singleShot(0, [&] {
        auto* fonts = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!fonts)
            return;
        preset = fonts->currentFont().family();
        fixedPitchOnly = fonts->testOption(QFontDialog::MonospacedFonts);
        fonts->accept();
    });
    dialog.choosePrinterFont();
    EXPECT_EQ(plainFamily(preset), printerFont("Courier New", 10).family());
    EXPECT_TRUE(fixedPitchOnly);
    EXPECT_EQ(shell.hostSettings.printerFont.name, "Courier New");
    EXPECT_EQ(shell.hostSettings.printerFont.size, 10);
    // Proportional faces and an empty name are included, as the configured name can be anything.
    for (const char* face : {"Courier New", "Sans Serif", "DejaVu Sans", ""})
        EXPECT_TRUE(QFontInfo(printerFont(face, 10)).fixedPitch()) << face;
}

// The printer font is written to PELORIN.INI at once; a write that fails is told with its reason.
TEST_F(ParamPrintTest, APrinterFontThatCannotBeSavedIsTold)
{
    TParamPrintDialog dialog(shell, nullptr);
    QFont font(QStringLiteral("Monospace"));
    font.setPointSize(12);
    shell.scriptedHost.expect("The printer font could not be saved in PELORIN.INI; it holds for this session.\n"
                                  + (dir / "PELORIN.INI").string() + ": File too large",
                              "Print Parameters");
    {
        const FileSizeLimit fullDisk(16);
        dialog.setPrinterFont(font);
    }
    // The new size holds in the settings even though writing it failed, as the message says.
    EXPECT_EQ(shell.hostSettings.printerFont.size, 12);
    shell.scriptedHost.verifyAllShown();

    dialog.setPrinterFont(font);
    // The leading line end makes sure the entry begins a line of its own.
    EXPECT_NE(dir.read("PELORIN.INI").find("\nF;Monospace;12;"), std::string::npos) << dir.read("PELORIN.INI");
}

}  // namespace
}  // namespace kvx::test

// Text pages on the screen: the cells a view paints in runs are the pixels of
// painting them one by one, only changed cells are repainted, and the live
// windows show their ticks' changes at the frames of the program's clock,
// only while they are on the screen.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <optional>
#include <string>

#include "monitor/voltmeter_window.h"
#include "services/text_page.h"
#include "support/gui_support.h"
#include "support/sim_shell.h"
#include "ui/frame_timer.h"
#include "ui/screen_font.h"
#include "ui/text_page_view.h"

namespace kvx::test {
namespace {

QColor qtColour(PageColour colour)
{
    return QColor::fromRgb(static_cast<QRgb>(colour));
}

// Characters of every kind, many of them wider than a cell of the screen
// font, next to cells of the same and of other colours, blank and not.
TextPage samplePage()
{
    TextPage page(40, 6);
    const PageColour backgrounds[] = {PageColour::LightGrey, PageColour::White, PageColour::Grey};
    const PageColour foregrounds[] = {PageColour::Black, PageColour::Blue, PageColour::Red, voltmeterOnColour};
    int at = 0;
    for (int row = 0; row < page.rows(); ++row)
        for (int column = 0; column < page.columns(); ++column, ++at) {
            char c = static_cast<char>(33 + (at * 7) % 222);
            if (at % 9 == 0 || (row == 4 && column % 2))
                c = ' ';
            const std::string text(1, c);
            page.write(column, row, text, foregrounds[(at / 3) % 4], backgrounds[(at / 5) % 3]);
        }
    page.write(0, 5, "MWAKR_#%&@ ww  WW  ALERT  SHUTDOWN \x01\x7F\x85\xAD", PageColour::Black, PageColour::LightGrey);
    return page;
}

// The page drawn a cell at a time, left to right and top to bottom, each
// cell filled (unless it shows through) and then its character drawn as text.
QImage drawnCellByCell(const TextPage& page, const QFont& font, QSize size, const TextPageView::Look& look)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(look.fill);
    QPainter painter(&image);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QSize cell(metrics.horizontalAdvance('M'), metrics.height());
    for (int row = 0; row < page.rows(); ++row)
        for (int column = 0; column < page.columns(); ++column) {
            const PageCell& c = page.cell(column, row);
            const QRect box(look.origin.x() + column * cell.width(), look.origin.y() + row * cell.height(),
                            cell.width(), cell.height());
            const bool through = look.showThrough && c.background == look.showThrough->background
                                 && (c.character == ' ' || !look.showThrough->blankCellsOnly);
            if (!through)
                painter.fillRect(box, qtColour(c.background));
            if (c.character != ' ') {
                painter.setPen(qtColour(c.foreground));
                painter.drawText(box.x(), box.y() + metrics.ascent(), QString(QChar::fromLatin1(c.character)));
            }
        }
    return image;
}

int differentPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

TEST(TextPageViewTest, CellsDrawnInRunsAreThePixelsOfDrawingThemOneByOne)
{
    struct Case {
        const char* what;
        TextPageView::Look look;
    };
    const Case cases[] = {
        {"white page (status, connect window)", {}},
        {"blank grey cells show the frames (voltmeter, motion data)",
         {QPoint(4, 20), qtColour(PageColour::LightGrey), ShowThrough{PageColour::LightGrey, true}}},
        {"every cell filled (Block Read)", {QPoint(0, 0), QColor(239, 239, 239), std::nullopt}},
    };
    const TextPage page = samplePage();
    for (int points : {8, 9, 10, 12})
        for (const Case& c : cases) {
            const QFont font = screenFont("Fixedsys", points, nullptr);
            TextPageView view(page, font, nullptr, c.look);
            const QSize cell = view.cellSize();
            view.resize(c.look.origin.x() + cell.width() * page.columns() + 8,
                        c.look.origin.y() + cell.height() * page.rows() + 8);
            const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(differentPixels(shown, drawnCellByCell(page, font, view.size(), c.look)), 0)
                << c.what << " at " << points << " points";
        }
}

TEST(TextPageViewTest, RefreshRepaintsOnlyTheCellsThatChanged)
{
    TextPage page(20, 4);
    page.write(2, 1, "12.5", PageColour::Blue);
    const QFont font = screenFont("Fixedsys", 9, nullptr);
    TextPageView view(page, font, nullptr, {QPoint(4, 4), Qt::white, std::nullopt});
    EXPECT_TRUE(view.refresh().isEmpty());  // what the view was made with is its first paint
    page.write(2, 1, "12.7", PageColour::Blue);
    page.write(10, 3, "ON", PageColour::Green);
    const QSize cell = view.cellSize();
    EXPECT_EQ(view.refresh(), QRegion(4 + 5 * cell.width(), 4 + cell.height(), cell.width(), cell.height())
                                  + QRegion(4 + 10 * cell.width(), 4 + 3 * cell.height(), 2 * cell.width(),
                                            cell.height()));
    page.write(2, 1, "12.7", PageColour::Blue);  // the same text again
    EXPECT_TRUE(view.refresh().isEmpty());
}

class LiveFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = &shell.bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
        shell.hostSettings.serial.replyTimeoutMs = 5;
        ASSERT_TRUE(shell.openSimLine());
        shell.controllerSession.identity = {'A', 'A', 2, 0, 100, true};
        shell.testFrames.held = true;
        openVoltmeter(shell, nullptr);
        voltmeter = dynamic_cast<TVoltmeter*>(shell.windows.at(Slot::Voltmeter));
        ASSERT_NE(voltmeter, nullptr);
        voltmeter->tick();
        shell.testFrames.showFrame();
    }
    void TearDown() override
    {
        if (voltmeter)
            voltmeter->close();
        settle();
    }
    // Moves analog input 0, so the next tick changes its cells.
    void moveInput(std::int16_t raw)
    {
        const std::uint8_t bytes[] = {static_cast<std::uint8_t>(raw & 0xFF), static_cast<std::uint8_t>(raw >> 8)};
        controller->poke(0x0024, bytes);
    }
    bool shownAll() const { return !voltmeter->logic().page().changed(); }

    SimShell shell;
    sim::SimController* controller = nullptr;
    TVoltmeter* voltmeter = nullptr;
};

TEST_F(LiveFramesTest, TicksPollButTheirChangesAreShownAtTheNextFrame)
{
    EXPECT_TRUE(shownAll());
    for (std::int16_t raw : {1000, 2000, 3000}) {
        moveInput(raw);
        voltmeter->tick();
    }
    EXPECT_EQ(voltmeter->logic().page().rowText(2).substr(0, 8), "     9.2");  // polled: the page is up to date
    EXPECT_FALSE(shownAll());  // not shown yet
    EXPECT_TRUE(shell.testFrames.pending());
    shell.testFrames.showFrame();  // one frame shows the three ticks
    EXPECT_TRUE(shownAll());
    EXPECT_FALSE(shell.testFrames.pending());

    voltmeter->tick();  // nothing changed: no frame wanted
    EXPECT_FALSE(shell.testFrames.pending());
}

TEST_F(LiveFramesTest, AHiddenOrMinimisedWindowShowsNothingUntilItIsBack)
{
    for (const bool minimise : {false, true}) {
        SCOPED_TRACE(minimise ? "minimised" : "hidden");
        if (minimise)
            voltmeter->showMinimized();
        else
            voltmeter->hide();
        moveInput(minimise ? 500 : 1500);
        voltmeter->tick();
        shell.testFrames.showFrame();
        EXPECT_FALSE(shownAll());
        EXPECT_FALSE(shell.testFrames.pending());  // no frames while it is away

        voltmeter->showNormal();
        EXPECT_TRUE(shell.testFrames.pending());  // back: what it missed is shown at the next frame
        shell.testFrames.showFrame();
        EXPECT_TRUE(shownAll());
    }
}

TEST(FrameTimerTest, FramesComeAtTheSetRateNeverFasterThanTheScreenAndOnlyWhileAsked)
{
    const double screen = FrameTimer::screenRefreshRate();
    struct Case {
        int framesPerSecond;
        int intervalMs;
    };
    const Case cases[] = {
        {25, 40}, {10, 100}, {0, 1000}, {1000, static_cast<int>(std::ceil(1000.0 / screen))}};
    for (const Case& c : cases) {
        FrameTimer timer(c.framesPerSecond);
        EXPECT_EQ(timer.intervalMs(), c.intervalMs) << c.framesPerSecond << " frames a second";
    }

    FrameTimer timer(100);
    EXPECT_FALSE(timer.running());  // nobody asked
    struct Counting final : FrameClient {
        int shown = 0;
        void showFrame() override { ++shown; }
    } client;
    timer.request(client);
    timer.request(client);
    EXPECT_TRUE(timer.running());
    QElapsedTimer waited;
    waited.start();
    while (timer.running() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(client.shown, 1);
    EXPECT_FALSE(timer.running());  // the frame found nobody else waiting: the timer sleeps
}

}  // namespace
}  // namespace kvx::test

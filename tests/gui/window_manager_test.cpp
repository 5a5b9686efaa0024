// What only a real window manager shows: which window a box stands over and
// which one has the keyboard afterwards, the stacking after a box, window
// frames kept through a layout's save and open, and the main window's frame
// at first start. The tests run when DISPLAY names an X server with a window
// manager (for instance `Xvfb :47 & DISPLAY=:47 openbox &`) and skip with a
// message otherwise.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <ostream>

#include "support/main_window_world.h"
#include "support/sim_shell.h"
#include "ui/qt_host.h"
#include "ui/screen_window.h"

// Rectangles in failure messages as the desktop has them.
void PrintTo(const QRect& r, std::ostream* out)
{
    *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
void PrintTo(const QPoint& p, std::ostream* out)
{
    *out << p.x() << "," << p.y();
}
void PrintTo(const QSize& s, std::ostream* out)
{
    *out << s.width() << "x" << s.height();
}

namespace kvx::test {
namespace {

bool spinUntil(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return done();
}

// Whether windows here get a window manager's frame: a window is shown and
// watched for a moment.
bool windowManagerRuns()
{
    static const bool runs = [] {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return false;
        QWidget probe;
        probe.resize(100, 60);
        probe.show();
        return spinUntil([&] { return probe.windowHandle() && !probe.windowHandle()->frameMargins().isNull(); });
    }();
    return runs;
}

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Run under tests/support/with_window_manager.sh, a missing window
        // manager is a failure, not a reason to skip.
        const bool required = std::getenv("KVX_REQUIRE_WINDOW_MANAGER") != nullptr;
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            if (required)
                FAIL() << "no X server on DISPLAY";
            GTEST_SKIP() << "needs DISPLAY naming an X server with a window manager (e.g. Xvfb :47 and openbox)";
        }
        if (!windowManagerRuns()) {
            if (required)
                FAIL() << "the X server on DISPLAY has no window manager";
            GTEST_SKIP() << "the X server on DISPLAY has no window manager (start one, e.g. openbox)";
        }
    }
    // Shows `window` with its frame at `frame` and waits until the window manager has framed it.
    static void showFramed(QWidget& window, const QRect& frame)
    {
        window.resize(frame.size());
        window.move(frame.topLeft());
        window.show();
        ASSERT_TRUE(spinUntil([&] { return window.windowHandle()->isExposed(); }));
        spinUntil([] { return false; }, 200);
    }
    static bool activated(QWidget& window)
    {
        window.activateWindow();
        return spinUntil([&] { return window.isActiveWindow(); });
    }
};

// The main window and an editor over it, as the program has them: the editor
// is a window of its own, child of the main window.
class BoxTest : public WindowManagerTest {
protected:
    void SetUp() override
    {
        WindowManagerTest::SetUp();
        if (IsSkipped())
            return;
        main = std::make_unique<QWidget>();
        showFramed(*main, {100, 100, 500, 400});
        editor = new QWidget(main.get(), Qt::Window);
        showFramed(*editor, {300, 250, 500, 400});
        host.setOwner(main.get());
    }
    // Asks a box; while it is up, notes whether it has the keyboard, then presses OK.
    void ask(std::string_view caption)
    {
        QTimer::singleShot(0, main.get(), [this] {
            QPointer<QMessageBox> box;
            spinUntil([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }, 2000);
            if (!box)
                return;
            boxParent = box->parentWidget();
            boxHadKeyboard = spinUntil([&] { return box && box->isActiveWindow(); });
            if (box)
                box->buttons().front()->click();
        });
        host.ask("Read successful.", caption, Buttons::Ok, Icon::Information, Modality::Window);
    }
    // Which window shows at a point both cover.
    QWidget* topAtOverlap() const { return QApplication::topLevelAt(QPoint(450, 400)); }

    QtHost host;
    std::unique_ptr<QWidget> main;
    QPointer<QWidget> editor;
    QPointer<QWidget> boxParent;
    bool boxHadKeyboard = false;
};

TEST_F(BoxTest, AnEditorsBoxTakesTheKeyboardAndLeavesTheEditorOnTop)
{
    ASSERT_TRUE(activated(*editor));
    ASSERT_EQ(topAtOverlap(), editor);
    ask("Read successful");
    EXPECT_EQ(boxParent, editor);
    EXPECT_TRUE(boxHadKeyboard) << "Enter must reach the box";
    EXPECT_TRUE(spinUntil([&] { return editor->isActiveWindow(); })) << "the keyboard goes back to the editor";
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(topAtOverlap(), editor) << "the editor stays over the main window";
}

// Delete: the editor's file dialog has just gone when "Are You Sure?" is
// asked, and no window has the keyboard yet; the question is the editor's.
TEST_F(BoxTest, TheQuestionAfterAFileDialogBelongsToTheEditor)
{
    ASSERT_TRUE(activated(*editor));
    {
        auto* dialog = new QDialog(editor);
        showFramed(*dialog, {350, 300, 300, 200});
        ASSERT_TRUE(activated(*dialog));
        delete dialog;
    }
    ask("DELETE /home/engineer/A240315.TOV");
    EXPECT_EQ(boxParent, editor);
    EXPECT_TRUE(boxHadKeyboard);
    EXPECT_TRUE(spinUntil([&] { return editor->isActiveWindow(); }));
}

// File > Exit: the main window has the keyboard when an editor asks its
// closing question; the question must take the keyboard all the same.
TEST_F(BoxTest, AClosingQuestionAskedFromTheMainWindowTakesTheKeyboard)
{
    ASSERT_TRUE(activated(*main));
    {
        const BoxesOver asking(editor);
        ask("load changes");
    }
    EXPECT_EQ(boxParent, editor);
    EXPECT_TRUE(boxHadKeyboard);
}

// A stand-in screen for the layout helper every screen uses.
struct PlacedScreen final : Screen {
    void close() override {}
};

// Save this Layout reads each frame, Open a Layout puts a newly opened window
// there: round after round the frames stay where they were.
TEST_F(WindowManagerTest, LayoutsPutNewlyOpenedWindowsBackInTheirFrames)
{
    SimShell shell;
    QRect frame(200, 150, 420, 300);
    for (int round = 0; round < 3; ++round) {
        QWidget window;
        PlacedScreen screen;
        ScreenWindow placed(shell, window, screen, Slot::Status);
        window.resize(300, 200);
        window.show();  // opened by the layout, then moved into place at once
        placed.setGeometry({frame.x(), frame.y(), frame.width(), frame.height()});
        spinUntil([] { return false; }, 300);
        const ScreenRect saved = placed.geometry();
        EXPECT_EQ(QRect(saved.left, saved.top, saved.width, saved.height), frame) << "round " << round;
        frame = QRect(saved.left, saved.top, saved.width, saved.height);
    }
}

// First start without a configuration: the frame, title bar included, is at 5, 5.
TEST_F(WindowManagerTest, AtFirstStartTheMainWindowsFrameIsOnTheScreen)
{
    MainWindowWorld world;
    world.dir.write("PELORIN.INI", "S;1;19200;250;0\nP;1;sim;none\n");
    const auto window = world.makeMainWindow();
    window->show();
    QApplication::processEvents();
    window->start();
    spinUntil([] { return false; }, 300);
    const QRect frame = window->windowHandle()->frameGeometry();
    EXPECT_EQ(frame.topLeft(), QPoint(5, 5));
    EXPECT_EQ(frame.size(), QSize(625, 381));
    window->registry().closeEditors();
    QApplication::processEvents();
}

}  // namespace
}  // namespace kvx::test

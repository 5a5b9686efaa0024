/*
 * Draws the control word rows in a scrolling area: names and current texts are painted, while each
 * pending choice sits in a real QComboBox laid over its row. sync() brings lists, content size and
 * positions in line with the editor and rebuilds the lists only when the editor's rowsBuilt()
 * value has moved. Painting and place() subtract the same scroll offset, which keeps the lists
 * beside their names. TConwordFrame takes its opening height from the row count.
 */
#include "editors/control_word_editor_window.h"

#include <QComboBox>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "services/shell_services.h"
#include "setup/session.h"

namespace kvx {

namespace {

constexpr int maxClientHeight = 450;

// Choice texts are kept right-aligned in 19 characters; the lists and boxes
// show them from their first letter so that they fit.
QString choiceText(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? QString() : latinText(text.substr(first));
}

}  // namespace

// ---------------------------------------------------------- TConwordClient --

TConwordClient::TConwordClient(ControlWordEditor& editor, const QFont& font, QWidget* parent)
    : EditorClient(editor, font, parent), editor_(editor)
{
    // One step is one row's share of the content height that sync() sets: (n + 1) * h + 12 * n +
    // 12 equals (n + 1) * (h + 12).
    verticalScrollBar()->setSingleStep(cell_.height + 12);
    sync();
}

void TConwordClient::makeLists()
{
    for (QComboBox* old : lists_) {
        // deleteLater waits for the event loop, so a list can finish a signal it is still sending;
        // hiding it keeps it from covering the new lists until then.
        old->hide();
        old->deleteLater();
    }
    lists_.clear();
    for (int row = 0; row < editor_.rowCount(); ++row) {
        QStringList texts;
        for (const std::string& choice : editor_.choices(row))
            texts << choiceText(choice);
        QComboBox* list = addChoiceList(texts, editor_.editsEnabled() && editor_.hasWords(),
                                        [this, row](int choice) { editor_.choose(row, choice); });
        list->setMaxVisibleItems(10);
        // A child added to a window already on screen stays hidden until it is shown.
        list->show();
        lists_.push_back(list);
    }
    listsOfRows_ = editor_.rowsBuilt();
}

void TConwordClient::sync()
{
    if (listsOfRows_ != editor_.rowsBuilt())
        makeLists();
    for (int row = 0; row < editor_.rowCount(); ++row) {
        QComboBox* list = lists_[static_cast<std::size_t>(row)];
        const QSignalBlocker quiet(list);
        // Also sets a list back after a refused Reserved choice; -1 clears the selection.
        list->setCurrentIndex(editor_.pendingChoice(row));
    }
    const int n = editor_.rowCount();
    // To the right edge of the current texts.
    setContentSize(69 * cell_.width + 8, (n + 1) * cell_.height + 12 * n + 12);
    place();
    viewport()->update();
}

void TConwordClient::place()
{
    const auto [dx, dy] = scrolledBy();
    // With w as the cell width, the lists run from 30w + 4 to 50w + 4, between the name, which
    // ends at 28w + 4, and the current box, which starts at 51w + 4.
    for (int row = 0; row < editor_.rowCount(); ++row)
        lists_[static_cast<std::size_t>(row)]->setGeometry(30 * cell_.width + 4 - dx, rowTop(row) - dy,
                                                           20 * cell_.width, cell_.height + 10);
}

void TConwordClient::paintRows(QPainter& painter, int dx, int dy)
{
    const int w = cell_.width;
    const int h = cell_.height;
    for (int row = 0; row < editor_.rowCount(); ++row) {
        const int y = rowTop(row) - dy;
        if (y + h + 10 < 0 || y > viewport()->height())
            continue;
        painter.setPen(Qt::black);
        painter.drawText(QRect(4 - dx, y, 28 * w, h + 10), Qt::AlignLeft | Qt::AlignVCenter,
                         latinText(editor_.name(row)));
        drawCurrentBox(painter, QRect(51 * w + 4 - dx, y, 18 * w, h + 10), choiceText(editor_.currentText(row)),
                       editor_.currentRed(row));
    }
}

// ----------------------------------------------------------- TConwordFrame --

TConwordFrame::TConwordFrame(ShellServices& shell, QWidget* parent, FileChooser* chooser, PrintOpener print)
    : WordEditorWindow(shell, parent, Slot::ControlWord, chooser, std::move(print), 4 * 20)
{
    const CharCell cell = charCell(screenFont_);
    // With a cell height of 16 the rows ask for 28n + 32: 14 rows take 424, and from 15 rows (452)
    // on the limit of 450 applies and the rest is reached by scrolling.
    const int n = logic().rowCount();
    open({30, 75}, {73 * cell.width + 15 + 20, chromeHeight() + std::min((n + 1) * cell.height + 12 * n + 16,
                                                                            maxClientHeight)});
}

void openControlWordEditor(ShellServices& shell, QWidget* parent)
{
    if (ControlWordEditor::available(shell.session()))
        showEditorWindow(shell, Slot::ControlWord, true, [&] { return new TConwordFrame(shell, parent); });
}

}  // namespace kvx

// The Compare window of the parameter editor: a controller file or another
// station chosen at the top, then one row per parameter with the other
// source's, the controller's and the pending value, the differing rows
// marked, a filter "only differences" (on at first), and "Take marked". The
// logic lives in ParamCompare.
#pragma once

#include <QDialog>

#include <string>

#include "editors/param_compare.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kvx {

class FileChooser;
class ShellServices;

class TCompareDialog final : public QDialog {
    Q_OBJECT
public:
    // The table's columns.
    enum Column { Mark, Name, Other, Controller, Pending, Note, ColumnCount };

    // `chooser` replaces the file dialog (tests); `lastPath` is the editor's
    // last controller file, which a chosen file becomes.
    TCompareDialog(ShellServices& shell, std::string& lastPath, FileChooser& chooser, QWidget* parent);

    ParamCompare& logic() { return compare_; }
    QTableWidget* table() const { return table_; }
    QCheckBox* onlyDifferences() const { return onlyDifferences_; }
    QComboBox* stations() const { return stations_; }
    QLabel* summary() const { return summary_; }

    // The File... button: a controller file to compare with.
    void chooseFile();
    // The Read Station button: the station chosen in the list.
    void compareStation();
    // Take marked: the marked rows' values become pending; how many.
    int takeMarked();
    // How many values were taken while the window was open.
    int taken() const { return taken_; }

private:
    void showRows();

    ShellServices& shell_;
    std::string& lastPath_;
    FileChooser& chooser_;
    ParamCompare compare_;
    QComboBox* stations_ = nullptr;
    QLabel* summary_ = nullptr;
    QTableWidget* table_ = nullptr;
    QCheckBox* onlyDifferences_ = nullptr;
    QPushButton* take_ = nullptr;
    int taken_ = 0;
    bool filling_ = false;
};

// File > "Compare..." of the parameter editor: the window, modal over
// `parent`. True when values were taken into the pending values.
bool runCompare(ShellServices& shell, std::string& lastPath, FileChooser& chooser, QWidget* parent);

}  // namespace kvx

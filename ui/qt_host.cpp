#include "ui/qt_host.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace kvx {

namespace {

QString qt(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons qtButtons(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

Answer answerOf(int button)
{
    switch (button) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Retry: return Answer::Retry;
    default: return Answer::Cancel;
    }
}

}  // namespace

Answer QtHost::ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon, Modality modality)
{
    // The box takes the keyboard focus; give it back to whoever had it.
    QPointer<QWidget> focus = QApplication::focusWidget();
    QMessageBox box(qtIcon(icon), qt(caption), qt(text), qtButtons(buttons), owner_);
    box.setWindowModality(modality == Modality::Task ? Qt::ApplicationModal : Qt::WindowModal);
    const int pressed = box.exec();
    if (focus)
        focus->setFocus();
    return answerOf(pressed);
}

void QtHost::beep()
{
    QApplication::beep();
}

void QtHost::waitCursor(bool on)
{
    if (on && waitCursors_ == 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++waitCursors_;
    } else if (!on && waitCursors_ > 0) {
        QApplication::restoreOverrideCursor();
        --waitCursors_;
    }
}

void QtHost::processEvents()
{
    QApplication::processEvents();
}

std::optional<std::string> QtHost::chooseOpenFile(std::string_view title, std::string_view filter,
                                                  std::string_view directory)
{
    const QString chosen = QFileDialog::getOpenFileName(owner_, qt(title), qt(directory), qtFileFilter(filter));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdString();
}

QString qtFileFilter(std::string_view filter)
{
    const QStringList fields = qt(filter).split('|', Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QString description = fields[i];
        const qsizetype paren = description.indexOf('(');
        if (paren >= 0)
            description = description.left(paren).trimmed();
        filters << description + " (" + fields[i + 1].split(';', Qt::SkipEmptyParts).join(' ') + ")";
    }
    return filters.join(";;");
}

}  // namespace kvx

/*
 * Looks programs up by name in a fixed list of folders and starts the first calculator that will
 * run, as a process of its own.
 */
#include "ui/desktop_programs.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "link/host.h"

namespace kvx {

QString installedProgram(const QString& name)
{
    // Naming the folders keeps PATH out of the search; they are tried in this order.
    return QStandardPaths::findExecutable(
        name, {QCoreApplication::applicationDirPath(), "/usr/local/bin", "/usr/bin", "/bin"});
}

void startCalculator(const std::string& configured, Host& host)
{
    QStringList calculators = {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"};
    if (!configured.empty())
        calculators.prepend(QString::fromStdString(configured));
    // A program that is found but fails to start doesn't end the search: the next name gets its
    // turn.
    for (const QString& name : calculators) {
        const QString program = installedProgram(name);
        if (!program.isEmpty() && QProcess::startDetached(program, {}))
            return;
    }
    host.ask(("No calculator is installed. Looked for: " + calculators.join(", ") + ".").toStdString(), "Calc",
             Buttons::Ok, Icon::Warning);
}

}  // namespace kvx

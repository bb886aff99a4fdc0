// The editor's command line: --help, --version, and the file to open.
#pragma once

#include <QString>
#include <QStringList>

namespace tessane {

struct EditorCommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString file;    // the first argument that is no option; empty for none
    QString message; // what to print: the usage for Help, "tessane <version>" for Version, the error for Error
};

// Reads arguments (the program's name first). "--" ends the options, so a
// file named like an option can still be opened after it. Needs no
// application object; with one, the usage line names the program.
EditorCommandLine ParseEditorCommandLine(const QStringList& arguments);

// True when arguments ask only for text on the terminal (--help, --version),
// so that the program can answer without a display.
bool AsksForInformationOnly(const QStringList& arguments);

} // namespace tessane

/*
 * Turns the editor's argument list into one action, the file to open and the text to print, using
 * Qt's command-line parser with only the help and version options and one optional file.
 * AsksForInformationOnly runs the same parse, so help and version are recognised before any
 * display is needed.
 */
#include "command_line.h"

#include <QCommandLineParser>

namespace tessane {

namespace {

const char* const kDescription =
    "Edits the comment text stored in image files: GIF, JPEG and every format of a comment plug-in beside\n"
    "the program. Put -- before a file name that begins with a dash.";

} // namespace

EditorCommandLine ParseEditorCommandLine(const QStringList& arguments) {
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and exits."));
    QCommandLineParser parser;
    parser.setApplicationDescription(QLatin1String(kDescription));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("The image file to open; further files are ignored."),
                                 QStringLiteral("[file]"));
    EditorCommandLine line;
    // The result is kept rather than returned at once: help and version are checked first, so
    // "tessane --bogus --help" still prints the usage instead of the error.
    const bool parsed = parser.parse(arguments);
    if (parser.isSet(help)) {
        line.action = EditorCommandLine::Action::Help;
        line.message = parser.helpText();
    } else if (parser.isSet(version)) {
        line.action = EditorCommandLine::Action::Version;
        line.message = QStringLiteral("tessane " TESSANE_VERSION "\n");
    } else if (!parsed) {
        line.action = EditorCommandLine::Action::Error;
        line.message = parser.errorText() + QStringLiteral("\nTry 'tessane --help' for more information.\n");
    }
    // Only the first file is kept, so "tessane a.jpg b.jpg" opens a.jpg. It is filled in whatever
    // the action.
    if (!parser.positionalArguments().isEmpty())
        line.file = parser.positionalArguments().first();
    return line;
}

bool AsksForInformationOnly(const QStringList& arguments) {
    const EditorCommandLine::Action action = ParseEditorCommandLine(arguments).action;
    // An Error result does not count here, so a bad command line goes on along the normal path.
    return action == EditorCommandLine::Action::Help || action == EditorCommandLine::Action::Version;
}

} // namespace tessane

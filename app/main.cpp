// The editor's entry: the application, the plug-in UI handler, the main window.
#include <cstdio>
#include <exception>

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include "command_line.h"
#include "interface_language.h"
#include "main_window_look.h"
#include "qt_ui_handler.h"
#include "tessane_data.h"
#include "tessane_main.h"

namespace {

// The one host object; it outlives the window and releases the plug-ins last.
CTessane TessaneHost;

// The program's directory, where the plug-ins, "tessane.ini" and
// "template.txt" lie.
QString ProgramDirectory() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

// Decided once, before any window exists: the forms, the message table, Qt's
// own buttons and the plug-ins all speak the same language for the whole run.
void StartUiLanguage() {
    const QByteArray settingsFile = QFile::encodeName(ProgramDirectory() + QStringLiteral("tessane.ini"));
    tessane::ApplyUiLanguage(tessane::ChooseUiLanguage(settingsFile.toStdString()));
}

void ReportFatal(const char* what) {
    QMessageBox::critical(nullptr, QStringLiteral("Tessane"), QString::fromLocal8Bit(what));
}

QStringList ArgumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// --help and --version are answered on the terminal, with no display needed.
int PrintInformation(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const auto line = tessane::ParseEditorCommandLine(QCoreApplication::arguments());
    std::fputs(line.message.toLocal8Bit().constData(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (tessane::AsksForInformationOnly(ArgumentsOf(argc, argv)))
        return PrintInformation(argc, argv);
    QApplication app(argc, argv);
    // Qt has taken its own options (-platform, -style...) out by now.
    const auto line = tessane::ParseEditorCommandLine(QApplication::arguments());
    if (line.action == tessane::EditorCommandLine::Action::Error) {
        std::fputs(line.message.toLocal8Bit().constData(), stderr);
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("Tessane"));
    QApplication::setDesktopFileName(QStringLiteral("tessane"));
    QApplication::setFont(tessane::WindowFont(QApplication::font())); // message boxes and dialogs too
    StartUiLanguage();
    try {
        InstallQtUiHandler();
        const QStringList files = line.file.isEmpty() ? QStringList() : QStringList{line.file};
        TTessaneForm TessaneForm(TessaneHost, ProgramDirectory(), files);
        TessaneForm.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        ReportFatal(error.what());
    } catch (...) {
        ReportFatal("Unexpected error");
    }
    return 0;
}

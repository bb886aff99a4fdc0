// The editor's command line: which argument is the file, --help and
// --version, and the real program answering them without a display.
#include <QProcess>
#include <QTest>

#include "command_line.h"

using tessane::EditorCommandLine;
using Action = EditorCommandLine::Action;

// Data-driven tests of the command-line parser, plus runs of the built editor and command-line
// tool as child processes.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void programAnswersWithoutDisplay_data();
    void programAnswersWithoutDisplay();
};

// Each row gives the arguments after the program name, the expected action as an int and the
// expected file. The first plain argument is the file and later ones are ignored. "--" makes the
// following argument a file even when it looks like an option. An unknown option yields Error, but
// the file is still recorded.
void TestCommandLine::parse_data() {
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");
    QTest::newRow("nothing") << QStringList{} << int(Action::Run) << "";
    QTest::newRow("a file") << QStringList{"a.jpg"} << int(Action::Run) << "a.jpg";
    QTest::newRow("first file only") << QStringList{"a.jpg", "b.gif"} << int(Action::Run) << "a.jpg";
    QTest::newRow("help") << QStringList{"--help"} << int(Action::Help) << "";
    QTest::newRow("short help after a file") << QStringList{"a.jpg", "-h"} << int(Action::Help) << "a.jpg";
    QTest::newRow("version") << QStringList{"--version"} << int(Action::Version) << "";
    QTest::newRow("short version") << QStringList{"-v"} << int(Action::Version) << "";
    QTest::newRow("file named --help after --") << QStringList{"--", "--help"} << int(Action::Run) << "--help";
    QTest::newRow("file named -v after --") << QStringList{"--", "-v", "x"} << int(Action::Run) << "-v";
    QTest::newRow("unknown option") << QStringList{"--frobnicate", "a.jpg"} << int(Action::Error) << "a.jpg";
}

void TestCommandLine::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, file);
    // The program name is put in front because the parser takes the whole argument list, name
    // included.
    const EditorCommandLine line = tessane::ParseEditorCommandLine(QStringList{"tessane"} + arguments);
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.file, file);
    // For an error, the message must name the offending option; QVERIFY2 prints the message if it
    // does not.
    if (line.action == Action::Error)
        QVERIFY2(line.message.contains("frobnicate"), qPrintable(line.message));
}

void TestCommandLine::programAnswersWithoutDisplay_data() {
    QTest::addColumn<QString>("platform");
    // A program that made a GUI application here would stop: there is no display.
    QTest::newRow("xcb, no display") << "xcb";
    // The offscreen row checks that the answer does not depend on which platform plug-in is
    // requested.
    QTest::newRow("offscreen") << "offscreen";
}

// --help prints the usage and --version the project's version, the same
// that tessane-cli prints; both exit with 0 and open no window.
void TestCommandLine::programAnswersWithoutDisplay() {
    QFETCH(QString, platform);
    // Removing both display variables and forcing the platform leaves the child with no display it
    // could reach, so it must answer before any GUI application exists.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", platform);
    const auto run = [&environment](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        // A child that hangs for 30 seconds gives status -1, which fails the comparison with 0.
        const bool finished = process.waitForFinished(30000);
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        // Returns the exit code together with standard output decoded from the local 8-bit
        // encoding.
        return std::tuple(finished ? process.exitCode() : -1, out);
    };

    const auto [helpStatus, help] = run(TSN_EDITOR, {"--help"});
    QCOMPARE(helpStatus, 0);
    QVERIFY2(help.startsWith("Usage: ") && help.contains("--version") && help.contains("[file]"), qPrintable(help));

    const auto [versionStatus, version] = run(TSN_EDITOR, {"--version"});
    QCOMPARE(versionStatus, 0);
    // The version output is compared exactly, including its single trailing newline.
    QCOMPARE(version, QStringLiteral("tessane " TSN_VERSION "\n"));
    const auto [cliStatus, cliVersion] = run(TSN_CLI, {"--version"});
    QCOMPARE(cliStatus, 0);
    // Only the last space-separated word of each trimmed output is compared, so the two programs
    // may word the line differently as long as the version matches.
    QCOMPARE(cliVersion.trimmed().section(' ', -1), version.trimmed().section(' ', -1));
}

// The test process itself creates no GUI application, so it runs without a display too.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"

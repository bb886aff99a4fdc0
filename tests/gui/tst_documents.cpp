// The main window's life and documents: start-up and settings, the no-plug-in
// state, the discard questions, opening, closing, dropping, the command line,
// saving, the dialog filters and the comment encodings.
#include <cstring>

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <tessane/platform.h>

#include "file_filters.h"
#include "gui_test_support.h"
#include "message_table.h"
#include "save_pipeline.h"

using tessane::MessageText;

namespace {

// Commands that need an open document: all are disabled while none is open and enabled once one
// is.
const char* const kFileBound[] = {"mmFileSave", "mmSaveAs", "mmFileClose", "mmTextLoad",
                                  "SaveButton", "SaveAsButton", "TextLoadButton"};

// Actions are looked up first, then widgets such as tool buttons; a name that matches neither
// counts as disabled.
bool IsEnabled(TTessaneForm& form, const char* name) {
    if (auto* action = form.findChild<QAction*>(QLatin1String(name)))
        return action->isEnabled();
    auto* widget = form.findChild<QWidget*>(QLatin1String(name));
    return widget && widget->isEnabled();
}

// A missing action counts as unchecked, so a misspelt name fails any test that expects it to be
// checked.
bool IsChecked(TTessaneForm& form, const char* name) {
    auto* action = form.findChild<QAction*>(QLatin1String(name));
    return action && action->isChecked();
}

void Trigger(TTessaneForm& form, const char* name) {
    auto* action = form.findChild<QAction*>(QLatin1String(name));
    // On a missing action QVERIFY2 fails the test with the name and returns before the null is
    // used.
    QVERIFY2(action, name);
    action->trigger();
}

// A drop of local files as the desktop delivers it: the drag enters the
// comment pane, then drops; Qt delivers the drop only where the enter was accepted.
void DropUrls(TTessaneForm& form, const QStringList& paths) {
    // The MIME data lives on the stack; sendEvent delivers synchronously, so it outlives both
    // events.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    // Drag and drop events for a QPlainTextEdit arrive at its viewport, not at the editor widget
    // itself.
    QWidget* target = form.MemoComment()->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

// A save step that fails, to stand for a full disk or a vanished directory.
class FailingStep final : public tessane::FileSteps {
public:
    explicit FailingStep(tessane::FileStep failing) : failing_(failing) {}
    int Rename(tessane::FileStep step, const std::string& from, const std::string& to) override {
        // Only the chosen step fails, with EIO; every other rename goes through the real base
        // implementation.
        return step == failing_ ? EIO : FileSteps::Rename(step, from, to);
    }

private:
    tessane::FileStep failing_;
};

// Replaces the comment as typing would, so the pane counts as edited.
void TypeComment(TTessaneForm& form, const QString& text) {
    // Replacing the text through the cursor marks the document as modified, which is what the
    // discard and save paths check for.
    form.MemoComment()->selectAll();
    form.MemoComment()->insertPlainText(text);
}

} // namespace

// Tests of the main window driven through its actions and events, with every dialog answered by
// ScriptedModalUi.
class TestDocuments : public QObject {
    Q_OBJECT

private slots:
    void startupSettings_data();
    void startupSettings();
    void closeWritesSettings();
    void closeQuestion_data();
    void closeQuestion();
    void noPlugins();
    void openAndClose();
    void openFailures_data();
    void openFailures();
    void discardQuestions_data();
    void discardQuestions();
    void dropTakesFirstFileOnly();
    void dropTextFile();
    void commandLineOpensRelativeName();
    void fileNameWithPercentShownLiterally();
    void nameFilters_data();
    void nameFilters();
    void openAndSaveFilters();
    void save_data();
    void save();
    void saveAs();
    void saveAsUnknownExtensionKeepsDocument();
    void saveFailures_data();
    void saveFailures();
    void unEditedCommentSavedByteForByte_data();
    void unEditedCommentSavedByteForByte();
    void editedCommentEncodedBack_data();
    void editedCommentEncodedBack();
    void unencodableCharacterStopsSave();
    void encodingChoiceRereadsAndIsRemembered();
};

// ---- Start-up and close ----------------------------------------------------

void TestDocuments::startupSettings_data() {
    // Each row gives the settings file, or none, and the expected Wrap, Backup and NotExt checks.
    QTest::addColumn<QByteArray>("ini"); // empty: no settings file
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<bool>("backup");
    QTest::addColumn<bool>("notExt");
    // Defaults with no file: wrap off, backup on, NotExt off.
    QTest::newRow("no file") << QByteArray() << false << true << false;
    QTest::newRow("all on") << QByteArray("[Edit]\nWrap=1\n[Option]\nBackup=1\nNotExt=1\n") << true << true << true;
    // Any nonzero number turns an option on, so Wrap=2 and Backup=2 both count as on.
    QTest::newRow("two is on") << QByteArray("[Edit]\nWrap=2\n[Option]\nBackup=2\n") << true << true << false;
    // Text that is not a number leaves the default in place, so "yes" and "on" change nothing.
    QTest::newRow("word is default") << QByteArray("[Edit]\nWrap=yes\n[Option]\nBackup=yes\nNotExt=on\n") << false
                                     << true << false;
    QTest::newRow("zero is off") << QByteArray("[Option]\nBackup=0\n") << false << false << false;
    // Hex is accepted with a 0x or $ prefix: Wrap=0x10 is 16 and so on, Backup=$0 is 0 and so off,
    // NotExt=$a is 10 and so on.
    QTest::newRow("hex") << QByteArray("[Edit]\nWrap=0x10\n[Option]\nBackup=$0\nNotExt=$a\n") << true << false
                         << true;
    // "0abc" does not read as 0: Backup keeps its default of on, so the whole value must be a
    // number.
    QTest::newRow("digits then text") << QByteArray("[Option]\nBackup=0abc\n") << false << true << false;
}

void TestDocuments::startupSettings() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, wrap);
    QFETCH(bool, backup);
    QFETCH(bool, notExt);
    ScriptedModalUi ui;
    ProgramDir dir;
    if (!ini.isEmpty())
        dir.write("tessane.ini", ini);
    Editor editor(dir);
    QCOMPARE(IsChecked(*editor, "mmWrap"), wrap);
    QCOMPARE(IsChecked(*editor, "mmBackUp"), backup);
    QCOMPARE(IsChecked(*editor, "mmNotExt"), notExt);
    QPlainTextEdit* memo = editor->MemoComment();
    // The wrap setting also decides the scroll bars: no wrapping shows the horizontal bar always,
    // and wrapping hides it.
    QCOMPARE(memo->lineWrapMode(), wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    QCOMPARE(memo->horizontalScrollBarPolicy(), wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(ui.boxes.isEmpty());
    // Tag is 0 when a plug-in loaded; noPlugins expects -1 when none did.
    QCOMPARE(editor->Tag(), 0);
}

void TestDocuments::closeWritesSettings() {
    ScriptedModalUi ui;
    ProgramDir dir;
    Editor editor(dir);
    // Text typed with no document open has nowhere to be saved.
    TypeComment(*editor, "typed with no document open");
    // close returns true because the window accepts closing, here without any question.
    QVERIFY(editor->close());
    QVERIFY(ui.boxes.isEmpty()); // nothing could be saved, so nothing is asked
    // Closing writes the settings file with the current, here default, option values.
    QCOMPARE(dir.setting("Edit", "Wrap"), "0");
    QCOMPARE(dir.setting("Option", "Backup"), "1");
    QCOMPARE(dir.setting("Option", "NotExt"), "0");
}

void TestDocuments::closeQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("yes quits") << IDYES;
    QTest::newRow("no stays") << IDNO;
}

void TestDocuments::closeQuestion() {
    QFETCH(int, answer);
    ScriptedModalUi ui;
    ProgramDir dir;
    dir.writeMemo("a.tmo", "old");
    Editor editor(dir);
    QVERIFY(editor->OpenImageFile(dir.file("a.tmo")));
    // Selecting all and then typing replaces "old" through key events, so the pane counts as
    // edited.
    editor->MemoComment()->selectAll();
    QTest::keyClicks(editor->MemoComment(), "new");
    // The only box on close is the discard question, and it takes the scripted answer.
    ui.boxAnswers << answer;
    // The window closes only on Yes; on No, close returns false and the editor stays.
    QCOMPARE(editor->close(), answer == IDYES);
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].text, QStringLiteral("編集したコメントを保存していません。\n終了してよろしいですか？"));
    QCOMPARE(ui.boxes[0].caption, MessageText(7));
    QCOMPARE(ui.boxes[0].style, 0x124u);
    // The settings file is written only when the window really closes.
    QCOMPARE(dir.exists("tessane.ini"), answer == IDYES);
    QCOMPARE(dir.memoComment("a.tmo"), QByteArray("old")); // quitting never saves
}

void TestDocuments::noPlugins() {
    ScriptedModalUi ui;
    // With no plug-in copied in, the start-up warning is the only box expected.
    ProgramDir dir(false);
    dir.writeMemo("a.tmo", "x");
    // The document is passed on the command line to check that it is not opened.
    Editor editor(dir, {dir.file("a.tmo")});
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].text, MessageText(50));
    QCOMPARE(ui.boxes[0].caption, MessageText(6));
    QCOMPARE(ui.boxes[0].style, 0x30u);
    QCOMPARE(editor->Tag(), -1);
    // Opening and the plug-in's About are disabled; editing, options and the program's About stay
    // available.
    for (const char* name : {"mmFileOpen", "OpenButton", "mmAboutPlugin"})
        QVERIFY2(!IsEnabled(*editor, name), name);
    for (const char* name : {"mmUndo", "mmCopy", "mmWrap", "mmBackUp", "mmAuthor", "mmAbout", "AboutButton"})
        QVERIFY2(IsEnabled(*editor, name), name);
    QVERIFY(!editor->acceptDrops());

    // Showing the window and running the event loop briefly gives any deferred command-line open a
    // chance to run.
    editor->show(); // the command line is not opened
    QTest::qWait(20);
    // Neither a real drag and drop nor a direct WMDropFiles call opens anything or raises another
    // box.
    DropUrls(*editor, {dir.file("a.tmo")});
    editor->WMDropFiles({dir.file("a.tmo")});
    QCOMPARE(editor->StatusText(), QString());
    QCOMPARE(ui.boxes.size(), 1);
}

// ---- Open and close ----------------------------------------------------------

void TestDocuments::openAndClose() {
    ScriptedModalUi ui;
    ProgramDir dir;
    // The stored CRLF appears in the pane as a plain line break.
    dir.writeMemo("a.tmo", "first line\r\nsecond");
    Editor editor(dir);
    for (const char* name : kFileBound)
        QVERIFY2(!IsEnabled(*editor, name), name);

    // The queued path answers the open dialog that the action shows.
    ui.openAnswers << dir.file("a.tmo");
    Trigger(*editor, "mmFileOpen");
    QCOMPARE(editor->StatusText(), dir.file("a.tmo"));
    QCOMPARE(editor->MemoComment()->toPlainText(), QStringLiteral("first line\nsecond"));
    // The info pane shows the plug-in's report of the file.
    QCOMPARE(editor->MemoFileInfo()->toPlainText(), QStringLiteral("Memo Image\nFile Size : test"));
    // Loading a document does not count as an edit.
    QVERIFY(!editor->MemoComment()->document()->isModified());
    for (const char* name : kFileBound)
        QVERIFY2(IsEnabled(*editor, name), name);

    // With no edits, closing asks nothing and clears the pane, the info pane and the host's file
    // name.
    Trigger(*editor, "mmFileClose");
    QVERIFY(ui.boxes.isEmpty());
    QCOMPARE(editor->StatusText(), QString());
    QCOMPARE(editor->MemoComment()->toPlainText(), QString());
    QCOMPARE(editor->MemoFileInfo()->toPlainText(), QString());
    QVERIFY(editor.host.FileName.empty());
    for (const char* name : kFileBound)
        QVERIFY2(!IsEnabled(*editor, name), name);
    // Open stays available after the close.
    QVERIFY(IsEnabled(*editor, "mmFileOpen"));
}

void TestDocuments::openFailures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("message");
    // Each row is a file that cannot be opened and the message id its box must show.
    QTest::newRow("no plug-in for extension") << "a.xyz" << 40;
    QTest::newRow("not a memo file") << "bad.tmo" << 41;
    QTest::newRow("missing file") << "missing.tmo" << 44;
    QTest::newRow("plug-in removed after start") << "gone.tmo" << 45;
}

void TestDocuments::openFailures() {
    QFETCH(QString, name);
    QFETCH(int, message);
    ScriptedModalUi ui;
    ProgramDir dir;
    dir.writeMemo("a.tmo", "kept");
    dir.writeMemo("a.xyz", "x");
    dir.writeMemo("gone.tmo", "x");
    dir.write("bad.tmo", "not a memo");
    Editor editor(dir);
    // A document is opened and edited first, so the test can check that a failed open leaves it
    // alone.
    QVERIFY(editor->OpenImageFile(dir.file("a.tmo")));
    QTest::keyClicks(editor->MemoComment(), "edit ");
    // For this row the plug-in file is removed after start-up, so it was found at start but cannot
    // be used now.
    if (name == QLatin1String("gone.tmo"))
        QFile::remove(dir.file("memo.cpi"));

    // OpenImageFile returns false and shows exactly one warning.
    QVERIFY(!editor->OpenImageFile(dir.file(name)));
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].text, MessageText(message));
    QCOMPARE(ui.boxes[0].style, 0x30u);
    // The previous document stays, still edited.
    QCOMPARE(editor->StatusText(), dir.file("a.tmo"));
    QCOMPARE(editor->MemoComment()->toPlainText(), QStringLiteral("edit kept"));
    QVERIFY(editor->MemoComment()->document()->isModified());
}

void TestDocuments::discardQuestions_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("question");
    // A command is either an action name or "drop:" and a file name; the drop questions carry the
    // full path in place of %1.
    QTest::newRow("open") << "mmFileOpen" << "編集したコメントを保存していません。\n新しいファイルを開きますか？";
    QTest::newRow("close") << "mmFileClose" << "編集したコメントを保存していません。\nファイルを閉じてよろしいですか？";
    QTest::newRow("text load") << "mmTextLoad" << "現在のコメントを破棄して、\nテキストファイルを読み込みますか？";
    QTest::newRow("drop image") << "drop:b.tmo" << "編集したコメントを保存していません。\n%1\nを開きますか？";
    QTest::newRow("drop text") << "drop:c.TXT" << "現在のコメントを破棄して、\n%1\nをコメントとして読み込みますか？";
}

// No keeps everything; the question comes before any dialog.
void TestDocuments::discardQuestions() {
    QFETCH(QString, command);
    QFETCH(QString, question);
    ScriptedModalUi ui;
    ProgramDir dir;
    dir.writeMemo("a.tmo", "old");
    dir.writeMemo("b.tmo", "other");
    dir.write("c.TXT", "text");
    Editor editor(dir);
    QVERIFY(editor->OpenImageFile(dir.file("a.tmo")));
    QTest::keyClicks(editor->MemoComment(), "new ");
    // The single scripted No answers the discard question.
    ui.boxAnswers << IDNO;
    const bool drop = command.startsWith(QLatin1String("drop:"));
    // Drops go straight to WMDropFiles, skipping the drag events.
    if (drop)
        editor->WMDropFiles({dir.file(command.mid(5))});
    else
        Trigger(*editor, command.toLatin1().constData());
    QCOMPARE(ui.boxes.size(), 1);
    // For drops, %1 is replaced with the full path of the dropped file.
    QCOMPARE(ui.boxes[0].text, drop ? question.arg(dir.file(command.mid(5))) : question);
    QCOMPARE(ui.boxes[0].style, 0x124u);
    // No open dialog has been shown, so the question comes before any dialog.
    QVERIFY(ui.openFilters.isEmpty());
    // Typing after the open inserts at the start of the pane, so "new " comes before "old".
    QCOMPARE(editor->MemoComment()->toPlainText(), QStringLiteral("new old"));
    QVERIFY(editor->MemoComment()->document()->isModified());
    QCOMPARE(editor->StatusText(), dir.file("a.tmo"));

    // Yes, then a cancelled dialog: still nothing lost.
    if (!drop && command != QLatin1String("mmFileClose")) {
        Trigger(*editor, command.toLatin1().constData());
        QCOMPARE(editor->MemoComment()->toPlainText(), QStringLiteral("new old"));
        QVERIFY(editor->MemoComment()->document()->isModified());
    }
}

void TestDocuments::dropTakesFirstFileOnly() {
    ScriptedModalUi ui;
    ProgramDir dir;
    dir.writeMemo("a.tmo", "A");
    dir.writeMemo("b.tmo", "B");
    Editor editor(dir);
    // Only the first of three URLs is used; the missing third is never tried, so no error box
    // appears.
    DropUrls(*editor, {dir.file("a.tmo"), dir.file("b.tmo"), dir.file("missing.tmo")});
    QVERIFY(ui.boxes.isEmpty());
    QCOMPARE(editor->StatusText(), dir.file("a.tmo"));
    QCOMPARE(editor->MemoComment()->toPlainText(), QStringLiteral("A"));
}

// A text file dropped with no document: loaded, no question, commands stay off.
void TestDocuments::dropTextFile() {
    ScriptedModalUi ui;
    ProgramDir dir;
    // The file mixes LF and CRLF endings; both appear as plain line breaks in the pane.
    dir.write("note.txt", "line 1\nline 2\r\n");
    Editor editor(dir);
    DropUrls(*editor, {dir.file("note.txt")});
    QVERIFY(ui.boxes.isEmpty());
    QCOMPARE(editor->MemoComment()->toPlainText(), QStringLiteral("line 1\nline 2\n"));
    // A text file loaded as the comment counts as an edit.
    QVERIFY(editor->MemoComment()->document()->isModified());
    // Save stays off because there is still no document to save into.
    QVERIFY(!IsEnabled(*editor, "mmFileSave"));
}

void TestDocuments::commandLineOpensRelativeName() {
    ScriptedModalUi ui;
    ProgramDir dir;
    dir.writeMemo("cmd.tmo", "from the command line");
    // The current directory is set to the program folder so that the relative name resolves to a
    // file there.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // Only the first argument is opened; the second names no file and is ignored.
    Editor editor(dir, {"cmd.tmo", "ignored.tmo"});
    editor->show();
    // QTRY_COMPARE keeps running the event loop until the status shows the absolute path, because
    // the open from the command line follows show.
    QTRY_COMPARE(editor->StatusText(), QDir(dir.path()).absoluteFilePath("cmd.tmo"));
    QDir::setCurrent(previous);
    QCOMPARE(editor->MemoComment()->toPlainText(), QStringLiteral("from the command line"));
    QVERIFY(ui.boxes.isEmpty());
}

void TestDocuments::fileNameWithPercentShownLiterally() {
    ScriptedModalUi ui;
    ProgramDir dir;
    dir.writeMemo("a.tmo", "A");
    // The name holds printf-style and QString::arg placeholders.
    dir.writeMemo("100%s %d %1.tmo", "B");
    Editor editor(dir);
    QVERIFY(editor->OpenImageFile(dir.file("a.tmo")));
    QTest::keyClicks(editor->MemoComment(), "x");
    editor->WMDropFiles({dir.file("100%s %d %1.tmo")});
    QCOMPARE(ui.boxes.size(), 1);
    // The expected text is built by concatenation, not arg(), so the placeholders in the name must
    // appear literally in the question.
    QCOMPARE(ui.boxes[0].text, MessageText(20) + dir.file("100%s %d %1.tmo") + "\nを開きますか？");
    // The unscripted question gets Yes, so the dropped file opens under its literal name.
    QCOMPARE(editor->StatusText(), dir.file("100%s %d %1.tmo"));
}

// ---- Filters ---------------------------------------------------------------------

void TestDocuments::nameFilters_data() {
    QTest::addColumn<QString>("filterText");
    QTest::addColumn<QStringList>("expected");
    // Each "label|patterns" pair becomes "label (patterns)" with semicolons turned into spaces;
    // the all-files entry maps to "*".
    QTest::newRow("all files matches names without a dot")
        << MessageText(31) << QStringList{"すべてのファイル (*)"};
    QTest::newRow("text files") << MessageText(32) << QStringList{"テキストファイル (*.txt)", "すべてのファイル (*)"};
    QTest::newRow("several patterns and trailing semicolon")
        << "Images|*.gif;*.jpg;*.jpeg;" << QStringList{"Images (*.gif *.jpg *.jpeg)"};
    // A label with no pattern after it is dropped.
    QTest::newRow("label without pattern dropped") << "A|*.a|B" << QStringList{"A (*.a)"};
}

void TestDocuments::nameFilters() {
    QFETCH(QString, filterText);
    QFETCH(QStringList, expected);
    QCOMPARE(tessane::QtNameFilters(filterText), expected);
}

void TestDocuments::openAndSaveFilters() {
    ScriptedModalUi ui;
    ProgramDir dir;
    dir.writeMemo("a.tmo", "A");
    Editor editor(dir);
    // The open filter lists message 30 with every plug-in pattern, then one entry for each
    // plug-in, then message 31.
    QCOMPARE(tessane::OpenFilterText(editor.host), MessageText(30) + "|*.tmo;|Memo Image|*.tmo|" + MessageText(31));
    Trigger(*editor, "mmFileOpen");
    // The dialog receives the converted Qt filters joined with ";;".
    QCOMPARE(ui.openFilters.value(0), "対応するすべての形式 (*.tmo);;Memo Image (*.tmo);;すべてのファイル (*)");
    QCOMPARE(ui.openSuffixes.value(0), ""); // an image's extension is the user's to type
    QVERIFY(editor->OpenImageFile(dir.file("a.tmo")));
    // No save answer is queued, so the dialog is cancelled and nothing is written or asked.
    Trigger(*editor, "mmSaveAs"); // cancelled: nothing happens
    // The save filter has no entry for all supported formats, and the suggested name is the
    // current document's full path.
    QCOMPARE(ui.saveFilters.value(0), "Memo Image (*.tmo);;すべてのファイル (*)");
    QCOMPARE(ui.saveSuggestions.value(0), dir.file("a.tmo"));
    QVERIFY(ui.boxes.isEmpty());
}

// ---- Save ----------------------------------------------------------------------

void TestDocuments::save_data() {
    // Each row gives the settings file, or none, whether a backup is expected and whether the old
    // modification time is kept.
    QTest::addColumn<QByteArray>("ini"); // empty: no settings file
    QTest::addColumn<bool>("backup");
    QTest::addColumn<bool>("keepTime");
    QTest::newRow("backup on") << QByteArray() << true << false;
    QTest::newRow("backup off") << QByteArray("[Option]\nBackup=0\n") << false << false;
    // KeepTime=1 only adds keeping the time; Backup stays at its default of on.
    QTest::newRow("keep time") << QByteArray("[Option]\nKeepTime=1\n") << true << true;
}

void TestDocuments::save() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, backup);
    QFETCH(bool, keepTime);
    ScriptedModalUi ui;
    ProgramDir dir;
    dir.writeMemo("photo.tmo", "before");
    if (!ini.isEmpty())
        dir.write("tessane.ini", ini);
    // A modification time of one billion seconds since the epoch is far from the save time, so a
    // kept time can be told apart.
    const QDateTime oldTime = QDateTime::fromSecsSinceEpoch(1000000000);
    {
        QFile photo(dir.file("photo.tmo"));
        QVERIFY(photo.open(QIODevice::ReadWrite));
        QVERIFY(photo.setFileTime(oldTime, QFileDevice::FileModificationTime));
    }
    Editor editor(dir);
    QVERIFY(editor->OpenImageFile(dir.file("photo.tmo")));
    // The typed line break is stored as CRLF in the saved comment.
    TypeComment(*editor, "after\nsave");
    Trigger(*editor, "mmFileSave");
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].text, MessageText(35));
    QCOMPARE(ui.boxes[0].caption, MessageText(7));
    // Success is reported once, with message 35 and style 0.
    QCOMPARE(ui.boxes[0].style, 0u);
    QCOMPARE(dir.memoComment("photo.tmo"), QByteArray("after\r\nsave"));
    // Here the backup of photo.tmo is photo.tm_ and holds the comment from before the save.
    QCOMPARE(dir.exists("photo.tm_"), backup);
    if (backup)
        QCOMPARE(dir.memoComment("photo.tm_"), QByteArray("before"));
    // The file keeps its old modification time only when KeepTime is set.
    QCOMPARE(QFileInfo(dir.file("photo.tmo")).lastModified() == oldTime, keepTime);
    // Reopened: what the file now holds, unmodified.
    QCOMPARE(editor.host.Comment, std::string("after\r\nsave"));
    QVERIFY(!editor->MemoComment()->document()->isModified());
}

void TestDocuments::saveAs() {
    ScriptedModalUi ui;
    ProgramDir dir;
    dir.writeMemo("a.tmo", "A");
    Editor editor(dir);
    QVERIFY(editor->OpenImageFile(dir.file("a.tmo")));
    QTest::keyClicks(editor->MemoComment(), "new ");
    // The queued name answers the save dialog.
    ui.saveAnswers << dir.file("b.tmo");
    Trigger(*editor, "mmSaveAs");
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].text, MessageText(35));
    QCOMPARE(dir.memoComment("b.tmo"), QByteArray("new A"));
    // The original file is untouched, and no backup is made for a target that did not exist
    // before.
    QCOMPARE(dir.memoComment("a.tmo"), QByteArray("A"));
    QVERIFY(!dir.exists("b.tm_"));
    QCOMPARE(editor->StatusText(), dir.file("b.tmo"));
}

void TestDocuments::saveAsUnknownExtensionKeepsDocument() {
    ScriptedModalUi ui;
    ProgramDir dir;
    dir.writeMemo("a.tmo", "A");
    Editor editor(dir);
    QVERIFY(editor->OpenImageFile(dir.file("a.tmo")));
    QTest::keyClicks(editor->MemoComment(), "new ");
    // copy.dat has an extension that no plug-in handles: the file is written and the success box
    // appears, then opening it fails with message 40.
    ui.saveAnswers << dir.file("copy.dat");
    Trigger(*editor, "mmSaveAs");
    QCOMPARE(ui.boxes.size(), 2);
    QCOMPARE(ui.boxes[0].text, MessageText(35));
    QCOMPARE(ui.boxes[1].text, MessageText(40));
    QCOMPARE(dir.memoComment("copy.dat"), QByteArray("new A"));
    // The document stays a.tmo and the pane stays edited, so the unsaved edit is still marked.
    QCOMPARE(editor->StatusText(), dir.file("a.tmo"));
    QVERIFY(editor->MemoComment()->document()->isModified());
}

void TestDocuments::saveFailures_data() {
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("failFinalStep");
    // reasonArgs go into the reason message, and systemError is an errno whose system text is
    // added as the last line.
    QTest::addColumn<int>("reasonId"); // 0: message 42 alone
    QTest::addColumn<QStringList>("reasonArgs");
    QTest::addColumn<int>("systemError");
    // The plug-in refuses this comment, so the box holds only the save-failed line.
    QTest::newRow("plug-in refuses") << "REFUSE this" << false << 0 << QStringList() << 0;
    QTest::newRow("final rename fails") << "fine" << true << int(tessane::kReasonTargetRename)
                                        << QStringList{"a.tmo"} << EIO;
    // The first argument is the comment's length: "CUT short by the format" has 23 characters.
    QTest::newRow("format cuts the comment") << "CUT short by the format" << false
                                             << int(tessane::kReasonCommentCut) << QStringList{"23", "3"} << 0;
}

// The box says what failed in the message table's words, names the file and
// adds the system's text for the error. The target, the document and the
// edited pane are as before; no temporary file is left behind.
void TestDocuments::saveFailures() {
    QFETCH(QString, comment);
    QFETCH(bool, failFinalStep);
    QFETCH(int, reasonId);
    QFETCH(QStringList, reasonArgs);
    QFETCH(int, systemError);
    ScriptedModalUi ui;
    ProgramDir dir;
    dir.writeMemo("a.tmo", "A");
    // TMPDIR points at an empty folder of its own, so the final check can see that nothing was
    // left there.
    QTemporaryDir tmp;
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    // The failing step is installed only for the row that needs it; the other rows use the real
    // steps.
    FailingStep failing(tessane::FileStep::TargetRename);
    Editor editor(dir);
    if (failFinalStep)
        editor->SetFileSteps(&failing);
    QVERIFY(editor->OpenImageFile(dir.file("a.tmo")));
    TypeComment(*editor, comment);
    Trigger(*editor, "mmFileSave");
    // The variable is unset once the save is done, so it does not reach later tests.
    qunsetenv("TMPDIR");
    QCOMPARE(ui.boxes.size(), 1);
    QStringList lines{MessageText(tessane::MsgSaveFailed)};
    if (reasonId != 0) {
        if (reasonArgs == QStringList{"a.tmo"})
            reasonArgs = QStringList{QDir::toNativeSeparators(dir.file("a.tmo"))};
        // This guards against a reason id that has no message, which would let an empty line pass.
        QVERIFY(!MessageText(reasonId).isEmpty());
        lines << MessageText(reasonId, reasonArgs);
    }
    if (systemError != 0)
        lines << QString::fromLocal8Bit(std::strerror(systemError));
    QCOMPARE(ui.boxes[0].text, lines.join(QLatin1Char('\n')));
    QCOMPARE(ui.boxes[0].style, 0x30u);
    // On any failure the target keeps its old bytes and the pane keeps the edit, still marked
    // modified.
    QCOMPARE(dir.memoComment("a.tmo"), QByteArray("A"));
    QCOMPARE(editor->MemoComment()->toPlainText(), comment);
    QVERIFY(editor->MemoComment()->document()->isModified());
    QVERIFY(QDir(tmp.path()).isEmpty());
}

// ---- Encodings -------------------------------------------------------------------

void TestDocuments::unEditedCommentSavedByteForByte_data() {
    // Each row pairs the stored comment bytes with the text the pane must show.
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Shift-JIS") << QByteArray("\x93\xfa\x96\x7b\x8c\xea\r\n\x83\x65\x83\x58\x83\x67") // 日本語 CR LF テスト
                               << QStringLiteral("日本語\nテスト");
    QTest::newRow("UTF-8 with lone LF") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac\nx") << QStringLiteral("日本\nx");
    // Bytes invalid in both encodings appear as U+FFFD, and the trailing lone CR appears as a line
    // break.
    QTest::newRow("invalid in both") << QByteArray("ok\x80\xff\xfe end\r") << QStringLiteral("ok\uFFFD\uFFFD\uFFFD end\n");
}

void TestDocuments::unEditedCommentSavedByteForByte() {
    QFETCH(QByteArray, comment);
    QFETCH(QString, shown);
    ScriptedModalUi ui;
    ProgramDir dir;
    dir.writeMemo("a.tmo", comment);
    Editor editor(dir);
    QVERIFY(editor->OpenImageFile(dir.file("a.tmo")));
    QCOMPARE(editor->MemoComment()->toPlainText(), shown);
    // Saving with no edits writes the original bytes back unchanged, whatever the pane showed.
    Trigger(*editor, "mmFileSave");
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].text, MessageText(35));
    QCOMPARE(dir.memoComment("a.tmo"), comment);
}

void TestDocuments::editedCommentEncodedBack_data() {
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("saved");
    // An edited comment is written back in the encoding it was read in, with the inserted line
    // break as CRLF.
    QTest::newRow("Shift-JIS stays Shift-JIS") << QByteArray("\x93\xfa\x96\x7b") // 日本
                                               << QByteArray("\x8f\x43\x90\xb3\r\n\x93\xfa\x96\x7b"); // 修正 CR LF 日本
    QTest::newRow("UTF-8 stays UTF-8") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac")
                                       << QByteArray("\xe4\xbf\xae\xe6\xad\xa3\r\n\xe6\x97\xa5\xe6\x9c\xac");
}

void TestDocuments::editedCommentEncodedBack() {
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, saved);
    ScriptedModalUi ui;
    ProgramDir dir;
    dir.writeMemo("a.tmo", original);
    Editor editor(dir);
    QVERIFY(editor->OpenImageFile(dir.file("a.tmo")));
    QPlainTextEdit* memo = editor->MemoComment();
    // The new line goes in at the start, before the original text.
    memo->moveCursor(QTextCursor::Start);
    memo->insertPlainText(QStringLiteral("修正\n"));
    Trigger(*editor, "mmFileSave");
    QCOMPARE(dir.memoComment("a.tmo"), saved);
}

void TestDocuments::unencodableCharacterStopsSave() {
    ScriptedModalUi ui;
    ProgramDir dir;
    dir.writeMemo("a.tmo", "\x93\xfa\x96\x7b"); // Shift-JIS
    Editor editor(dir);
    QVERIFY(editor->OpenImageFile(dir.file("a.tmo")));
    // The inserted character cannot be written in Shift-JIS, the encoding the document was read
    // in.
    editor->MemoComment()->insertPlainText(QStringLiteral("한"));
    Trigger(*editor, "mmFileSave");
    QCOMPARE(ui.boxes.size(), 1);
    // The box quotes the character that cannot be encoded, inside 「」.
    QVERIFY2(ui.boxes[0].text.contains(QStringLiteral("「한」")), qPrintable(ui.boxes[0].text));
    // The file keeps its old bytes and the pane stays edited.
    QCOMPARE(dir.memoComment("a.tmo"), QByteArray("\x93\xfa\x96\x7b"));
    QVERIFY(editor->MemoComment()->document()->isModified());
}

// Shift-JIS bytes that are also valid UTF-8 are read as UTF-8 until the
// user says otherwise; the choice is stored at close and read at start.
void TestDocuments::encodingChoiceRereadsAndIsRemembered() {
    ScriptedModalUi ui;
    ProgramDir dir;
    const QByteArray comment("\x83\x65\x83\x58"); // テス in Shift-JIS
    dir.writeMemo("a.tmo", "\xc2\xb0"); // "°" in UTF-8, or two half-width katakana in Shift-JIS
    {
        Editor editor(dir);
        QVERIFY(editor->OpenImageFile(dir.file("a.tmo")));
        QCOMPARE(editor->MemoComment()->toPlainText(), QStringLiteral("°"));
        // Switching the encoding reads the same bytes again; the pane changes but does not count
        // as edited.
        Trigger(*editor, "mmEncodingShiftJis");
        QCOMPARE(editor->MemoComment()->toPlainText(), QStringLiteral("ﾂｰ"));
        QVERIFY(!editor->MemoComment()->document()->isModified());
        QVERIFY(editor->close());
    }
    // The choice is stored as Encoding=1 in the Option section.
    QCOMPARE(dir.setting("Option", "Encoding"), "1");
    dir.writeMemo("b.tmo", comment);
    Editor next(dir);
    // The new editor starts with Shift-JIS chosen and decodes b.tmo that way.
    QVERIFY(IsChecked(*next, "mmEncodingShiftJis"));
    QVERIFY(next->OpenImageFile(dir.file("b.tmo")));
    QCOMPARE(next->MemoComment()->toPlainText(), QStringLiteral("テス"));
    QCOMPARE(next->DocumentEncoding(), tessane::TextEncoding::ShiftJis);
}

// QTEST_MAIN creates a full GUI application, which these tests need to build and show windows.
QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"

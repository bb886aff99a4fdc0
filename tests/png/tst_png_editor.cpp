// The editor with png.cpi beside it, under the offscreen platform: it opens,
// shows and saves PNG comments through the plug-in alone.
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>

#include "gui_test_support.h"
#include "message_table.h"
#include "png_fixtures.h"

using namespace pngtest;

namespace {

// Copies the bytes into a QByteArray, the type the editor-side helpers take.
QByteArray ToQt(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

const QString kJapanese = QStringLiteral("こんにちは");
// Built from kJapanese by toStdString, which encodes UTF-8; it is defined after kJapanese in the
// same file, so kJapanese is constructed first.
const std::string kJapaneseUtf8 = kJapanese.toStdString();

// A program directory holding png.cpi and no other plug-in, saving without backups.
struct PngProgramDir : ProgramDir {
    // The plug-in is copied from beside the test executable, so the build must place png.cpi
    // there.
    PngProgramDir() : ProgramDir(false) {
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/png.cpi"),
                    file(QStringLiteral("png.cpi")));
        write(QStringLiteral("tessane.ini"), "[Option]\nBackup=0\n");
    }
};

// Finds the action by object name; when it is absent, QVERIFY2 records the failure and returns
// from Trigger only, and the caller carries on.
void Trigger(TTessaneForm& form, const char* name) {
    auto* action = form.findChild<QAction*>(QLatin1String(name));
    QVERIFY2(action, name);
    action->trigger();
}

} // namespace

class TestPngEditor : public QObject {
    Q_OBJECT

private slots:
    void opensAndDescribes();
    void filtersNameTheFormat();
    void save_data();
    void save();
    void unEditedCommentSavedByteForByte();
};

void TestPngEditor::opensAndDescribes() {
    ScriptedModalUi ui;
    PngProgramDir dir;
    const Bytes image = Join({Head(), Itxt("Comment", kJapaneseUtf8, true, "ja"), Body()});
    dir.write("a.png", ToQt(image));
    Editor editor(dir);
    QVERIFY(editor->OpenImageFile(dir.file("a.png")));
    QCOMPARE(editor->MemoComment()->toPlainText(), kJapanese);
    // The memo shows the info with \n between lines, while GetCommentOf reports \r\n in the
    // second-opinion test.
    QCOMPARE(editor->MemoFileInfo()->toPlainText(),
             QStringLiteral("PNG Image\nPixel Size : 2 x 2 (RGB, 8 bit)\n"
                            "File Size  : %1 byte")
                 .arg(image.size()));
    // Opening a good file must raise no message box.
    QVERIFY(ui.boxes.isEmpty());
}

void TestPngEditor::filtersNameTheFormat() {
    ScriptedModalUi ui;
    PngProgramDir dir;
    dir.write("a.png", ToQt(TinyPng()));
    Editor editor(dir);
    Trigger(*editor, "mmFileOpen");
    // value(0) is empty if no open dialog was shown, and the failure message then prints that
    // empty string.
    QVERIFY2(ui.openFilters.value(0).contains("PNG Image (*.png)"), qPrintable(ui.openFilters.value(0)));
    QVERIFY(editor->OpenImageFile(dir.file("a.png")));
    Trigger(*editor, "mmSaveAs"); // cancelled: nothing happens
    // The save dialog must list PNG first, not just somewhere among the filters, once a PNG is
    // open.
    QVERIFY2(ui.saveFilters.value(0).startsWith("PNG Image (*.png)"), qPrintable(ui.saveFilters.value(0)));
}

void TestPngEditor::save_data() {
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");
    const Bytes title = Text("Title", "t");
    // With no comment yet, the new tEXt goes directly after the Head() chunks, ahead of the Title.
    QTest::newRow("new comment") << ToQt(Join({Head(), title, Body()})) << QStringLiteral("first")
                                 << ToQt(Join({Head(), Text("Comment", "first"), title, Body()}));
    // an empty comment counts as UTF-8, so new Japanese text is UTF-8 too
    QTest::newRow("Japanese into a file without comment")
        << ToQt(TinyPng()) << kJapanese
        << ToQt(Join({Head(), Itxt("Comment", kJapaneseUtf8, false), Body()}));
    // The old tEXt after IDAT is replaced in place by iTXt, and the memo's \n becomes \r\n in the
    // file.
    QTest::newRow("UTF-8 lines into iTXt")
        << ToQt(Join({Head(), Idat(), Text("Comment", "old"), Iend()}))
        << kJapanese + QStringLiteral("\nline 2")
        << ToQt(Join({Head(), Idat(), Itxt("Comment", kJapaneseUtf8 + "\r\nline 2", false), Iend()}));
    // Clearing removes the zTXt comment and keeps the Title.
    QTest::newRow("cleared") << ToQt(Join({Head(), title, Ztxt("Comment", "old"), Body()})) << QString()
                             << ToQt(Join({Head(), title, Body()}));
}

void TestPngEditor::save() {
    QFETCH(QByteArray, original);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    ScriptedModalUi ui;
    PngProgramDir dir;
    dir.write("a.png", original);
    Editor editor(dir);
    QVERIFY(editor->OpenImageFile(dir.file("a.png")));
    // Selecting all first makes the insert replace the loaded comment, as typing over it would.
    editor->MemoComment()->selectAll();
    editor->MemoComment()->insertPlainText(typed);
    Trigger(*editor, "mmFileSave");
    // Saving shows exactly one message box, the table's message 35.
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].text, tessane::MessageText(35));
    QCOMPARE(dir.read("a.png"), saved);
    // After the save the memo still shows what was typed, with \n line ends.
    QCOMPARE(editor->MemoComment()->toPlainText(), typed);
}

// A Latin-1 tEXt comment is shown through the editor's guess, but saved
// unedited it goes back byte for byte, and so does the whole file.
void TestPngEditor::unEditedCommentSavedByteForByte() {
    ScriptedModalUi ui;
    PngProgramDir dir;
    const QByteArray image =
        ToQt(Join({Head(), Text("Comment", "caf\xE9 cr\xE8me"), Body(), FromText("trailer")}));
    dir.write("a.png", image);
    Editor editor(dir);
    // No edit is made, so the save must write the comment's original bytes rather than re-encoding
    // the guessed text.
    QVERIFY(editor->OpenImageFile(dir.file("a.png")));
    Trigger(*editor, "mmFileSave");
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].text, tessane::MessageText(35));
    // The bytes after the image chunks survive too.
    QCOMPARE(dir.read("a.png"), image);
}

QTEST_MAIN(TestPngEditor)
#include "tst_png_editor.moc"

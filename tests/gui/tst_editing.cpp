// The editing commands: the pane they act on, templates, text-file loading,
// word wrap, the author name and the about box.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <tessane/platform.h>

#include "gui_test_support.h"
#include "message_table.h"

using tessane::MessageText;

namespace {

// Looks the QAction up by object name among the form's children and fires it. If the action is
// missing, QVERIFY2 fails the test with the name as its message, but it returns only from this
// helper, so the caller goes on with the test already marked failed.
void Trigger(TTessaneForm& form, const char* name) {
    auto* action = form.findChild<QAction*>(QLatin1String(name));
    QVERIFY2(action, name);
    action->trigger();
}

// Selects the characters [from, to) of the comment pane.
void SelectComment(TTessaneForm& form, int from, int to) {
    // textCursor() returns a copy, so the selection takes effect only when it is set back on the
    // pane. The anchor stays at from and the position moves to to, so (6, 11) on "hello world"
    // selects "world".
    QTextCursor cursor = form.MemoComment()->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    form.MemoComment()->setTextCursor(cursor);
}

// An open memo document whose comment is "hello world", with the window
// shown so that focus can move.
struct OpenDocument {
    // The memo file must exist before the Editor is built. The window must be shown and exposed
    // before the tests can move focus between panes. A failing QVERIFY here returns early from the
    // constructor, leaving editor possibly null.
    OpenDocument() {
        dir.writeMemo("a.tmo", "hello world");
        editor = std::make_unique<Editor>(dir);
        editor->form->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor->form.get()));
        QVERIFY(editor->form->OpenImageFile(dir.file("a.tmo")));
    }
    TTessaneForm& form() { return *editor->form; }
    // Members are built in declaration order, so ui exists before the Editor is created and is
    // destroyed after it.
    ScriptedModalUi ui;
    ProgramDir dir;
    std::unique_ptr<Editor> editor;
};

} // namespace

// Each slot is one QtTest case, and a slot ending in _data supplies the rows for the case of the
// same name.
class TestEditing : public QObject {
    Q_OBJECT

private slots:
    void commandsFollowFocus_data();
    void commandsFollowFocus();
    void undoActsOnCommentPaneOnly();
    void pasteOfEmptyClipboardDoesNotCrash();
    void templateInsertion_data();
    void templateInsertion();
    void templateNotUndoable();
    void templateCommandNeedsFileAtStartUp();
    void textLoad_data();
    void textLoad();
    void wrapToggle();
    void authorName_data();
    void authorName();
    void aboutBox();
};

// Each row starts from the same state and records the effect of one command. For example, "cut
// comment" turns "hello world" into "hello " and puts "world" on the clipboard. The rows where the
// info pane has focus expect the comment and the clipboard to be left untouched, except copy and
// select all.
void TestEditing::commandsFollowFocus_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("infoFocused");
    QTest::addColumn<QString>("comment");   // the comment pane's text afterwards
    QTest::addColumn<QString>("clipboard"); // afterwards; the clipboard starts as "clip"
    QTest::addColumn<QString>("selected");  // the active pane's selection afterwards
    // The comment "hello world" with "world" selected; the info pane's first
    // word "Memo" selected.
    QTest::newRow("cut comment") << "mmCut" << false << "hello " << "world" << "";
    QTest::newRow("cut info does nothing") << "mmCut" << true << "hello world" << "clip" << "Memo";
    QTest::newRow("copy comment") << "mmCopy" << false << "hello world" << "world" << "world";
    QTest::newRow("copy info") << "mmCopy" << true << "hello world" << "Memo" << "Memo";
    QTest::newRow("paste comment") << "mmPaste" << false << "hello clip" << "clip" << "";
    QTest::newRow("paste info does nothing") << "mmPaste" << true << "hello world" << "clip" << "Memo";
    QTest::newRow("delete comment") << "mmDelete" << false << "hello " << "clip" << "";
    QTest::newRow("delete info does nothing") << "mmDelete" << true << "hello world" << "clip" << "Memo";
    QTest::newRow("select all comment") << "mmSelectAll" << false << "hello world" << "clip" << "hello world";
    // QTextCursor::selectedText reports line breaks as U+2029, the paragraph separator, so the
    // info pane's two lines are compared joined by it.
    QTest::newRow("select all info") << "mmSelectAll" << true << "hello world" << "clip"
                                     << QStringLiteral("Memo Image\u2029File Size : test");
}

void TestEditing::commandsFollowFocus() {
    QFETCH(QString, command);
    QFETCH(bool, infoFocused);
    QFETCH(QString, comment);
    QFETCH(QString, clipboard);
    QFETCH(QString, selected);
    OpenDocument doc;
    // The clipboard is set first, so rows that still expect "clip" show that the command never
    // wrote to it.
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    SelectComment(doc.form(), 6, 11);
    // Both panes get a selection, so the result shows which pane the command acted on. Here the
    // first four characters of the info pane, "Memo", are selected.
    QTextCursor info = doc.form().MemoFileInfo()->textCursor();
    info.setPosition(0);
    info.setPosition(4, QTextCursor::KeepAnchor);
    doc.form().MemoFileInfo()->setTextCursor(info);
    QPlainTextEdit* active = infoFocused ? doc.form().MemoFileInfo() : doc.form().MemoComment();
    // Focus changes arrive through events, so QTRY_VERIFY waits for them instead of checking at
    // once.
    active->setFocus();
    QTRY_VERIFY(active->hasFocus());

    // Through the tool-bar button where there is one, as a user clicks it.
    const QString button = command == "mmCut"         ? "CutButton"
                           : command == "mmCopy"      ? "CopyButton"
                           : command == "mmPaste"     ? "PasteButton"
                           : command == "mmSelectAll" ? "SelAllButton"
                                                      : "";
    // A command without a tool button listed above is triggered through its action instead.
    if (auto* toolButton = doc.form().findChild<QToolButton*>(button))
        QTest::mouseClick(toolButton, Qt::LeftButton);
    else
        Trigger(doc.form(), command.toLatin1().constData());
    QVERIFY(active->hasFocus()); // the command did not move the focus
    QCOMPARE(doc.form().MemoComment()->toPlainText(), comment);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(active->textCursor().selectedText(), selected);
    // The comment must count as modified exactly when its text changed. Copy and select all must
    // leave the flag clear.
    QCOMPARE(doc.form().MemoComment()->document()->isModified(), comment != QLatin1String("hello world"));
}

// After opening, the cursor sits at position 0, so typing "x" gives "xhello world". The first
// click on the undo button, made while the info pane has focus, must leave that text alone. The
// second click, made with the comment focused, must remove the "x".
void TestEditing::undoActsOnCommentPaneOnly() {
    OpenDocument doc;
    auto* undoButton = doc.form().findChild<QToolButton*>("UndoButton");
    QVERIFY(undoButton);
    doc.form().MemoComment()->setFocus();
    QTest::keyClicks(doc.form().MemoComment(), "x");
    doc.form().MemoFileInfo()->setFocus();
    QTRY_VERIFY(doc.form().MemoFileInfo()->hasFocus());
    QTest::mouseClick(undoButton, Qt::LeftButton);
    QCOMPARE(doc.form().MemoComment()->toPlainText(), QStringLiteral("xhello world"));
    doc.form().MemoComment()->setFocus();
    QTRY_VERIFY(doc.form().MemoComment()->hasFocus());
    QTest::mouseClick(undoButton, Qt::LeftButton);
    QCOMPARE(doc.form().MemoComment()->toPlainText(), QStringLiteral("hello world"));
}

// Qt 6.4 crashed on pasting clipboard data without any format.
void TestEditing::pasteOfEmptyClipboardDoesNotCrash() {
    OpenDocument doc;
    // A QMimeData with no formats at all. The clipboard takes ownership of it, so it is not
    // deleted here.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    doc.form().MemoComment()->setFocus();
    // Paste is tried both through the menu action and through Ctrl+V. Afterwards neither the text
    // nor the modified flag may change.
    Trigger(doc.form(), "mmPaste");
    QTest::keyClick(doc.form().MemoComment(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(doc.form().MemoComment()->toPlainText(), QStringLiteral("hello world"));
    QVERIFY(!doc.form().MemoComment()->document()->isModified());
}

void TestEditing::templateInsertion_data() {
    QTest::addColumn<QByteArray>("templateBytes");
    QTest::addColumn<QString>("expected"); // "hello world" with "world" selected
    // CRLF, LF and CR each become "\n", and a final line break is added when the file lacks one.
    // So "one\r\ntwo" inserts "one\ntwo\n" in place of "world".
    QTest::newRow("no final line break") << QByteArray("one\r\ntwo") << "hello one\ntwo\n";
    QTest::newRow("three lines replace the selection") << QByteArray("a\nb\rc\r\n") << "hello a\nb\nc\n";
    QTest::newRow("empty file removes the selection") << QByteArray() << "hello ";
    // The explicit size 9 keeps the zero byte in the array. Only "cut" is inserted, still followed
    // by the added line break.
    QTest::newRow("zero byte ends the text") << QByteArray("cut\0here\n", 9) << "hello cut\n";
    QTest::newRow("Shift-JIS") << QByteArray("\x93\xfa\x96\x7b") << QStringLiteral("hello 日本\n");
}

void TestEditing::templateInsertion() {
    QFETCH(QByteArray, templateBytes);
    QFETCH(QString, expected);
    ScriptedModalUi ui;
    ProgramDir dir;
    // template.txt is written before the Editor is built, because the template command only looks
    // for the file at start-up.
    dir.write("template.txt", templateBytes);
    dir.writeMemo("a.tmo", "hello world");
    Editor editor(dir);
    QVERIFY(editor->OpenImageFile(dir.file("a.tmo")));
    SelectComment(*editor, 6, 11);
    Trigger(*editor, "mmTemplate");
    QCOMPARE(editor->MemoComment()->toPlainText(), expected);
    QVERIFY(editor->MemoComment()->document()->isModified());
    // A successful insertion raises no message box.
    QVERIFY(ui.boxes.isEmpty());
}

// No document is opened. The two typed letters stay before the cursor, so the template is inserted
// after them, giving "abT\n". The undo that follows changes nothing, and the comment stays
// modified.
void TestEditing::templateNotUndoable() {
    ScriptedModalUi ui;
    ProgramDir dir;
    dir.write("template.txt", "T");
    Editor editor(dir);
    QTest::keyClicks(editor->MemoComment(), "ab");
    Trigger(*editor, "mmTemplate");
    QCOMPARE(editor->MemoComment()->toPlainText(), QStringLiteral("abT\n"));
    Trigger(*editor, "mmUndo");
    QCOMPARE(editor->MemoComment()->toPlainText(), QStringLiteral("abT\n"));
    QVERIFY(editor->MemoComment()->document()->isModified());
}

// The template file is missing when the first Editor starts. Both the action and its tool button
// stay disabled, even after the file appears. Only an Editor started afterwards enables the
// command.
void TestEditing::templateCommandNeedsFileAtStartUp() {
    ScriptedModalUi ui;
    ProgramDir dir;
    Editor editor(dir);
    auto* action = editor->findChild<QAction*>("mmTemplate");
    QVERIFY(!action->isEnabled());
    QVERIFY(!editor->findChild<QWidget*>("InsertTmpButton")->isEnabled());
    dir.write("template.txt", "late");
    QVERIFY(!action->isEnabled());
    Editor next(dir);
    QVERIFY(next->findChild<QAction*>("mmTemplate")->isEnabled());
}

void TestEditing::textLoad_data() {
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expected");
    // An answer of -1 queues no reply for the message box, because none is expected.
    QTest::newRow("unedited: no question") << false << -1 << "from file\nline 2";
    QTest::newRow("edited, yes") << true << IDYES << "from file\nline 2";
    QTest::newRow("edited, no") << true << IDNO << "x hello world";
}

void TestEditing::textLoad() {
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(QString, expected);
    OpenDocument doc;
    // The size 22 keeps the zero byte, so "rest" follows it in the file. The loaded text stops at
    // the zero and CRLF becomes "\n". Unlike a template, no final line break is added.
    doc.dir.write("note.txt", QByteArray("from file\r\nline 2\0rest", 22));
    if (edited)
        QTest::keyClicks(doc.form().MemoComment(), "x ");
    if (answer != -1)
        doc.ui.boxAnswers << answer;
    doc.ui.openAnswers << doc.dir.file("note.txt");
    Trigger(doc.form(), "mmTextLoad");
    // The question box appears only when the comment was edited. Answering IDNO also skips the
    // open dialog, so no filter is recorded.
    QCOMPARE(doc.ui.boxes.size(), edited ? 1 : 0);
    if (edited)
        QCOMPARE(doc.ui.boxes[0].text, MessageText(11));
    QCOMPARE(doc.ui.openFilters.size(), answer == IDNO ? 0 : 1);
    if (answer != IDNO) {
        QCOMPARE(doc.ui.openFilters[0], "テキストファイル (*.txt);;すべてのファイル (*)");
        QCOMPARE(doc.ui.openSuffixes[0], "txt");
    }
    QCOMPARE(doc.form().MemoComment()->toPlainText(), expected);
    // The comment is modified if it was typed in or a file replaced it.
    QVERIFY(doc.form().MemoComment()->document()->isModified() == (edited || answer != IDNO));
    // Loading a text file fills only the comment; the status still names the open memo.
    QCOMPARE(doc.form().StatusText(), doc.dir.file("a.tmo")); // the document stays open
}

void TestEditing::wrapToggle() {
    ScriptedModalUi ui;
    ProgramDir dir;
    Editor editor(dir);
    QPlainTextEdit* memo = editor->MemoComment();
    // The first toggle from start-up turns wrapping on and drops the horizontal scroll bar. The
    // second toggle restores no wrap, with both scroll bars always on.
    Trigger(*editor, "mmWrap");
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    Trigger(*editor, "mmWrap");
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void TestEditing::authorName_data() {
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("OK") << true << "山田 花子" << "山田 花子";
    QTest::newRow("OK with empty box") << true << "" << "";
    QTest::newRow("cancel") << false << "ignored" << "old name";
    // A 300-character answer is stored as its first 255 characters, matching the maxLength the
    // input box is given.
    QTest::newRow("cut to 255") << true << QString(300, QLatin1Char('n')) << QString(255, QLatin1Char('n'));
}

void TestEditing::authorName() {
    QFETCH(bool, ok);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    ScriptedModalUi ui;
    ProgramDir dir;
    // The stored name must be in the settings file before the Editor starts, so that it becomes
    // the input box's initial text. Cancelling leaves it stored unchanged.
    dir.write("tessane.ini", "[Author]\nName=old name\n");
    Editor editor(dir);
    ui.inputAnswers << ScriptedModalUi::InputAnswer{ok, typed};
    Trigger(*editor, "mmAuthor");
    QCOMPARE(ui.inputs.size(), 1);
    QCOMPARE(ui.inputs[0].caption, MessageText(51));
    QCOMPARE(ui.inputs[0].prompt, MessageText(52));
    QCOMPARE(ui.inputs[0].initial, QStringLiteral("old name"));
    QCOMPARE(ui.inputs[0].maxLength, 255);
    QCOMPARE(dir.setting("Author", "Name"), stored);
}

void TestEditing::aboutBox() {
    ScriptedModalUi ui;
    ProgramDir dir;
    Editor editor(dir);
    Trigger(*editor, "mmAbout");
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QStringLiteral("情報"));
    QCOMPARE(ui.boxes[0].style, 0x40u);
    // The about text is split on "\n" into seven lines, and only the first four are compared.
    const QStringList lines = ui.boxes[0].text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines.mid(0, 4), (QStringList{"Tessane", "", "Version 1.02 (2000.08.28)", ""}));
}

QTEST_MAIN(TestEditing)
#include "tst_editing.moc"

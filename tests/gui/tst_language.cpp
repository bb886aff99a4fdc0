// The editor in each language it speaks: the forms through their translation,
// the message table, Qt's own buttons, and the Options menu's language choice.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <tessane/platform.h>

#include "Mbox_res.h"
#include "gui_test_support.h"
#include "interface_language.h"
#include "message_table.h"
#include "tessane_plug.h"

namespace {

// What a user sees of an action: its text, tool tip and shortcut.
struct ActionLook {
    QString text;
    QString toolTip;
    QKeySequence shortcut;
};

// Every action of the window's menus (menus themselves too), by object name.
QMap<QString, ActionLook> MenuActions(TTessaneForm& form) {
    QMap<QString, ActionLook> looks;
    for (QMenu* menu : form.menuBar()->findChildren<QMenu*>())
        looks.insert(menu->objectName(), {menu->title(), QString(), QKeySequence()});
    for (QAction* action : form.findChildren<QAction*>()) {
        if (!action->objectName().startsWith(QLatin1String("mm")))
            continue;
        looks.insert(action->objectName(), {action->text(), action->toolTip(), action->shortcut()});
    }
    return looks;
}

QMap<QString, ActionLook> MenuActionsIn(LANGID language) {
    tessane::ApplyUiLanguage(language);
    ProgramDir dir;
    ScriptedModalUi ui;
    Editor editor(dir);
    return MenuActions(*editor);
}

// The access key: the letter after a single '&'.
QChar AccessKey(const QString& text) {
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("&([^&])")).match(text);
    return match.hasMatch() ? match.captured(1).at(0).toUpper() : QChar();
}

bool HasJapanese(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x3000)
            return true;
    }
    return false;
}

// The button's text and its margins fit in its width.
bool TextFits(const QPushButton& button) {
    const QString shown = QString(button.text()).remove(QRegularExpression(QStringLiteral("&(?!&)")));
    const int margin = button.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button);
    return button.fontMetrics().horizontalAdvance(shown) + 2 * margin <= button.width();
}

int CountOf(const QString& text, const QString& mark) { return static_cast<int>(text.count(mark)); }

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { tessane::ApplyUiLanguage(TSN_LANGID_JAPANESE); }

    void englishTableHasEveryMessageWithTheSameMarks();
    void englishMenusKeepAccessKeysAndShortcuts();
    void formsSpeakTheChosenLanguage_data();
    void formsSpeakTheChosenLanguage();
    void messageBoxSpeaksTheChosenLanguage_data();
    void messageBoxSpeaksTheChosenLanguage();
    void languageMenuStoresTheChoiceForTheNextStart_data();
    void languageMenuStoresTheChoiceForTheNextStart();
};

// Every Japanese text has an English one with its "%s" places, in the same
// number, and the same filter fields; English has no id Japanese lacks.
void TestLanguage::englishTableHasEveryMessageWithTheSameMarks() {
    using tessane::MessageLanguage;
    const QList<int> japanese = tessane::MessageIds(MessageLanguage::Japanese);
    QVERIFY(!japanese.isEmpty());
    QCOMPARE(tessane::MessageIds(MessageLanguage::English), japanese);
    for (int id : japanese) {
        const QString ja = tessane::MessageText(id, MessageLanguage::Japanese);
        const QString en = tessane::MessageText(id, MessageLanguage::English);
        QVERIFY2(!en.isEmpty() && en != ja, qPrintable(QString::number(id)));
        QVERIFY2(!HasJapanese(en), qPrintable(en));
        QCOMPARE(CountOf(en, QStringLiteral("%s")), CountOf(ja, QStringLiteral("%s")));
        QCOMPARE(CountOf(en, QStringLiteral("|")), CountOf(ja, QStringLiteral("|")));
        QCOMPARE(en.endsWith(QLatin1Char('\n')), ja.endsWith(QLatin1Char('\n'))); // 20 is followed by a second line
    }
}

// The same command answers the same keys in both languages; every English
// text is translated.
void TestLanguage::englishMenusKeepAccessKeysAndShortcuts() {
    const QMap<QString, ActionLook> japanese = MenuActionsIn(TSN_LANGID_JAPANESE);
    const QMap<QString, ActionLook> english = MenuActionsIn(TSN_LANGID_ENGLISH);
    QCOMPARE(english.keys(), japanese.keys());
    // The encoding menu is not one of the original's: its English key is C.
    const QStringList ownKeys{QStringLiteral("mnEncoding")};
    for (auto it = japanese.cbegin(); it != japanese.cend(); ++it) {
        const ActionLook& en = english.value(it.key());
        QVERIFY2(!HasJapanese(en.text) || en.text == QStringLiteral("日本語(&J)"), qPrintable(en.text));
        QVERIFY2(!HasJapanese(en.toolTip) || en.text == QStringLiteral("日本語(&J)"), qPrintable(en.toolTip));
        QCOMPARE(en.shortcut, it->shortcut);
        if (!ownKeys.contains(it.key()))
            QVERIFY2(AccessKey(en.text) == AccessKey(it->text), qPrintable(it->text + " / " + en.text));
    }
}

void TestLanguage::formsSpeakTheChosenLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("Japanese") << int(TSN_LANGID_JAPANESE)
                              << QStringList{"ﾌｧｲﾙ(&F)", "編集(&E)", "環境設定(&O)", "ﾍﾙﾌﾟ(&H)"}
                              << QStringList{"OK(&O)", "設定(&S)", "About(&A)"};
    QTest::newRow("English") << int(TSN_LANGID_ENGLISH) << QStringList{"&File", "&Edit", "&Options", "&Help"}
                             << QStringList{"&OK", "&Settings", "&About"};
}

// The main window's menu bar and the plug-in information dialog, whose
// buttons keep their size: the English texts fit them.
void TestLanguage::formsSpeakTheChosenLanguage() {
    QFETCH(int, language);
    QFETCH(QStringList, menus);
    QFETCH(QStringList, buttons);
    tessane::ApplyUiLanguage(static_cast<LANGID>(language));
    ProgramDir dir;
    ScriptedModalUi ui;
    Editor editor(dir);
    QStringList titles;
    for (QAction* action : editor->menuBar()->actions())
        titles << action->text();
    QCOMPARE(titles, menus);

    TPlugInForm form(editor.host, editor.form.get());
    QStringList texts;
    for (const char* name : {"OK", "OptionButton", "AboutButton"}) {
        auto* button = form.findChild<QPushButton*>(QLatin1String(name));
        QVERIFY(button);
        texts << button->text();
    }
    QCOMPARE(texts, buttons);
    for (QPushButton* button : form.findChildren<QPushButton*>())
        QVERIFY2(TextFits(*button), qPrintable(button->text()));
}

void TestLanguage::messageBoxSpeaksTheChosenLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("no");
    QTest::newRow("Japanese") << int(TSN_LANGID_JAPANESE) << "確認"
                              << "編集したコメントを保存していません。\n終了してよろしいですか？" << QString();
    QTest::newRow("English") << int(TSN_LANGID_ENGLISH) << "Confirm"
                             << "The edited comment has not been saved.\nQuit anyway?" << "&No";
}

// A real question box: the table's texts and Qt's own buttons in the language.
void TestLanguage::messageBoxSpeaksTheChosenLanguage() {
    QFETCH(int, language);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QString, no);
    tessane::ApplyUiLanguage(static_cast<LANGID>(language));
    QString seenCaption, seenText, seenNo;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seenCaption = box->windowTitle();
        seenText = box->text();
        seenNo = box->button(QMessageBox::No)->text();
        box->button(QMessageBox::No)->click();
    });
    const QString question =
        tessane::MessageText(tessane::MsgUnsavedComment) + tessane::MessageText(tessane::MsgQuit);
    QCOMPARE(MessageBoxStr(question, tessane::MsgCaptionConfirm, MbQuestion, nullptr), IDNO);
    QCOMPARE(seenCaption, caption);
    QCOMPARE(seenText, text);
    if (!no.isEmpty())
        QCOMPARE(seenNo, no);
    else
        QVERIFY2(seenNo != QStringLiteral("&No"), qPrintable(seenNo)); // Qt's Japanese translation
}

void TestLanguage::languageMenuStoresTheChoiceForTheNextStart_data() {
    QTest::addColumn<QByteArray>("stored"); // the settings file's text
    QTest::addColumn<QString>("shownChecked");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<bool>("notice");
    QTest::newRow("missing shows auto, pick English") << QByteArray() << "mmLanguageAuto" << "mmLanguageEnglish"
                                                      << "en" << true;
    QTest::newRow("ja shown, pick auto") << QByteArray("[Option]\nLanguage=ja\n") << "mmLanguageJapanese"
                                         << "mmLanguageAuto" << "auto" << true;
    QTest::newRow("EN shown, pick it again") << QByteArray("[Option]\nLanguage=EN\n") << "mmLanguageEnglish"
                                             << "mmLanguageEnglish" << "EN" << false;
    QTest::newRow("unknown is auto") << QByteArray("[Option]\nLanguage=fr\n") << "mmLanguageAuto"
                                     << "mmLanguageJapanese" << "ja" << true;
}

// The choice is written at once and the user is told it waits for the next
// start; the running window keeps its language.
void TestLanguage::languageMenuStoresTheChoiceForTheNextStart() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, shownChecked);
    QFETCH(QString, pick);
    QFETCH(QString, storedAfter);
    QFETCH(bool, notice);
    ProgramDir dir;
    if (!stored.isEmpty())
        dir.write(QStringLiteral("tessane.ini"), stored);
    ScriptedModalUi ui;
    Editor editor(dir);
    QVERIFY(editor->findChild<QAction*>(shownChecked)->isChecked());
    const QString fileTitle = editor->menuBar()->actions().first()->text();

    editor->findChild<QAction*>(pick)->trigger();
    QCOMPARE(dir.setting("Option", "Language"), storedAfter);
    QCOMPARE(ui.boxes.size(), notice ? 1 : 0);
    if (notice) {
        QCOMPARE(ui.boxes[0].text, tessane::MessageText(70));
        QCOMPARE(ui.boxes[0].caption, tessane::MessageText(tessane::MsgCaptionInformation));
        QCOMPARE(ui.boxes[0].style, unsigned(MbInformation));
    }
    QCOMPARE(editor->menuBar()->actions().first()->text(), fileTitle);
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"

// The real dialogs behind ModalUi(): the four message-box kinds of
// MessageBoxRes and MessageBoxStr (captions, buttons, icons, the button ids
// they return) and the one-line input dialog.
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <tessane/platform.h>

#include "Mbox_res.h"
#include "message_table.h"
#include "modal_ui.h"
#include "save_pipeline.h"

namespace {

// Records what AnswerNextBox saw. defaultButton stays empty when the box has no default button.
struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
};

// Looks at the box once it is up, then presses the button with text press,
// or closes the box when press is empty.
void AnswerNextBox(SeenBox& seen, const QString& press) {
    // The zero-time timer fires once the modal box's own event loop is running, so the box is up
    // by then. seen is captured by reference and must outlive the box; press is captured by value.
    QTimer::singleShot(0, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* button : box->buttons()) {
            const auto standard = box->standardButton(button);
            // Standard buttons are mapped to fixed names and then sorted. This makes the
            // comparison independent of the platform's button order.
            const QString name = standard == QMessageBox::Yes  ? "Yes"
                                 : standard == QMessageBox::No ? "No"
                                 : standard == QMessageBox::Ok ? "OK"
                                                               : "other";
            seen.buttons << name;
            if (box->defaultButton() == button)
                seen.defaultButton = name;
            if (name == press)
                button->click();
        }
        seen.buttons.sort();
        // With no button to press, reject() closes the box the way the close box would. The
        // "question closed counts as no" row expects IDNO from this.
        if (press.isEmpty())
            box->reject(); // the close box or Escape
    });
}

} // namespace

class TestMessageBoxes : public QObject {
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
    void textShownAsPlainText();
    void marksFilledInOrder();
    void everySaveReasonHasItsMarks_data();
    void everySaveReasonHasItsMarks();
    void inputDialog_data();
    void inputDialog();
    void openDialogDefaultSuffix_data();
    void openDialogDefaultSuffix();
};

// Each row pairs a flags value and caption id with the icon, the sorted button names, the default
// button and the id returned for the pressed button. An empty default button is not checked.
void TestMessageBoxes::kinds_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("captionId");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<int>("result");
    QTest::newRow("warning") << 0x30u << 6 << "OK" << int(QMessageBox::Warning) << QStringList{"OK"} << ""
                             << IDOK;
    QTest::newRow("question, yes") << 0x124u << 7 << "Yes" << int(QMessageBox::Question)
                                   << QStringList{"No", "Yes"} << "No" << IDYES;
    QTest::newRow("question, no") << 0x124u << 7 << "No" << int(QMessageBox::Question)
                                  << QStringList{"No", "Yes"} << "No" << IDNO;
    QTest::newRow("question closed counts as no")
        << 0x124u << 7 << "" << int(QMessageBox::Question) << QStringList{"No", "Yes"} << "No" << IDNO;
    QTest::newRow("information") << 0x40u << 5 << "OK" << int(QMessageBox::Information) << QStringList{"OK"} << ""
                                 << IDOK;
    QTest::newRow("notice") << 0x0u << 7 << "OK" << int(QMessageBox::NoIcon) << QStringList{"OK"} << "" << IDOK;
}

void TestMessageBoxes::kinds() {
    QFETCH(unsigned, flags);
    QFETCH(int, captionId);
    QFETCH(QString, press);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(QString, defaultButton);
    QFETCH(int, result);
    SeenBox seen;
    AnswerNextBox(seen, press);
    QCOMPARE(MessageBoxRes(tessane::MsgSaved, captionId, flags), result);
    QCOMPARE(seen.caption, tessane::MessageText(captionId));
    QCOMPARE(seen.text, tessane::MessageText(tessane::MsgSaved));
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.buttons, buttons);
    if (!defaultButton.isEmpty())
        QCOMPARE(seen.defaultButton, defaultButton);
}

// The text holds markup, a "%s" and a lone "%". Plain-text format must show these as written. The
// QVERIFY after the call proves the timer ran and saw the box.
void TestMessageBoxes::textShownAsPlainText() {
    QMessageBox* box = nullptr;
    QTimer::singleShot(0, [&box] {
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        box->accept();
    });
    MessageBoxStr(QStringLiteral("<b>%s</b> 100%.gif"), 6, 0x30u);
    QVERIFY(box);
}

// A file name holding "%s" is put in as it is, never taken as a mark.
void TestMessageBoxes::marksFilledInOrder() {
    using tessane::MessageText;
    // The first argument fills the first "%s" and the second fills the next. Because "23" has two
    // characters, like "%s", the last mark's position found in cut is still right after the first
    // replacement.
    const QString cut = MessageText(tessane::kReasonCommentCut);
    QCOMPARE(MessageText(tessane::kReasonCommentCut, {"23", "3"}),
             QString(cut).replace(cut.indexOf("%s"), 2, "23").replace(cut.lastIndexOf("%s"), 2, "3"));
    // An argument's own "%s" is inserted literally, and the surplus "extra" is dropped.
    QCOMPARE(MessageText(tessane::kReasonNotRegularFile, {"/tmp/100%s.gif", "extra"}),
             MessageText(tessane::kReasonNotRegularFile).replace("%s", "/tmp/100%s.gif"));
    // With no arguments, the marks stay in the text unfilled.
    QCOMPARE(MessageText(tessane::kReasonCommentCut, {}), cut);
}

void TestMessageBoxes::everySaveReasonHasItsMarks_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("marks");
    // Every id from kReasonTempFile to kReasonCommentHidden, inclusive, gets a row named by its
    // number. kReasonCommentCut and kReasonCommentHidden expect two marks; every other id expects
    // one.
    for (int id = tessane::kReasonTempFile; id <= tessane::kReasonCommentHidden; ++id) {
        const bool twoNumbers = id == tessane::kReasonCommentCut || id == tessane::kReasonCommentHidden;
        QTest::addRow("%d", id) << id << (twoNumbers ? 2 : 1);
    }
}

// The save pipeline names its reasons by these ids and fills in that many texts.
void TestMessageBoxes::everySaveReasonHasItsMarks() {
    QFETCH(int, id);
    QFETCH(int, marks);
    QCOMPARE(tessane::MessageText(id).count(QLatin1String("%s")), marks);
}

void TestMessageBoxes::inputDialog_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("result");
    QTest::newRow("OK") << true << "新しい名前";
    QTest::newRow("cancel") << false << "山田";
}

// The real input dialog: caption, prompt, the stored text all selected, the
// length limit, and the answer only on OK.
void TestMessageBoxes::inputDialog() {
    QFETCH(bool, accept);
    QFETCH(QString, result);
    // The dialog opens with "山田" selected, so insert() replaces it, as typing would. Only accept()
    // hands the new text back. On reject, text keeps "山田" and InputText returns false.
    QTimer::singleShot(0, [accept] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("作者名の設定"));
        QCOMPARE(dialog->labelText(), QStringLiteral("作者名を保存できるプラグインで使用されます。"));
        auto* edit = dialog->findChild<QLineEdit*>();
        QVERIFY(edit);
        QCOMPARE(edit->maxLength(), 255);
        QCOMPARE(edit->selectedText(), QStringLiteral("山田"));
        edit->insert(QStringLiteral("新しい名前")); // replaces the selection, as typing does
        accept ? dialog->accept() : dialog->reject();
    });
    QString text = QStringLiteral("山田");
    QCOMPARE(ModalUi().InputText(nullptr, tessane::MessageText(51), tessane::MessageText(52), text, 255), accept);
    QCOMPARE(text, result);
}

void TestMessageBoxes::openDialogDefaultSuffix_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("typed");
    // An empty opened value means a null result is expected.
    QTest::addColumn<QString>("opened"); // empty: the dialog stays open, the user cancels
    QTest::newRow("name without extension") << "txt" << "notes" << "notes.txt";
    QTest::newRow("name with extension") << "txt" << "notes.txt" << "notes.txt";
    QTest::newRow("other extension kept") << "txt" << "notes.md" << "notes.md";
    QTest::newRow("no default suffix") << "" << "notes" << "";
}

// The real open dialog: a name typed without its extension finds the file
// with the default one.
void TestMessageBoxes::openDialogDefaultSuffix() {
    QFETCH(QString, suffix);
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    QTemporaryDir dir;
    // Opening each QFile WriteOnly creates an empty file, which is closed when file goes out of
    // scope.
    for (const char* name : {"notes.txt", "notes.md"}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        // The full path is typed, so the dialog's starting directory does not matter.
        edit->setText(dir.filePath(typed));
        // A missing file gets a warning and the dialog stays: close both.
        QTimer::singleShot(0, dialog, [dialog] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->accept();
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        });
        // Return asks the dialog to accept the typed name. Then the default suffix decides whether
        // "notes" resolves to notes.txt.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    const QString result = ModalUi().OpenFileName(nullptr, QStringLiteral("t"), QStringLiteral("Text (*.txt)"), suffix);
    QCOMPARE(result, opened.isEmpty() ? QString() : dir.filePath(opened));
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_message_boxes.moc"

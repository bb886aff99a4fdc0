// The plug-in information dialog: its buttons follow the selected plug-in's
// flags, a button configures the plug-in on the selected line, and a failed
// configuration call shows message 45.
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QPushButton>
#include <QtTest>

#include "qt_ui_handler.h"
#include "scripted_modal_ui.h"
#include "tessane_data.h"
#include "tessane_plug.h"

namespace {

// Recorded box texts and captions are compared with these exact strings.
const QString kMessage45 = QStringLiteral("プラグインの読み込みに失敗しました。");
const QString kWarningCaption = QStringLiteral("警告");

// The form shows host.Plugins in order, so the order of AddRecord calls fixes each record's row.
void AddRecord(CTessane& host, const std::string& path, const std::string& description, int32_t flags) {
    TPluginList record;
    record.Path = path;
    record.Description = description;
    record.Flags = flags;
    host.Plugins.push_back(record);
}

// For example, "a" gives TSN_FIXTURE_DIR followed by "/dialogs_fixture_a.cpi".
std::string FixturePath(const char* name) { return std::string(TSN_FIXTURE_DIR) + "/dialogs_fixture_" + name + ".cpi"; }

struct TFormControls {
    QListWidget* List;
    QPushButton* Option;
    QPushButton* About;
};

// Controls are looked up by object name, so a renamed widget comes back null;
// buttonsFollowSelection checks for that, the other tests use the pointers directly.
TFormControls ControlsOf(TPlugInForm& form) {
    return {form.findChild<QListWidget*>("PluginList"), form.findChild<QPushButton*>("OptionButton"),
            form.findChild<QPushButton*>("AboutButton")};
}

} // namespace

class PlugInFormTest : public QObject {
    Q_OBJECT
private slots:
    // The Qt UI handler is installed once, before any test slot runs.
    void initTestCase() { InstallQtUiHandler(); }
    void buttonsFollowSelection();
    void buttonConfiguresPluginOnSelectedLine_data();
    void buttonConfiguresPluginOnSelectedLine();
    void descriptionsReadWhole_data();
    void descriptionsReadWhole();
};

// A record with flags 17 enables both buttons, one with flags 1 enables only About, and with no
// selection both stay disabled.
void PlugInFormTest::buttonsFollowSelection() {
    CTessane host;
    AddRecord(host, "/nowhere/gif.cpi", "GIF89a Comment Plug-In", 17);
    AddRecord(host, "/nowhere/jpeg.cpi", "JPEG Comment Plug-In", 1);
    TPlugInForm form(host);
    const TFormControls c = ControlsOf(form);
    QVERIFY(c.List && c.Option && c.About);

    QCOMPARE(c.List->count(), 2);
    QCOMPARE(c.List->item(0)->text(), QStringLiteral("GIF89a Comment Plug-In"));
    QCOMPARE(c.List->item(1)->text(), QStringLiteral("JPEG Comment Plug-In"));
    QVERIFY(!c.Option->isEnabled());
    QVERIFY(!c.About->isEnabled());
    auto* ok = form.findChild<QPushButton*>("OK");
    QCOMPARE(ok->nextInFocusChain(), c.Option); // tab order: OK, settings, about, list
    QCOMPARE(c.Option->nextInFocusChain(), c.About);
    QCOMPARE(c.About->nextInFocusChain(), c.List);

    // The form must be shown and exposed before clicking, since visualItemRect needs a laid-out
    // viewport to give the item's position.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(c.List->viewport(), Qt::LeftButton, {}, c.List->visualItemRect(c.List->item(0)).center());
    QVERIFY(c.Option->isEnabled()); // flags 17
    QVERIFY(c.About->isEnabled());

    QTest::mouseClick(c.List->viewport(), Qt::LeftButton, {}, c.List->visualItemRect(c.List->item(1)).center());
    QVERIFY(!c.Option->isEnabled()); // flags 1
    QVERIFY(c.About->isEnabled());

    c.List->setFocus();
    // Up from row 1 selects row 0, whose flags 17 enable settings again.
    QTest::keyClick(c.List, Qt::Key_Up); // the keyboard moves the selection too
    QCOMPARE(c.List->currentRow(), 0);
    QVERIFY(c.Option->isEnabled());

    // Clearing the selection, with no click or key, must disable both buttons.
    c.List->clearSelection();
    QVERIFY(!c.Option->isEnabled());
    QVERIFY(!c.About->isEnabled());
}

// Rows 0 and 1 are two fixture plug-ins with the same description (a answers
// 0, b answers 1, a failure); row 2 is a plug-in file that is gone.
void PlugInFormTest::buttonConfiguresPluginOnSelectedLine_data() {
    // Each row gives the list row, the object name of the button to press, and every message box
    // text expected, in order.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("boxTexts");

    QTest::newRow("a about") << 0 << "AboutButton" << QStringList{"a 0"};
    QTest::newRow("a settings") << 0 << "OptionButton" << QStringList{"a 1"};
    QTest::newRow("b about fails") << 1 << "AboutButton" << QStringList{"b 0", kMessage45};
    QTest::newRow("b settings fails") << 1 << "OptionButton" << QStringList{"b 1", kMessage45};
    // The missing file shows only message 45, because no plug-in code runs to raise its own box.
    QTest::newRow("missing plug-in") << 2 << "OptionButton" << QStringList{kMessage45};
}

void PlugInFormTest::buttonConfiguresPluginOnSelectedLine() {
    QFETCH(int, row);
    QFETCH(QString, button);
    QFETCH(QStringList, boxTexts);

    CTessane host;
    AddRecord(host, FixturePath("a"), "Fixture Plug-In", 17);
    AddRecord(host, FixturePath("b"), "Fixture Plug-In", 17);
    AddRecord(host, std::string(TSN_FIXTURE_DIR) + "/gone.cpi", "Gone Plug-In", 17);
    // The scripted modal UI records each message box in Boxes instead of showing it; it is created
    // before the form.
    CScriptedModalUi modalUi;
    TPlugInForm form(host);
    const TFormControls c = ControlsOf(form);
    // Rows 0 and 1 have equal descriptions, so only the row, not the text, can tell the form which
    // plug-in to call.
    QCOMPARE(c.List->item(0)->text(), c.List->item(1)->text());

    c.List->setCurrentRow(row);
    auto* pressed = form.findChild<QPushButton*>(button);
    QVERIFY(pressed && pressed->isEnabled());
    // The pressed button must be enabled, since clicking a disabled one would show no box and hide
    // the fault.
    QTest::mouseClick(pressed, Qt::LeftButton);

    // The counts must match first; then each box is checked in order, and every box, the plug-in's
    // own included, must be owned by the form.
    QCOMPARE(static_cast<qsizetype>(modalUi.Boxes.size()), boxTexts.size());
    for (size_t i = 0; i < modalUi.Boxes.size(); ++i) {
        const TRecordedBox& box = modalUi.Boxes[i];
        QCOMPARE(box.Text, boxTexts[static_cast<qsizetype>(i)]);
        QCOMPARE(box.Owner, static_cast<QWidget*>(&form)); // the plug-in's boxes too
        if (box.Text == kMessage45) {
            QCOMPARE(box.Caption, kWarningCaption);
            QCOMPARE(box.Style, 0x30u);
        }
    }
}

void PlugInFormTest::descriptionsReadWhole_data() {
    // With the five characters of "JPEG ", the second description is exactly length characters
    // long.
    QTest::addColumn<int>("length"); // of the second description
    QTest::addColumn<bool>("wider");
    QTest::addColumn<bool>("whole"); // else cut to what the screen allows
    QTest::newRow("short") << 20 << false << true;
    QTest::newRow("longer than the list") << 90 << true << true;
    QTest::newRow("longer than the screen") << 600 << true << false;
}

// No horizontal scroll bar takes the list's height: the dialog grows for a
// long description, up to the screen's width, and every line fits the list.
void PlugInFormTest::descriptionsReadWhole() {
    QFETCH(int, length);
    QFETCH(bool, wider);
    QFETCH(bool, whole);
    CTessane host;
    AddRecord(host, "/nowhere/gif.cpi", "GIF89a Comment Plug-In", 17);
    const std::string description = "JPEG " + std::string(static_cast<size_t>(length) - 5, 'x');
    AddRecord(host, "/nowhere/jpeg.cpi", description, 1);
    TPlugInForm form(host);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const TFormControls c = ControlsOf(form);

    // Only a description wider than the list makes the form wider than 342 pixels; the height
    // stays 123 in every case.
    QCOMPARE(form.width() > 342, wider);
    QCOMPARE(form.height(), 123);
    // The frame never grows past the screen's available width.
    QVERIFY(form.frameGeometry().width() <= form.screen()->availableGeometry().width());
    QVERIFY(!c.List->horizontalScrollBar()->isVisible());
    const int textWidth = c.List->fontMetrics().horizontalAdvance(c.List->item(1)->text());
    // A 600-character description is cut to the list's width; its tooltip still carries the whole
    // text.
    QCOMPARE(textWidth < c.List->viewport()->width(), whole);
    QCOMPARE(c.List->item(1)->toolTip(), QString::fromStdString(description));
    // The buttons keep their places at the right edge.
    QCOMPARE(c.About->geometry().right(), form.width() - 7);
    QCOMPARE(c.Option->geometry().right(), c.About->x() - 6);
}

// QTEST_MAIN creates the application and runs each private slot, with its _data rows, in order.
QTEST_MAIN(PlugInFormTest)
#include "form_test.moc"

// The real gif plug-in's settings dialog rendered by the Qt handler: it shows
// the stored setting, writes it on OK only, and cancelling is no failure.
// Uses bin/tessane.ini beside this program and puts it back afterwards.
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <optional>

#include "cpi.h"
#include "modal_driver.h"
#include "qt_ui_handler.h"
#include "scripted_modal_ui.h"
#include "tessane_data.h"
#include "tessane_plug.h"

namespace {

QString BinPath(const char* name) { return QCoreApplication::applicationDirPath() + "/" + name; }

// Reads key "87a" of section "gif.cpi" from tessane.ini into a 32-byte buffer. When the key is
// absent the default "<missing>" comes back, so an absent key never compares equal to a stored
// "0", "1" or "2".
QByteArray Stored87a() {
    char value[32] = {};
    GetPrivateProfileStringA("gif.cpi", "87a", "<missing>", value, sizeof value,
                             BinPath("tessane.ini").toUtf8().constData());
    return value;
}

void Store87a(const char* value) {
    // A null value is passed on unchanged; settingRoundTrips uses it for rows whose stored value
    // is empty. QVERIFY here only returns from this helper, so the calling test goes on after a
    // failed write.
    QVERIFY(WritePrivateProfileStringA("gif.cpi", "87a", value, BinPath("tessane.ini").toUtf8().constData()));
}

// Finds the check box by its "controlId" property rather than by text or order, so the same lookup
// works in both interface languages; returns nullptr when no check box has controlId 1000.
QCheckBox* RewriteCheckBox(QDialog& dialog) {
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (box->property("controlId").toInt() == 1000)
            return box;
    }
    return nullptr;
}

// Same lookup for push buttons; the tests pass IDOK or IDCANCEL as id, so the dialog's buttons
// must carry those values in controlId.
QPushButton* Button(QDialog& dialog, int id) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->property("controlId").toInt() == id)
            return button;
    }
    return nullptr;
}

} // namespace

class GifOptionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void settingRoundTrips_data();
    void settingRoundTrips();
    void cancelFromInformationDialogIsNoFailure();
    void dialogSpeaksTheInterfaceLanguage_data();
    void dialogSpeaksTheInterfaceLanguage();

private:
    // The bytes of tessane.ini as they were before any test ran; left empty when the file could
    // not be opened for reading, in which case cleanupTestCase deletes the file the tests created.
    std::optional<QByteArray> SavedSettings;
};

// Skips every test when the plug-in is not built. The Qt handler is installed before any dialog is
// made, the language is fixed so the captions compared later do not follow the machine, and
// tessane.ini is saved before the first Store87a changes it.
void GifOptionTest::initTestCase() {
    if (!QFile::exists(BinPath("gif.cpi")))
        QSKIP("bin/gif.cpi is not built");
    InstallQtUiHandler();
    TsnSetUiLanguage(TSN_LANGID_JAPANESE); // whatever the machine's locale
    QFile settings(BinPath("tessane.ini"));
    if (settings.open(QIODevice::ReadOnly))
        SavedSettings = settings.readAll();
}

// Puts tessane.ini back: removed when none could be read at start, otherwise rewritten whole.
// Truncate matters because the tests may have left the file longer than the saved bytes.
void GifOptionTest::cleanupTestCase() {
    QFile settings(BinPath("tessane.ini"));
    if (!SavedSettings) {
        settings.remove();
        return;
    }
    if (settings.open(QIODevice::WriteOnly | QIODevice::Truncate))
        settings.write(*SavedSettings);
}

// Each row gives the stored value, whether the box should show checked, whether to click it, the
// closing button and the value expected afterwards; for example "2" shows unchecked, and OK
// without a click writes "0".
void GifOptionTest::settingRoundTrips_data() {
    QTest::addColumn<QByteArray>("stored"); // empty: the key is missing
    QTest::addColumn<bool>("shownChecked");
    QTest::addColumn<bool>("toggle");
    QTest::addColumn<int>("button");
    QTest::addColumn<QByteArray>("storedAfter");

    QTest::newRow("2 shows unchecked, OK writes 0") << QByteArray("2") << false << false << IDOK << QByteArray("0");
    QTest::newRow("missing key shows checked") << QByteArray() << true << false << IDOK << QByteArray("1");
    QTest::newRow("1, unchecked, OK writes 0") << QByteArray("1") << true << true << IDOK << QByteArray("0");
    QTest::newRow("0, checked, OK writes 1") << QByteArray("0") << false << true << IDOK << QByteArray("1");
    QTest::newRow("Cancel keeps 2") << QByteArray("2") << false << true << IDCANCEL << QByteArray("2");
}

void GifOptionTest::settingRoundTrips() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, shownChecked);
    QFETCH(bool, toggle);
    QFETCH(int, button);
    QFETCH(QByteArray, storedAfter);

    // Rows with an empty stored value remove the key before the dialog opens.
    Store87a(stored.isEmpty() ? nullptr : stored.constData());
    HMODULE module = LoadLibraryA(BinPath("gif.cpi").toUtf8().constData());
    QVERIFY(module);
    auto configure = reinterpret_cast<CPI_ConfigurationDlgFunc>(GetProcAddress(module, "ConfigurationDlg"));
    QVERIFY(configure);

    // Created before the plug-in runs, so any message box it raises is recorded instead of shown;
    // the final Boxes check depends on this.
    CScriptedModalUi modalUi;
    QWidget owner;
    bool shown = false;
    // The callback runs while the dialog is modal and must close it with a button click, otherwise
    // configure would not return. QCOMPARE inside the lambda only leaves the lambda, so shown is
    // checked afterwards to prove it ran.
    WhenModalShown([&](QDialog& dialog) {
        shown = true;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("GIF Option"));
        QCOMPARE(dialog.parentWidget(), &owner);
        QCheckBox* box = RewriteCheckBox(dialog);
        QVERIFY(box);
        QCOMPARE(box->isChecked(), shownChecked);
        if (toggle)
            box->click();
        QTest::mouseClick(Button(dialog, button), Qt::LeftButton);
    });
    const int32_t result = configure(&owner, CPI_CONFIG_SETTINGS);
    // Freed before the checks, so a failing QVERIFY below does not leave the library loaded.
    FreeLibrary(module);

    QVERIFY(shown);
    // Even a Cancel row must report CPI_OK; cancelling only leaves the setting as it was.
    QCOMPARE(result, CPI_OK);
    QCOMPARE(Stored87a(), storedAfter);
    QVERIFY(modalUi.Boxes.empty());
}

// Goes through the host's plug-in form instead of calling the plug-in directly: select the
// plug-in, click Option, press Escape in its dialog, and expect no message box and an unchanged
// setting.
void GifOptionTest::cancelFromInformationDialogIsNoFailure() {
    Store87a("1");
    CTessane host;
    QVERIFY(host.AddPlugin(BinPath("gif.cpi").toStdString()));
    CScriptedModalUi modalUi;
    TPlugInForm form(host);
    auto* list = form.findChild<QListWidget*>("PluginList");
    auto* option = form.findChild<QPushButton*>("OptionButton");
    // Row 0 is gif.cpi, the only plug-in added to this host; selecting it is what enables the
    // Option button.
    list->setCurrentRow(0);
    QVERIFY(option->isEnabled());

    bool shown = false;
    WhenModalShown([&](QDialog& dialog) {
        shown = true;
        QCOMPARE(dialog.parentWidget(), static_cast<QWidget*>(&form));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // The click runs the dialog modally; the callback above escapes it, so this call returns.
    QTest::mouseClick(option, Qt::LeftButton);
    QVERIFY(shown);
    QVERIFY(modalUi.Boxes.empty()); // no message 45
    QCOMPARE(Stored87a(), QByteArray("1"));
}

// The expected check box text and Cancel caption for each interface language.
void GifOptionTest::dialogSpeaksTheInterfaceLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("checkBox");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("Japanese") << int(TSN_LANGID_JAPANESE) << QStringLiteral("GIF87aヘッダをGIF89aに書き換える")
                              << QStringLiteral("ｷｬﾝｾﾙ");
    QTest::newRow("English") << int(TSN_LANGID_ENGLISH) << QStringLiteral("Rewrite GIF87a headers as GIF89a")
                             << QStringLiteral("Cancel");
}

// Each language has its own template; every text shows whole in it.
void GifOptionTest::dialogSpeaksTheInterfaceLanguage() {
    QFETCH(int, language);
    QFETCH(QString, checkBox);
    QFETCH(QString, cancel);
    Store87a("1");
    // Set before the library is loaded and the dialog built, so the dialog is made in this row's
    // language.
    TsnSetUiLanguage(static_cast<LANGID>(language));
    HMODULE module = LoadLibraryA(BinPath("gif.cpi").toUtf8().constData());
    QVERIFY(module);
    auto configure = reinterpret_cast<CPI_ConfigurationDlgFunc>(GetProcAddress(module, "ConfigurationDlg"));
    QVERIFY(configure);

    CScriptedModalUi modalUi;
    bool shown = false;
    WhenModalShown([&](QDialog& dialog) {
        shown = true;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("GIF Option"));
        QCOMPARE(RewriteCheckBox(dialog)->text(), checkBox);
        QCOMPARE(Button(dialog, IDCANCEL)->text(), cancel);
        // Every child must lie inside the dialog, each label must be tall enough for its wrapped
        // text at its width, and each button at least as wide as its size hint; a failure names
        // the control's text.
        for (QWidget* control : dialog.findChildren<QWidget*>()) {
            const QRect inside = dialog.rect();
            QVERIFY2(inside.contains(control->geometry()), qPrintable(control->property("text").toString()));
            if (auto* label = qobject_cast<QLabel*>(control))
                QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));
            else if (auto* button = qobject_cast<QAbstractButton*>(control))
                QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
        }
        QTest::mouseClick(Button(dialog, IDCANCEL), Qt::LeftButton);
    });
    // With no owner the dialog has no parent widget.
    const int32_t result = configure(nullptr, CPI_CONFIG_SETTINGS);
    FreeLibrary(module);
    // Puts back the language initTestCase chose, so rows after this one start from it.
    TsnSetUiLanguage(TSN_LANGID_JAPANESE);
    QVERIFY(shown);
    QCOMPARE(result, CPI_OK);
}

QTEST_MAIN(GifOptionTest)
#include "gif_option_test.moc"

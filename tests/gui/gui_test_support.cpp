/*
 * Implements the shared test helpers. ScriptedModalUi records each dialog request in a public
 * list, then takes the next queued answer, so a test can script the answers and later inspect what
 * was asked. ProgramDir writes, reads and queries files and the settings file inside its temporary
 * folder. Editor builds the main window on a host and releases the window before the host.
 */
#include "gui_test_support.h"

#include <QFile>
#include <QTest>

#include <tessane/platform.h>

int ScriptedModalUi::MessageBox(QWidget*, const QString& text, const QString& caption, unsigned style) {
    boxes.append({text, caption, style});
    if (!boxAnswers.isEmpty())
        return boxAnswers.takeFirst();
    // With nothing queued, a box whose type bits are MB_YESNO gets IDYES and any other type gets
    // IDOK, so an unscripted question lets the command go ahead.
    return (style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
}

QString ScriptedModalUi::OpenFileName(QWidget*, const QString&, const QString& filters,
                                      const QString& defaultSuffix) {
    openFilters.append(filters);
    openSuffixes.append(defaultSuffix);
    // An empty queue returns a null string, which the editor treats as a cancelled dialog.
    return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
}

QString ScriptedModalUi::SaveFileName(QWidget*, const QString&, const QString& filters, const QString& suggestedName) {
    saveFilters.append(filters);
    saveSuggestions.append(suggestedName);
    // As with the open dialog, no queued answer gives a null string and so a cancelled save.
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

bool ScriptedModalUi::InputText(QWidget*, const QString& caption, const QString& prompt, QString& text,
                                int maxLength) {
    inputs.append({caption, prompt, text, maxLength});
    // The call is recorded even when nothing is queued; cancelling leaves the caller's text
    // untouched.
    if (inputAnswers.isEmpty())
        return false;
    const InputAnswer answer = inputAnswers.takeFirst();
    // A queued answer with ok false also leaves text as it was, so a test can script a cancel that
    // comes after other answers.
    if (answer.ok)
        text = answer.text;
    return answer.ok;
}

ProgramDir::ProgramDir(bool withPlugin) {
    if (withPlugin)
        QFile::copy(QStringLiteral(TSN_MEMO_PLUGIN), file(QStringLiteral("memo.cpi")));
}

void ProgramDir::write(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    // A failing QVERIFY or QCOMPARE returns from this helper and marks the running test failed,
    // but the caller keeps executing.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray ProgramDir::read(const QString& name) const {
    QFile f(file(name));
    // An unreadable file gives the "<missing>" sentinel rather than an empty array, so it cannot
    // match an expected empty comment.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool ProgramDir::exists(const QString& name) const { return QFile::exists(file(name)); }

QString ProgramDir::setting(const char* section, const char* key) const {
    char buffer[300];
    // Absent sections or keys yield "<missing>"; values longer than the 300-byte buffer are cut.
    GetPrivateProfileStringA(section, key, "<missing>", buffer, sizeof buffer,
                             QFile::encodeName(file(QStringLiteral("tessane.ini"))).constData());
    return QString::fromUtf8(buffer);
}

Editor::Editor(const ProgramDir& dir, const QStringList& arguments)
    : form(std::make_unique<TTessaneForm>(host, dir.path(), arguments)) {}

// The window is released explicitly while the host it was constructed with still exists.
Editor::~Editor() { form.reset(); }

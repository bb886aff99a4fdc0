/*
 * Carries out the modal interface with real Qt dialogs: a Win32 style word is split by its masks
 * into an icon, a set of buttons and a default button, and the clicked button is turned back into
 * an ID* code. ModalUi hands out the object a test installed through SetModalUi when there is one,
 * else a single QtModalUi built on first use. The two functions share only g_installed.
 */
#include "modal_ui.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <tessane/platform.h>

namespace {

QMessageBox::Icon IconForStyle(unsigned style) {
    // Only the icon bits count, so the button and default bits never change the icon; an unknown
    // or absent icon gives none.
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The two-button kinds: a box closed without an answer counts as the
// negative one (No, Cancel), so nothing goes on that the user did not agree to.
int RunYesNo(QMessageBox& box, unsigned style) {
    QPushButton* yes = box.addButton(QMessageBox::Yes);
    QPushButton* no = box.addButton(QMessageBox::No);
    // Only MB_DEFBUTTON2 makes No the default; every other default setting leaves Yes.
    box.setDefaultButton((style & MB_DEFMASK) == MB_DEFBUTTON2 ? no : yes);
    box.exec();
    return box.clickedButton() == yes ? IDYES : IDNO;
}

int RunOkCancel(QMessageBox& box, unsigned style) {
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton((style & MB_DEFMASK) == MB_DEFBUTTON2 ? cancel : ok);
    // Escape is tied to Cancel, so pressing it returns IDCANCEL.
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok ? IDOK : IDCANCEL;
}

class QtModalUi final : public IModalUi {
public:
    int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style) override {
        QMessageBox box(IconForStyle(style), caption, text, QMessageBox::NoButton, owner);
        box.setTextFormat(Qt::PlainText); // file names and plug-in texts are never markup
        switch (style & MB_TYPEMASK) {
        case MB_YESNO:
            return RunYesNo(box, style);
        case MB_OKCANCEL:
            return RunOkCancel(box, style);
        // MB_OK and every type not listed above get one Ok button and return IDOK however the box
        // is closed.
        default:
            box.addButton(QMessageBox::Ok);
            box.exec();
            return IDOK;
        }
    }

    QString OpenFileName(QWidget* owner, const QString& title, const QString& filters,
                         const QString& defaultSuffix) override {
        QFileDialog dialog(owner, title, QString(), filters);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(defaultSuffix);
        // A cancelled dialog, or one accepted with nothing selected, gives the empty text that
        // callers read as a cancel.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().first();
    }

    QString SaveFileName(QWidget* owner, const QString& title, const QString& filters,
                         const QString& suggestedName) override {
        // QFileDialog asks before overwriting by default and adds no suffix.
        return QFileDialog::getSaveFileName(owner, title, suggestedName, filters);
    }

    bool InputText(QWidget* owner, const QString& caption, const QString& prompt, QString& text,
                   int maxLength) override {
        QInputDialog dialog(owner);
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextValue(text);
        // The line edit is reached as a child because QInputDialog offers no length limit of its
        // own; selecting all lets typing replace the initial value. If no edit is found, the
        // answer is still cut to maxLength below.
        if (auto* edit = dialog.findChild<QLineEdit*>()) {
            edit->setMaxLength(maxLength);
            edit->selectAll();
        }
        if (dialog.exec() != QDialog::Accepted)
            return false;
        text = dialog.textValue().left(maxLength);
        return true;
    }
};

// The installed replacement, not owned; null means the Qt dialogs.
IModalUi* g_installed = nullptr;

} // namespace

IModalUi& ModalUi() {
    static QtModalUi qtUi;
    return g_installed ? *g_installed : qtUi;
}

void SetModalUi(IModalUi* ui) { g_installed = ui; }

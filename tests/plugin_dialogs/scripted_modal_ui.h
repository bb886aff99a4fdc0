// A scripted stand-in for the editor's modal dialogs: records every message
// box and answers IDOK. Installed for its lifetime.
#pragma once

#include <QString>
#include <vector>

#include "modal_ui.h"
#include "tessane/platform.h"

// One MessageBox call as it was made: the owner pointer, the texts and the style flags.
struct TRecordedBox {
    QWidget* Owner;
    QString Text;
    QString Caption;
    unsigned Style;
};

class CScriptedModalUi final : public IModalUi {
public:
    // Registers this object with SetModalUi and the destructor clears it, so lifetimes must not
    // overlap: destroying either of two instances leaves no handler registered.
    CScriptedModalUi() { SetModalUi(this); }
    ~CScriptedModalUi() override { SetModalUi(nullptr); }
    CScriptedModalUi(const CScriptedModalUi&) = delete;
    CScriptedModalUi& operator=(const CScriptedModalUi&) = delete;

    // The box is recorded and answered IDOK without showing anything; the file dialogs return an
    // empty name and text input returns false.
    int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style) override {
        Boxes.push_back({owner, text, caption, style});
        return IDOK;
    }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool InputText(QWidget*, const QString&, const QString&, QString&, int) override { return false; }

    // In the order the calls were made.
    std::vector<TRecordedBox> Boxes;
};

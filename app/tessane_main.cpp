/*
 * Runs the editor's main window around the host's open document. The host's comment bytes are
 * decoded into the editable pane and its file description into the read-only one; saving encodes
 * the pane back, hands it to the save pipeline and then opens the file again. Menu and toolbar
 * actions are wired from tables to handler methods, and every box and dialog goes through ModalUi.
 * Construction reads the settings and loads the plug-ins, and the first show queues FormShow,
 * which opens the command line's file. tag_ set to -1 marks that no plug-in loaded and blocks
 * opening and drops; documentEncoding_, set when a document is shown, is the encoding edited text
 * is saved in.
 */
#include "tessane_main.h"

#include <cstring>
#include <new>
#include <vector>

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTextCursor>
#include <QUrl>
#include <QWindow>

#include <tessane/platform.h>

#include "Mbox_res.h"
#include "file_filters.h"
#include "main_window_look.h"
#include "message_table.h"
#include "modal_ui.h"
#include "save_pipeline.h"
#include "tessane_data.h"
#include "tessane_plug.h"
#include "ui_tessane_main.h"

using namespace tessane;

namespace {

// Message 70: a new interface language takes effect at the next start.
constexpr int kMsgLanguageAtNextStart = 70;
// Message 47: a character of an edited comment that the document's encoding
// cannot hold ("%s" is the character).
constexpr int kMsgUnencodable = 47;
// The about text is the one text shown that is not in the message table.
const char* const kAboutText =
    "Tessane\n\nVersion 1.02 (2000.08.28)\n\nThe Tessane project\n"
    "A comment editor for GIF and JPEG images\n"
    "Formats come from the comment plug-ins beside the program";
// Applied three times: as the input field's limit, to the dialog's answer and to the stored name.
constexpr int kAuthorMaxLength = 255;
// First used as the inside size; FitOuterSize later takes the frame off it.
constexpr QSize kOuterSize(500, 400); // with the window's frame

// Host names are the local 8-bit bytes of QFile::encodeName, and FromHost decodes them back, so a
// name shown in the status bar or a dialog matches the file the host opened.
std::string ToHost(const QString& name) { return QFile::encodeName(name).toStdString(); }
QString FromHost(const std::string& name) {
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

// The extension as the drop rule sees it: from the last dot on, when that dot
// stands after the last path separator.
QString DropExtension(const QString& name) {
    // For "/x/Notes.TXT" the dot follows the last slash and the result is ".txt"; for "/a.b/file"
    // the dot stands before the slash and the result is empty.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype separator = name.lastIndexOf(QLatin1Char('/'));
    return dot > separator ? name.mid(dot).toLower() : QString();
}

// The message of a failed save, then its reason from the message table with
// the file named in it, then the system's own words for the error (which
// follow the user's locale).
QString SaveFailureText(const SaveOutcome& outcome) {
    // A reasonId wins over the raw reason text; only one of the two is added.
    QString text = MessageText(outcome.messageId);
    if (outcome.reasonId != 0) {
        QStringList args;
        for (const std::string& arg : outcome.reasonArgs)
            args.append(QDir::toNativeSeparators(FromHost(arg)));
        text += QLatin1Char('\n') + MessageText(outcome.reasonId, args);
    } else if (!outcome.reason.empty()) {
        text += QLatin1Char('\n') + QString::fromLocal8Bit(outcome.reason.c_str());
    }
    if (outcome.systemError != 0)
        text += QLatin1Char('\n') + QString::fromLocal8Bit(std::strerror(outcome.systemError));
    return text;
}

} // namespace

// The widgets are built before FormCreate because reading the settings sets check marks on actions
// that must already exist. The settings path is programDirectory plus "tessane.ini", so the
// directory must end with a separator.
TTessaneForm::TTessaneForm(CTessane& host, const QString& programDirectory, const QStringList& arguments,
                           QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TTessaneForm>()), host_(host),
      programDirectory_(programDirectory), arguments_(arguments),
      settings_(ToHost(programDirectory + QStringLiteral("tessane.ini"))) {
    ui_->setupUi(this);
    SetUpControls();
    SetUpToolButtons();
    SetUpFonts();
    ConnectActions();
    setAcceptDrops(true);
    CentreOnScreen(); // before start-up, so that its boxes stand over the window's place
    try {
        FormCreate();
    } catch (const std::exception& error) {
        ReportError(QString::fromLocal8Bit(error.what()));
    }
}

TTessaneForm::~TTessaneForm() = default;

QString TTessaneForm::StatusText() const { return statusLabel_->text(); }
QPlainTextEdit* TTessaneForm::MemoComment() const { return ui_->MemoComment; }
QPlainTextEdit* TTessaneForm::MemoFileInfo() const { return ui_->MemoFileInfo; }

// ---- Construction -----------------------------------------------------------

void TTessaneForm::SetUpControls() {
    // The description pane: read-only, button-face background, reached by
    // clicking only, 80 pixels high at start.
    QPalette infoPalette = ui_->MemoFileInfo->palette();
    // Base is the edit area's fill; taking the button colour sets the description pane apart from
    // the editable comment pane.
    infoPalette.setColor(QPalette::Base, infoPalette.color(QPalette::Button));
    ui_->MemoFileInfo->setPalette(infoPalette);
    // Extra height on resize goes to the comment pane; the description pane keeps its share.
    ui_->Splitter1->setStretchFactor(0, 1);
    ui_->Splitter1->setStretchFactor(1, 0);
    ui_->Splitter1->setSizes({height(), 80});

    // One simple panel with one text; shown as plain text so that a '%' or
    // '<' in a file name appears as it is.
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("StatusText"));
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path must not widen the window: the label shows what fits.
    statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ui_->StatusBar->addWidget(statusLabel_, 1);
    ui_->StatusBar->setSizeGripEnabled(true);

    encodingGroup_ = new QActionGroup(this);
    encodingGroup_->addAction(ui_->mmEncodingAuto);
    encodingGroup_->addAction(ui_->mmEncodingShiftJis);
    encodingGroup_->addAction(ui_->mmEncodingUtf8);
    auto* languageGroup = new QActionGroup(this);
    for (QAction* action : {ui_->mmLanguageAuto, ui_->mmLanguageJapanese, ui_->mmLanguageEnglish})
        languageGroup->addAction(action);

    // File drops on the panes are the window's, not text to insert.
    ui_->MemoComment->viewport()->installEventFilter(this);
    ui_->MemoFileInfo->viewport()->installEventFilter(this);
    resize(kOuterSize); // the frame is taken off once the window system has added it
}

void TTessaneForm::SetUpToolButtons() {
    const struct {
        QAction* action;
        const char* buttonName;
        const char* themeIcon;
        const char* bundledIcon;
    } buttons[] = {
        {ui_->mmFileOpen, "OpenButton", "document-open", "open"},
        {ui_->mmFileSave, "SaveButton", "document-save", "save"},
        {ui_->mmSaveAs, "SaveAsButton", "document-save-as", "save-as"},
        {ui_->mmTextLoad, "TextLoadButton", "document-import", "text-load"},
        {ui_->mmUndo, "UndoButton", "edit-undo", "undo"},
        {ui_->mmCut, "CutButton", "edit-cut", "cut"},
        {ui_->mmCopy, "CopyButton", "edit-copy", "copy"},
        {ui_->mmPaste, "PasteButton", "edit-paste", "paste"},
        {ui_->mmSelectAll, "SelAllButton", "edit-select-all", "select-all"},
        {ui_->mmTemplate, "InsertTmpButton", "insert-text", "template"},
        {ui_->mmAbout, "AboutButton", "help-about", "about"},
    };
    for (const auto& button : buttons) {
        button.action->setIcon(ThemeIcon(button.themeIcon, button.bundledIcon));
        // An action that has no button on the panel gets only its icon.
        if (QWidget* widget = ui_->ButtonPanel->widgetForAction(button.action)) {
            widget->setObjectName(QLatin1String(button.buttonName));
            widget->setFixedSize(25, 25);
        }
    }
    ui_->mmFileClose->setIcon(ThemeIcon("document-close", nullptr));
    ui_->mmExit->setIcon(ThemeIcon("application-exit", nullptr));
    ui_->mmDelete->setIcon(ThemeIcon("edit-delete", nullptr));
    ui_->ButtonPanel->setIconSize(QSize(16, 16));
    setWindowIcon(ProgramIcon());
}

void TTessaneForm::SetUpFonts() {
    setFont(WindowFont(font()));
    const QFont memoFont = MemoFont(font());
    ui_->MemoComment->setFont(memoFont);
    ui_->MemoFileInfo->setFont(memoFont);
}

void TTessaneForm::ConnectActions() {
    const struct {
        QAction* action;
        void (TTessaneForm::*handler)();
    } handlers[] = {
        {ui_->mmFileOpen, &TTessaneForm::mmFileOpenClick},
        {ui_->mmFileSave, &TTessaneForm::mmFileSaveClick},
        {ui_->mmSaveAs, &TTessaneForm::mmSaveAsClick},
        {ui_->mmFileClose, &TTessaneForm::mmFileCloseClick},
        {ui_->mmTextLoad, &TTessaneForm::mmTextLoadClick},
        {ui_->mmExit, &TTessaneForm::mmExitClick},
        {ui_->mmUndo, &TTessaneForm::mmUndoClick},
        {ui_->mmCut, &TTessaneForm::mmCutClick},
        {ui_->mmCopy, &TTessaneForm::mmCopyClick},
        {ui_->mmPaste, &TTessaneForm::mmPasteClick},
        {ui_->mmDelete, &TTessaneForm::mmDeleteClick},
        {ui_->mmSelectAll, &TTessaneForm::mmSelectAllClick},
        {ui_->mmTemplate, &TTessaneForm::mmTemplateClick},
        {ui_->mmWrap, &TTessaneForm::mmWrapClick},
        {ui_->mmBackUp, &TTessaneForm::mmBackUpClick},
        {ui_->mmNotExt, &TTessaneForm::mmNotExtClick},
        {ui_->mmEncodingAuto, &TTessaneForm::mmEncodingClick},
        {ui_->mmEncodingShiftJis, &TTessaneForm::mmEncodingClick},
        {ui_->mmEncodingUtf8, &TTessaneForm::mmEncodingClick},
        {ui_->mmLanguageAuto, &TTessaneForm::mmLanguageClick},
        {ui_->mmLanguageJapanese, &TTessaneForm::mmLanguageClick},
        {ui_->mmLanguageEnglish, &TTessaneForm::mmLanguageClick},
        {ui_->mmAuthor, &TTessaneForm::mmAuthorClick},
        {ui_->mmAboutPlugin, &TTessaneForm::mmAboutPluginClick},
        {ui_->mmAbout, &TTessaneForm::mmAboutClick},
    };
    // The encoding and language actions share one handler each; those handlers read which action
    // is checked rather than which one sent the signal.
    for (const auto& entry : handlers)
        connect(entry.action, &QAction::triggered, this, entry.handler);
}

// Settings, template file, plug-ins.
void TTessaneForm::FormCreate() {
    // Settings come first: ApplyWordWrap reads the wrap check mark they set.
    ReadSettings();
    ApplyWordWrap();
    // The template command is enabled by whether the file exists at start-up; it is not checked
    // again later.
    const bool haveTemplate = QFileInfo::exists(TemplatePath());
    ui_->mmTemplate->setEnabled(haveTemplate);
    // With no plug-in loaded, images cannot be opened; tag_ = -1 is what FormShow, WMDropFiles and
    // HandleFileDrag test to refuse files.
    if (!host_.LoadPlugins(ToHost(programDirectory_), "*.cpi")) {
        MessageBoxRes(MsgNoPluginsFound, MsgCaptionWarning, MbWarning, this);
        ui_->mmFileOpen->setEnabled(false);
        ui_->mmAboutPlugin->setEnabled(false);
        setAcceptDrops(false);
        tag_ = -1;
    }
}

void TTessaneForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show opens the file; later show events do nothing here.
    if (shown_)
        return;
    shown_ = true;
    // Open the command line's file once the window is on the screen, so that
    // a warning about it has its window behind it.
    QMetaObject::invokeMethod(this, &TTessaneForm::FormShow, Qt::QueuedConnection);
}

// The window is 500 by 400 pixels with its frame. The window system adds the
// frame only once the window is on the screen, so the inside is made smaller
// by the frame's width and height then, once.
void TTessaneForm::FitOuterSize() {
    // Before the window system has added its frame the margins are null and nothing is marked, so
    // the next move event tries again. With margins of 8, 31, 8 and 8 the inside becomes 484 by
    // 361.
    const QWindow* window = windowHandle();
    const QMargins frame = window ? window->frameMargins() : QMargins();
    if (outerSizeFitted_ || frame.isNull())
        return;
    outerSizeFitted_ = true;
    resize(kOuterSize.shrunkBy(frame));
    CentreOnScreen();
}

void TTessaneForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    FitOuterSize();
}

void TTessaneForm::CentreOnScreen() {
    if (const QScreen* screen = this->screen()) {
        // The frame rectangle is centred, so the outer window, not just its inside, sits in the
        // middle of the usable screen area.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TTessaneForm::FormShow() {
    FitOuterSize();
    // Only the first argument is opened, and none when no plug-in is loaded.
    if (tag_ == -1 || arguments_.isEmpty())
        return;
    OpenImageFile(ExpandLongFileName(arguments_.first()));
}

QString TTessaneForm::ExpandLongFileName(const QString& name) {
    // Absolute and empty names pass through; relative ones are taken against the current
    // directory.
    if (name.isEmpty() || !QFileInfo(name).isRelative())
        return name;
    return QDir::current().absoluteFilePath(name);
}

// ---- Settings ---------------------------------------------------------------

void TTessaneForm::ReadSettings() {
    // Missing or non-numeric entries give the table's defaults; any non-zero number checks the
    // item.
    ui_->mmWrap->setChecked(settings_.ReadBool(kWrapSetting));
    ui_->mmBackUp->setChecked(settings_.ReadBool(kBackupSetting));
    ui_->mmNotExt->setChecked(settings_.ReadBool(kNotExtSetting));
    SetEncodingChoice(EncodingChoiceFromSetting(settings_.ReadInt(kEncodingSetting)));
    ShowLanguageChoice();
}

// The menu shows the stored choice, which may differ from the language in use until the next
// start.
void TTessaneForm::ShowLanguageChoice() {
    switch (LanguageChoiceFromSetting(settings_.ReadString(kLanguageSetting))) {
    case LanguageChoice::Japanese:
        ui_->mmLanguageJapanese->setChecked(true);
        break;
    case LanguageChoice::English:
        ui_->mmLanguageEnglish->setChecked(true);
        break;
    case LanguageChoice::Automatic:
        ui_->mmLanguageAuto->setChecked(true);
        break;
    }
}

// Only the on/off options and the encoding are written at close; the language and author name are
// stored at once by their own handlers.
void TTessaneForm::WriteSettings() {
    settings_.WriteBool(kWrapSetting, ui_->mmWrap->isChecked());
    settings_.WriteBool(kBackupSetting, ui_->mmBackUp->isChecked());
    settings_.WriteBool(kNotExtSetting, ui_->mmNotExt->isChecked());
    settings_.WriteInt(kEncodingSetting, static_cast<int>(CurrentEncodingChoice()));
}

EncodingChoice TTessaneForm::CurrentEncodingChoice() const {
    if (ui_->mmEncodingShiftJis->isChecked())
        return EncodingChoice::ShiftJis;
    if (ui_->mmEncodingUtf8->isChecked())
        return EncodingChoice::Utf8;
    return EncodingChoice::Automatic;
}

void TTessaneForm::SetEncodingChoice(EncodingChoice choice) {
    switch (choice) {
    case EncodingChoice::ShiftJis:
        ui_->mmEncodingShiftJis->setChecked(true);
        break;
    case EncodingChoice::Utf8:
        ui_->mmEncodingUtf8->setChecked(true);
        break;
    case EncodingChoice::Automatic:
        ui_->mmEncodingAuto->setChecked(true);
        break;
    }
}

// ---- Close --------------------------------------------------------------------

void TTessaneForm::mmExitClick() { close(); }

void TTessaneForm::closeEvent(QCloseEvent* event) {
    // A refused close keeps the window open and writes no settings.
    if (!ConfirmDiscard(MessageText(MsgUnsavedComment) + MessageText(MsgQuit))) {
        event->ignore();
        return;
    }
    WriteSettings();
    event->accept();
}

// ---- Document state -------------------------------------------------------

bool TTessaneForm::DocumentOpen() const { return !host_.FileName.empty(); }

void TTessaneForm::EnableFileCommands(bool on) {
    for (QAction* action : {ui_->mmFileSave, ui_->mmSaveAs, ui_->mmFileClose, ui_->mmTextLoad})
        action->setEnabled(on);
}

bool TTessaneForm::ConfirmDiscard(const QString& question) {
    // Nothing is asked when the comment is unedited or no document is open. Only IDNO refuses, and
    // a question box closed without an answer counts as No.
    if (!ui_->MemoComment->document()->isModified() || !DocumentOpen())
        return true;
    return MessageBoxStr(question, MsgCaptionConfirm, MbQuestion, this) != IDNO;
}

// The message with the file name put in for its "%s", literally.
QString TTessaneForm::FileNameMessage(int textId, const QString& fileName) const {
    // Only the first "%s" is replaced, and the name goes in literally, so a "%s" inside the name
    // stays. A text without a mark is returned unchanged.
    QString text = MessageText(textId);
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, QDir::toNativeSeparators(fileName));
    return text;
}

// The window as an untyped handle, the form the host and save calls take as their owner.
void* TTessaneForm::Owner() { return static_cast<QWidget*>(this); }

void TTessaneForm::ReportError(const QString& text) {
    ModalUi().MessageBox(this, text, QStringLiteral("Tessane"), MB_OK | MB_ICONHAND);
}

// ---- Open and close -------------------------------------------------------

bool TTessaneForm::OpenImageFile(const QString& name) {
    const int32_t result = host_.OpenFile(Owner(), ToHost(name), ui_->mmNotExt->isChecked());
    // A failed code is turned into its message through MessageForResult; ShowDocument is skipped,
    // so the panes keep their earlier contents.
    if (result != CPI_OK) {
        MessageBoxRes(MessageForResult(result), MsgCaptionWarning, MbWarning, this);
        return false;
    }
    ShowDocument();
    return true;
}

// The host's document in the panes, unmodified.
void TTessaneForm::ShowDocument() {
    // The comment is decoded by the menu's choice, and the encoding actually used is remembered
    // for saving edited text.
    const QByteArray comment(host_.Comment.data(), static_cast<qsizetype>(host_.Comment.size()));
    const DecodedText decoded = DecodeComment(comment, CurrentEncodingChoice());
    documentEncoding_ = decoded.encoding;
    statusLabel_->setText(FromHost(host_.FileName));
    ui_->MemoComment->setPlainText(decoded.text);
    // Cleared explicitly so that ConfirmDiscard and CommentBytesForSave treat the freshly shown
    // text as unedited.
    ui_->MemoComment->document()->setModified(false);
    const QByteArray info(host_.FileInfo.data(), static_cast<qsizetype>(host_.FileInfo.size()));
    // The description is always read with automatic detection, whatever the menu says.
    ui_->MemoFileInfo->setPlainText(DecodeComment(info, EncodingChoice::Automatic).text);
    EnableFileCommands(true);
}

void TTessaneForm::mmFileOpenClick() {
    if (!ConfirmDiscard(MessageText(MsgUnsavedComment) + MessageText(MsgOpenNewFile)))
        return;
    const QString name =
        ModalUi().OpenFileName(this, QString(), QtNameFilters(OpenFilterText(host_)).join(QStringLiteral(";;")));
    if (!name.isEmpty())
        OpenImageFile(name);
}

void TTessaneForm::mmFileCloseClick() {
    if (!ConfirmDiscard(MessageText(MsgUnsavedComment) + MessageText(MsgCloseFile)))
        return;
    // The host closes first, then the panes and status are emptied and the modified flag cleared,
    // so nothing asks about the closed document again.
    host_.CloseFile();
    ui_->MemoComment->clear();
    ui_->MemoComment->document()->setModified(false);
    ui_->MemoFileInfo->clear();
    statusLabel_->clear();
    EnableFileCommands(false);
}

void TTessaneForm::WMDropFiles(const QStringList& names) {
    if (tag_ == -1 || names.isEmpty())
        return;
    const QString name = names.first();
    // The test ignores case because DropExtension lowers the extension, so "A.TXT" loads as text.
    const bool textFile = DropExtension(name) == QLatin1String(".txt");
    // Loading a text file asks with its own message; opening an image puts the unsaved-comment
    // warning before the question.
    const QString question = textFile ? FileNameMessage(MsgLoadTextFileNamed, name)
                                      : MessageText(MsgUnsavedComment) + FileNameMessage(MsgOpenFileNamed, name);
    if (!ConfirmDiscard(question))
        return;
    if (textFile)
        LoadTextFile(name);
    else
        OpenImageFile(name);
}

// A drag that carries local files is the window's, wherever it is over.
bool TTessaneForm::HandleFileDrag(QEvent* event) {
    // DragEnter, DragMove and Drop events all derive from QDropEvent, so the cast holds for every
    // event type this is called with.
    auto* drop = static_cast<QDropEvent*>(event);
    const QList<QUrl> urls = drop->mimeData() ? drop->mimeData()->urls() : QList<QUrl>();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return false;
    // Without plug-ins the drag is refused but still consumed, so the panes do not insert the path
    // as text.
    if (tag_ == -1) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    // Enter and move only accept; only the drop itself opens the file.
    if (event->type() == QEvent::Drop)
        WMDropFiles({urls.first().toLocalFile()});
    return true;
}

void TTessaneForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!HandleFileDrag(event))
        QMainWindow::dragEnterEvent(event);
}

void TTessaneForm::dropEvent(QDropEvent* event) {
    if (!HandleFileDrag(event))
        QMainWindow::dropEvent(event);
}

// Watches both panes' viewports so that a file drag over them reaches HandleFileDrag; other events
// go on as usual.
bool TTessaneForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (HandleFileDrag(event))
            return true;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Save -----------------------------------------------------------------

void TTessaneForm::mmFileSaveClick() { SaveImageFile(FromHost(host_.FileName)); }

void TTessaneForm::mmSaveAsClick() {
    const QString filters = QtNameFilters(SaveFilterText(host_)).join(QStringLiteral(";;"));
    const QString name = ModalUi().SaveFileName(this, QString(), filters, FromHost(host_.FileName));
    if (!name.isEmpty())
        SaveImageFile(name);
}

// Gives false, after showing a warning, when the edited text has a character the document's
// encoding cannot hold; the caller then saves nothing.
bool TTessaneForm::CommentBytesForSave(QByteArray& bytes) {
    if (!ui_->MemoComment->document()->isModified()) {
        // Unedited: exactly the bytes the file held, whatever they are.
        bytes = QByteArray(host_.Comment.data(), static_cast<qsizetype>(host_.Comment.size()));
        return true;
    }
    // Edited text is encoded in documentEncoding_, and only the first "%s" of the warning takes
    // the offending character.
    const EncodedText encoded = EncodeComment(ui_->MemoComment->toPlainText(), documentEncoding_);
    if (!encoded.unencodable.isEmpty()) {
        QString text = MessageText(kMsgUnencodable);
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at >= 0)
            text.replace(at, 2, encoded.unencodable);
        MessageBoxStr(text, MsgCaptionWarning, MbWarning, this);
        return false;
    }
    bytes = encoded.bytes;
    return true;
}

void TTessaneForm::SaveImageFile(const QString& target) {
    QByteArray comment;
    if (!CommentBytesForSave(comment))
        return;
    // Copied by length, so zero bytes in the comment travel on to the pipeline.
    const std::string text(comment.constData(), static_cast<size_t>(comment.size()));
    tessane::SaveOptions options;
    options.makeBackup = ui_->mmBackUp->isChecked();
    options.keepTime = settings_.ReadBool(tessane::kKeepTimeSetting);
    // The new image is read back before it replaces anything, so a format
    // that cannot hold the whole text fails the save instead of cutting it.
    tessane::FileSteps realSteps;
    const SaveOutcome outcome =
        tessane::SaveImageFile(host_, Owner(), ToHost(target), text, options, fileSteps_ ? *fileSteps_ : realSteps,
                               tessane::CommentKeptCheck(host_, Owner(), text));
    // A save counts as failed when the code is not CPI_OK, or when the pipeline named a message
    // even with a good code.
    if (outcome.code != CPI_OK || outcome.messageId != 0) {
        MessageBoxStr(SaveFailureText(outcome), MsgCaptionWarning, MbWarning, this);
        return;
    }
    MessageBoxRes(MsgSaved, MsgCaptionConfirm, MbNotice, this);
    // Opening the saved file again refreshes the host, panes and status from what is now on disk
    // and clears the modified flag.
    OpenImageFile(target);
}

// ---- Text files and templates ------------------------------------------

bool TTessaneForm::ReadTextFile(const QString& path, QString& text) {
    QFile file(path);
    // Open failures and read failures are both shown with the path and Qt's error text, and both
    // give false.
    if (!file.open(QIODevice::ReadOnly)) {
        ReportError(QDir::toNativeSeparators(path) + QLatin1Char('\n') + file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ReportError(QDir::toNativeSeparators(path) + QLatin1Char('\n') + file.errorString());
        return false;
    }
    text = DecodeComment(CutAtZeroByte(bytes), CurrentEncodingChoice()).text;
    return true;
}

// "template.txt": the user's own copy when there is one, else the program's.
QString TTessaneForm::TemplatePath() const {
    const std::string named = ToHost(programDirectory_ + QStringLiteral("template.txt"));
    // 4096 bytes beyond the name's own length give room for a longer located path.
    std::vector<char> located(named.size() + 4096);
    const DWORD length = TsnLocateProgramFile(named.c_str(), located.data(), static_cast<DWORD>(located.size()));
    // Zero means nothing was located, and a length at or past the buffer size means the answer did
    // not fit; both fall back to the program directory's file.
    if (length == 0 || length >= located.size())
        return FromHost(named);
    return FromHost(std::string(located.data(), length));
}

void TTessaneForm::LoadTextFile(const QString& name) {
    QString text;
    if (!ReadTextFile(name, text))
        return;
    ui_->MemoComment->setPlainText(text);
    // Marked as modified so that a save encodes this text instead of writing back the file's old
    // bytes.
    ui_->MemoComment->document()->setModified(true);
}

void TTessaneForm::mmTextLoadClick() {
    if (!ConfirmDiscard(MessageText(MsgLoadTextFile)))
        return;
    const QString filters = QtNameFilters(MessageText(MsgFilterTextFiles)).join(QStringLiteral(";;"));
    // The "txt" suffix makes a name typed without an extension open its .txt file.
    const QString name = ModalUi().OpenFileName(this, tr("ﾃｷｽﾄﾌｧｲﾙを読み込む"), filters, QStringLiteral("txt"));
    if (!name.isEmpty())
        LoadTextFile(name);
}

void TTessaneForm::mmTemplateClick() {
    QString text;
    try {
        if (!ReadTextFile(TemplatePath(), text))
            return;
    } catch (const std::bad_alloc&) {
        MessageBoxRes(MsgMemoryError, MsgCaptionWarning, MbWarning, this);
        return;
    }
    // Every line ends with a line break, the last one too.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    QTextDocument* document = ui_->MemoComment->document();
    // The insertion is outside the undo history: undo cannot take it back.
    document->setUndoRedoEnabled(false);
    QTextCursor cursor = ui_->MemoComment->textCursor();
    // The template goes in at the cursor and replaces any selection.
    cursor.insertText(text);
    ui_->MemoComment->setTextCursor(cursor);
    // Turning undo off also cleared the earlier history, so after this no undo reaches back past
    // the insertion.
    document->setUndoRedoEnabled(true);
    // Marked as modified so that closing asks first and saving encodes the pane.
    document->setModified(true);
}

// ---- Edit commands --------------------------------------------------------

// The pane the edit commands act on: the description pane when it has the
// focus, the comment pane in every other case.
QPlainTextEdit* TTessaneForm::ActiveMemo() const {
    // Focus anywhere else, such as on the toolbar, counts as the comment pane.
    return focusWidget() == ui_->MemoFileInfo ? ui_->MemoFileInfo : ui_->MemoComment;
}

void TTessaneForm::mmUndoClick() {
    // Commands that change text act only on the comment pane; copy and select all also work in the
    // description pane.
    if (ActiveMemo() == ui_->MemoComment)
        ui_->MemoComment->undo();
}

void TTessaneForm::mmCutClick() {
    if (ActiveMemo() == ui_->MemoComment)
        ui_->MemoComment->cut();
}

void TTessaneForm::mmCopyClick() { ActiveMemo()->copy(); }

void TTessaneForm::mmPasteClick() {
    if (ActiveMemo() == ui_->MemoComment)
        ui_->MemoComment->paste();
}

void TTessaneForm::mmDeleteClick() {
    if (ActiveMemo() == ui_->MemoComment)
        ui_->MemoComment->textCursor().removeSelectedText();
}

void TTessaneForm::mmSelectAllClick() { ActiveMemo()->selectAll(); }

// ---- Options --------------------------------------------------------------

void TTessaneForm::ApplyWordWrap() {
    const bool wrap = ui_->mmWrap->isChecked();
    // Wrapping at the pane's width leaves nothing to scroll sideways, so the horizontal bar is
    // hidden; the vertical one is always shown.
    ui_->MemoComment->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    ui_->MemoComment->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    ui_->MemoComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// The action has toggled its own check mark already.
void TTessaneForm::mmWrapClick() { ApplyWordWrap(); }
void TTessaneForm::mmBackUpClick() {}
void TTessaneForm::mmNotExtClick() {}

// An unedited comment is shown again as the new choice reads it; an edited
// one keeps its text and is saved in the new encoding.
void TTessaneForm::mmEncodingClick() {
    // With no document only the check mark changes.
    if (!DocumentOpen())
        return;
    if (ui_->MemoComment->document()->isModified()) {
        const QByteArray comment(host_.Comment.data(), static_cast<qsizetype>(host_.Comment.size()));
        // The edited text stays; only the encoding it will be saved in is worked out again from
        // the file's original bytes under the new choice.
        documentEncoding_ = DetectEncoding(comment, CurrentEncodingChoice());
        return;
    }
    // Unedited: the comment is decoded again and shown afresh.
    ShowDocument();
}

// Stored at once, not at close: the choice is for the next start, and the
// notice says so.
void TTessaneForm::mmLanguageClick() {
    LanguageChoice choice = LanguageChoice::Automatic;
    if (ui_->mmLanguageJapanese->isChecked())
        choice = LanguageChoice::Japanese;
    else if (ui_->mmLanguageEnglish->isChecked())
        choice = LanguageChoice::English;
    // Picking the stored choice again writes nothing and shows no notice.
    if (choice == LanguageChoiceFromSetting(settings_.ReadString(kLanguageSetting)))
        return;
    settings_.WriteString(kLanguageSetting, LanguageSettingValue(choice));
    MessageBoxRes(kMsgLanguageAtNextStart, MsgCaptionInformation, MbInformation, this);
}

void TTessaneForm::mmAuthorClick() {
    // The name is kept as UTF-8: read with fromUtf8 and written with toStdString.
    QString name = QString::fromUtf8(settings_.ReadString(kAuthorNameSetting));
    if (!ModalUi().InputText(this, MessageText(MsgAuthorCaption), MessageText(MsgAuthorPrompt), name,
                             kAuthorMaxLength))
        return;
    settings_.WriteString(kAuthorNameSetting, name.left(kAuthorMaxLength).toStdString());
}

void TTessaneForm::mmAboutPluginClick() {
    try {
        // The plug-in dialog is modal and lives only for this call; running out of memory while
        // building it gives the memory message.
        TPlugInForm form(host_, this);
        form.exec();
    } catch (const std::bad_alloc&) {
        MessageBoxRes(MsgMemoryError, MsgCaptionWarning, MbWarning, this);
    }
}

void TTessaneForm::mmAboutClick() {
    MessageBoxStr(QString::fromUtf8(kAboutText), MsgCaptionInformation, MbInformation, this);
}

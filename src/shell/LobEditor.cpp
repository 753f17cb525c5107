/*
 * Shows one large column value of one row in a modal dialog and writes changes back. The field,
 * table names and row id must be in place before FormShow, which runs once and branches by field
 * type. CLOB and LONG text goes into an editor pane, and the lines loaded there are kept both to
 * detect changes on OK and to restore the row when a write fails. A BLOB is copied to a temporary
 * file, whose detected kind selects the hex, picture or text tab; it is replaced directly from a
 * chosen file, not through OK. Handlers can stand in for the modal loops of the editor and its
 * file dialogs.
 */
#include "shell/LobEditor.h"

#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/LobWrites.h"
#include "core/ObjectActions.h"
#include "core/Settings.h"
#include "oci/OCIFields.h"
#include "platform/IniFile.h"
#include "platform/TextFiles.h"
#include "shell/Main.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace zelvar::sqleditor {

namespace {
// Built on first use and empty at the start; an empty handler makes runLobEditor use exec().
LobEditorHandler& editorHandler()
{
    static LobEditorHandler handler;
    return handler;
}
LobFileDialogHandler& fileHandler()
{
    static LobFileDialogHandler handler;
    return handler;
}
// A QPointer turns null by itself when the dialog is destroyed, so openLobEditor cannot return a
// dangling pointer.
QPointer<TfrmLobEditor>& shownEditor()
{
    static QPointer<TfrmLobEditor> editor;
    return editor;
}
} // namespace

LobEditorHandler setLobEditorHandler(LobEditorHandler handler)
{
    // The moved-from function is in an unspecified state until the next line assigns it. Returning
    // the earlier handler allows the caller to restore it.
    LobEditorHandler previous = std::move(editorHandler());
    editorHandler() = std::move(handler);
    return previous;
}

void runLobEditor(TfrmLobEditor& editor)
{
    shownEditor() = &editor;
    // The destructor clears the shown editor on every way out of this function, including the
    // early return and an exception.
    struct Forget {
        ~Forget() { shownEditor() = nullptr; }
    } forget;
    if (editorHandler()) {
        // Without exec() there is no show event, so the content is loaded here before the handler
        // runs. FShown keeps a later show event from loading it again.
        editor.FormShow();
        editorHandler()(editor);
        return;
    }
    editor.exec();
}

qsizetype qualifierDot(const QString& name)
{
    // Finds the dot between owner and name, skipping dots inside double quotes. In "A.B".C the dot
    // at index 2 is quoted, the quote closes at index 4, and the result is 5. A doubled quote
    // inside a quoted name flips the state twice and so changes nothing. Without a separating dot
    // the result is -1.
    bool quoted = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i) == u'"') quoted = !quoted;
        if (name.at(i) == u'.' && !quoted) return i;
    }
    return -1;
}

TfrmLobEditor* openLobEditor()
{
    return shownEditor();
}

LobFileDialogHandler setLobFileDialogHandler(LobFileDialogHandler handler)
{
    LobFileDialogHandler previous = std::move(fileHandler());
    fileHandler() = std::move(handler);
    return previous;
}

QString runLobFileDialog(QFileDialog& dialog)
{
    // An empty string stands for "nothing chosen" on both paths, and the callers test for exactly
    // that.
    if (fileHandler()) return fileHandler()(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace zelvar::sqleditor

using namespace zelvar::sqleditor;

namespace {

const QString txtFilter = QStringLiteral("テキストファイル (*.TXT)|*.TXT|すべてのファイル (*.*)|*.*");
const QString bmpFilter = QStringLiteral("ビットマップ (*.BMP)|*.BMP|Jpeg (*.JPG)|*.JPG|テキストファイル "
                                         "(*.TXT)|*.TXT|すべてのファイル (*.*)|*.*");

// "caption|pattern|caption|pattern" as the name filters of a file dialog.
QStringList nameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Parts are taken in pairs; a last caption without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString caption = parts.at(i);
        // The caption already names its pattern in brackets; the dialog reads that part.
        const QString pattern = parts.at(i + 1).toLower() + u' ' + parts.at(i + 1);
        // Puts the lower-case spelling beside the original: "Jpeg (*.JPG)" with the pattern
        // "*.JPG" becomes "Jpeg (*.jpg *.JPG)". The replacement works only when the caption
        // contains the pattern literally, so new filter strings must repeat it in the brackets.
        caption.replace(parts.at(i + 1), pattern);
        out << caption;
    }
    return out;
}

QFileDialog* fileDialog(QWidget* owner, const char* name, bool save, const QString& filter,
                        const QString& suffix)
{
    // Owned by the dialog passed as owner. Each one is built once and reused for every call, so
    // settings made on it persist.
    auto* d = new QFileDialog(owner);
    d->setObjectName(QLatin1String(name));
    // Qt wants this option set before the other properties, and the labels below are meant for
    // Qt's own dialog.
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; opening insists on an existing file.
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d->setNameFilters(nameFilters(filter));
    // Added to a name typed without an extension, so "data" is saved as "data.TXT" with the suffix
    // TXT.
    d->setDefaultSuffix(suffix);
    d->setWindowTitle(save ? QStringLiteral("名前を付けて保存") : QStringLiteral("ファイルを開く"));
    d->setLabelText(QFileDialog::LookIn, QStringLiteral("場所:"));
    d->setLabelText(QFileDialog::FileName, QStringLiteral("ファイル名:"));
    d->setLabelText(QFileDialog::FileType, QStringLiteral("ファイルの種類:"));
    d->setLabelText(QFileDialog::Accept, save ? QStringLiteral("保存") : QStringLiteral("開く"));
    d->setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
    return d;
}

TEditorEx* textPane(QWidget* parent, const char* name)
{
    auto* e = new TEditorEx(parent);
    e->setObjectName(QLatin1String(name));
    e->setWrapMode(QsciScintilla::WrapWord);
    e->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1L);
    // Replaces the editor's built-in menu by a signal, which buildForm connects to EditorPopup.
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    // The parent must already have a layout; page() installs one, so pages are created before
    // their panes.
    parent->layout()->addWidget(e);
    return e;
}

QWidget* page(QTabWidget* tabs, const char* name, const QString& caption, int tag)
{
    auto* w = new QWidget(tabs);
    w->setObjectName(QLatin1String(name));
    w->setProperty("Tag", tag);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(2, 2, 2, 2);
    tabs->addTab(w, caption);
    return w;
}

// The text of a pane as lines (a last empty line is no line of its own).
QStringList paneLines(const TEditorEx* pane)
{
    // Brings pane text into the same form as FLoadedLines, so that btnOKClick can compare the two.
    // "a\r\nb\r\n" splits into "a", "b" and an empty piece, which is dropped. Only one such piece
    // goes: a blank line before it stays. An empty pane gives an empty list.
    QString text = pane->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// A temporary file of the program's TEMP folder, unique to this use and removed when
// it goes out of scope.
std::unique_ptr<QTemporaryFile> newTempFile()
{
    const QString folder = BaseFolder + QStringLiteral("TEMP");
    QDir().mkpath(folder);
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/BLOB_XXXXXX.DAT"));
    // When the program's own folder cannot take the file, a second object in the system's
    // temporary folder replaces it.
    if (!file->open()) file = std::make_unique<QTemporaryFile>();
    // Opens only the fallback, as the first file is already open if it succeeded. Failure is
    // thrown, and both callers turn it into their error message.
    if (!file->isOpen() && !file->open()) throw std::runtime_error("no temporary file");
    return file;
}

bool saveFieldToFile(const TField* field, QFileDevice& file)
{
    const QByteArray bytes = field->AsBytes();
    // Truncated and rewound first, so no bytes of earlier content remain behind a shorter value.
    file.resize(0);
    file.seek(0);
    if (file.write(bytes) != bytes.size()) return false;
    // Callers read the file again by its name while this object is still open, so buffered bytes
    // have to reach the file now.
    return file.flush();
}

} // namespace

TfrmLobEditor::TfrmLobEditor(QWidget* owner) : QDialog(owner)
{
    // FormCreate applies settings to the panes, so the widgets have to exist first.
    buildForm();
    FormCreate();
}

TfrmLobEditor::~TfrmLobEditor()
{
    // Called from the destructor body, while the window geometry can still be read. The placement
    // is therefore stored however the dialog was closed.
    FormDestroy();
}

void TfrmLobEditor::buildForm()
{
    setObjectName(QStringLiteral("frmLobEditor"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    pcLob = new QTabWidget(this);
    pcLob->setObjectName(QStringLiteral("pcLob"));
    root->addWidget(pcLob, 1);
    tabClob = page(pcLob, "tabClob", QStringLiteral(" 文字列 "), 1);
    TextEditor = textPane(tabClob, "TextEditor");
    tabBinary = page(pcLob, "tabBinary", QStringLiteral(" バイナリ値 "), 2);
    BinaryEditor = textPane(tabBinary, "BinaryEditor");
    BinaryEditor->setReadOnly(true);
    tabBlob = page(pcLob, "tabBlob", QStringLiteral(" イメージ "), 3);
    sbBlob = new QScrollArea(tabBlob);
    sbBlob->setObjectName(QStringLiteral("sbBlob"));
    sbBlob->setAlignment(Qt::AlignCenter);
    // Created without a parent because setWidget hands the label over to the scroll area.
    imgBlob = new QLabel;
    imgBlob->setObjectName(QStringLiteral("imgBlob"));
    sbBlob->setWidget(imgBlob);
    tabBlob->layout()->addWidget(sbBlob);

    tabOthers = page(pcLob, "tabOthers", QStringLiteral(" データの登録と保存 "), 4);
    // The cast depends on page() installing a QVBoxLayout; a different layout type there would
    // break it.
    auto* others = static_cast<QVBoxLayout*>(tabOthers->layout());
    others->setContentsMargins(24, 24, 24, 24);
    others->setSpacing(10);
    auto* lblTitle = new QLabel(QStringLiteral("ＢＬＯＢデータの登録／保存をします。"), tabOthers);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    others->addWidget(lblTitle);
    others->addWidget(
        new QLabel(QStringLiteral("外部ファイルの内容を、ＢＬＯＢ項目に登録します。"), tabOthers));
    btnLoadToFile = new QPushButton(QStringLiteral("  ファイルの内容を、項目にセット"), tabOthers);
    btnLoadToFile->setObjectName(QStringLiteral("btnLoadToFile"));
    others->addWidget(btnLoadToFile, 0, Qt::AlignLeft);
    others->addSpacing(12);
    others->addWidget(new QLabel(
        QStringLiteral("ＢＬＯＢ項目の内容を、外部ファイルに出力することもできます。"), tabOthers));
    btnSaveToFile = new QPushButton(QStringLiteral("  項目の内容を、ファイルに保存   "), tabOthers);
    btnSaveToFile->setObjectName(QStringLiteral("btnSaveToFile"));
    others->addWidget(btnSaveToFile, 0, Qt::AlignLeft);
    others->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("登録(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setProperty("HelpContext", 58);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    root->addLayout(buttons);

    EditorPopup = new QMenu(this);
    EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    const auto item = [this](const char* name, const QString& text, const char* keys = nullptr) {
        QAction* a = EditorPopup->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (keys) a->setShortcut(QKeySequence(QLatin1String(keys)));
        return a;
    };
    Open1 = item("Open1", QStringLiteral("開く..."), "Ctrl+O");
    SaveAs1 = item("SaveAs1", QStringLiteral("名前を付けて保存..."), "Ctrl+S");
    EditorPopup->addSeparator();
    Undo1 = item("Undo1", QStringLiteral("取り消し(&Z)"));
    Redo1 = item("Redo1", QStringLiteral("取り消しを戻す(&H)"));
    EditorPopup->addSeparator();
    Copy1 = item("Copy1", QStringLiteral("コピー(&C)"));
    Cut1 = item("Cut1", QStringLiteral("切り取り(&X)"));
    Paste1 = item("Paste1", QStringLiteral("貼り付け(&V)"));
    SelAll1 = item("SelAll1", QStringLiteral("すべてを選択(&S)"));
    EditorPopup->addSeparator();
    Option1 = item("Option1", QStringLiteral("オプション(&O)..."), "Alt+F7");

    // The text pair serves the pane's open and save commands; the bitmap pair serves loading and
    // saving the whole BLOB.
    OpenDialog_Txt = fileDialog(this, "OpenDialog_Txt", false, txtFilter, QStringLiteral("TXT"));
    SaveDialog_Txt = fileDialog(this, "SaveDialog_Txt", true, txtFilter, QStringLiteral("TXT"));
    OpenDialog_Bmp = fileDialog(this, "OpenDialog_Bmp", false, bmpFilter, QStringLiteral("BMP"));
    SaveDialog_Bmp = fileDialog(this, "SaveDialog_Bmp", true, bmpFilter, QStringLiteral("BMP"));

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(btnLoadToFile, &QPushButton::clicked, this, [this] { btnLoadToFileClick(); });
    connect(btnSaveToFile, &QPushButton::clicked, this, [this] { btnSaveToFileClick(); });
    // Enables OK on an edit. showText and the text branch of showBlob block this signal while they
    // fill the pane.
    connect(TextEditor, &QsciScintilla::textChanged, this, [this] { TextEditorChange(); });
    for (TEditorEx* pane : {TextEditor, BinaryEditor}) {
        connect(pane, &QWidget::customContextMenuRequested, this,
                [this, pane](const QPoint& p) { EditorPopup->popup(pane->mapToGlobal(p)); });
        connect(pane, &QsciScintillaBase::SCN_DOUBLECLICK, this, [pane](int, int, int) {
            if (frmMain) frmMain->SelectEditorToken(pane);
        });
        // Keeps the two entries in step with the selection. EditorPopupPopup sets them again when
        // the menu opens, then also taking the read-only state into account.
        connect(pane, &QsciScintilla::selectionChanged, this, [this, pane] {
            const bool selected = pane->hasSelectedText();
            Copy1->setVisible(selected);
            Cut1->setVisible(selected);
        });
    }
    // Only the text pane gets the extra keys of TextEditorKeyDown; the hex pane keeps the editor's
    // own handling.
    TextEditor->installEventFilter(this);
    connect(EditorPopup, &QMenu::aboutToShow, this, [this] { EditorPopupPopup(); });
    connect(Open1, &QAction::triggered, this, [this] { Open1Click(); });
    connect(SaveAs1, &QAction::triggered, this, [this] { SaveAs1Click(); });
    // The pane is looked up when the command fires, not when it is connected, because the current
    // tab can change in between.
    connect(Undo1, &QAction::triggered, this, [this] { ActivePageEditor()->undo(); });
    connect(Redo1, &QAction::triggered, this, [this] { ActivePageEditor()->redo(); });
    connect(Copy1, &QAction::triggered, this, [this] { ActivePageEditor()->copy(); });
    connect(Cut1, &QAction::triggered, this, [this] { ActivePageEditor()->cut(); });
    connect(Paste1, &QAction::triggered, this, [this] { ActivePageEditor()->paste(); });
    connect(SelAll1, &QAction::triggered, this, [this] { ActivePageEditor()->selectAll(); });
    connect(Option1, &QAction::triggered, this, [this] { Option1Click(); });
}

// --- placement ---------------------------------------------------------------------------------

TfrmLobEditor::TPlacement TfrmLobEditor::LoadPlacement()
{
    TPlacement p;
    std::unique_ptr<TCustomIniFile> ini = OpenConfigIni();
    // Without a configuration file the defaults of TPlacement itself apply.
    if (!ini) return p;
    const QString section = QStringLiteral("ShowLob");
    p.Maximized = ini->ReadBool(section, QStringLiteral("Maximized"), false);
    p.Top = ini->ReadInteger(section, QStringLiteral("Top"), 30);
    p.Left = ini->ReadInteger(section, QStringLiteral("Left"), 30);
    // A height and width of 0 mean that no size was stored, which makes ApplyPlacement centre the
    // window.
    p.Height = ini->ReadInteger(section, QStringLiteral("Height"), 0);
    p.Width = ini->ReadInteger(section, QStringLiteral("Width"), 0);
    return p;
}

void TfrmLobEditor::SavePlacement(const TPlacement& p)
{
    std::unique_ptr<TCustomIniFile> ini = OpenConfigIni();
    if (!ini) return;
    const QString section = QStringLiteral("ShowLob");
    ini->WriteBool(section, QStringLiteral("Maximized"), p.Maximized);
    ini->WriteInteger(section, QStringLiteral("Top"), p.Top);
    ini->WriteInteger(section, QStringLiteral("Left"), p.Left);
    ini->WriteInteger(section, QStringLiteral("Height"), p.Height);
    ini->WriteInteger(section, QStringLiteral("Width"), p.Width);
    ini->UpdateFile();
}

void TfrmLobEditor::ApplyPlacement(const TPlacement& p)
{
    // Each missing dimension gets its default separately. Only when both are missing are the
    // stored Left and Top ignored.
    const int width = p.Width != 0 ? p.Width : 715;
    const int height = p.Height != 0 ? p.Height : 550;
    if (p.Width == 0 && p.Height == 0) {
        // Centred on the main window (on the screen when there is none).
        QRect area;
        if (frmMain)
            area = frmMain->frameGeometry();
        else if (const QScreen* s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
        // With the centre at (960, 540) and the default 715 x 550, the corner lands at (603, 265),
        // as 715 / 2 is cut to 357.
        setGeometry(area.center().x() - width / 2, area.center().y() - height / 2, width, height);
    } else {
        setGeometry(p.Left, p.Top, width, height);
    }
    // Set after the geometry, so that the size given above is what the window returns to when it
    // is no longer maximised.
    if (p.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

TfrmLobEditor::TPlacement TfrmLobEditor::CapturePlacement() const
{
    TPlacement p;
    p.Maximized = isMaximized();
    // A maximised window reports its normal geometry, so the stored size is the one to restore,
    // not that of the full screen. Position and size exclude the frame here and in setGeometry
    // alike, so the window does not drift by the frame's thickness from one opening to the next.
    const QRect g = isMaximized() ? normalGeometry() : geometry();
    p.Top = g.top();
    p.Left = g.left();
    p.Height = g.height();
    p.Width = g.width();
    return p;
}

// --- life cycle ------------------------------------------------------------------------------------

void TfrmLobEditor::FormCreate()
{
    ApplyPlacement(LoadPlacement());
    assignEditorProperties();
    FLoadedLines.clear();
}

void TfrmLobEditor::assignEditorProperties()
{
    // Without a main window the panes keep the settings from textPane. Runs again after the
    // options dialog is accepted, so it must be repeatable.
    if (!frmMain || !frmMain->EditorProp) return;
    // The panes take the shared editor settings without the SQL keyword colouring.
    TEditorExProp prop;
    prop.Assign(frmMain->EditorProp);
    prop.setReserveWords({});
    prop.AssignTo(TextEditor);
    prop.AssignTo(BinaryEditor);
    // Word wrap is set again after AssignTo, so it holds whatever the shared settings brought
    // along.
    TextEditor->setWrapMode(QsciScintilla::WrapWord);
    BinaryEditor->setWrapMode(QsciScintilla::WrapWord);
}

void TfrmLobEditor::FormDestroy()
{
    SavePlacement(CapturePlacement());
    FLoadedLines.clear();
}

void TfrmLobEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // On the handler path FormShow has already run before any show event; FShown keeps the load to
    // a single time.
    if (!FShown) FormShow();
}

int TfrmLobEditor::FieldTypeCode() const
{
    // Reduces the field type to the codes the rest of the dialog compares. Other types pass
    // through as their own number, and 0 stands for a missing field; FormShow sends anything but
    // the BLOB code to showText.
    if (!FField) return 0;
    switch (FField->DataType()) {
    case ftMemo:
        return ftMemoCode;
    case ftOraBlob:
        return ftBlobCode;
    case ftOraClob:
        return ftClobCode;
    default:
        return int(FField->DataType());
    }
}

QString TfrmLobEditor::BuildCaption() const
{
    const int type = FieldTypeCode();
    // Whatever is neither memo nor BLOB is titled CLOB, a missing field included. A read-only CLOB
    // named NOTE gives "CLOB項目の編集 - NOTE [読み取り専用]".
    const QString kind = type == ftMemoCode   ? QStringLiteral("MEMO")
                         : type == ftBlobCode ? QStringLiteral("BLOB")
                                              : QStringLiteral("CLOB");
    QString caption = QStringLiteral("%1項目の編集").arg(kind);
    if (FField) caption += QStringLiteral(" - ") + FField->DisplayName();
    if (!FEditable) caption += QStringLiteral(" [読み取り専用]");
    return caption;
}

void TfrmLobEditor::FormShow()
{
    if (FShown) return;
    // Set before loading, so that a show event arriving meanwhile does not start a second load.
    FShown = true;
    setWindowTitle(BuildCaption());
    const QString dataFolder = BaseFolder + QStringLiteral("DATA");
    for (QFileDialog* d : {OpenDialog_Txt, SaveDialog_Txt, OpenDialog_Bmp, SaveDialog_Bmp})
        d->setDirectory(dataFolder);
    if (FieldTypeCode() == ftBlobCode)
        showBlob();
    else
        showText();
}

void TfrmLobEditor::showText()
{
    // Stays off until TextEditorChange reports an edit or a file is opened into the pane.
    btnOK->setEnabled(false);
    for (QWidget* w : {tabBinary, tabBlob, tabOthers})
        pcLob->setTabVisible(pcLob->indexOf(w), false);
    pcLob->setTabVisible(pcLob->indexOf(tabClob), true);
    pcLob->setCurrentWidget(tabClob);
    TextEditor->setReadOnly(!FEditable);
    // Serves CLOB and LONG fields alike. The loaded lines are both the baseline for the comparison
    // in btnOKClick and the text put back after a failed write.
    if (!LoadClobIntoLines(FField, FLoadedLines)) {
        ShowMsg(QStringLiteral("ＣＬＯＢ項目の取得に失敗しました！"), 1);
    } else {
        // Filling the pane is not an edit; without the block textChanged would run
        // TextEditorChange.
        const QSignalBlocker block(TextEditor);
        TextEditor->setText(FLoadedLines.join(u'\n'));
    }
    btnOK->setEnabled(false);
    TextEditor->setCursorPosition(0, 0);
}

void TfrmLobEditor::showBlob()
{
    // A BLOB is not written through OK but by btnLoadToFileClick, so the button is taken away.
    btnOK->setVisible(false);
    // With no value there is nothing to show or save: only the load and save tab remains, and
    // loading a file is still possible when the field is editable.
    if (!FField || FField->IsNull()) {
        for (QWidget* w : {tabClob, tabBinary, tabBlob})
            pcLob->setTabVisible(pcLob->indexOf(w), false);
        btnLoadToFile->setEnabled(FEditable);
        btnSaveToFile->setEnabled(false);
        pcLob->setCurrentWidget(tabOthers);
        return;
    }
    try {
        // The kind check and the viewers below work on a file path, so the value is written out
        // first. The file goes when this block ends, so everything needed from it is read inside.
        std::unique_ptr<QTemporaryFile> temp = newTempFile();
        if (!saveFieldToFile(FField, *temp)) throw std::runtime_error("write");
        const QString path = temp->fileName();
        const int kind = GetGraphicFileKind(path);
        // The kind picks one content tab: 0 the hex dump, 1 a JPEG, 2 a BMP, 3 text. The load and
        // save tab stays visible beside it.
        pcLob->setTabVisible(pcLob->indexOf(tabClob), kind == 3);
        pcLob->setTabVisible(pcLob->indexOf(tabBinary), kind == 0);
        pcLob->setTabVisible(pcLob->indexOf(tabBlob), kind == 1 || kind == 2);
        btnLoadToFile->setEnabled(FEditable);
        btnSaveToFile->setEnabled(true);
        if (kind == 0) {
            pcLob->setCurrentWidget(tabBinary);
            QStringList lines;
            HexDumpFile(path, lines);
            BinaryEditor->setText(lines.join(u'\n'));
        } else if (kind == 1 || kind == 2) {
            pcLob->setTabText(pcLob->indexOf(tabBlob), kind == 1 ? QStringLiteral(" JPEG イメージ ")
                                                                 : QStringLiteral(" BMP イメージ "));
            QImageReader reader(path, kind == 1 ? "jpeg" : "bmp");
            const QImage image = reader.read();
            // A picture recognised by kind but not decodable ends in the same failure message as a
            // failed read.
            if (image.isNull()) throw std::runtime_error("picture");
            imgBlob->setPixmap(QPixmap::fromImage(image));
            // The scroll area does not resize its widget by default, so the label needs the
            // picture's size to be scrolled in full.
            imgBlob->resize(image.size());
            pcLob->setCurrentWidget(tabBlob);
        } else {
            pcLob->setCurrentWidget(tabClob);
            // Text found in a BLOB is for viewing only, whatever FEditable says, since btnOKClick
            // writes no BLOB.
            TextEditor->setReadOnly(true);
            const QStringList lines = zelvar::platform::loadTextLines(path);
            const QSignalBlocker block(TextEditor);
            TextEditor->setText(lines.join(u'\n'));
            TextEditor->setCursorPosition(0, 0);
        }
    } catch (...) {
        ShowMsg(QStringLiteral("ＢＬＯＢ項目の取得に失敗しました！"), 1);
    }
}

// --- writes ----------------------------------------------------------------------------------------

QString TfrmLobEditor::writerTable() const
{
    using zelvar::core::actionName;
    using zelvar::core::actionQualified;
    // The init calls take this one combined name, while the write calls take owner and table
    // separately.
    return FOwnerName.isEmpty() ? actionName(FTableName) : actionQualified(FOwnerName, FTableName);
}

void TfrmLobEditor::btnOKClick()
{
    if (FEditable && FField) {
        const int type = FieldTypeCode();
        const QString column = FField->FieldName();
        // Compared line by line with the loaded text; if they are equal, nothing is written and
        // the dialog just closes.
        const QStringList lines = paneLines(TextEditor);
        if (type == ftClobCode && lines != FLoadedLines) {
            // Lines are stored with CR LF between them and none after the last, so "a" and "b"
            // become "a\r\nb".
            const QString text = lines.join(QStringLiteral("\r\n"));
            // The column is initialised before its text is written. For an empty text this first
            // step is the whole update.
            if (InitClobColumn(writerTable(), column, FRowId) && !text.isEmpty()) {
                BeginWaitCursor(0);
                const bool ok = WriteClobText(FOwnerName, FTableName, column, text, FRowId);
                if (!ok) {
                    // The row gets its earlier text back.
                    InitClobColumn(writerTable(), column, FRowId);
                    WriteClobText(FOwnerName, FTableName, column, FLoadedLines.join(QStringLiteral("\r\n")),
                                  FRowId);
                }
                // Ended before the message box, so the user does not answer it under a wait
                // cursor.
                EndWaitCursor();
                if (!ok)
                    ShowMsg(QStringLiteral("ＣＬＯＢ項目の更新に失敗しました！\r\n更新前の状態に戻します。"),
                            1);
            }
        } else if (type == ftMemoCode && lines != FLoadedLines) {
            BeginWaitCursor(0);
            const bool ok = UpdateLongColumn(FOwnerName, FTableName, column, lines, FRowId);
            // LONG columns take the line list in a single call with no init step; the earlier
            // lines are put back through the same call.
            if (!ok) UpdateLongColumn(FOwnerName, FTableName, column, FLoadedLines, FRowId);
            EndWaitCursor();
            if (!ok)
                ShowMsg(QStringLiteral("ＬＯＮＧ項目の更新に失敗しました！\r\n更新前の状態に戻します。"), 1);
        }
    }
    accept();
}

void TfrmLobEditor::TextEditorChange()
{
    const int type = FieldTypeCode();
    // Text shown from a BLOB does not enable OK, as only CLOB and LONG fields are written there.
    btnOK->setEnabled(FEditable && (type == ftClobCode || type == ftMemoCode));
}

void TfrmLobEditor::btnLoadToFileClick()
{
    const QString file = runLobFileDialog(*OpenDialog_Bmp);
    if (!file.isEmpty() && FField) {
        const QString column = FField->FieldName();
        try {
            std::unique_ptr<QTemporaryFile> previous;
            // The old value is copied before the column is touched, as the init call comes before
            // the write. A null field has nothing to copy, and so nothing is written back after a
            // failure.
            if (!FField->IsNull()) {
                previous = newTempFile();
                // An incomplete copy is dropped, so that a truncated value is not written back as
                // the old one.
                if (!saveFieldToFile(FField, *previous)) previous.reset();
            }
            bool ok = InitBlobColumn(writerTable(), column, FRowId);
            if (ok) {
                BeginWaitCursor(0);
                // Caught here rather than by the outer block, so that the wait cursor is ended and
                // the old value is restored after an exception too.
                try {
                    ok = WriteBlobFromFile(FOwnerName, FTableName, column, file, FRowId);
                } catch (...) {
                    ok = false;
                }
                EndWaitCursor();
            }
            if (ok) {
                ShowMsg(QStringLiteral("ファイル(%1) の内容を、項目にセットしました。").arg(file), 0);
            } else {
                if (previous) {
                    // Restoring repeats the same two steps, init and then write, with the
                    // temporary file as the source.
                    InitBlobColumn(writerTable(), column, FRowId);
                    WriteBlobFromFile(FOwnerName, FTableName, column, previous->fileName(), FRowId);
                }
                ShowMsg(QStringLiteral("ＢＬＯＢ項目の更新に失敗しました！\r\n更新前の状態に戻します。"), 1);
            }
        } catch (const std::exception&) {
            ShowMsg(QStringLiteral("ＢＬＯＢ項目の更新に失敗しました！\r\n更新前の状態に戻します。"), 1);
        }
    }
    reject();
}

void TfrmLobEditor::btnSaveToFileClick()
{
    const QString file = runLobFileDialog(*SaveDialog_Bmp);
    if (file.isEmpty() || !FField) return;
    // Written beside the old file and put in its place when complete.
    QSaveFile out(file);
    // Where the folder does not allow a file beside the target, the target itself is written
    // directly.
    out.setDirectWriteFallback(true);
    // The order matters: commit runs only after a complete write. Otherwise the QSaveFile drops
    // its temporary file, and an old target written that way stays as it was.
    if (!out.open(QIODevice::WriteOnly) || !saveFieldToFile(FField, out) || !out.commit()) {
        ShowMsg(QStringLiteral("ファイル %1 を作成できません。").arg(file), 1);
        return;
    }
    ShowMsg(QStringLiteral("項目(%1) の内容を、ファイルに出力しました。").arg(FField->DisplayName()), 0);
}

void TfrmLobEditor::btnHelpClick()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, 58);
}

// --- text panes ------------------------------------------------------------------------------------

TEditorEx* TfrmLobEditor::ActivePageEditor() const
{
    // Any tab other than the hex dump resolves to the text pane, so the result is not null even on
    // the picture tab.
    return pcLob->currentWidget() == tabBinary ? BinaryEditor : TextEditor;
}

void TfrmLobEditor::EditorPopupPopup()
{
    TEditorEx* pane = ActivePageEditor();
    // Read-only panes keep just the commands that leave the text alone: opening a file, undo,
    // redo, cut and paste are hidden. Copy stays visible but greyed without a selection.
    const bool writable = !pane->isReadOnly();
    const bool selected = pane->hasSelectedText();
    Open1->setVisible(writable);
    Undo1->setVisible(writable && pane->isUndoAvailable());
    Redo1->setVisible(writable && pane->isRedoAvailable());
    Copy1->setVisible(true);
    Copy1->setEnabled(selected);
    Cut1->setVisible(writable && selected);
    Paste1->setVisible(writable && !QApplication::clipboard()->text().isEmpty());
    // Disabled when the selection already covers the text; this includes an empty pane, where both
    // sizes are 0.
    SelAll1->setEnabled(pane->selectedText().size() != pane->text().size());
}

void TfrmLobEditor::Open1Click()
{
    const QString file = runLobFileDialog(*OpenDialog_Txt);
    if (file.isEmpty()) return;
    QStringList lines;
    try {
        // The file is read completely before the pane is touched, so a failed read leaves the
        // current text in place.
        lines = zelvar::platform::loadTextLines(file);
    } catch (const zelvar::platform::EInOutError& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
        return;
    }
    ActivePageEditor()->setText(lines.join(u'\n'));
    btnOK->setEnabled(true);
}

void TfrmLobEditor::SaveAs1Click()
{
    const QString file = runLobFileDialog(*SaveDialog_Txt);
    if (file.isEmpty()) return;
    try {
        // Saves what the pane shows, unsaved edits included, not the stored field value. On the
        // binary tab this is the hex dump; the raw bytes go through btnSaveToFileClick.
        zelvar::platform::saveSjisLines(file, paneLines(ActivePageEditor()));
    } catch (...) {
        ShowMsg(QStringLiteral("ファイル %1 を作成できません。").arg(file), 1);
        return;
    }
    ShowMsg(QStringLiteral("項目(%1) の内容を、ファイルに出力しました。")
                .arg(FField ? FField->DisplayName() : QString()),
            0);
}

void TfrmLobEditor::Option1Click()
{
    // The panes hold copies of the settings, so they are assigned again once the options have been
    // accepted.
    if (frmMain && frmMain->ShowOptionsDialog(4) == QDialog::Accepted) assignEditorProperties();
}

bool TfrmLobEditor::TextEditorKeyDown(int key, Qt::KeyboardModifiers shift)
{
    const bool ctrl = shift & Qt::ControlModifier;
    // Ctrl+L deletes the current line; with Shift it opens an empty one above it. With the cursor
    // in B of the lines A and B, Ctrl+Shift+L gives A, an empty line and B, with the cursor at the
    // start of the empty line. A read-only pane leaves the key unhandled.
    if (ctrl && key == Qt::Key_L && !TextEditor->isReadOnly()) {
        int line = 0, index = 0;
        TextEditor->getCursorPosition(&line, &index);
        if (shift & Qt::ShiftModifier) {
            TextEditor->insertAt(QStringLiteral("\n"), line, 0);
            TextEditor->setCursorPosition(line, 0);
        } else {
            TextEditor->SendScintilla(QsciScintillaBase::SCI_LINEDELETE);
        }
        return true;
    }
    // Copying changes nothing, so this key also works in a read-only pane.
    if (ctrl && key == Qt::Key_Insert) {
        TextEditor->copy();
        return true;
    }
    return false;
}

bool TfrmLobEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TextEditor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true swallows the key; otherwise the editor's own Ctrl+L binding would act on
        // it as well.
        if (TextEditorKeyDown(key->key(), key->modifiers())) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// TfrmCompareText: building the window, loading and comparing the texts, showing the
// aligned rows, moving between differences and coupling the two views.
#include "CompareText.h"

#include "CodeEditor.h"
#include "DiffUnit.h"
#include "HashUnit.h"

#include "components/EditorExProp.h"
#include "core/EventLog.h"
#include "core/ProgramLists.h"
#include "core/Settings.h"
#include "core/SettingsDesktop.h"
#include "core/SettingsOutput.h"
#include "core/SettingsValues.h"
#include "platform/TextCodec.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

using zelvar::core::toQColor;

namespace {

// Loading and saving the window position must use the same section name, or the saved position is
// not found again.
const QString kSection = QStringLiteral("CompareText");

// The three colours are read from the options at each call, so a change in the options dialog
// shows the next time the legend or the result is built.
QColor addColor()
{
    return toQColor(OptAddClr);
}
QColor changeColor()
{
    return toQColor(OptChaClr);
}
QColor deleteColor()
{
    return toQColor(OptDelClr);
}

// The parent must already have a layout, and the order of the calls is the order on the bar. The
// hint also serves as the button's text, which is not displayed beside the icon.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setText(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    // The views keep the focus while the buttons are used.
    b->setFocusPolicy(Qt::NoFocus);
    parent->layout()->addWidget(b);
    return b;
}

// Counts decimal digits to size the gutter: 120 gives 3, and 0 gives 1. Negative values count as
// 0, so no minus sign is included.
int digits(int n)
{
    return int(QString::number(std::max(n, 0)).size());
}

} // namespace

namespace zelvar::texttools {

QStringList splitTextLines(const QString& text)
{
    // Splitting an empty string would give one empty line; an empty text has to count as having
    // none, which CompareTexts checks.
    if (text.isEmpty()) return {};
    QString normal = text;
    // CR LF must be replaced before the single CR, otherwise one line end would become two.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normal.split(QLatin1Char('\n'));
    // A final line end closes the last line and does not open another. "a\nb\n" gives two lines,
    // while "a\n\n" gives "a" and an empty line.
    if (normal.endsWith(QLatin1Char('\n'))) lines.removeLast();
    return lines;
}

// Makes the window available to the shell under its class name. The operations are looked up by
// name and do nothing if the widget passed in is not this form.
void registerCompareTextWindow()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmCompareText>();
    cls.create = [](const zelvar::shell::WindowArgs& args) -> QWidget* {
        return new TfrmCompareText(args.owner);
    };
    cls.operations[QStringLiteral("LoadEditorTexts")] = [](QWidget* w, const zelvar::shell::WindowArgs&) {
        if (auto* form = zelvar::shell::windowAs<TfrmCompareText>(w)) form->LoadEditorTexts();
    };
    cls.operations[QStringLiteral("CompareTexts")] = [](QWidget* w, const zelvar::shell::WindowArgs&) {
        if (auto* form = zelvar::shell::windowAs<TfrmCompareText>(w)) form->CompareTexts();
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmCompareText"), std::move(cls));
}

} // namespace zelvar::texttools

// Builds the widgets first, then the connections, and calls FormCreate last because that works on
// the views, the popup menu and the status panels made here.
TfrmCompareText::TfrmCompareText(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    setObjectName(QStringLiteral("frmCompareText"));
    setWindowTitle(QStringLiteral("テキストの比較"));
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* tools = new QWidget(body);
    tools->setObjectName(QStringLiteral("pnlTools"));
    auto* toolsLayout = new QHBoxLayout(tools);
    toolsLayout->setContentsMargins(2, 2, 2, 0);
    toolsLayout->setSpacing(1);
    btnCompare = toolButton(tools, "btnCompare", QStringLiteral("再比較 (F9)"), QStyle::SP_BrowserReload);
    btnCancel = toolButton(tools, "btnCancel", QStringLiteral("中止"), QStyle::SP_BrowserStop);
    btnPrior = toolButton(tools, "btnPrior", QStringLiteral("前の相違点 (Ctrl+P)"), QStyle::SP_ArrowUp);
    btnNext = toolButton(tools, "btnNext", QStringLiteral("次の相違点 (Ctrl+N)"), QStyle::SP_ArrowDown);
    btnPrintReport = toolButton(tools, "btnPrintReport", QStringLiteral("レポートを印刷"),
                                QStyle::SP_FileDialogDetailedView);
    btnSaveReport = toolButton(tools, "btnSaveReport", QStringLiteral("レポートをファイルに保存"),
                               QStyle::SP_DialogSaveButton);
    btnHorizontally = toolButton(tools, "btnHorizontally", QStringLiteral("上下に並べて表示"),
                                 QStyle::SP_TitleBarNormalButton);
    btnReLoad =
        toolButton(tools, "btnReLoad", QStringLiteral("テキストの再読込み"), QStyle::SP_FileDialogBack);
    btnOption = toolButton(tools, "btnOption", QStringLiteral("オプション"), QStyle::SP_FileDialogInfoView);
    btnJumpEditor1 =
        toolButton(tools, "btnJumpEditor1", QStringLiteral("ＳＱＬエディタに戻る"), QStyle::SP_ArrowLeft);
    btnJumpEditor2 =
        toolButton(tools, "btnJumpEditor2", QStringLiteral("ＳＱＬエディタに戻る"), QStyle::SP_ArrowRight);
    toolsLayout->addStretch(1);
    btnEnd = toolButton(tools, "btnEnd", QStringLiteral("閉じる"), QStyle::SP_DialogCloseButton);
    layout->addWidget(tools);

    auto* options = new QWidget(body);
    options->setObjectName(QStringLiteral("pnlOption"));
    auto* optionsLayout = new QHBoxLayout(options);
    optionsLayout->setContentsMargins(4, 0, 4, 0);
    cbxSpace = new QCheckBox(QStringLiteral("空白を無視"), options);
    cbxSpace->setObjectName(QStringLiteral("cbxSpace"));
    cbxUpperCase = new QCheckBox(QStringLiteral("大文字と小文字を区別しない"), options);
    cbxUpperCase->setObjectName(QStringLiteral("cbxUpperCase"));
    cbxDiffsOnly = new QCheckBox(QStringLiteral("異なる行のみ表示"), options);
    cbxDiffsOnly->setObjectName(QStringLiteral("cbxDiffsOnly"));
    cmbDiff = new QComboBox(options);
    cmbDiff->setObjectName(QStringLiteral("cmbDiff"));
    cmbDiff->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbDiff->setMinimumContentsLength(30);
    optionsLayout->addWidget(cbxSpace);
    optionsLayout->addWidget(cbxUpperCase);
    optionsLayout->addWidget(cbxDiffsOnly);
    optionsLayout->addWidget(cmbDiff, 1);
    layout->addWidget(options);

    Splitter = new QSplitter(Qt::Horizontal, body);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    pnlMain = Splitter;
    // Builds one side and returns its panel, handing label and view back through the reference
    // parameters. The custom context menu policy is what makes the view send the signal that
    // FormCreate connects to the popup.
    auto side = [&](const char* name, const char* label, QLabel*& lbl, TCodeEdit*& view, int tag) {
        auto* panel = new QWidget(Splitter);
        panel->setObjectName(QLatin1String(name));
        auto* l = new QVBoxLayout(panel);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(1);
        lbl = new QLabel(panel);
        lbl->setObjectName(QLatin1String(label));
        lbl->setContentsMargins(4, 1, 4, 1);
        view = new TCodeEdit(panel);
        view->setObjectName(tag == 1 ? QStringLiteral("View1") : QStringLiteral("View2"));
        view->setProperty("Tag", tag);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        l->addWidget(lbl);
        l->addWidget(view, 1);
        Splitter->addWidget(panel);
        return panel;
    };
    pnlLeft = side("pnlLeft", "lblFile1", lblFile1, View1, 1);
    pnlRight = side("pnlRight", "lblFile2", lblFile2, View2, 2);
    layout->addWidget(Splitter, 1);

    StatusBar = new QStatusBar(body);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // Panels 0 to 2 hold the colour legend at their natural size; panel 3 shows the result message
    // and takes the remaining width.
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(StatusBar);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setContentsMargins(6, 0, 6, 0);
        if (i < 3)
            StatusBar->addWidget(StatusPanels[i]);
        else
            StatusBar->addWidget(StatusPanels[i], 1);
    }
    layout->addWidget(StatusBar);

    EditorPopup = new QMenu(body);
    EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    auto popupAction = [&](const char* name, const QString& text, const QKeySequence& key) {
        QAction* a = EditorPopup->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The action belongs to the body as well as to the menu. With this shortcut context the
        // key then works wherever the focus is inside the window, also while the menu is closed.
        body->addAction(a);
        return a;
    };
    Compare1 = popupAction("Compare1", QStringLiteral("再比較"), QKeySequence(Qt::Key_F9));
    Next1 = popupAction("Next1", QStringLiteral("次の相違点"), QKeySequence(Qt::CTRL | Qt::Key_N));
    Prior1 = popupAction("Prior1", QStringLiteral("前の相違点"), QKeySequence(Qt::CTRL | Qt::Key_P));
    EditorPopup->addSeparator();
    Copy1 = popupAction("Copy1", QStringLiteral("コピー(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C));
    EditorPopup->addSeparator();
    Option1 = popupAction("Option1", QStringLiteral("オプション(&O)..."), QKeySequence(Qt::ALT | Qt::Key_F7));

    setWidget(body);
    resize(900, 600);

    connect(btnCompare, &QToolButton::clicked, this, [this] { CompareTexts(); });
    connect(Compare1, &QAction::triggered, this, [this] {
        if (!FRunning) CompareTexts();
    });
    connect(btnCancel, &QToolButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnNext, &QToolButton::clicked, this, [this] { NextDifference(); });
    connect(Next1, &QAction::triggered, this, [this] { NextDifference(); });
    connect(btnPrior, &QToolButton::clicked, this, [this] { PriorDifference(); });
    connect(Prior1, &QAction::triggered, this, [this] { PriorDifference(); });
    connect(btnPrintReport, &QToolButton::clicked, this, [this] { btnPrintReportClick(); });
    connect(btnSaveReport, &QToolButton::clicked, this, [this] { btnSaveReportClick(); });
    connect(btnHorizontally, &QToolButton::clicked, this, [this] { btnHorizontallyClick(); });
    connect(btnReLoad, &QToolButton::clicked, this, [this] { btnReLoadClick(); });
    connect(btnOption, &QToolButton::clicked, this, [this] { btnOptionClick(); });
    connect(Option1, &QAction::triggered, this, [this] { btnOptionClick(); });
    connect(Copy1, &QAction::triggered, this, [this] { Copy1Click(); });
    connect(btnJumpEditor1, &QToolButton::clicked, this,
            [this] { zelvar::shell::showChildWindow(FLeftEditor); });
    connect(btnJumpEditor2, &QToolButton::clicked, this,
            [this] { zelvar::shell::showChildWindow(FRightEditor); });
    connect(btnEnd, &QToolButton::clicked, this, &QMdiSubWindow::close);
    connect(cbxDiffsOnly, &QCheckBox::clicked, this, [this] {
        // The filter needs no new comparison: ShowResult lays out the rows again from the changes
        // that Diff still holds.
        if (Compared && !FRunning) ShowResult();
    });
    // The activated signal comes from the user's choice, not from setCurrentIndex. ViewCaretMoved
    // can therefore change the entry without moving the caret in return.
    connect(cmbDiff, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { cmbDiffCloseUp(index); });
    connect(EditorPopup, &QMenu::aboutToShow, this, [this] { UpdateButtons(); });
    FormCreate();
}

TfrmCompareText::~TfrmCompareText()
{
    // The views outlive this part of the window (Qt frees them with the base): a focus or
    // scroll event they send while they go must not reach the handlers of a form that is gone.
    for (TCodeEdit* view : {View1, View2}) {
        if (!view) continue;
        // OnPaintLeftMargin may stay set, because its handler captures nothing of the form.
        view->OnScroll = nullptr;
        view->OnEnter = nullptr;
        view->OnExit = nullptr;
        view->OnCaretPtChange = nullptr;
        view->OnClick = nullptr;
        view->OnSelectionChange = nullptr;
    }
    FormDestroy();
}

void TfrmCompareText::FormCreate()
{
    // NormalColor is more than a background. It marks rows that are equal on both sides, and the
    // moves between differences recognise a difference by a colour other than this one.
    NormalColor = frmMain && frmMain->EditorProp ? frmMain->EditorProp->View().Color : QColor(Qt::white);
    for (TCodeEdit* view : {View1, View2}) {
        view->SetColor(NormalColor);
        if (frmMain && frmMain->EditorProp) {
            QFont f = frmMain->EditorProp->font();
            // The view places characters by a fixed column width, so a proportional font would not
            // line up with the caret and the selection.
            f.setFixedPitch(true);
            view->SetFont(f);
        }
        view->SetModifiedLineColor(toQColor(OptLineModClr));
        // A read-only view would not draw its caret, which the moves between differences depend
        // on. The text can therefore be edited, and CompareTexts checks for changes.
        view->ReadOnly = false;
        view->OnScroll = [this](TCodeEdit* v) { ViewScroll(v); };
        view->OnEnter = [this](TCodeEdit* v) { ViewEnter(v); };
        view->OnExit = [this](TCodeEdit* v) { ViewExit(v); };
        view->OnCaretPtChange = [this](TCodeEdit* v) { ViewCaretMoved(v); };
        view->OnClick = [this](TCodeEdit* v) {
            // The press has already placed the caret, so this drops whatever selection remains.
            v->SetSelLength(0);
            UpdateButtons();
        };
        view->OnSelectionChange = [this](TCodeEdit*) { UpdateButtons(); };
        view->OnPaintLeftMargin = [](TCodeEdit*, QPainter& p, const QRect& margin, int, int tag) {
            // Tag 0 stands for a filler row that has no line in this file, so its gutter stays
            // blank. Other rows show the line number from their own file, not the row number.
            if (tag == 0) return;
            p.drawText(QRect(margin.left(), margin.top(), margin.width() - 1, margin.height()),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(tag));
        };
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            UpdateButtons();
            EditorPopup->popup(view->mapToGlobal(at));
        });
    }
    Diff = new TDiff(this);
    SetLegend();
    if (OptSaveWinInfo) {
        const QSize design = size();
        LoadFormPos(WindowFilePath(QStringLiteral("TOOLS")), kSection);
        const QSize browser = frmMain ? frmMain->GetObjectListSize() : QSize();
        // Returns to the size from before loading if, for width or height, neither the loaded
        // value nor the object list offers one.
        if ((FWidth == 0 && browser.width() <= 0) || (FHeight == 0 && browser.height() <= 0)) resize(design);
    }
    UpdateButtons();
    TfrmBaseClassMDIForm::FormCreate();
}

// The panels follow the order Delete, Change, Add. Called once at creation and again after the
// options dialog, so it sets everything anew each time.
void TfrmCompareText::SetLegend()
{
    const struct {
        const char* text;
        const char* hint;
        QColor color;
    } legend[3] = {{"Delete", "左にのみ存在", deleteColor()},
                   {"Change", "内容不一致", changeColor()},
                   {"Add", "右にのみ存在", addColor()}};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i]->setText(QLatin1String(legend[i].text));
        StatusPanels[i]->setToolTip(QString::fromUtf8(legend[i].hint));
        // A label does not paint its background by default, and the palette colour set below would
        // not be seen.
        StatusPanels[i]->setAutoFillBackground(true);
        QPalette pal = StatusPanels[i]->palette();
        pal.setColor(QPalette::Window, legend[i].color);
        // Fixed to black because the background comes from the options and not from the desktop
        // theme.
        pal.setColor(QPalette::WindowText, Qt::black);
        StatusPanels[i]->setPalette(pal);
    }
}

void TfrmCompareText::FormDestroy()
{
    // Lets the position be saved and the base called once, even if this runs before the destructor
    // calls it again.
    if (FDestroyed) return;
    FDestroyed = true;
    if (OptSaveWinInfo) SaveFormPos(WindowFilePath(QStringLiteral("TOOLS")), kSection);
    TfrmBaseClassMDIForm::FormDestroy();
}

void TfrmCompareText::showEvent(QShowEvent* event)
{
    TfrmBaseClassMDIForm::showEvent(event);
    // Qt sends this event again whenever the window is shown after being hidden. Loading again
    // would throw away the result and the caret positions.
    if (FShown) return;
    FShown = true;
    FormShow();
}

void TfrmCompareText::FormShow()
{
    // The order counts: the layout needs the real size of the window, and the comparison needs the
    // loaded texts. CompareTexts returns early for an empty text without touching the buttons,
    // hence the update at the end.
    ApplyLayout();
    LoadEditorTexts();
    CompareTexts();
    UpdateButtons();
}

bool TfrmCompareText::event(QEvent* event)
{
    // An editor may have been closed while another window was active, so the buttons that need one
    // are set again on return.
    if (event->type() == QEvent::WindowActivate) {
        btnReLoad->setEnabled(FLeftEditor && FRightEditor && !FRunning);
        btnJumpEditor1->setEnabled(bool(FLeftEditor));
        btnJumpEditor2->setEnabled(bool(FRightEditor));
    }
    return TfrmBaseClassMDIForm::event(event);
}

void TfrmCompareText::resizeEvent(QResizeEvent* event)
{
    TfrmBaseClassMDIForm::resizeEvent(event);
    // Before the first show the splitter has no useful size. Afterwards a resize puts the split
    // back in the middle, also if the user had moved it.
    if (FShown) ApplyLayout();
}

bool TfrmCompareText::CloseQuery()
{
    // A running comparison pumps this window's events: the window stays until it ends.
    return !FRunning;
}

void TfrmCompareText::closeEvent(QCloseEvent* event)
{
    // Closing could destroy the form while Execute is still running inside CompareTexts, which
    // uses its members when the call returns.
    if (FRunning) {
        event->ignore();
        return;
    }
    TfrmBaseClassMDIForm::closeEvent(event);
}

// --- loading and comparing ------------------------------------------------------

void TfrmCompareText::TakeEditors()
{
    auto watch = [](QWidget* editor, QWidget*& global) {
        if (!editor) return;
        // The shell's references must not outlive the editor they name.
        QObject::connect(editor, &QObject::destroyed, editor, [&global, editor] {
            // The reference may name another editor by now, and that one must stay. The check also
            // makes it harmless that a reload connects the same editor again.
            if (global == editor) global = nullptr;
        });
    };
    // The form keeps its own references, so a later choice of editors in the shell does not affect
    // it until the next load.
    FLeftEditor = zelvar::shell::CompareSourceEditor;
    FRightEditor = zelvar::shell::CompareTargetEditor;
    watch(FLeftEditor, zelvar::shell::CompareSourceEditor);
    watch(FRightEditor, zelvar::shell::CompareTargetEditor);
}

// Fetches both texts from the editors and shows them unaligned with their plain line numbers. It
// does not compare; the earlier result is dropped and CompareTexts has to follow.
void TfrmCompareText::LoadEditorTexts()
{
    if (FRunning) return;
    TakeEditors();
    // Cleared before the views change, so that scroll and caret events sent meanwhile are not
    // treated as moves in an aligned result.
    Compared = false;
    auto read = [](QWidget* editor, QList<QByteArray>& bytes, QStringList& lines) {
        lines.clear();
        bytes.clear();
        // A side without an editor ends up empty, not with its former text, and CompareTexts then
        // does nothing.
        if (!editor) return;
        QStringList text;
        zelvar::shell::WindowArgs args;
        args.editedLines = &text;
        zelvar::shell::callWindowOperation(QStringLiteral("TfrmSQLEditor"), QStringLiteral("GetSQLText"),
                                           editor, args);
        // Joined and split again because an entry of the list may itself contain line ends.
        lines = zelvar::texttools::splitTextLines(text.join(QLatin1Char('\n')));
        bytes.reserve(lines.size());
        for (const QString& l : lines)
            bytes << zelvar::platform::toSjis(l);
    };
    QStringList lines1, lines2;
    // Text1 and Text2 keep the unchanged lines as CP932 bytes. Comparison and display start from
    // them, not from the views, which later hold filler rows too.
    read(FLeftEditor, Text1, lines1);
    read(FRightEditor, Text2, lines2);
    View1->Lines()->Assign(lines1);
    View2->Lines()->Assign(lines2);
    Caption1 = FLeftEditor ? TextBeforeColon(FLeftEditor->windowTitle()) : QString();
    Caption2 = FRightEditor ? TextBeforeColon(FRightEditor->windowTitle()) : QString();
    setWindowTitle(QStringLiteral("テキストの比較 ") + Caption1 + QStringLiteral(" - ") + Caption2);
    lblFile1->setText(Caption1);
    lblFile2->setText(Caption2);
    // Here a row is a line of the file, so the view can count by itself. ShowResult switches this
    // off once fillers come in.
    View1->SetAutoLineNum(true);
    View2->SetAutoLineNum(true);
    DiffStarts.clear();
    cmbDiff->clear();
    View1->setFocus();
    StatusPanels[3]->clear();
}

// Hashes the lines of both texts, lets Diff compare the hashes and shows the rows. It can be
// repeated with other options, since Text1 and Text2 stay as they were loaded.
void TfrmCompareText::CompareTexts()
{
    if (FRunning || Text1.isEmpty() || Text2.isEmpty()) return;
    // ShowResult rebuilds the views from Text1 and Text2, so edits made in a view would be lost.
    // The run stops with a message, reloads the texts and leaves it to the user to start again.
    if (View1->Lines()->Modified() || View2->Lines()->Modified()) {
        ShowMsg(
            QStringLiteral("テキストが変更されているため、処理を中断します。\r\n変更内容は、失われます。"),
            2);
        LoadEditorTexts();
        UpdateButtons();
        return;
    }
    // Read once before the loops, so that both texts are hashed by the same rules.
    const bool ignoreCase = cbxUpperCase->isChecked();
    const bool ignoreBlanks = cbxSpace->isChecked();
    std::vector<uint32_t> h1, h2;
    h1.reserve(size_t(Text1.size()));
    h2.reserve(size_t(Text2.size()));
    // The options act through the hash alone: Diff sees only numbers, and lines that differ merely
    // in ignored case or blanks get equal ones.
    for (const QByteArray& l : Text1)
        h1.push_back(HashLine(l, ignoreCase, ignoreBlanks));
    for (const QByteArray& l : Text2)
        h2.push_back(HashLine(l, ignoreCase, ignoreBlanks));
    // Execute lets window events through while it works. The flag keeps them from starting a
    // second run, loading new texts or closing the window, and the button update makes Cancel
    // available.
    FRunning = true;
    UpdateButtons();
    bool ok = false;
    try {
        ok = Diff->Execute(h1.data(), h2.data(), int(h1.size()), int(h2.size()));
    } catch (const std::exception& e) {
        ShowMsg(QString::fromLocal8Bit(e.what()), 1);
    }
    FRunning = false;
    if (!ok) {
        UpdateButtons();
        return;
    }
    // Set before ShowResult, because the button update and the caret events in there depend on it.
    Compared = true;
    ShowResult();
    StatusPanels[3]->setText(
        Diff->ChangeCount() == 0
            ? QStringLiteral("  テキストの内容は、一致しています")
            : QStringLiteral("  %1 件の相違点が発見されました").arg(Diff->ChangeCount()));
    // Brings the right view to the scroll position of the left one, as the coupling had no valid
    // result to work on before.
    ViewScroll(View1);
    UpdateButtons();
}

// Runs from within Execute, through the events it lets in. FRunning stays set until Execute has
// returned to CompareTexts, which then leaves without showing a result.
void TfrmCompareText::btnCancelClick()
{
    if (!FRunning) return;
    Diff->Cancel();
    ShowMsg(QStringLiteral("処理を中止しました！"), 1);
}

// Builds the aligned rows from Text1, Text2 and the changes. Both views get a row at the same
// time, so they have equal row counts, and one row number means the same place on both sides.
// Coupled scrolling and the carried caret line rely on that.
void TfrmCompareText::ShowResult()
{
    cmbDiff->clear();
    DiffStarts.clear();
    TLines& left = *View1->Lines();
    TLines& right = *View2->Lines();
    // Holds back the reaction to single lines until both lists are complete; the matching
    // EndUpdate calls must be reached.
    left.BeginUpdate();
    right.BeginUpdate();
    left.Clear();
    right.Clear();
    View1->SetAutoLineNum(false);
    View2->SetAutoLineNum(false);
    // One column more than the largest line number needs. For 120 lines and columns of 8 pixels
    // this is (3 + 1) * 8 = 32 pixels.
    View1->SetGutterWidth((digits(int(Text1.size())) + 1) * View1->CharWidth());
    View2->SetGutterWidth((digits(int(Text2.size())) + 1) * View2->CharWidth());
    const bool diffsOnly = cbxDiffsOnly->isChecked();
    // Counts the rows written so far, fillers included, and so gives the row at which the next
    // difference starts.
    int n = 0;
    auto row = [&](const QByteArray& l, int lt, const QByteArray& r, int rt, const QColor& color) {
        left.Add(l);
        // The object is fetched after Add and used at once. A reference kept over a further Add
        // could dangle, because the objects lie in a vector that may move.
        TLineObj& lo = left.GetLineObj(left.Count() - 1);
        lo.Color = color;
        lo.Tag = lt;
        right.Add(r);
        TLineObj& ro = right.GetLineObj(right.Count() - 1);
        ro.Color = color;
        ro.Tag = rt;
        ++n;
    };
    const QColor add = addColor(), del = deleteColor(), cha = changeColor();
    int i = 0, j = 0;
    const std::vector<TDiffChange>& changes = Diff->Changes();
    for (size_t p = 0; p < changes.size(); ++p) {
        const TDiffChange& r = changes[p];
        if (diffsOnly) {
            // The equal lines left out are as many in both files, so j advances by their number.
            // From i = 4, j = 6 to a change at Line1 = 10, j becomes 12. The end of the loop body
            // sets i itself.
            j += r.Line1 - i;
        } else {
            while (i < r.Line1) {
                // Both sides show their own bytes, because lines counted as equal can still differ
                // in case or blanks. Filling from Text2 uses value, which gives an empty line past
                // the end.
                row(Text1[i], i + 1, Text2.value(j), j + 1, NormalColor);
                ++i;
                ++j;
            }
        }
        const QString unit = r.Count == 1 ? QStringLiteral("line") : QStringLiteral("lines");
        QString entry;
        QColor color;
        switch (r.Kind) {
        case ckAdd:
            entry = QStringLiteral("Diff %1: %2 %3 %4 (%5 - %6, file2) after Line %7 (file1)")
                        .arg(p + 1)
                        .arg(QStringLiteral("Add"))
                        .arg(r.Count)
                        .arg(unit)
                        .arg(r.Line2 + 1)
                        .arg(r.Line2 + r.Count)
                        .arg(r.Line1);
            color = add;
            break;
        case ckDelete:
            entry = QStringLiteral("Diff %1: %2 %3 %4 (%5 - %6, file1)")
                        .arg(p + 1)
                        .arg(QStringLiteral("Delete"))
                        .arg(r.Count)
                        .arg(unit)
                        .arg(r.Line1 + 1)
                        .arg(r.Line1 + r.Count);
            color = del;
            break;
        // In a change both files have the same number of lines, so one Count serves both ranges
        // and no filler is needed.
        default:
            entry = QStringLiteral("Diff %1: %2 %3 %4 (%5 - %6, file1) to %7 %8 (%9 - %10, file2)")
                        .arg(p + 1)
                        .arg(QStringLiteral("Change"))
                        .arg(r.Count)
                        .arg(unit)
                        .arg(r.Line1 + 1)
                        .arg(r.Line1 + r.Count)
                        .arg(r.Count)
                        .arg(unit)
                        .arg(r.Line2 + 1)
                        .arg(r.Line2 + r.Count);
            color = cha;
            break;
        }
        cmbDiff->addItem(entry);
        cmbDiff->setItemData(cmbDiff->count() - 1, color, Qt::BackgroundRole);
        // Noted before the rows of the block are added. Entry, start row and change share one
        // index, which cmbDiffCloseUp uses for all three.
        DiffStarts << QString::number(n);
        for (int t = 0; t < r.Count; ++t) {
            if (r.Kind == ckAdd)
                row(QByteArray(), 0, Text2.value(j + t), j + t + 1, add);
            else if (r.Kind == ckDelete)
                row(Text1.value(r.Line1 + t), r.Line1 + t + 1, QByteArray(), 0, del);
            else
                row(Text1.value(r.Line1 + t), r.Line1 + t + 1, Text2.value(j + t), j + t + 1, cha);
        }
        // An addition uses up lines of file 2 only, a deletion lines of file 1 only, and a change
        // both. For a deletion j already stands at the right line.
        if (r.Kind == ckAdd) {
            i = r.Line1;
            j = r.Line2 + r.Count;
        } else if (r.Kind == ckDelete) {
            i = r.Line1 + r.Count;
        } else {
            i = r.Line1 + r.Count;
            j = r.Line2 + r.Count;
        }
    }
    // The equal lines behind the last change. If there are no changes at all, this loop shows the
    // whole text.
    if (!diffsOnly) {
        while (i < Text1.size()) {
            row(Text1[i], i + 1, Text2.value(j), j + 1, NormalColor);
            ++i;
            ++j;
        }
    }
    left.EndUpdate();
    right.EndUpdate();
    left.SetModified(true);
    // The lists must end up unmodified, or the next CompareTexts would take the rows filled in
    // here for edits by the user.
    left.SetModified(false);
    right.SetModified(true);
    right.SetModified(false);
    View1->SetCaret(0, 0);
    View2->SetCaret(0, 0);
    // Selects the first difference, or none if the texts match.
    cmbDiff->setCurrentIndex(cmbDiff->count() ? 0 : -1);
    UpdateButtons();
}

// --- moving between differences -----------------------------------------------------

TCodeEdit* TfrmCompareText::ActiveView() const
{
    // Returns the view that commands apply to, or null if neither has the focus. An open menu or
    // message can take the focus away, so the widget last focused in the window is asked as well.
    if (View2->hasFocus()) return View2;
    if (View1->hasFocus()) return View1;
    // While the window is not the active one, the view that will have the focus again.
    QWidget* focus = widget() ? widget()->focusWidget() : nullptr;
    if (focus == View1 || focus == View2) return static_cast<TCodeEdit*>(focus);
    return nullptr;
}

// Finds the next block by row colours. With rows 0 to 2 normal and 3 to 4 changed, a caret on row
// 0 goes to row 3; from row 3 there is no further block and it beeps.
void TfrmCompareText::NextDifference()
{
    if (!Compared) return;
    TCodeEdit* view = ActiveView();
    if (!view) view = View1;
    // The focus comes first, because ViewEnter may move the caret to the carried line, and the
    // search must start from where it then stands.
    view->setFocus();
    const TLines& lines = *view->Lines();
    const int n = lines.Count();
    int line = view->CaretPos().y();
    if (n == 0) return;
    const QColor here = lines.GetLineObj(line).Color;
    // Leaves the rest of the block or of the equal rows the caret is in; the following loop skips
    // equal rows up to the next difference.
    while (line + 1 < n && lines.GetLineObj(line + 1).Color == here)
        ++line;
    ++line;
    while (line < n && lines.GetLineObj(line).Color == NormalColor)
        ++line;
    if (line >= n) {
        QApplication::beep();
        return;
    }
    const QColor block = lines.GetLineObj(line).Color;
    int end = line;
    while (end + 1 < n && lines.GetLineObj(end + 1).Color == block)
        ++end;
    view->SetCaret(0, line);
    // If the block reaches below the visible rows, its first row goes to the top to show as much
    // of it as possible.
    if (end >= view->TopLine() + view->VisibleLines()) view->ScrollToLine(line);
}

// Mirrors NextDifference, but does nothing if neither view has the focus. From inside a block it
// goes to the block before, not to the start of its own.
void TfrmCompareText::PriorDifference()
{
    if (!Compared) return;
    TCodeEdit* view = ActiveView();
    if (!view) return;
    const TLines& lines = *view->Lines();
    if (lines.Count() == 0) return;
    int line = view->CaretPos().y();
    const QColor here = lines.GetLineObj(line).Color;
    while (line >= 0 && lines.GetLineObj(line).Color == here && here != NormalColor)
        --line;
    // Stops on the last row of the earlier block, and the loop below walks up to its first. With
    // rows 1 to 2 added and a caret on row 4, this stops at 2 and the caret ends on row 1.
    while (line >= 0 && lines.GetLineObj(line).Color == NormalColor)
        --line;
    if (line < 0) {
        QApplication::beep();
        return;
    }
    const QColor block = lines.GetLineObj(line).Color;
    while (line > 0 && lines.GetLineObj(line - 1).Color == block)
        --line;
    view->SetCaret(0, line);
}

void TfrmCompareText::cmbDiffCloseUp(int index)
{
    if (index < 0 || index >= DiffStarts.size() || index >= Diff->ChangeCount()) return;
    const int start = DiffStarts[index].toInt();
    View1->SetCaret(0, start + Diff->GetChange(index).Count);
    View1->setFocus();
    // Set last on purpose: the focus change can move the caret to the carried line, and the first
    // SetCaret may have switched the box to a later entry. Landing on the start row selects the
    // chosen entry again.
    View1->SetCaret(0, start);
}

void TfrmCompareText::ViewCaretMoved(TCodeEdit* view)
{
    if (!Compared || DiffStarts.isEmpty() || view->Lines()->Count() == 0) return;
    const int line = view->CaretPos().y();
    const bool coloured = view->Lines()->GetLineObj(line).Color != NormalColor;
    int entry = -1;
    for (int i = 0; i < DiffStarts.size(); ++i) {
        const int start = DiffStarts[i].toInt();
        // On a coloured row the last entry starting at or before it is wanted, on an equal row the
        // first one starting after it. With starts 1 and 4, row 2 as an equal row gives entry 1.
        // Both early exits rely on the starts being in ascending order.
        if (coloured ? start <= line : start > line) {
            entry = i;
            if (!coloured) break;
        } else if (coloured) {
            break;
        }
    }
    // Behind the last difference no entry follows, so the last one stays selected.
    if (entry < 0) entry = int(DiffStarts.size()) - 1;
    cmbDiff->setCurrentIndex(entry);
}

// --- coupling ---------------------------------------------------------------------

namespace {
// Set while one view follows the other, so that the follower does not echo.
bool scrollEcho = false;
} // namespace

void TfrmCompareText::ViewScroll(TCodeEdit* view)
{
    if (!Compared || scrollEcho) return;
    TCodeEdit* other = view == View1 ? View2 : View1;
    // The other view reports its own scroll from within these calls. Its longest line may be
    // shorter, so it can stop at a smaller column, and an echo would pull the first view back to
    // that.
    scrollEcho = true;
    other->ScrollToLine(view->TopLine());
    other->ScrollToColumn(view->LeftColumn());
    scrollEcho = false;
}

void TfrmCompareText::ViewExit(TCodeEdit* view)
{
    const int line = view->CaretPos().y();
    // Remembers the caret row for the view that gets the focus next, provided it is on screen; -1
    // means that nothing is carried over.
    CarriedLine = line >= view->TopLine() && line <= view->TopLine() + view->VisibleLines() ? line : -1;
    QLabel* label = view == View1 ? lblFile1 : lblFile2;
    QFont f = label->font();
    f.setBold(false);
    label->setFont(f);
}

void TfrmCompareText::ViewEnter(TCodeEdit* view)
{
    // Rows match only after a comparison, so before one the caret stays where the view had it.
    // Coming from row 12 on the left, the caret lands at the start of row 12 on the right.
    if (Compared && CarriedLine >= 0) view->SetCaret(0, CarriedLine);
    QLabel* label = view == View1 ? lblFile1 : lblFile2;
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    UpdateButtons();
}

// --- commands -----------------------------------------------------------------------

void TfrmCompareText::UpdateButtons()
{
    const bool both = View1->Lines()->Count() > 0 && View2->Lines()->Count() > 0;
    btnCompare->setEnabled(both && !FRunning);
    Compare1->setEnabled(!FRunning);
    btnCancel->setEnabled(FRunning);
    btnReLoad->setEnabled(FLeftEditor && FRightEditor && !FRunning);
    btnJumpEditor1->setEnabled(bool(FLeftEditor));
    btnJumpEditor2->setEnabled(bool(FRightEditor));
    const bool result = Compared && !FRunning;
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnNext, btnPrior, btnPrintReport, btnSaveReport, cbxDiffsOnly})
        w->setEnabled(result);
    Next1->setEnabled(result);
    Prior1->setEnabled(result);
    TCodeEdit* view = ActiveView();
    Copy1->setEnabled(view && view->SelLength() > 0);
}

void TfrmCompareText::Copy1Click()
{
    TCodeEdit* view = ActiveView();
    // Checked before the clipboard is cleared, so that copying without a selection leaves its
    // contents alone.
    if (!view || view->SelLength() == 0) return;
    QApplication::clipboard()->clear();
    view->CopyToClipboard();
}

// Shows the editors' current texts without comparing them. The result commands are disabled until
// the next comparison.
void TfrmCompareText::btnReLoadClick()
{
    LoadEditorTexts();
    UpdateButtons();
}

void TfrmCompareText::btnOptionClick()
{
    if (frmMain) frmMain->ShowOptionsDialog(9);
    // Takes over new colours for the legend. Rows already shown keep theirs until ShowResult runs
    // again.
    SetLegend();
    StatusBar->update();
}

void TfrmCompareText::btnHorizontallyClick()
{
    FSideBySide = !FSideBySide;
    ApplyLayout();
    // Turning the layout changes how many rows fit, which can push the caret out of sight.
    if (TCodeEdit* view = ActiveView()) view->ScrollCaretIntoView();
}

void TfrmCompareText::ApplyLayout()
{
    Splitter->setOrientation(FSideBySide ? Qt::Horizontal : Qt::Vertical);
    // Handle 0 of a splitter is hidden; the one between the two panels has index 1.
    Splitter->handle(1)->setCursor(FSideBySide ? Qt::SplitHCursor : Qt::SplitVCursor);
    // The hint and icon describe the layout a click leads to, not the present one.
    btnHorizontally->setToolTip(FSideBySide ? QStringLiteral("上下に並べて表示")
                                            : QStringLiteral("左右に並べて表示"));
    btnHorizontally->setText(btnHorizontally->toolTip());
    btnHorizontally->setIcon(style()->standardIcon(FSideBySide ? QStyle::SP_TitleBarNormalButton
                                                               : QStyle::SP_TitleBarShadeButton));
    // The split stays in the middle.
    const int total = FSideBySide ? Splitter->width() : Splitter->height();
    // The two sizes add up to the total also when it is odd: 101 gives 49 and 52.
    Splitter->setSizes({total / 2 - 1, total - total / 2 + 1});
}

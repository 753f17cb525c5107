#include "components/FindReplace.h"

#include "components/EditorEx.h"
#include "components/NumberEdit.h"
#include "core/Settings.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QVBoxLayout>

using namespace zelvar::platform;

namespace zelvar::components {

namespace {

const QString kClear = QStringLiteral("(Clear)");
constexpr int kHistoryMax = 32;

ModalRunner& modalRunner()
{
    static ModalRunner runner;
    return runner;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setToolTip(hint);
    return c;
}

// A history combo: the section's Item0..Item(Count-1), then "(Clear)".
void loadHistory(TCustomIniFile& ini, const QString& section, QComboBox* combo)
{
    combo->clear();
    const int count = ini.ReadInteger(section, QStringLiteral("Count"), 0);
    for (int i = 0; i < count; ++i)
        combo->addItem(ini.ReadString(section, QStringLiteral("Item%1").arg(i), QString()));
    combo->addItem(kClear);
}

void saveHistory(TCustomIniFile& ini, const QString& section, const QComboBox* combo)
{
    ini.WriteInteger(section, QStringLiteral("Count"), combo->count() - 1);
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) != kClear)
            ini.WriteString(section, QStringLiteral("Item%1").arg(i), combo->itemText(i));
}

// The text becomes the newest entry; past 32 entries the oldest goes ("(Clear)" too).
void addHistoryEntry(QComboBox* combo, const QString& text)
{
    const int at = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0) combo->removeItem(at);
    combo->insertItem(0, text);
    if (combo->count() > kHistoryMax) combo->removeItem(combo->count() - 1);
    combo->setCurrentIndex(0);
}

// Choosing "(Clear)": the section's entries are deleted and only "(Clear)" stays.
void clearHistory(const QString& section, QComboBox* combo)
{
    if (combo->currentText() != kClear) return;
    auto ini = OpenConfigIni();
    const int count = ini->ReadInteger(section, QStringLiteral("Count"), 0);
    ini->DeleteKey(section, QStringLiteral("Count"));
    for (int i = 0; i <= count; ++i)
        ini->DeleteKey(section, QStringLiteral("Item%1").arg(i));
    ini->UpdateFile();
    combo->clear();
    combo->addItem(kClear);
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
}

} // namespace

ModalRunner setModalRunner(ModalRunner runner)
{
    ModalRunner previous = std::move(modalRunner());
    modalRunner() = std::move(runner);
    return previous;
}

int runModal(QDialog& dialog)
{
    dialog.setProperty("ModalResult", mrCancel);
    if (modalRunner()) return modalRunner()(dialog);
    dialog.exec();
    return dialog.property("ModalResult").toInt();
}

} // namespace zelvar::components

using namespace zelvar::components;

// --- TfrmSchRep --------------------------------------------------------------------------------

TfrmSchRep::TfrmSchRep(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSchRep"));
    setWindowTitle(QStringLiteral("検索と置換"));
    setProperty("ModalResult", mrCancel);
    auto* root = new QVBoxLayout(this);
    tabSchRep = new QTabBar(this);
    tabSchRep->setObjectName(QStringLiteral("tabSchRep"));
    tabSchRep->addTab(QStringLiteral("  検索  "));
    tabSchRep->addTab(QStringLiteral("  置換  "));
    tabSchRep->setExpanding(false);
    root->addWidget(tabSchRep);

    auto* body = new QHBoxLayout;
    root->addLayout(body);
    auto* left = new QVBoxLayout;
    body->addLayout(left, 1);
    auto* grid = new QGridLayout;
    left->addLayout(grid);
    lblSearchValue = new QLabel(QStringLiteral("検索する文字列(&S):"), this);
    cmbSearchValue = new QComboBox(this);
    cmbSearchValue->setObjectName(QStringLiteral("cmbSearchValue"));
    lblReplaceValue = new QLabel(QStringLiteral("置換える文字列(&E):"), this);
    cmbReplaceValue = new QComboBox(this);
    cmbReplaceValue->setObjectName(QStringLiteral("cmbReplaceValue"));
    for (QComboBox* c : {cmbSearchValue, cmbReplaceValue}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumWidth(260);
    }
    lblSearchValue->setBuddy(cmbSearchValue);
    lblReplaceValue->setBuddy(cmbReplaceValue);
    auto* lblDirection = new QLabel(QStringLiteral("方向:"), this);
    cmbDirection = new QComboBox(this);
    cmbDirection->setObjectName(QStringLiteral("cmbDirection"));
    cmbDirection->addItems({QStringLiteral("下へ"), QStringLiteral("上へ")});
    grid->addWidget(lblSearchValue, 0, 0);
    grid->addWidget(cmbSearchValue, 0, 1);
    grid->addWidget(lblReplaceValue, 1, 0);
    grid->addWidget(cmbReplaceValue, 1, 1);
    grid->addWidget(lblDirection, 2, 0);
    grid->addWidget(cmbDirection, 2, 1, Qt::AlignLeft);
    lblOption = new QLabel(this);
    lblOption->setObjectName(QStringLiteral("lblOption"));
    left->addWidget(lblOption);

    pnlOption = new QWidget(this);
    pnlOption->setObjectName(QStringLiteral("pnlOption"));
    auto* options = new QVBoxLayout(pnlOption);
    options->setContentsMargins(0, 0, 0, 0);
    cbMatchCase = checkBox(pnlOption, "cbMatchCase", QStringLiteral("大文字と小文字を区別する(&C)"),
                           QStringLiteral(" ,大文字/小文字の区別"));
    cbWholeWord = checkBox(pnlOption, "cbWholeWord", QStringLiteral("完全に一致する単語だけを検索する(&W)"),
                           QStringLiteral(" ,単語の検索"));
    cbNoMatchZenkaku = checkBox(pnlOption, "cbNoMatchZenkaku", QStringLiteral("全角・半角を区別しない(&Z)"),
                                QStringLiteral(" ,全角・半角を区別しない"));
    cbIncludeCRLF = checkBox(pnlOption, "cbIncludeCRLF", QStringLiteral("改行・スペースを無視する(&L)"),
                             QStringLiteral(" ,改行・スペースを無視"));
    cbReplaceConfirm = checkBox(pnlOption, "cbReplaceConfirm", QStringLiteral("置換の前に確認する(&K)"),
                                QStringLiteral(" ,置換の前に確認"));
    for (QCheckBox* c : {cbMatchCase, cbWholeWord, cbNoMatchZenkaku, cbIncludeCRLF, cbReplaceConfirm}) {
        options->addWidget(c);
        connect(c, &QCheckBox::clicked, this, [this] { cbMatchCaseClick(); });
    }
    cbNoMatchZenkaku->setVisible(false);
    cbIncludeCRLF->setVisible(false);
    options->addStretch();
    left->addWidget(pnlOption, 1);

    auto* right = new QVBoxLayout;
    body->addLayout(right);
    btnNext = button(this, "btnNext", QStringLiteral("次を検索(&F)"));
    btnNext->setDefault(true);
    btnCancel = button(this, "btnCancel", QStringLiteral("キャンセル(&C)"));
    btnOption = button(this, "btnOption", QStringLiteral("オプション(&L)"));
    btnHelp = button(this, "btnHelp", QStringLiteral("ヘルプ(&H)"));
    for (QPushButton* b : {btnNext, btnCancel, btnOption, btnHelp})
        right->addWidget(b);
    right->addStretch();
    btnOption->setProperty("Tag", 1);

    connect(tabSchRep, &QTabBar::currentChanged, this, [this] { tabSchRepChange(); });
    connect(cmbDirection, qOverload<int>(&QComboBox::activated), this, [this] { cmbDirectionCloseUp(); });
    connect(cmbSearchValue, qOverload<int>(&QComboBox::activated), this, [this] { cmbSearchValueCloseUp(); });
    connect(cmbReplaceValue, qOverload<int>(&QComboBox::activated), this,
            [this] { cmbReplaceValueCloseUp(); });
    connect(btnOption, &QPushButton::clicked, this, [this] { btnOptionClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        ModalResult = mrCancel;
        setProperty("ModalResult", mrCancel);
        reject();
    });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    FormCreate();
}

void TfrmSchRep::FormCreate()
{
    AcceptedSearch.clear();
    AcceptedReplace.clear();
    LoadOptions();
    ApplyOptionPanelSize();
    ShowTabControls();
}

void TfrmSchRep::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmSchRep::FormShow()
{
    if (cmbReplaceValue->count() > 1) cmbReplaceValue->setCurrentIndex(0);
    cmbSearchValue->setFocus();
}

void TfrmSchRep::LoadOptions()
{
    auto ini = OpenConfigIni();
    const QString s = QStringLiteral("Options");
    btnOption->setProperty("Tag", ini->ReadInteger(s, QStringLiteral("DlgOpen"), 1));
    cbMatchCase->setChecked(ini->ReadBool(s, QStringLiteral("MatchCase"), true));
    cbWholeWord->setChecked(ini->ReadBool(s, QStringLiteral("WholeWord"), false));
    cbNoMatchZenkaku->setChecked(ini->ReadBool(s, QStringLiteral("NoMatchZenkaku"), false));
    cbIncludeCRLF->setChecked(ini->ReadBool(s, QStringLiteral("IncludeCRLF"), false));
    cbReplaceConfirm->setChecked(ini->ReadBool(s, QStringLiteral("ReplaceConfirm"), true));
    cmbDirection->setCurrentIndex(std::clamp(ini->ReadInteger(s, QStringLiteral("Direction"), 0), 0, 1));
    loadHistory(*ini, QStringLiteral("FindItems"), cmbSearchValue);
    loadHistory(*ini, QStringLiteral("ReplaceItems"), cmbReplaceValue);
    cmbSearchValue->setEditText(QString());
    cmbReplaceValue->setEditText(QString());
}

void TfrmSchRep::SaveOptions()
{
    auto ini = OpenConfigIni();
    const QString s = QStringLiteral("Options");
    ini->WriteInteger(s, QStringLiteral("DlgOpen"), btnOption->property("Tag").toInt());
    ini->WriteBool(s, QStringLiteral("MatchCase"), cbMatchCase->isChecked());
    ini->WriteBool(s, QStringLiteral("WholeWord"), cbWholeWord->isChecked());
    ini->WriteBool(s, QStringLiteral("NoMatchZenkaku"), cbNoMatchZenkaku->isChecked());
    ini->WriteBool(s, QStringLiteral("IncludeCRLF"), cbIncludeCRLF->isChecked());
    ini->WriteBool(s, QStringLiteral("ReplaceConfirm"), cbReplaceConfirm->isChecked());
    ini->WriteInteger(s, QStringLiteral("Direction"), cmbDirection->currentIndex());
    saveHistory(*ini, QStringLiteral("FindItems"), cmbSearchValue);
    saveHistory(*ini, QStringLiteral("ReplaceItems"), cmbReplaceValue);
    ini->UpdateFile();
}

void TfrmSchRep::ApplyOptionPanelSize()
{
    const bool open = btnOption->property("Tag").toInt() != 2;
    pnlOption->setVisible(open);
    btnOption->setText(QStringLiteral("オプション(&L) ") +
                       (open ? QStringLiteral("<<") : QStringLiteral(">>")));
    // As tall as the shown controls need: the form's fixed heights were measured for
    // another font and would leave an empty band below them.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    layout()->invalidate();
    layout()->activate();
    setFixedHeight(layout()->totalSizeHint().height());
}

void TfrmSchRep::ShowTabControls()
{
    const bool replace = tabSchRep->currentIndex() == 1;
    btnNext->setText(replace ? QStringLiteral("置換(&R)") : QStringLiteral("次を検索(&F)"));
    lblReplaceValue->setVisible(replace);
    cmbReplaceValue->setVisible(replace);
    cbReplaceConfirm->setVisible(replace);
    ShowOptionSummary();
    ApplyOptionPanelSize();
}

void TfrmSchRep::ShowOptionSummary()
{
    QString text = cmbDirection->currentText();
    for (QCheckBox* c : {cbMatchCase, cbWholeWord, cbNoMatchZenkaku, cbIncludeCRLF})
        if (c->isChecked()) text += c->toolTip();
    if (tabSchRep->currentIndex() == 1 && cbReplaceConfirm->isChecked()) text += cbReplaceConfirm->toolTip();
    lblOption->setText(text);
}

void TfrmSchRep::tabSchRepChange()
{
    ShowTabControls();
}

void TfrmSchRep::cmbDirectionCloseUp()
{
    ShowOptionSummary();
}

void TfrmSchRep::cbMatchCaseClick()
{
    ShowOptionSummary();
}

void TfrmSchRep::btnOptionClick()
{
    btnOption->setProperty("Tag", btnOption->property("Tag").toInt() == 1 ? 2 : 1);
    ApplyOptionPanelSize();
}

void TfrmSchRep::btnNextClick()
{
    RememberEntries();
    SaveOptions();
    ModalResult = mrOk;
    setProperty("ModalResult", mrOk);
    accept();
}

void TfrmSchRep::btnHelpClick()
{
    // Help context 84; the help viewer opens it where one is installed.
    setProperty("HelpContext", 84);
}

void TfrmSchRep::cmbSearchValueCloseUp()
{
    clearHistory(QStringLiteral("FindItems"), cmbSearchValue);
}

void TfrmSchRep::cmbReplaceValueCloseUp()
{
    clearHistory(QStringLiteral("ReplaceItems"), cmbReplaceValue);
}

void TfrmSchRep::RememberEntries()
{
    AddSearchHistoryEntry(cmbSearchValue->currentText());
    if (tabSchRep->currentIndex() == 1) AddReplaceHistoryEntry(cmbReplaceValue->currentText());
    AcceptedTab = tabSchRep->currentIndex();
}

void TfrmSchRep::AddSearchHistoryEntry(const QString& text)
{
    if (text.isEmpty()) return;
    AcceptedSearch = text;
    addHistoryEntry(cmbSearchValue, text);
}

void TfrmSchRep::AddReplaceHistoryEntry(const QString& text)
{
    if (text.isEmpty()) return;
    AcceptedReplace = text;
    addHistoryEntry(cmbReplaceValue, text);
}

unsigned TfrmSchRep::GetSearchOptions() const
{
    unsigned o = 0;
    if (cmbDirection->currentIndex() == 0) o |= soptForward;
    if (cbMatchCase->isChecked()) o |= soptMatchCase;
    if (cbWholeWord->isChecked()) o |= soptWholeWord;
    if (cbNoMatchZenkaku->isChecked()) o |= soptNoMatchZenkaku;
    if (tabSchRep->currentIndex() == 1) o |= soptReplaceTab;
    if (cbReplaceConfirm->isChecked()) o |= soptReplaceConfirm;
    if (cbIncludeCRLF->isChecked()) o |= soptIncludeCRLF;
    return o;
}

// --- TfrmReplace -------------------------------------------------------------------------------

TfrmReplace::TfrmReplace(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmReplace"));
    setWindowTitle(QStringLiteral("置換"));
    setProperty("ModalResult", mrCancel);
    auto* grid = new QGridLayout(this);
    btnReplace = button(this, "btnReplace", QStringLiteral("置換(&R)"));
    bntNext = button(this, "bntNext", QStringLiteral("置換+次(&C)"));
    btnReplaceAll = button(this, "btnReplaceAll", QStringLiteral("一気(&A)"));
    Button1 = button(this, "Button1", QStringLiteral("上候補(&P)"));
    Button2 = button(this, "Button2", QStringLiteral("下候補(&N)"));
    btnCancel = button(this, "btnCancel", QStringLiteral("キャンセル"));
    const std::pair<QPushButton*, int> answers[] = {{btnReplace, mrYes},    {bntNext, mrNo},
                                                    {btnReplaceAll, mrAll}, {Button1, mrNoToAll},
                                                    {Button2, mrYesToAll},  {btnCancel, mrCancel}};
    int i = 0;
    for (const auto& [b, result] : answers) {
        grid->addWidget(b, i / 3, i % 3);
        ++i;
        connect(b, &QPushButton::clicked, this, [this, result = result] {
            ModalResult = result;
            setProperty("ModalResult", result);
            done(result);
        });
    }
    bntNext->setDefault(true);
    adjustSize();
}

QPoint zelvar::components::replaceDialogPosition(const QPoint& caret, int rowHeight, const QSize& form,
                                                 int screenWidth)
{
    int top = caret.y() - form.height() - rowHeight;
    if (top < 0) top = caret.y() + rowHeight;
    int left = caret.x() + 2;
    if (left + form.width() > screenWidth) left = screenWidth - form.width() - 4;
    return {left, top};
}

// --- TfrmJumpRow -------------------------------------------------------------------------------

TfrmJumpRow::TfrmJumpRow(QWidget* owner, int rowNo) : QDialog(owner), RowNo(rowNo)
{
    setObjectName(QStringLiteral("frmJumpRow"));
    setWindowTitle(QStringLiteral("指定行への移動"));
    setProperty("ModalResult", mrCancel);
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    root->addLayout(row);
    lblRowNo = new QLabel(QStringLiteral("行番号："), this);
    InpRowNo = new TNumberEdit(this);
    InpRowNo->setObjectName(QStringLiteral("InpRowNo"));
    InpRowNo->SetReturnNext(true);
    InpRowNo->setMinimumWidth(90);
    row->addWidget(lblRowNo);
    row->addWidget(InpRowNo, 1);
    auto* buttons = new QHBoxLayout;
    root->addLayout(buttons);
    btnJump = button(this, "btnJump", QStringLiteral("移動(&J)"));
    btnJump->setDefault(true);
    btnCancel = button(this, "btnCancel", QStringLiteral("閉じる(&C)"));
    buttons->addStretch();
    buttons->addWidget(btnJump);
    buttons->addWidget(btnCancel);
    connect(btnJump, &QPushButton::clicked, this, [this] {
        ModalResult = mrOk;
        setProperty("ModalResult", mrOk);
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        ModalResult = mrCancel;
        setProperty("ModalResult", mrCancel);
        reject();
    });
}

void TfrmJumpRow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmJumpRow::FormShow()
{
    InpRowNo->SetValue(RowNo);
    InpRowNo->setFocus();
    InpRowNo->selectAll();
}

// --- the services ------------------------------------------------------------------------------

bool zelvar::components::ShowSearchReplaceDialog(int& Tab, QString& FindText, unsigned& Options,
                                                 QString& ReplaceText, QWidget* Owner)
{
    ReplaceText.clear();
    Options = 0;
    TfrmSchRep dialog(Owner);
    dialog.tabSchRep->setCurrentIndex(Tab == 1 ? 1 : 0);
    dialog.ShowTabControls();
    dialog.cmbSearchValue->setEditText(FindText);
    const int result = runModal(dialog);
    const bool ok = result == mrOk || result == mrAll;
    const int tab = dialog.AcceptedTab;
    const bool accepted =
        ok && !dialog.AcceptedSearch.isEmpty() && (tab == 0 || !dialog.AcceptedReplace.isEmpty());
    if (!accepted) return false;
    Tab = tab;
    FindText = dialog.AcceptedSearch;
    ReplaceText = dialog.AcceptedReplace;
    Options = dialog.GetSearchOptions();
    return true;
}

void zelvar::components::FindInEditor(TEditorEx* Editor, const QString& Text, unsigned Options)
{
    TExSearchOptions highlight = 0;
    if (Options & soptMatchCase) highlight |= soMatchCase;
    if (Options & soptWholeWord) highlight |= soWholeWord;
    Editor->setExSearchOptions(highlight);
    if (Editor->SearchText(Text, Options)) return;
    QApplication::beep();
    messageBox(Text + QStringLiteral(" - 見つかりませんでした"), QStringLiteral("検索"), MB_OK | MB_ICONERROR,
               Editor);
    const long pos = Editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    Editor->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, pos);
}

bool zelvar::components::FindOrReplaceAsked(TEditorEx* Editor, TEditorEx* Other, int& Tab, QString& FindText,
                                            QString& ReplaceText, unsigned& Options, int& Replaced,
                                            QWidget* Owner)
{
    Replaced = 0;
    QString text = Editor->hasSelectedText() ? Editor->selectedText() : QString();
    int tab = Tab == 1 ? 1 : 0;
    if (!ShowSearchReplaceDialog(tab, text, Options, ReplaceText, Owner)) return false;
    Tab = tab;
    FindText = text;
    Editor->setFindString(FindText);
    if (Other && Other != Editor) Other->setFindString(FindText);
    if (tab == 0)
        FindInEditor(Editor, FindText, Options);
    else
        Replaced = ReplaceInEditor(Editor, FindText, ReplaceText, Options);
    return true;
}

bool zelvar::components::JumpToRowAsked(TEditorEx* Editor, QWidget* Owner)
{
    int row = 0, col = 0;
    Editor->getCursorPosition(&row, &col);
    TfrmJumpRow dialog(Owner, row + 1);
    if (runModal(dialog) != mrOk) return false;
    const int number = int(dialog.InpRowNo->Value());
    Editor->setCursorPosition(std::clamp(number - 1, 0, std::max(0, Editor->lines() - 1)), 0);
    const int visible = int(Editor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    Editor->setFirstVisibleLine(std::max(0, number - (visible + 1) / 2));
    return true;
}

namespace {

// Replaces the selected hit; searching upwards, the caret goes before the replacement
// so that the next search does not meet it.
void replaceCurrentHit(TEditorEx* e, const QString& replacement, unsigned options, int& count)
{
    const long start = e->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    e->replaceSelectedText(replacement);
    ++count;
    if (!(options & soptForward)) e->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, start);
}

} // namespace

int zelvar::components::ReplaceInEditor(TEditorEx* Editor, const QString& Text, const QString& Replacement,
                                        unsigned Options)
{
    int count = 0;
    Options |= soptReplaceLoop;
    TfrmReplace form(Editor);
    {
        const long pos = Editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        const int x = int(Editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos));
        const int y = int(Editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos));
        const int rowHeight = int(Editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
        const QPoint caret = Editor->viewport()->mapToGlobal(QPoint(x, y));
        const QScreen* screen = Editor->screen();
        const int screenWidth = screen ? screen->geometry().width() : 1024;
        form.move(replaceDialogPosition(caret, rowHeight, form.sizeHint(), screenWidth));
    }
    const bool confirm = Options & soptReplaceConfirm;
    bool found = Editor->SearchText(Text, Options);
    if (!confirm) Editor->beginUndoAction();
    while (found) {
        if (!confirm) {
            replaceCurrentHit(Editor, Replacement, Options, count);
            found = Editor->SearchText(Text, Options);
            continue;
        }
        const int answer = runModal(form);
        if (answer == mrCancel || answer == QDialog::Rejected) break;
        if (answer == mrYes) {
            replaceCurrentHit(Editor, Replacement, Options, count);
            break;
        }
        if (answer == mrNo) {
            replaceCurrentHit(Editor, Replacement, Options, count);
            found = Editor->SearchText(Text, Options);
        } else if (answer == mrAll) {
            Options &= ~unsigned(soptReplaceConfirm);
            Editor->beginUndoAction();
            do
                replaceCurrentHit(Editor, Replacement, Options, count);
            while (Editor->SearchText(Text, Options));
            Editor->endUndoAction();
            break;
        } else if (answer == mrNoToAll) {
            Options &= ~unsigned(soptForward);
            found = Editor->SearchText(Text, Options);
        } else if (answer == mrYesToAll) {
            Options |= soptForward;
            found = Editor->SearchText(Text, Options);
        }
    }
    if (!confirm) Editor->endUndoAction();
    if (count > 0)
        messageBox(QStringLiteral("%1 個の置換を行いました｡").arg(count), QStringLiteral("Zelvar"),
                   MB_OK | MB_ICONINFORMATION, Editor);
    return count;
}

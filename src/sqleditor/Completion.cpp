/*
 * Offers completions in the SQL editor: columns, objects of an owner, names by prefix, declared
 * variables and the syntax of a function. A key press or an input-method commit sets
 * CompletionKind and calls StartCompletion, which notes the caret's place, collects candidates and
 * opens the list or the function panel. From then on caretMoved filters the candidates by what was
 * typed or closes the list, and plbxEditorSelected puts the chosen name into the text.
 * CompletionKind must be set before StartCompletion, since collecting, filtering and inserting
 * branch on it.
 */
#include "sqleditor/Completion.h"
#include "sqleditor/SidePaneGuide.h"

#include "sqleditor/SQLEditor.h"

#include "components/EditorEx.h"
#include "components/PopupListBox.h"
#include "core/CompletionLists.h"
#include "core/Lookups.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsConnections.h"
#include "core/SettingsEditor.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <vector>

// 0 none, 1 columns after a period, 2 the function panel, 3 names by prefix, 4 objects of an
// owner, 5 declared variables. It is a global, so the completion objects of several windows share
// one value.
int CompletionKind = 0;

namespace zelvar::sqleditor {

namespace {

constexpr int kItemHeight = 12;

// The period and the double quote are not delimiters, so scott.emp stays one word and
// StartCompletion can split it into owner and table.
bool isDelimiter(QChar c)
{
    switch (c.unicode()) {
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '/':
    case ';':
    case '<':
    case '=':
    case '>':
    case 0x3000: // a full-width blank ends a word as a blank does
        return true;
    default:
        return false;
    }
}

QFont listFont()
{
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(12);
    return f;
}

// The caret's line (without its break) and the caret's character index in it.
QString caretLine(TEditorEx* view, int& row, int& index)
{
    view->getCursorPosition(&row, &index);
    QString line = view->text(row);
    // The text of a line carries its break. Once that is cut, a caret index beyond the remaining
    // text is clamped, so callers can use it directly with left() and mid().
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    index = std::clamp(index, 0, int(line.size()));
    return line;
}

} // namespace

// --- pure helpers ------------------------------------------------------------------------------

QString completionWordBefore(const QString& text)
{
    // Walks back from the end to the nearest delimiter, then drops the quotes and one closing
    // period: FROM "Emp". gives Emp, and x=scott.emp gives scott.emp. Text ending in a delimiter
    // gives an empty word.
    qsizetype start = text.size();
    while (start > 0 && !isDelimiter(text[start - 1]))
        --start;
    QString word = text.mid(start);
    word.remove(QLatin1Char('"'));
    if (word.endsWith(QLatin1Char('.'))) word.chop(1);
    return word;
}

bool isPlsqlDataType(const QString& word)
{
    static const QSet<QString> types = {
        QStringLiteral("CHAR"),     QStringLiteral("VARCHAR2"),  QStringLiteral("NUMBER"),
        QStringLiteral("DATE"),     QStringLiteral("LONG"),      QStringLiteral("RAW"),
        QStringLiteral("LONG RAW"), QStringLiteral("ROWID"),     QStringLiteral("FLOAT"),
        QStringLiteral("CLOB"),     QStringLiteral("BLOB"),      QStringLiteral("BFILE"),
        QStringLiteral("NCHAR"),    QStringLiteral("NVARCHAR2"), QStringLiteral("NCLOB"),
        QStringLiteral("MLSLABEL"), QStringLiteral("UROWID"),    QStringLiteral("INTEGER")};
    // A length or precision is cut off before the lookup: varchar2(10) is looked up as VARCHAR2.
    const qsizetype paren = word.indexOf(QLatin1Char('('));
    return types.contains((paren >= 0 ? word.left(paren) : word).toUpper());
}

QList<TCandidate> collectDeclaredVariables(const QString& text)
{
    // Line breaks end words as blanks do, so that "DECLARE" alone on its line is seen
    // before an unindented declaration.
    QList<TCandidate> out;
    bool collecting = false;
    QString previous;
    QString word;
    for (QChar c : text) {
        if (c == QChar(0x3000)) c = QLatin1Char(' ');
        if (!isDelimiter(c)) {
            word += c;
            continue;
        }
        // Several delimiters in a row leave the word empty. A word is handled only when a
        // delimiter follows it, so one still being typed at the end of the text is not looked at.
        if (word.isEmpty()) continue;
        const QString upper = word.toUpper();
        if (upper == QLatin1String("DECLARE")) {
            collecting = true;
        } else if (upper == QLatin1String("BEGIN")) {
            collecting = false;
        } else if (collecting) {
            // The word before a type is taken as the variable. In "DECLARE v_id NUMBER; BEGIN ",
            // v_id becomes previous, NUMBER ends at the semicolon and yields {v_id, NUMBER}, and
            // BEGIN stops the collecting until the next DECLARE.
            if (isPlsqlDataType(word))
                out.append({previous, word});
            else
                previous = word;
        }
        word.clear();
    }
    return out;
}

namespace {

// Whether the name begins with the upper-cased prefix, compared without case: every
// character of the name upper-cased one unit for one (TComplementItemList::fold), in
// place, without an upper-case copy.
bool hasPrefix(const QString& name, const QString& upper)
{
    const qsizetype n = upper.size();
    if (name.size() < n) return false;
    const QChar* have = name.constData();
    const QChar* want = upper.constData();
    for (qsizetype i = 0; i < n; ++i)
        if (TComplementItemList::fold(have[i].unicode()) != want[i].unicode()) return false;
    return true;
}

} // namespace

// Appends to out and leaves what it already holds; only the names added by this call are checked
// for repeats. An empty prefix matches every item, because its key mask is 0.
void collectPrefixMatches(const TComplementItemList& items, const QString& prefix, QList<TCandidate>& out)
{
    const QString upper = prefix.toUpper();
    static const QString keyword = QStringLiteral("KEYWORD");
    // The first pass walks the items' keys only: the prefix's first characters as key
    // bytes, compared under a mask of as many bytes. An item whose name begins with the
    // prefix always has a fitting key. When the prefix is at most a key long and plain
    // ASCII (no NUL), a fitting key is a match; otherwise the name itself decides.
    const qsizetype keyed = std::min<qsizetype>(upper.size(), TComplementItemList::KeyLength);
    uint64_t pattern = 0;
    bool exact = upper.size() <= TComplementItemList::KeyLength;
    for (qsizetype i = 0; i < keyed; ++i) {
        const char16_t u = upper[i].unicode();
        pattern |= uint64_t(TComplementItemList::keyByte(u)) << (8 * i);
        exact = exact && u != 0 && u < 0x80;
    }
    static_assert(TComplementItemList::KeyLength == 8, "a key is one 64-bit word");
    // Shifting a 64-bit value by 64 is undefined in C++, so a full key gets its mask separately. A
    // prefix of two characters gives 0xFFFF, so only the first two key bytes are compared.
    const uint64_t keyMask = keyed == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * keyed)) - 1;
    // The matches' places, so that the list and the table of names kept are sized once
    // and the second pass visits only the matches.
    std::vector<uint32_t> hits;
    const qsizetype count = items.size();
    const uint64_t* keys = items.keys();
    // The XOR leaves a bit set wherever key and pattern differ, and the mask drops the bytes
    // beyond the prefix. The name itself is read only when the key fits but cannot decide alone.
    for (qsizetype k = 0; k < count; ++k)
        if (((keys[k] ^ pattern) & keyMask) == 0 && (exact || hasPrefix(items[k].Name, upper)))
            hits.push_back(uint32_t(k));
    const size_t matches = hits.size();
    out.reserve(out.size() + qsizetype(matches));
    // The names kept, in an open-addressed table of one word a name, small enough to stay in
    // the cache on large schemas: the name's place among the candidates added here (from 1)
    // in the low bits, as many as the matches need, and the top bits of its hash in the rest
    // (only a name whose hash bits agree is compared).
    size_t tableSize = 16;
    // Keeps the table under three quarters full, so that a probe always reaches an empty slot and
    // ends. For 100 matches the bound is 134 and the size becomes 256. A power of two lets the
    // mask stand in for a modulo.
    while (tableSize < matches * 4 / 3 + 1)
        tableSize <<= 1;
    const size_t mask = tableSize - 1;
    int placeBits = 1;
    // Places run from 1 to matches and must fit below 2^placeBits: 100 matches take 7 bits, as 64
    // is too small and 128 is enough. That leaves 25 bits of the word for the hash.
    while (placeBits < 32 && (uint64_t(1) << placeBits) <= matches)
        ++placeBits;
    const uint32_t placeMask = placeBits >= 32 ? ~0u : (1u << placeBits) - 1;
    const qsizetype base = out.size();
    // 0 marks an empty slot, which is why places count from 1.
    std::vector<uint32_t> kept(tableSize, 0u);
    for (const uint32_t k : hits) {
        const TComplementItem& item = items[k];
        const auto hash = uint32_t(qHash(item.Name));
        // The tag holds the hash bits above the place and the slot comes from the low bits. Equal
        // tags only suggest the same name, so the loop below still compares the texts.
        const uint32_t tag = hash & ~placeMask;
        size_t slot = hash & mask;
        bool known = false;
        while (kept[slot] != 0) {
            if ((kept[slot] & ~placeMask) == tag && out[base + (kept[slot] & placeMask) - 1].Name == item.Name) {
                known = true;
                break;
            }
            // Linear probing, going on at slot 0 after the last one.
            slot = (slot + 1) & mask;
        }
        // A keyword is always offered; another name only once.
        if (known && item.Kind != keyword) continue;
        out.append({item.Name, item.Kind});
        // Done after the append, so the new size less base is the place counted from 1. A repeated
        // keyword is appended but gets no second entry, which also keeps the table within the size
        // reckoned above. Item order matters: a table named like an earlier keyword is dropped,
        // while a keyword after such a table is still added.
        if (!known) kept[slot] = tag | uint32_t(out.size() - base);
    }
}

// --- the window's completion -------------------------------------------------------------------

TCompletion::TCompletion(TfrmSQLEditor* form) : QObject(form), FForm(form)
{
    plbxEditor = new TExPopupListBox(form);
    plbxEditor->setObjectName(QStringLiteral("plbxEditor"));
    plbxEditor->setFont(listFont());
    plbxEditor->SetStyle(lbOwnerDrawFixed);
    plbxEditor->SetItemHeight(kItemHeight);
    plbxEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    plbxEditor->OnShowed = [this](QObject*) { plbxEditorShowed(); };
    plbxEditor->OnSelected = [this](QObject*) { plbxEditorSelected(); };
    // Kind 2 belongs to the function panel, not to the list, so hiding the list must not end it.
    plbxEditor->OnHided = [this](QObject*) {
        if (CompletionKind != 2) CompletionKind = 0;
    };
    plbxEditor->OnDrawItem = [this](QObject*, QPainter* p, int index, const QRect& rect, bool selected) {
        plbxEditorDrawItem(p, index, rect, selected);
    };

    pnlFunction = new QFrame(form);
    pnlFunction->setObjectName(QStringLiteral("pnlFunction"));
    pnlFunction->setFrameShape(QFrame::Box);
    pnlFunction->setAutoFillBackground(true);
    QPalette pal = pnlFunction->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 225));
    pnlFunction->setPalette(pal);
    auto* row = new QHBoxLayout(pnlFunction);
    row->setContentsMargins(4, 2, 4, 2);
    lblFunction = new QLabel(pnlFunction);
    lblFunction->setObjectName(QStringLiteral("lblFunction"));
    btnJumpOtn = new QToolButton(pnlFunction);
    btnJumpOtn->setObjectName(QStringLiteral("btnJumpOtn"));
    btnJumpOtn->setText(QStringLiteral("検索..."));
    btnJumpOtn->setToolTip(QStringLiteral("SQL構文をWebで検索"));
    QObject::connect(btnJumpOtn, &QToolButton::clicked, btnJumpOtn, [] { btnJumpOtnClick(); });
    row->addWidget(lblFunction, 1);
    row->addWidget(btnJumpOtn);
    pnlFunction->hide();
}

TCompletion::~TCompletion() = default;

bool TCompletion::ListShown() const
{
    return plbxEditor->isVisible();
}

// Tests the same three combinations as EditorKeyPress but changes nothing; a shortcut added in one
// has to be added in the other. Other modifiers, such as the keypad's, are masked out.
bool TCompletion::IsCompletionKey(const QKeyEvent* e) const
{
    const auto m = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (m != Qt::ControlModifier) return false;
    return (e->key() == Qt::Key_Space && OptCompCtrlSpace) || (e->key() == Qt::Key_T && OptCompCtrlT) ||
           (e->key() == Qt::Key_D && OptCompCtrlD);
}

// Returns true only for a shortcut that was used up here. The typed characters "(", ")" and "."
// return false even when they open or close something, because they still have to reach the text.
bool TCompletion::EditorKeyPress(TEditorEx* view, QKeyEvent* e)
{
    if (view->isReadOnly() || FComposing) return false;
    const auto m = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (m == Qt::ControlModifier) {
        int kind = 0;
        if (e->key() == Qt::Key_Space && OptCompCtrlSpace)
            kind = 3;
        else if (e->key() == Qt::Key_D && OptCompCtrlD)
            kind = 5;
        else if (e->key() == Qt::Key_T && OptCompCtrlT)
            kind = 4;
        if (kind == 0) return false;
        // The key's own character is not typed.
        FForm->SwallowKeyPress = true;
        CompletionKind = kind;
        StartCompletion(view);
        return true;
    }
    // Opening before the character is typed puts FColumn in front of it. Once "(" is in, the caret
    // stands at FColumn + 1, which caretMoved takes as still inside, so the panel stays.
    const QString text = e->text();
    // "(" and ")" by the character they type, whatever key carries them.
    if (text == QLatin1String("(") && OptCompFunction && !ListShown()) {
        CompletionKind = 2;
        StartCompletion(view);
    } else if (text == QLatin1String(")")) {
        HideFunctionPanel();
    } else if (text == QLatin1String(".") && OptCompComma && !ListShown()) {
        // The list opens before the period is typed.
        CompletionKind = 1;
        StartCompletion(view);
    }
    return false;
}

// Returns true when the event has been delivered to the view here, or replaced by another, so the
// caller must not pass it on again. False leaves the event to the editor.
bool TCompletion::EditorInputMethod(TEditorEx* view, QInputMethodEvent* e)
{
    if (view->isReadOnly()) return false;
    const bool preedit = !e->preeditString().isEmpty();
    if (!FComposing) {
        if (preedit && e->commitString().isEmpty()) {
            // A composition starts: until it ends its keys pick nothing from the list, the
            // editor's completion keys rest and the text shown while composing neither
            // filters nor closes the list.
            FComposing = true;
            view->getCursorPosition(&FImeRow, &FImeColumn);
            // Without the connection the caret moves made by composing do not reach caretMoved.
            QObject::disconnect(FCaretConnection);
            return false;
        }
        // A commit without a composition before it: only the full-width period needs handling, as
        // other text goes in like typed text.
        if (e->commitString() != QStringLiteral("．")) return false;
        commitPeriod(view, e);
        return true;
    }
    if (preedit) return false;
    // The composition ends, committed or cancelled.
    FComposing = false;
    if (e->commitString() == QStringLiteral("．")) {
        // The composed text goes first, so that the caret stands where the period goes.
        QInputMethodEvent clear;
        // event() is public in QObject but protected in QWidget, hence the cast. The direct call
        // also bypasses event filters, which sendEvent would run.
        static_cast<QObject*>(view)->event(&clear);
        view->setCursorPosition(FImeRow, FImeColumn);
        commitPeriod(view, e);
    } else {
        // Delivered here and not by the caller, so that the committed text is already in place
        // when caretMoved reads the line below.
        static_cast<QObject*>(view)->event(e);
    }
    if (FView) {
        // commitPeriod may have connected again through StartCompletion and attach; a second
        // connection would run caretMoved twice for each move.
        if (!FCaretConnection)
            FCaretConnection =
                connect(FView, &QsciScintilla::cursorPositionChanged, this, [this] { caretMoved(); });
        // What was committed filters the list as typed text does.
        caretMoved();
    }
    return true;
}

// The full-width period committed by the input method is typed as "." and opens the
// column list as a typed period does.
void TCompletion::commitPeriod(TEditorEx* view, QInputMethodEvent* e)
{
    // The list has to open before the period goes in, since kind 1 expects FColumn to be the
    // period's own index.
    if (OptCompComma && !ListShown()) {
        CompletionKind = 1;
        StartCompletion(view);
    }
    // Keeps the replacement range of the original event, so text the input method wanted replaced
    // is still replaced, now by the plain period.
    QInputMethodEvent commit(QString(), e->attributes());
    commit.setCommitString(QStringLiteral("."), e->replacementStart(), e->replacementLength());
    static_cast<QObject*>(view)->event(&commit);
}

void TCompletion::attach(TEditorEx* view)
{
    // One view is followed at a time. The same view is connected again only if the connection was
    // dropped, as it is during a composition.
    if (FView == view && FCaretConnection) return;
    QObject::disconnect(FCaretConnection);
    FView = view;
    FCaretConnection = connect(view, &QsciScintilla::cursorPositionChanged, this, [this] { caretMoved(); });
}

// FShown and the rows of the list box must stay parallel, because picking and drawing use the row
// number as an index into FShown. They are therefore cleared together.
void TCompletion::clearCandidates()
{
    FCandidates.clear();
    FShown.clear();
    FNames.clear();
    plbxEditor->clear();
    FWidestName = FWidestType = FTextWidth = 0;
}

// Does not test for a repeated name; callers look in FNames first. The list box gets its rows only
// in finishCollect.
void TCompletion::AddCandidate(const QString& name, const QString& type)
{
    FCandidates.append({name, type});
    FShown.append({name, type});
    FNames.insert(name);
}

// Measures the collected candidates and fills the list box with them.
void TCompletion::finishCollect()
{
    const QFontMetrics fm(plbxEditor->font());
    QFont bold = plbxEditor->font();
    bold.setBold(true);
    const QFontMetrics fb(bold);
    QStringList names;
    names.reserve(FShown.size());
    // Types are measured in bold and lower case because plbxEditorDrawItem paints them that way.
    for (const TCandidate& c : std::as_const(FShown)) {
        FWidestName = std::max(FWidestName, fm.horizontalAdvance(c.Name));
        FWidestType = std::max(FWidestType, fb.horizontalAdvance(c.Type.toLower()));
        names << c.Name;
    }
    // Names up to 50 wide and types up to 30 wide give 102. Part of the 22 is the gap of 10 that
    // the drawing leaves between the columns.
    FTextWidth = FWidestName + FWidestType + 22;
    plbxEditor->addItems(names);
}

void TCompletion::StartCompletion(TEditorEx* view)
{
    attach(view);
    // Typing would replace the selection, so it goes first; otherwise the word and the caret noted
    // below would be those of the text before the replacement.
    if (view->hasSelectedText()) view->removeSelectedText();
    int row = 0, index = 0;
    const QString line = caretLine(view, row, index);
    // FRow and FColumn stay fixed while the list is open and mark where typing began. FCaretRow
    // and FCaretIndex follow the caret; setting them here keeps a late report of this same
    // position from counting as a move, which would close the list.
    FRow = row;
    FColumn = index;
    FCaretRow = row;
    FCaretIndex = index;
    FWord = completionWordBefore(line.left(index));
    const QString upper = FWord.toUpper();
    switch (CompletionKind) {
    case 1: {
        plbxEditor->NextByArrowKey = false;
        QString owner;
        QString table;
        const qsizetype dot = FWord.indexOf(QLatin1Char('.'));
        if (dot < 0) {
            // A user name before the period lists that user's objects instead of columns.
            // CompletionKind stays 1, so the typed prefix is still counted from after the period.
            if (OptCompCtrlT && UserNameList.contains(upper)) {
                ListOwnerObjects(FWord);
                return;
            }
            owner = CurrentUser.toUpper();
            QString name;
            FindTableForAlias(FWord, view->text(), name);
            name = StripDoubleQuotes(name.trimmed());
            // A name typed without quotes stands for its upper-case form.
            if (name.isEmpty()) name = line.left(index).endsWith(QLatin1Char('"')) ? FWord : upper;
            // A qualified name such as SCOTT.EMP splits at index 5 into owner SCOTT and table EMP,
            // and its columns are read. An unqualified name is taken under the current user, from
            // the items already held.
            const qsizetype at = name.indexOf(QLatin1Char('.'));
            if (at >= 0) {
                owner = name.left(at);
                table = name.mid(at + 1);
                readColumns(owner, table);
            } else {
                table = name;
            }
            // synOwner goes in as the owner to search under and comes out as the target's owner.
            // For a synonym the columns wanted are those of its target, so owner and table are
            // replaced before collecting.
            QString synOwner = owner, synName, link;
            if (GetSynonymTarget(table, synOwner, synName, link) && !synName.isEmpty()) {
                owner = synOwner;
                table = synName;
                readColumns(owner, table);
            }
        } else {
            // The word is already qualified: scott.emp gives SCOTT and EMP. Upper case matters, as
            // CollectTableColumns compares exactly.
            owner = upper.left(dot);
            table = upper.mid(dot + 1);
            readColumns(owner, table);
        }
        CollectTableColumns(owner, table);
        if (!FCandidates.isEmpty()) ShowCompletionPopup();
        break;
    }
    case 2:
        // No candidates are collected for this kind; FWord is the function name looked up. A
        // parenthesis after a blank or an operator has no word and shows nothing.
        if (!FWord.isEmpty()) ShowCompletionPopup();
        break;
    case 3:
        if (FWord.isEmpty()) break;
        plbxEditor->NextByArrowKey = false;
        CollectPrefixMatches(FWord);
        if (!FCandidates.isEmpty()) ShowCompletionPopup();
        break;
    case 4:
        ListOwnerObjects(FWord);
        break;
    case 5: {
        plbxEditor->NextByArrowKey = false;
        // Scintilla positions count bytes, so the cut is made in the UTF-8 form, where one kana
        // takes three bytes. Only declarations before the caret are offered.
        const long pos = view->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        CollectDeclaredVariables(QString::fromUtf8(view->text().toUtf8().left(pos)));
        if (!FCandidates.isEmpty()) ShowCompletionPopup();
        break;
    }
    default:
        break;
    }
}

// Adds to the item list that all kinds of completion draw on. A column read twice is still offered
// once, because CollectTableColumns skips names already in FNames.
void TCompletion::readColumns(const QString& owner, const QString& table)
{
    QList<TComplementItem> read;
    GetCompletionColumns(owner, table, read);
    ComplementItemList.append(read);
}

void TCompletion::ListOwnerObjects(const QString& word)
{
    plbxEditor->NextByArrowKey = false;
    const QString current = CurrentUser.toUpper();
    const QString owner = word.isEmpty() ? current : word.toUpper();
    // Nothing is read for the current user, whose objects are taken from the items already held.
    // Another owner is noted before the read and not read again, even if nothing came back.
    if (owner != current && !FOwnersRead.contains(owner)) {
        FOwnersRead.insert(owner);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        QList<TComplementItem> read;
        GetCompletionObjects(owner, read);
        ComplementItemList.append(read);
        QApplication::restoreOverrideCursor();
    }
    CollectOwnerObjects(owner);
    if (!FCandidates.isEmpty()) ShowCompletionPopup();
}

void TCompletion::CollectOwnerObjects(const QString& owner)
{
    clearCandidates();
    static const QString pub = QStringLiteral("PUBLIC SYNONYM");
    for (const TComplementItem& item : std::as_const(ComplementItemList)) {
        // Public synonyms are offered whatever the owner. Names starting with BIN$ are those
        // Oracle gives to dropped objects in its recycle bin.
        const bool wanted =
            item.Kind == pub || (item.Owner == owner && item.ColumnId == -1 &&
                                 (item.Kind == QLatin1String("TABLE") || item.Kind == QLatin1String("VIEW") ||
                                  item.Kind == QLatin1String("SYNONYM")) &&
                                 !item.Name.startsWith(QLatin1String("BIN$")));
        if (wanted && !FNames.contains(item.Name)) AddCandidate(item.Name, item.Kind);
    }
    finishCollect();
}

void TCompletion::CollectTableColumns(const QString& owner, const QString& table)
{
    clearCandidates();
    // Owner and table are compared with case, so the caller must pass them as they are stored. The
    // first item of a name wins.
    for (const TComplementItem& item : std::as_const(ComplementItemList))
        if (item.Owner == owner && item.TableName == table && item.Kind != QLatin1String("PUBLIC SYNONYM") &&
            !FNames.contains(item.Name))
            AddCandidate(item.Name, item.Kind);
    finishCollect();
}

void TCompletion::CollectPrefixMatches(const QString& word)
{
    clearCandidates();
    QList<TCandidate> found;
    collectPrefixMatches(ComplementItemList, word, found);
    // Set directly, without AddCandidate, because repeats were already dealt with and a keyword
    // may appear more than once. FNames stays empty here.
    FCandidates = found;
    FShown = found;
    finishCollect();
}

void TCompletion::CollectDeclaredVariables(const QString& text)
{
    clearCandidates();
    FCandidates = collectDeclaredVariables(text);
    FShown = FCandidates;
    finishCollect();
}

void TCompletion::FilterCandidates(const QString& prefix)
{
    plbxEditor->clear();
    FShown.clear();
    QStringList names;
    // Starts from all collected candidates and not from those shown, so deleting a character
    // brings names back. The measured widths are kept, so the list does not change its width with
    // the longest name left.
    for (const TCandidate& c : std::as_const(FCandidates))
        if (c.Name.startsWith(prefix, Qt::CaseInsensitive)) {
            FShown.append(c);
            names << c.Name;
        }
    plbxEditor->addItems(names);
}

void TCompletion::SizeCompletionList()
{
    const int count = plbxEditor->count();
    const int lines = std::max(1, OptCompLine);
    const bool scrolls = count > lines;
    // With OptCompLine at 10, 25 names give a height of 12 * 10 + 3 = 123 and a scroll bar, while
    // 4 names give 12 * 6 + 3 = 75. The wider margin of 19 makes room for the bar.
    const int h = scrolls ? kItemHeight * lines + 3 : kItemHeight * (count + 2) + 3;
    const int w = FTextWidth + (scrolls ? 19 : 5);
    plbxEditor->setFixedSize(w, h);
    QPalette p = plbxEditor->palette();
    p.setColor(QPalette::Base, zelvar::core::toQColor(OptCompWindowColor));
    plbxEditor->setPalette(p);
}

void TCompletion::ShowCompletionPopup()
{
    // Lets the next pick through; see the counter in plbxEditorSelected.
    FSelectCount = 0;
    TEditorEx* view = FView;
    if (!view) return;
    const long pos = view->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const int x = int(view->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos));
    const int y = int(view->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos));
    const int lineHeight = int(view->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    if (CompletionKind == 2) {
        if (!ShowFunctionReference(FWord)) return;
        // The panel is a child of the form and is placed in the form's coordinates, whereas the
        // list below is placed in screen coordinates. Both go one text line under the caret.
        QPoint at = view->viewport()->mapTo(FForm, QPoint(x, y + lineHeight));
        pnlFunction->move(at);
        pnlFunction->show();
        pnlFunction->raise();
        return;
    }
    SizeCompletionList();
    const QPoint global = view->viewport()->mapToGlobal(QPoint(x, y + lineHeight));
    plbxEditor->PopupAt(global.x(), global.y());
    plbxEditorShowed();
}

bool TCompletion::ShowFunctionReference(const QString& word)
{
    const QString upper = word.toUpper();
    // Names are compared without case and the first match wins. Without a match the label keeps
    // its old text, and the caller leaves the panel as it is.
    for (const TFunctionItem& f : std::as_const(FunctionItemList)) {
        if (f.FunctionName.toUpper() != upper) continue;
        lblFunction->setText(f.Syntax);
        lblFunction->setToolTip(f.Description);
        btnJumpOtn->setVisible(OptOtnAutoLogon);
        lblFunction->adjustSize();
        pnlFunction->resize(lblFunction->sizeHint().width() + 110,
                            std::max(lblFunction->sizeHint().height(), btnJumpOtn->sizeHint().height()) + 6);
        return true;
    }
    return false;
}

void TCompletion::HideFunctionPanel()
{
    if (pnlFunction->isVisible()) pnlFunction->hide();
    // A list opened while the panel was showing has set its own kind, which must survive the
    // closing of the panel.
    if (CompletionKind == 2) CompletionKind = 0;
}

void TCompletion::HideCompletion()
{
    CompletionKind = 0;
    plbxEditor->hide();
}

// The result serves both as the filter and, by its length, as the stretch of text that a pick
// replaces. Kind 1 skips the period: in "select emp.en" FColumn is 10 and the caret 13, so mid(11,
// 2) gives "en". Kind 3 includes the word present at the start: "em" and a typed "p" give "emp".
// Other kinds take only what was typed since.
QString TCompletion::TypedCompletionPrefix(const QString& line, int caret) const
{
    switch (CompletionKind) {
    case 1:
        return line.mid(FColumn + 1, std::max(0, caret - FColumn - 1));
    case 3:
        return FWord + line.mid(FColumn, std::max(0, caret - FColumn));
    default:
        return line.mid(FColumn, std::max(0, caret - FColumn));
    }
}

void TCompletion::caretMoved()
{
    TEditorEx* view = FView;
    if (!view) return;
    const bool list = ListShown();
    // Leaves early when nothing is open, as this runs on every caret move of the attached view.
    if (!list && !pnlFunction->isVisible()) return;
    int row = 0, index = 0;
    const QString line = caretLine(view, row, index);
    // The editor may report a caret position late: only a real move counts.
    if (row == FCaretRow && index == FCaretIndex) return;
    FCaretRow = row;
    FCaretIndex = index;
    // Moving back to the starting column already counts as outside. For kind 1 that means the
    // period has been deleted.
    const bool outside = row != FRow || index <= FColumn;
    if (pnlFunction->isVisible() && outside) HideFunctionPanel();
    if (!list) return;
    if (outside) {
        HideCompletion();
        return;
    }
    FilterCandidates(TypedCompletionPrefix(line, index));
    // Nothing left that starts with what was typed: no list is shown.
    if (FShown.isEmpty()) {
        HideCompletion();
        return;
    }
    // The number of rows has changed, and with it the height and perhaps the scroll bar.
    SizeCompletionList();
    plbxEditorShowed();
}

void TCompletion::plbxEditorShowed()
{
    if (plbxEditor->count() > 0) plbxEditor->setCurrentRow(0);
}

void TCompletion::plbxEditorSelected()
{
    if (FComposing) return;
    // One opening inserts one name: a second call before the list opens again only resets the
    // counter and returns.
    if (FSelectCount > 0) {
        FSelectCount = 0;
        return;
    }
    ++FSelectCount;
    FForm->ResultCurrent = false;
    TEditorEx* view = FView;
    const int current = plbxEditor->currentRow();
    if (view && current >= 0 && current < FShown.size()) {
        int row = 0, index = 0;
        const QString line = caretLine(view, row, index);
        QString name = FShown[current].Name;
        // Columns and objects may need quotes to be valid in SQL. Keywords, prefix matches and
        // variables go in as they are.
        if (CompletionKind == 1 || CompletionKind == 4) name = QuoteObjectName(name);
        const QString prefix = TypedCompletionPrefix(line, index);
        // For "select emp.en" the caret is 13 and the prefix 2 long, so characters 11 to 13 are
        // replaced and the period stays. Picking ENAME puts the caret at 16.
        const int from = std::max(0, index - int(prefix.size()));
        // Replacing the text moves the caret, and caretMoved would filter or close the list in the
        // middle of the insertion. The connection is restored once the caret stands behind the
        // name.
        QObject::disconnect(FCaretConnection);
        view->setSelection(row, from, row, index);
        view->replaceSelectedText(name);
        view->setCursorPosition(row, from + int(name.size()));
        FCaretConnection =
            connect(view, &QsciScintilla::cursorPositionChanged, this, [this] { caretMoved(); });
    }
    HideCompletion();
    FForm->UpdateCommandStates();
}

void TCompletion::plbxEditorDrawItem(QPainter* p, int index, const QRect& rect, bool selected)
{
    const QPalette& pal = plbxEditor->palette();
    const QColor window = zelvar::core::toQColor(OptCompWindowColor);
    p->fillRect(rect, selected ? pal.color(QPalette::Active, QPalette::Highlight) : window);
    // A row without a matching entry in FShown gets its background only.
    if (index < 0 || index >= FShown.size()) return;
    const TCandidate& c = FShown[index];
    p->setFont(plbxEditor->font());
    p->setPen(selected ? pal.color(QPalette::Active, QPalette::HighlightedText) : pal.color(QPalette::Text));
    p->drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, c.Name);
    QFont bold = plbxEditor->font();
    bold.setBold(true);
    p->setFont(bold);
    p->setPen(selected ? window : QColor(Qt::red));
    // FWidestName was measured over all candidates, so the types stay in one column and do not
    // shift as the list is filtered.
    p->drawText(rect.adjusted(FWidestName + 10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, c.Type.toLower());
}

} // namespace zelvar::sqleditor

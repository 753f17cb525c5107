#include "components/DBSearch.h"

#include "core/EventLog.h"
#include "platform/Screen.h"
#include "platform/TextCodec.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIODevice>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString multiPattern = QStringLiteral("..");
QChar singlePattern = QLatin1Char('@');

// A memo value is searched on at most this many bytes of its text.
constexpr int kMemoSearchBytes = 65280;

void upperLatin(QString& s)
{
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 0x20);
}

bool onlyControlsFrom(const QString& text, qsizetype pos)
{
    for (qsizetype i = pos; i < text.size(); ++i)
        if (text[i].unicode() >= 0x20) return false;
    return true;
}

bool isMemoField(const TField* field)
{
    switch (field->DataType()) {
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// The stored text of a memo value as far as a search looks at it.
QString memoSearchText(const TField* field)
{
    QByteArray bytes = zelvar::platform::toSjis(field->AsString());
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    if (bytes.size() > kMemoSearchBytes) {
        // Cut at a character boundary.
        qsizetype pos = 0;
        while (pos < bytes.size()) {
            const qsizetype len = zelvar::platform::sjisCharLength(bytes, pos);
            if (pos + len > kMemoSearchBytes) break;
            pos += len;
        }
        bytes.truncate(pos);
    }
    return zelvar::platform::fromSjis(bytes);
}

} // namespace

namespace zelvar::components {

QString searchMultiCharPattern()
{
    return multiPattern;
}

void setSearchMultiCharPattern(const QString& value)
{
    // Only the first five bytes count.
    QString cut;
    for (QChar c : value) {
        if (zelvar::platform::sjisLength(cut + c) > 5) break;
        cut += c;
    }
    multiPattern = cut;
}

QChar searchSingleCharPattern()
{
    return singlePattern;
}

void setSearchSingleCharPattern(QChar value)
{
    singlePattern = value;
}

} // namespace zelvar::components

bool MatchSearchText(QString& text, QString& search, bool caseSensitive, bool wildcards)
{
    if (!caseSensitive) {
        upperLatin(text);
        upperLatin(search);
    }
    if (!wildcards) return text.contains(search);
    return MatchWildcardPattern(text, search);
}

bool MatchWildcardPattern(const QString& text, const QString& pattern)
{
    const QString& m = multiPattern;
    const QChar s = singlePattern;
    qsizetype t = 0, p = 0;
    for (;;) {
        const QStringView rest = QStringView(pattern).mid(p);
        if (!m.isEmpty() && rest == m) return true;
        if (t >= text.size()) return p >= pattern.size();
        if (p >= pattern.size()) return false;
        if (pattern[p] == s) {
            while (p < pattern.size() && pattern[p] == s) {
                if (t >= text.size()) return false;
                ++t;
                ++p;
            }
            continue;
        }
        if (m.isEmpty() || !rest.startsWith(m)) {
            if (pattern[p] != text[t]) return false;
            while (p < pattern.size() && t < text.size() && pattern[p] == text[t]) {
                ++p;
                ++t;
            }
            continue;
        }
        // The multi-character wildcard, followed by r.
        const QStringView r = rest.mid(m.size());
        const qsizetype nextMulti = r.indexOf(m);
        const qsizetype nextSingle = r.indexOf(s);
        if (nextMulti < 0 && nextSingle < 0) {
            // The first occurrence of r must end the text (control characters aside).
            const qsizetype at = text.indexOf(r, t);
            return at >= 0 && onlyControlsFrom(text, at + r.size());
        }
        const qsizetype next = nextMulti < 0    ? nextSingle
                               : nextSingle < 0 ? nextMulti
                                                : std::min(nextMulti, nextSingle);
        if (next == 0) return false;
        const QStringView literal = r.left(next);
        const qsizetype at = text.indexOf(literal, t);
        if (at < 0) return false;
        t = at + literal.size();
        p += m.size() + next;
    }
}

// --- the dialog --------------------------------------------------------------------------

TDbsearchFrm::TDbsearchFrm()
{
    setObjectName(QStringLiteral("DbsearchFrm"));
    setWindowTitle(QStringLiteral("文字列の検索..."));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("検索文字列："), this));
    InpLocateText = new QLineEdit(this);
    InpLocateText->setObjectName(QStringLiteral("InpLocateText"));
    layout->addWidget(InpLocateText);
    cbxCaseSensitive = new QCheckBox(QStringLiteral("大文字/小文字の区別"), this);
    cbxCaseSensitive->setObjectName(QStringLiteral("cbxCaseSensitive"));
    layout->addWidget(cbxCaseSensitive);
    cbxExactMatch = new QCheckBox(QStringLiteral("単語の検索"), this);
    cbxExactMatch->setObjectName(QStringLiteral("cbxExactMatch"));
    layout->addWidget(cbxExactMatch);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

namespace {
TDbsearchFrm* sharedForm = nullptr;
void freeSharedForm()
{
    delete sharedForm;
    sharedForm = nullptr;
}
} // namespace

TDbsearchFrm* TDbsearchFrm::Instance()
{
    if (!sharedForm) {
        sharedForm = new TDbsearchFrm;
        qAddPostRoutine(freeSharedForm);
    }
    return sharedForm;
}

// --- TDBSearch ---------------------------------------------------------------------------

void TDBSearch::clearFlags()
{
    info_.CaseSensitive = info_.ExactMatch = info_.GoFirst = info_.GoLast = info_.Next = false;
}

void TDBSearch::SetDataSource(TDataSource* value)
{
    dataSource_ = value;
    clearFlags();
}

QString TDBSearch::MultiCharPattern() const
{
    return zelvar::components::searchMultiCharPattern();
}

void TDBSearch::SetMultiCharPattern(const QString& value)
{
    zelvar::components::setSearchMultiCharPattern(value);
}

QChar TDBSearch::SingleCharPattern() const
{
    return zelvar::components::searchSingleCharPattern();
}

void TDBSearch::SetSingleCharPattern(QChar value)
{
    zelvar::components::setSearchSingleCharPattern(value);
}

bool TDBSearch::Execute()
{
    clearFlags();
    info_.FieldName = DefSearchField;
    TDbsearchFrm* form = TDbsearchFrm::Instance();
    form->InpLocateText->setText(info_.FindText);
    form->InpLocateText->selectAll();
    form->cbxCaseSensitive->setChecked(false);
    form->cbxExactMatch->setChecked(false);
    if (form->exec() != QDialog::Accepted) {
        DefSearchField.clear();
        return false;
    }
    info_.FindText = form->InpLocateText->text();
    info_.CaseSensitive = form->cbxCaseSensitive->isChecked();
    info_.ExactMatch = form->cbxExactMatch->isChecked();
    return Locate();
}

bool TDBSearch::FindNext()
{
    if (info_.FindText.isEmpty()) return Execute();
    info_.Next = true;
    return Locate();
}

bool TDBSearch::Locate()
{
    TDataSet* ds = dataSource_ ? dataSource_->DataSet() : nullptr;
    if (!ds || !ds->Active()) return false;
    if (info_.GoFirst) {
        ds->First();
        return true;
    }
    if (info_.GoLast) {
        ds->Last();
        return true;
    }
    TField* field = nullptr;
    for (int i = 0; i < ds->FieldCount() && !field; ++i)
        if (ds->Fields(i)->FieldName() == info_.FieldName) field = ds->Fields(i);
    if (!field) throw EDBSearchPatternNotFound(QStringLiteral("検索する列がありません！"));

    BeginWaitCursor(zelvar::platform::crHourGlass);
    ds->DisableControls();
    bool controlsOn = false;
    const auto resume = [&] {
        if (!controlsOn) ds->EnableControls();
        controlsOn = true;
    };
    const TBookmark start = ds->GetBookmark();
    bool found = false;
    try {
        if (info_.Next) {
            ds->Next();
            if (ds->Eof()) {
                resume();
                ShowMsg(QStringLiteral("検索文字列 '%1' は見つかりませんでした。").arg(info_.FindText), 0);
            }
        } else {
            ds->First();
        }
        for (;;) {
            QString value = isMemoField(field) ? memoSearchText(field) : field->EditText();
            QString search = info_.FindText;
            if (MatchSearchText(value, search, info_.CaseSensitive, info_.ExactMatch)) {
                found = true;
                break;
            }
            ds->Next();
            if (ds->Eof()) break;
        }
        if (!found && ds->BookmarkValid(start)) ds->GotoBookmark(start);
    } catch (...) {
        resume();
        EndWaitCursor();
        throw;
    }
    resume();
    EndWaitCursor();
    if (!found)
        ShowMsg(QStringLiteral("項目 ( %1 ) に ｢%2｣ が見つかりませんでした。")
                    .arg(info_.FieldName, info_.FindText),
                0);
    return found;
}

// The tree text format: one CR LF line per node in tree order, indented by one TAB per
// level, the node text and its sub items separated by TAB, ESC standing for an empty
// field; Shift-JIS, or any text with a Unicode byte-order mark when read.
#include "treelist/TreeList.h"

#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Saving runs from file to stream to treeText and loading from file to stream to loadTreeText, so
// one function writes the format and one parses it. The file forms add opening, committing and
// error reporting around the stream forms. Both directions share the two constants below, so a
// change to either must suit writer and parser together.
const QChar kTab = u'\t';
const QString kEmptyField = QString(QChar(0x1B));

// Without the mark, a root with empty text and the sub item "x" would be written as TAB x and load
// as a level 1 node named x.
QString fieldText(const QString& text)
{
    return text.isEmpty() ? kEmptyField : text;
}

} // namespace

QString TTreeList::treeText() const
{
    QString text;
    for (const TTreeNode* node : FNodesIF->AllNodes()) {
        text += QString(node->Level(), kTab);
        text += fieldText(node->Text());
        for (const QString& sub : node->SubItems())
            text += kTab + fieldText(sub);
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TTreeList::SaveToStream(QIODevice& Stream) const
{
    const QByteArray bytes = zelvar::platform::toSjis(treeText());
    if (!bytes.isEmpty() && Stream.write(bytes) != bytes.size())
        throw zelvar::platform::EInOutError(
            QStringLiteral("ストリームに書き込めません: %1").arg(Stream.errorString()).toStdString());
}

void TTreeList::SaveToFile(const QString& FileName) const
{
    QSaveFile f(FileName);
    // The target keeps its old content until commit. With the fallback off, open fails where no
    // temporary file can be made instead of overwriting the target directly, and an exception from
    // SaveToStream leaves the target untouched.
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly))
        throw zelvar::platform::EInOutError(
            QStringLiteral("ファイル %1 を作成できません: %2").arg(FileName, f.errorString()).toStdString());
    SaveToStream(f);
    if (!f.commit())
        throw zelvar::platform::EInOutError(
            QStringLiteral("ファイル %1 に書き込めません: %2").arg(FileName, f.errorString()).toStdString());
}

void TTreeList::LoadFromStream(QIODevice& Stream)
{
    loadTreeText(zelvar::platform::decodeText(Stream.readAll()));
}

void TTreeList::LoadFromFile(const QString& FileName)
{
    QFile f(FileName);
    QString why;
    if (!zelvar::platform::openRegularFile(f, &why))
        throw zelvar::platform::EInOutError(
            QStringLiteral("ファイル %1 を開けません: %2").arg(FileName, why).toStdString());
    LoadFromStream(f);
}

void TTreeList::loadTreeText(const QString& text)
{
    TNodesIF& nodes = *FNodesIF;
    nodes.BeginUpdate();
    try {
        nodes.Clear();
        TTreeNode* previous = nullptr;
        for (const QString& line : zelvar::platform::splitTextLines(text)) {
            int level = 0;
            while (level < line.size() && (line[level] == kTab || line[level] == u' '))
                ++level;
            const QString rest = line.mid(level);
            // Splitting an empty rest still yields one empty field, so takeFirst below has
            // something to take.
            QStringList fields = rest.split(kTab);
            for (QString& f : fields)
                if (f == kEmptyField) f.clear();

            TTreeNode* parent = nullptr;
            if (!previous) {
                parent = nullptr; // the first line is a root whatever its level
            } else if (level == previous->Level()) {
                parent = previous->Parent();
            } else if (level == previous->Level() + 1) {
                parent = previous;
            } else if (level < previous->Level()) {
                // Previous is at level 1 or deeper here, so it has a parent. With previous at
                // level 3 and a new level of 1, up climbs from level 2 to 1 and its parent, at
                // level 0, takes the new node. For level 0 the parent is none, which makes a root.
                TTreeNode* up = previous->Parent();
                while (up->Level() > level)
                    up = up->Parent();
                parent = up->Parent();
            } else {
                throw ETreeViewError(QStringLiteral("アイテム \"%1\" の階層 (%2) が不正です")
                                         .arg(rest)
                                         .arg(level)
                                         .toStdString());
            }
            previous = nodes.AddChild(parent, fields.takeFirst());
            previous->SubItems().Assign(fields);
        }
    } catch (...) {
        // The update opened above has to be closed on failure too, or the view would stay waiting
        // for the last EndUpdate.
        nodes.EndUpdate();
        Refresh();
        throw;
    }
    nodes.EndUpdate();
    Refresh();
}

#pragma once
// TFindFile: lists the files of a folder that match a wildcard mask, optionally walking
// the sub-folders breadth first, with a hook per folder that can abort the walk.
//
// Masks have the meaning the file manager gives them: "*" any run of characters, "?"
// one character, letters compared without regard to case, "*.*" every file (also one
// without an extension) and "*." the files without one. A name beginning with a dot
// counts as hidden. A folder reached twice (through a symbolic link) is searched once.
#include <QObject>
#include <QStringList>
#include <functional>

enum TAttrOption { ffReadOnly, ffHidden, ffSystem, ffVolumeID, ffDirectory, ffArchive };
using TAttrOptions = int; // set of (1 << TAttrOption)

constexpr TAttrOptions attrBit(TAttrOption o)
{
    return 1 << int(o);
}

using TFileFoundEvent = std::function<void(QObject* Sender, const QString& FileName)>;
using TNewPathEvent = std::function<void(QObject* Sender, const QString& NewPath, bool& Abort)>;

class TFindFile : public QObject {
    Q_OBJECT
public:
    explicit TFindFile(QObject* owner = nullptr);

    QString Directory;
    QString Filter = QStringLiteral("*.*");
    bool Recurse = false;
    TAttrOptions Attributes =
        attrBit(ffReadOnly) | attrBit(ffHidden) | attrBit(ffSystem) | attrBit(ffArchive);

    const QStringList& Files() const { return files_; }
    void SetFiles(const QStringList& files) { files_ = files; }
    // Whether the last run was aborted by OnNewPath.
    bool Aborted() const { return abort_; }

    std::function<void(QObject*)> BeforeExecute;
    std::function<void(QObject*)> AfterExecute;
    TFileFoundEvent OnFileFound;
    TNewPathEvent OnNewPath;

    // Fills Files.
    void Execute();

private:
    void searchFolder(QString folder);

    QStringList files_;
    bool abort_ = false;
};

namespace zelvar::texttools {
// Whether the name matches the mask ("*", "?", no case; "*.*" every name; "*." names
// without a dot). Runs in time linear in the name times the mask at worst.
bool wildcardMatch(const QString& mask, const QString& name);
} // namespace zelvar::texttools

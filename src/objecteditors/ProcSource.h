#pragma once
// The texts of the stored program editor that need no window: the new-object
// template of each program type and the renaming of the object inside its source.
#include <QString>

namespace zelvar::objecteditors {

// The second line of a new object's template (the part after "CREATE <type> owner.name").
QString NewSourceBody(int typeCode);
// The whole template of a new object: "CREATE <type> owner.name" and the body.
QString NewSourceText(int typeCode, const QString& owner, const QString& name);
// Replaces every oldOwner.oldName by newOwner.newName, then every remaining oldName by
// newName (exact case, all occurrences, inside longer words too).
QString RenameSource(const QString& text, const QString& oldOwner, const QString& oldName,
                     const QString& newOwner, const QString& newName);
// The help context of the editor of a type code; 0 for none (the trigger).
int SourceHelpContext(int typeCode);

} // namespace zelvar::objecteditors

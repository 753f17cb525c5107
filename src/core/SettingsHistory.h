#pragma once
// Recently used files and the histories of filter texts, each list in its own
// section in the count form (Count, Item0, Item1, ...).
#include <QStringList>

extern QStringList SqlFileHistory;
extern QStringList BuilderFileHistory;
extern QStringList FilterHistory;
extern QStringList SessionFilterHistory;
extern QStringList TeloFilterHistory;
extern QStringList GuidFilterHistory;
extern QStringList ParameterFilterHistory;

void LoadSqlFileHistory();
void SaveSqlFileHistory();
void LoadBuilderFileHistory();
void SaveBuilderFileHistory();
void LoadFilterItems();
void SaveFilterItems();
void LoadSessionFilterItems();
void SaveSessionFilterItems();
void LoadTeloFilterItems();
void SaveTeloFilterItems();
void LoadGuidFilterItems();
void SaveGuidFilterItems();
void LoadParameterFilterItems();
void SaveParameterFilterItems();

namespace zelvar::core {

// The command entry of the filter drop-down boxes; never stored.
inline const QString FilterClearItem = QStringLiteral("(Clear)");

} // namespace zelvar::core

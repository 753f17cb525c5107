#pragma once
// The CREATE INDEX script of one index and the CREATE CLUSTER script of one cluster,
// each one statement over several lines followed by a "/" line.
#include <QString>
#include <QStringList>

// Appends the index's script; Owner qualifies the index and owns its columns. A read
// error is logged and appends nothing.
void GetIndexDdl(const QString& Owner, const QString& IndexName, QStringList& Script);
// Appends the cluster's script; nothing when the cluster or its key cannot be read.
void GetClusterDdl(const QString& Owner, const QString& ClusterName, QStringList& Script);

#pragma once
// Object grants, system privilege names and role names for the grant dialogs, the
// property windows' grant pages, the DDL generator and the user and role windows.
#include "core/DictionaryRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

// One grantee's grants on one object; the grant dialog's list.
extern QList<TObjectGrantInfo> GranteeGrantList;

// Refills ObjectGrantList with the grants on the object (HIERARCHY from 9i on, empty
// before). False after a database error.
bool GetObjectGrants(const QString& Owner, const QString& ObjectName);
// Refills GranteeGrantList with one grantee's grants on the object (no HIERARCHY).
bool GetGranteeObjectGrants(const QString& Schema, const QString& ObjectName, const QString& Grantee);
// True when DBA_TAB_PRIVS holds exactly one grant of the object name to the grantee.
bool HasTablePrivilege(const QString& Grantee, const QString& ObjectName);
// The names of SYSTEM_PRIVILEGE_MAP in name order; the list stays as it was after an error.
void GetSystemPrivilegeNames(QStringList& Names);
// The roles of DBA_ROLES in name order; after an error (no access to DBA_ROLES) a warning
// event, false and an empty list. Also called on the dictionary loader's thread.
bool GetRoleNames(QStringList& Names);

#pragma once
// The main window's desktop ([DeskTop]), the object tree ([TreeSetup], [SchemaGroup]),
// the text compare colours ([CompareText]) and the update check's network access
// ([Network]).
#include "core/SettingsValues.h"

#include <QString>
#include <QStringList>

// [DeskTop]
extern bool OptShowTaskBar;
extern bool OptAutoTaskChange;
extern bool OptFixButtonWidth;
extern int OptButtonWidth;
extern bool OptSendsInStatusBar;
extern int OptTaskBarPos;
extern bool OptShowBookmark;
extern int OptBookmarkStyle;
extern int OptBookmarkPos;
extern int OptBookmarkHeight;
extern int OptBookmarkWidth;
extern bool OptShowLogo;
extern bool OptShowBmp;
extern int OptBmpType;
extern QString OptBmpFile;
extern TColor OptDispTopColor;

// [TreeSetup]: the object kinds the tree shows, bits 0 to 21 of ObjectTypeFlags.
extern bool OptVTable;
extern bool OptVIndex;
extern bool OptVView;
extern bool OptVJavaSource;
extern bool OptVJavaClass;
extern bool OptVJavaResource;
extern bool OptVProcedure;
extern bool OptVFunction;
extern bool OptVPackage;
extern bool OptVPackageBody;
extern bool OptVType;
extern bool OptVTypeBody;
extern bool OptVTrigger;
extern bool OptVSequence;
extern bool OptVCluster;
extern bool OptVSynonym;
extern bool OptVMView;
extern bool OptVMViewLog;
extern bool OptVRefreshGroup;
extern bool OptVDatabaseLink;
extern bool OptVLibrary;
extern bool OptVConstraints;
extern bool OptFaindSchema;
extern bool OptFaindUser;
extern bool OptFirstmost;
extern bool OptDictionaryView;
extern bool OptUseObjectIcon;
extern int ObjectTypeFlags;

// [SchemaGroup] of the current server.
extern QString SchemaGroupName;
extern QStringList SchemaGroupMembers;

// [CompareText]
extern TColor OptAddClr;
extern TColor OptChaClr;
extern TColor OptDelClr;
extern TColor OptLineModClr;

// [Network]
extern bool OptAutoUpdate;
extern bool OptUsesProxy;
extern QString OptProxyName;
extern int OptPortNo;

void LoadDeskTopSettings();
void SaveDeskTopSettings();
void LoadTreeSettings();
void SaveTreeSettings();
void UpdateObjectTypeFlags();
void LoadCompareColors();
void SaveCompareColors();
void LoadNetworkSettings();
void SaveNetworkSettings();

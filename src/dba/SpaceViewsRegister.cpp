// Registers the rollback segment and directory dialogs, the tablespace move dialog, the
// extent viewer and the fragmentation and high-water mark views with the window openers.
#include "core/Settings.h"
#include "core/StorageAdmin.h"
#include "dba/ChgTabspace.h"
#include "dba/CreateDirectory.h"
#include "dba/CreateSegment.h"
#include "dba/ExtentsView.h"
#include "dba/Fragment.h"
#include "dba/UnusedSpace.h"
#include "shell/MainHooks.h"
#include "shell/WindowOpeners.h"

#include <QPointer>

namespace zelvar::dba {

namespace {

// Becomes null by itself when the window is destroyed, so the opener below can tell a living
// window from a closed and deleted one.
QPointer<TfrmExtentsView> extentsView;

// The segment type of the codes the high-water mark view takes (empty for the others).
QString segmentTypeOf(int typeCode)
{
    switch (typeCode) {
    case 0:
        return QStringLiteral("TABLE");
    case 1:
        return QStringLiteral("INDEX");
    case 14:
        return QStringLiteral("CLUSTER");
    default:
        return QString();
    }
}

} // namespace

// Each entry is stored under its class name, the string by which a window is asked for. The
// lambdas run only when one is opened and capture nothing, so everything they need comes in
// through args. The descriptors are moved away and must not be used after their registration.
void registerSpaceViews()
{
    shell::WindowClass segment;
    segment.showModal = [](const shell::WindowArgs& args) {
        TfrmCreateSegment dialog(args.owner);
        dialog.SetMode(args.mode.isEmpty() ? QStringLiteral("N") : args.mode);
        dialog.SetSegmentName(args.objectName);
        dialog.SetUserName(args.objectOwner);
        dialog.SetServerName(args.text);
        return dialog.exec();
    };
    shell::registerWindowClass(QStringLiteral("TfrmCreateSegment"), std::move(segment));

    shell::WindowClass directory;
    directory.showModal = [](const shell::WindowArgs& args) {
        TfrmCreateDirectory dialog(args.owner);
        dialog.SetMode(args.mode.isEmpty() ? QStringLiteral("N") : args.mode);
        dialog.SetDirectoryName(args.objectName);
        // Oracle directories belong to SYS, which makes it the fitting default when no owner is
        // given.
        dialog.SetOwner(args.objectOwner.isEmpty() ? QStringLiteral("SYS") : args.objectOwner);
        dialog.SetServerName(args.text);
        return dialog.exec();
    };
    shell::registerWindowClass(QStringLiteral("TfrmCreateDirectory"), std::move(directory));

    // the objects come as quoted, owner-qualified lines; the type code is 0 for tables
    shell::WindowClass move;
    move.showModal = [](const shell::WindowArgs& args) {
        TfrmChgTabspace dialog(args.owner);
        dialog.SetObjectNames(args.lines);
        // Any code other than 0 counts as 1 here.
        dialog.SetObjectType(args.typeCode == 0 ? 0 : 1);
        const int result = dialog.exec();
        // The list is refreshed only after the dialog was accepted; cancelling leaves it alone.
        if (result == QDialog::Accepted) shell::refreshObjectListWhenNewest();
        return result;
    };
    shell::registerWindowClass(QStringLiteral("TfrmChgTabspace"), std::move(move));

    shell::WindowClass extents;
    extents.isInstance = shell::instanceOf<TfrmExtentsView>();
    // This window has a create function and no showModal. An existing window is handed back as it
    // is, so a different owner in a later call has no effect.
    extents.create = [](const shell::WindowArgs& args) -> QWidget* {
        if (extentsView) return extentsView.data();
        extentsView = new TfrmExtentsView(args.owner);
        return extentsView.data();
    };
    shell::registerWindowClass(QStringLiteral("TfrmExtentsView"), std::move(extents));

    shell::WindowClass fragment;
    fragment.showModal = [](const shell::WindowArgs& args) {
        TfrmFragment dialog(args.owner);
        dialog.SetOwnerName(args.objectOwner);
        dialog.SetObjectName(args.objectName);
        dialog.SetObjectType(args.typeCode);
        dialog.SetShowObjectButtons(args.flag);
        return dialog.exec();
    };
    shell::registerWindowClass(QStringLiteral("TfrmFragment"), std::move(fragment));

    // the figures are read first: a segment the package cannot measure opens nothing
    shell::WindowClass unused;
    unused.showModal = [](const shell::WindowArgs& args) {
        // A type given as text wins over the code. Both pass the same check, so a code such as 5,
        // which maps to an empty string, is turned down before the database is asked.
        const QString type = args.text.isEmpty() ? segmentTypeOf(args.typeCode) : args.text;
        if (type != QLatin1String("TABLE") && type != QLatin1String("INDEX") &&
            type != QLatin1String("CLUSTER"))
            return int(QDialog::Rejected);
        TUnusedSpaceInfo info;
        // The casts to int are needed because the lambda's return type is deduced, and every
        // return has to agree with the int of exec().
        if (!GetUnusedSpace(args.objectOwner, args.objectName, type, QString(), info))
            return int(QDialog::Rejected);
        TfrmUnusedSpace dialog(args.owner);
        dialog.SetOwnerName(args.objectOwner);
        dialog.SetObjectName(args.objectName);
        // The reverse of segmentTypeOf, worked out from the type and not from args.typeCode: with
        // the text INDEX and the code left at 0, the dialog still gets 1.
        dialog.SetObjectType(type == QLatin1String("TABLE") ? 0 : type == QLatin1String("INDEX") ? 1 : 14);
        dialog.SetUnusedSpace(info);
        return dialog.exec();
    };
    shell::registerWindowClass(QStringLiteral("TfrmUnusedSpace"), std::move(unused));
}

} // namespace zelvar::dba

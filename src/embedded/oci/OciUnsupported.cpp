// The entry points of OCI's C interface that the embedded server does not serve: object
// types, collections, advanced queuing, direct path loads, SODA, subscriptions,
// distributed transactions, vectors and the rest. Each one is exported, so that a client
// resolving the whole interface at load finds every name, and answers OCI_ERROR with
// "ORA-03001: unimplemented feature: <function>" on the error handle it is given.
//
// Only the arguments up to the error handle are declared: a C caller passes the rest, which
// the function never reads. The definitions are weak, so that one of them is replaced by a
// real implementation simply by defining it elsewhere in the library.

#include "embedded/oci/OciHandles.h"

using zelvar::embedded::unsupportedCall;

// Turns calls into the interface's unserved functions into immediate failures. Each stub that has
// an error handle passes only that handle and its own name to unsupportedCall and returns the
// result, so nothing else the caller passed is read or written. The stubs share no state and can
// be called in any order. C linkage keeps the parameter list out of the symbol name, so a
// shortened list still resolves. It also rules out overloads: a declaration of the same name with
// other parameters, visible here, would not compile.
#define ZELVAR_OCI_UNSUPPORTED extern "C" ZELVAR_OCI_EXPORT __attribute__((weak))

// The error handle is second here, as in the majority of these stubs. Its position is the one
// thing to settle when adding a stub: one placeholder too few or too many and unsupportedCall
// would be handed some other argument as the handle.
ZELVAR_OCI_UNSUPPORTED sword OCIAQDeq(void*, void* errhp)
{
    // The literal is the name that reaches the error text. Nothing ties it to the function's
    // identifier, so a copied stub needs both changed.
    return unsupportedCall(errhp, "OCIAQDeq");
}

ZELVAR_OCI_UNSUPPORTED sword OCIAQDeqArray(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIAQDeqArray");
}

ZELVAR_OCI_UNSUPPORTED sword OCIAQEnq(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIAQEnq");
}

ZELVAR_OCI_UNSUPPORTED sword OCIAQEnqArray(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIAQEnqArray");
}

ZELVAR_OCI_UNSUPPORTED sword OCIAQListen(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIAQListen");
}

// Three placeholders put the handle fourth. A placeholder is void* even where the caller passes an
// integer such as a length, which works because the value only occupies an argument position and
// is not looked at.
ZELVAR_OCI_UNSUPPORTED sword OCIAppCtxClearAll(void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIAppCtxClearAll");
}

// The longest list here: seven placeholders, handle eighth. The count matters most in such a case.
// Under the System V x86-64 convention, for example, six integer or pointer arguments travel in
// registers, so the seventh and eighth are on the stack, and dropping one placeholder would make
// the function read the wrong slot.
ZELVAR_OCI_UNSUPPORTED sword OCIAppCtxSet(void*, void*, void*, void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIAppCtxSet");
}

// The callbacks a caller passes come after the handle, so they are neither stored nor invoked. The
// bind handle in the first position is left as it was.
ZELVAR_OCI_UNSUPPORTED sword OCIBindDynamic(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIBindDynamic");
}

ZELVAR_OCI_UNSUPPORTED sword OCIBindObject(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIBindObject");
}

ZELVAR_OCI_UNSUPPORTED sword OCICacheFree(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCICacheFree");
}

ZELVAR_OCI_UNSUPPORTED sword OCICollAppend(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCICollAppend");
}

ZELVAR_OCI_UNSUPPORTED sword OCICollAssign(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCICollAssign");
}

ZELVAR_OCI_UNSUPPORTED sword OCICollAssignElem(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCICollAssignElem");
}

ZELVAR_OCI_UNSUPPORTED sword OCICollGetElem(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCICollGetElem");
}

// The size is returned through a pointer placed after the handle, which this function does not
// touch. A caller that ignores the return code reads whatever its variable held before.
ZELVAR_OCI_UNSUPPORTED sword OCICollSize(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCICollSize");
}

ZELVAR_OCI_UNSUPPORTED sword OCICollTrim(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCICollTrim");
}

// No pool is set up and no pool name is written back, so a caller has nothing to pass on to a
// later logon.
ZELVAR_OCI_UNSUPPORTED sword OCIConnectionPoolCreate(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIConnectionPoolCreate");
}

ZELVAR_OCI_UNSUPPORTED sword OCIConnectionPoolDestroy(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIConnectionPoolDestroy");
}

ZELVAR_OCI_UNSUPPORTED sword OCIDBShutdown(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDBShutdown");
}

ZELVAR_OCI_UNSUPPORTED sword OCIDBStartup(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDBStartup");
}

ZELVAR_OCI_UNSUPPORTED sword OCIDateTimeFromArray(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDateTimeFromArray");
}

ZELVAR_OCI_UNSUPPORTED sword OCIDateTimeToArray(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDateTimeToArray");
}

ZELVAR_OCI_UNSUPPORTED sword OCIDateZoneToZone(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDateZoneToZone");
}

// Like OCIBindDynamic, this drops the callback it is given, so a fetch cannot call back into the
// client through it.
ZELVAR_OCI_UNSUPPORTED sword OCIDefineDynamic(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDefineDynamic");
}

ZELVAR_OCI_UNSUPPORTED sword OCIDefineObject(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDefineObject");
}

ZELVAR_OCI_UNSUPPORTED sword OCIDirPathAbort(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDirPathAbort");
}

ZELVAR_OCI_UNSUPPORTED sword OCIDirPathColArrayEntrySet(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDirPathColArrayEntrySet");
}

ZELVAR_OCI_UNSUPPORTED sword OCIDirPathColArrayReset(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDirPathColArrayReset");
}

// The handle is fourth here, after three handles that take part in the conversion, unlike the
// neighbouring direct path stubs, which have it second or third.
ZELVAR_OCI_UNSUPPORTED sword OCIDirPathColArrayToStream(void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDirPathColArrayToStream");
}

ZELVAR_OCI_UNSUPPORTED sword OCIDirPathDataSave(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDirPathDataSave");
}

ZELVAR_OCI_UNSUPPORTED sword OCIDirPathFinish(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDirPathFinish");
}

ZELVAR_OCI_UNSUPPORTED sword OCIDirPathFlushRow(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDirPathFlushRow");
}

// Third position: the context and the stream both come before the error handle.
ZELVAR_OCI_UNSUPPORTED sword OCIDirPathLoadStream(void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDirPathLoadStream");
}

// Third position again. A load that checks its return codes stops at this step, before any rows
// are converted or streamed.
ZELVAR_OCI_UNSUPPORTED sword OCIDirPathPrepare(void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDirPathPrepare");
}

ZELVAR_OCI_UNSUPPORTED sword OCIDirPathStreamReset(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIDirPathStreamReset");
}

ZELVAR_OCI_UNSUPPORTED sword OCIIterCreate(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIIterCreate");
}

ZELVAR_OCI_UNSUPPORTED sword OCIIterDelete(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIIterDelete");
}

ZELVAR_OCI_UNSUPPORTED sword OCIIterInit(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIIterInit");
}

// The end-of-collection flag is an output and is not set here. A loop that tests only that flag,
// and not the return code, has nothing to stop it.
ZELVAR_OCI_UNSUPPORTED sword OCIIterNext(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIIterNext");
}

ZELVAR_OCI_UNSUPPORTED sword OCIIterPrev(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIIterPrev");
}

// Handle fourth, after the service context, the descriptor and the output pointer. That output
// pointer is not written, so no document object reaches the caller.
ZELVAR_OCI_UNSUPPORTED sword OCIJsonDomDocGet(void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIJsonDomDocGet");
}

// Six placeholders, handle seventh. As with OCIAppCtxSet, the list runs past the six register
// arguments of System V x86-64, so here the handle itself is taken from the stack.
ZELVAR_OCI_UNSUPPORTED sword OCIJsonTextBufferParse(void*, void*, void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIJsonTextBufferParse");
}

ZELVAR_OCI_UNSUPPORTED sword OCILobErase(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCILobErase");
}

ZELVAR_OCI_UNSUPPORTED sword OCILobErase2(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCILobErase2");
}

// The handle is third here, while the other LOB stubs in this group have it second.
ZELVAR_OCI_UNSUPPORTED sword OCILobGetContentType(void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCILobGetContentType");
}

ZELVAR_OCI_UNSUPPORTED sword OCILobLoadFromFile(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCILobLoadFromFile");
}

ZELVAR_OCI_UNSUPPORTED sword OCILobLoadFromFile2(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCILobLoadFromFile2");
}

ZELVAR_OCI_UNSUPPORTED sword OCINlsCharSetConvert(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCINlsCharSetConvert");
}

ZELVAR_OCI_UNSUPPORTED sword OCINlsGetInfo(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCINlsGetInfo");
}

ZELVAR_OCI_UNSUPPORTED sword OCIObjectCopy(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIObjectCopy");
}

ZELVAR_OCI_UNSUPPORTED sword OCIObjectFree(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIObjectFree");
}

ZELVAR_OCI_UNSUPPORTED sword OCIObjectGetAttr(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIObjectGetAttr");
}

ZELVAR_OCI_UNSUPPORTED sword OCIObjectGetInd(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIObjectGetInd");
}

ZELVAR_OCI_UNSUPPORTED sword OCIObjectGetObjectRef(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIObjectGetObjectRef");
}

ZELVAR_OCI_UNSUPPORTED sword OCIObjectGetProperty(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIObjectGetProperty");
}

ZELVAR_OCI_UNSUPPORTED sword OCIObjectGetTypeRef(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIObjectGetTypeRef");
}

// No instance is allocated and the caller's instance pointer is not written. The pin, attribute
// and free calls around it fail in the same manner, so none of them acts on a pointer the caller
// left uninitialised.
ZELVAR_OCI_UNSUPPORTED sword OCIObjectNew(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIObjectNew");
}

ZELVAR_OCI_UNSUPPORTED sword OCIObjectPin(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIObjectPin");
}

ZELVAR_OCI_UNSUPPORTED sword OCIObjectSetAttr(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIObjectSetAttr");
}

ZELVAR_OCI_UNSUPPORTED sword OCIObjectUnpin(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIObjectUnpin");
}

// The handle type comes second in this call, which moves the error handle to third place.
ZELVAR_OCI_UNSUPPORTED sword OCIParamSet(void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIParamSet");
}

ZELVAR_OCI_UNSUPPORTED sword OCIRefAssign(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIRefAssign");
}

ZELVAR_OCI_UNSUPPORTED sword OCIRefToHex(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIRefToHex");
}

ZELVAR_OCI_UNSUPPORTED sword OCIServerDataLengthGet(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIServerDataLengthGet");
}

ZELVAR_OCI_UNSUPPORTED sword OCIShardingKeyColumnAdd(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIShardingKeyColumnAdd");
}

// In the SODA group the handle's position varies from third to seventh, so a neighbouring stub is
// not a reliable template. The bulk insert has it sixth, after the array, its length and the
// statistics handle.
ZELVAR_OCI_UNSUPPORTED sword OCISodaBulkInsert(void*, void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaBulkInsert");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaBulkInsertAndGet(void*, void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaBulkInsertAndGet");
}

// The options argument adds one place: sixth in OCISodaBulkInsertAndGet, seventh here. The same
// shift, fourth to fifth, separates the single insert and save calls from their WithOpts forms.
ZELVAR_OCI_UNSUPPORTED sword OCISodaBulkInsertAndGetWithOpts(void*, void*, void*, void*, void*, void*,
                                                             void* errhp)
{
    return unsupportedCall(errhp, "OCISodaBulkInsertAndGetWithOpts");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaCollCreateWithMetadata(void*, void*, void*, void*, void*, void*,
                                                           void* errhp)
{
    return unsupportedCall(errhp, "OCISodaCollCreateWithMetadata");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaCollDrop(void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaCollDrop");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaCollGetNext(void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaCollGetNext");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaCollList(void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaCollList");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaCollOpen(void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaCollOpen");
}

// The shortest SODA list, with the handle third.
ZELVAR_OCI_UNSUPPORTED sword OCISodaCollTruncate(void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaCollTruncate");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaDataGuideGet(void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaDataGuideGet");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaDocCount(void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaDocCount");
}

// The handle is fourth. The document pointer before it is left unwritten, so the return code is
// the caller's only sign that there is no document.
ZELVAR_OCI_UNSUPPORTED sword OCISodaDocGetNext(void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaDocGetNext");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaFind(void*, void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaFind");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaFindOne(void*, void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaFindOne");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaIndexCreate(void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaIndexCreate");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaIndexDrop(void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaIndexDrop");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaIndexList(void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaIndexList");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaInsert(void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaInsert");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaInsertAndGet(void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaInsertAndGet");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaInsertAndGetWithOpts(void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaInsertAndGetWithOpts");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaOperKeysSet(void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaOperKeysSet");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaRemove(void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaRemove");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaReplOne(void*, void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaReplOne");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaReplOneAndGet(void*, void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaReplOneAndGet");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaSave(void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaSave");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaSaveAndGet(void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaSaveAndGet");
}

ZELVAR_OCI_UNSUPPORTED sword OCISodaSaveAndGetWithOpts(void*, void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISodaSaveAndGetWithOpts");
}

ZELVAR_OCI_UNSUPPORTED sword OCIStmtGetPieceInfo(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIStmtGetPieceInfo");
}

// Third position, one later than in OCIStmtGetPieceInfo, because a handle type follows the first
// argument.
ZELVAR_OCI_UNSUPPORTED sword OCIStmtSetPieceInfo(void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIStmtSetPieceInfo");
}

// Handle fourth here but third in OCISubscriptionUnRegister, because registering also takes a
// count. Nothing is recorded, so no notification can follow from this call.
ZELVAR_OCI_UNSUPPORTED sword OCISubscriptionRegister(void*, void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISubscriptionRegister");
}

ZELVAR_OCI_UNSUPPORTED sword OCISubscriptionUnRegister(void*, void*, void* errhp)
{
    return unsupportedCall(errhp, "OCISubscriptionUnRegister");
}

ZELVAR_OCI_UNSUPPORTED sword OCITableDelete(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCITableDelete");
}

ZELVAR_OCI_UNSUPPORTED sword OCITableExists(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCITableExists");
}

ZELVAR_OCI_UNSUPPORTED sword OCITableFirst(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCITableFirst");
}

ZELVAR_OCI_UNSUPPORTED sword OCITableLast(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCITableLast");
}

ZELVAR_OCI_UNSUPPORTED sword OCITableNext(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCITableNext");
}

ZELVAR_OCI_UNSUPPORTED sword OCITablePrev(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCITablePrev");
}

ZELVAR_OCI_UNSUPPORTED sword OCITableSize(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCITableSize");
}

ZELVAR_OCI_UNSUPPORTED sword OCIThreadClose(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIThreadClose");
}

// The start routine is not run and no thread exists afterwards.
ZELVAR_OCI_UNSUPPORTED sword OCIThreadCreate(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIThreadCreate");
}

ZELVAR_OCI_UNSUPPORTED sword OCIThreadHndDestroy(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIThreadHndDestroy");
}

ZELVAR_OCI_UNSUPPORTED sword OCIThreadHndInit(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIThreadHndInit");
}

ZELVAR_OCI_UNSUPPORTED sword OCIThreadIdDestroy(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIThreadIdDestroy");
}

ZELVAR_OCI_UNSUPPORTED sword OCIThreadIdInit(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIThreadIdInit");
}

// Returns at once without waiting for anything. Code that relies on a join for ordering gets none
// from this call.
ZELVAR_OCI_UNSUPPORTED sword OCIThreadJoin(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIThreadJoin");
}

ZELVAR_OCI_UNSUPPORTED sword OCITransDetach(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCITransDetach");
}

ZELVAR_OCI_UNSUPPORTED sword OCITransForget(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCITransForget");
}

// Nothing is prepared, so a two-phase commit coordinator that checks the result sees a failure at
// this step and not a vote to commit.
ZELVAR_OCI_UNSUPPORTED sword OCITransPrepare(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCITransPrepare");
}

ZELVAR_OCI_UNSUPPORTED sword OCITypeByFullName(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCITypeByFullName");
}

ZELVAR_OCI_UNSUPPORTED sword OCITypeByName(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCITypeByName");
}

ZELVAR_OCI_UNSUPPORTED sword OCITypeByRef(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCITypeByRef");
}

ZELVAR_OCI_UNSUPPORTED sword OCIVectorFromArray(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIVectorFromArray");
}

ZELVAR_OCI_UNSUPPORTED sword OCIVectorFromSparseArray(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIVectorFromSparseArray");
}

ZELVAR_OCI_UNSUPPORTED sword OCIVectorFromText(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIVectorFromText");
}

// The caller's array and its length are left unchanged, as are the output buffers of the other
// conversions out of a vector.
ZELVAR_OCI_UNSUPPORTED sword OCIVectorToArray(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIVectorToArray");
}

ZELVAR_OCI_UNSUPPORTED sword OCIVectorToSparseArray(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIVectorToSparseArray");
}

ZELVAR_OCI_UNSUPPORTED sword OCIVectorToText(void*, void* errhp)
{
    return unsupportedCall(errhp, "OCIVectorToText");
}

// The few without an error handle.
ZELVAR_OCI_UNSUPPORTED int OCICollMax(void*, void*)
{
    // With no handle to report on, a plain value has to do. Zero is an ordinary result to the
    // caller and not an error signal.
    return 0;
}

// Returns nothing and leaves the reference as it is, so the call has no visible effect.
ZELVAR_OCI_UNSUPPORTED void OCIRefClear(void*, void*) {}

ZELVAR_OCI_UNSUPPORTED ub4 OCIRefHexSize(void*, void*)
{
    // Zero bytes is consistent with OCIRefToHex, which produces no text. A caller that sizes a
    // buffer from this gets an empty one.
    return 0;
}

ZELVAR_OCI_UNSUPPORTED int OCIRefIsNull(void*, void*)
{
    // One means true: whatever reference is passed, the answer is that it is null. Neither
    // argument is read, so this holds for null pointers too. A caller that tests before
    // dereferencing therefore takes its null branch, whereas returning 0 would send it on to pin a
    // reference through OCIObjectPin, which fails.
    return 1;
}

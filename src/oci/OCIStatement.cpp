#include "oci/OCIStatement.h"

#include "oci/OCIDatabase.h"
#include "oci/OCIParams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelvar::oci {

struct Statement::BindBuffer {
    TOCIParam* param = nullptr;
    QByteArray name;
    QByteArray data;
    ub2 dty = SQLT_CHR;
    sb2 ind = -1;
    ub2 alen = 0;
    ub2 rcode = 0;
    bool output = false;
    OCIBind* handle = nullptr;
};

struct Statement::DefineBuffer {
    ub2 dty = SQLT_CHR;
    int size = 0;                // bytes per row
    bool lengthPrefixed = false; // LVC/LVB: 4-byte length before the data
    bool lob = false;
    bool isClob = false;
    bool trim = false;
    // Left uninitialised: the server writes each value before it is read, and a rowset of
    // long columns holds megabytes that zeroing would touch for every small query.
    std::unique_ptr<char[]> data;
    std::vector<sb2> ind;
    std::vector<ub2> rlen;
    std::vector<ub2> rcode;
    std::vector<OCILobLocator*> locators;
    QByteArray lobValue;
    OCIDefine* handle = nullptr;
};

namespace {
constexpr int kMaxRowsetBytes = 16 << 20;
constexpr int kLongBufferBytes = 1 << 20;
constexpr qsizetype kKeptTextBytes = 64 << 10;

// Copies the text's units to out as bytes; true when all were ASCII (the copy is then the
// text in UTF-8). Sixteen units a step where SSE2 is there.
bool copyAscii(QStringView text, char* out)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    char16_t seen = 0;
#if defined(__SSE2__)
    __m128i all = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
        all = _mm_or_si128(all, _mm_or_si128(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
    const __m128i high = _mm_and_si128(all, _mm_set1_epi16(short(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) return false;
#endif
    for (; i < n; ++i) {
        seen |= p[i];
        out[i] = static_cast<char>(p[i]);
    }
    return seen < 0x80;
}
} // namespace

Statement::Statement(TOCIDatabase* db) : db_(db) {}

Statement::~Statement()
{
    try {
        release();
        db_->ReturnErrorHandle(std::exchange(err_, nullptr));
    } catch (...) {
    }
}

void Statement::check(sword rc)
{
    db_->Check(rc, err_, stmt_);
}

void Statement::prepare(const QString& sql)
{
    auto lock = db_->Lock();
    const OciFunctions& f = db_->Api();
    // The buffers of the text before go; its handle is prepared again (which closes what the
    // text before held on the server) rather than freed and allocated anew.
    forgetText();
    if (!err_ && !(err_ = db_->TakeErrorHandle()))
        db_->RaiseError(EDatabaseError(QStringLiteral("OCIハンドルを確保できません。")));
    if (!stmt_ && f.HandleAlloc(db_->Env(), reinterpret_cast<void**>(&stmt_), OCI_HTYPE_STMT, 0, nullptr) !=
                      OCI_SUCCESS) {
        stmt_ = nullptr;
        db_->RaiseError(EDatabaseError(QStringLiteral("OCIハンドルを確保できません。")));
    }
    // The text in UTF-8, in the buffer the texts before used: an ASCII text (most of a
    // script's) is copied across without an allocation of its own.
    text_.resize(sql.size());
    if (!copyAscii(sql, text_.data())) text_ = sql.toUtf8();
    try {
        check(f.StmtPrepare(stmt_, err_, reinterpret_cast<const OraText*>(text_.constData()),
                            static_cast<ub4>(text_.size()), OCI_NTV_SYNTAX, OCI_DEFAULT));
        f.AttrGet(stmt_, OCI_HTYPE_STMT, &type_, nullptr, OCI_ATTR_STMT_TYPE, err_);
    } catch (...) {
        f.HandleFree(stmt_, OCI_HTYPE_STMT);
        stmt_ = nullptr;
        type_ = 0;
        throw;
    }
    // The client keeps its own copy: a long text's buffer is not held on to.
    if (text_.capacity() > kKeptTextBytes) text_ = QByteArray();
    prepared_ = true;
}

void Statement::bind(const TOCIParams& params)
{
    auto lock = db_->Lock();
    const OciFunctions& f = db_->Api();
    binds_.clear();
    binds_.resize(params.Count());
    const bool block = type_ == OCI_STMT_BEGIN || type_ == OCI_STMT_DECLARE;
    for (int i = 0; i < params.Count(); ++i) {
        TOCIParam* p = params.Items(i);
        BindBuffer& b = binds_[i];
        b.param = p;
        b.name = (QLatin1Char(':') + p->Name).toUtf8();
        b.output = p->ParamType == ptOutput || p->ParamType == ptInputOutput || p->ParamType == ptResult ||
                   (block && p->ParamType == ptUnknown);
        const bool null = p->IsNull() || p->ParamType == ptOutput || p->ParamType == ptResult;
        b.ind = null ? -1 : 0;
        int capacity = 0; // bytes an output may need
        switch (p->DataType) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftLargeint:
        case ftAutoInc: {
            b.dty = SQLT_INT;
            int64_t v = null ? 0 : p->AsLargeInt();
            b.data = QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
            break;
        }
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd: {
            b.dty = SQLT_FLT;
            double v = null ? 0 : p->AsFloat();
            b.data = QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
            break;
        }
        case ftDate:
        case ftTime:
        case ftDateTime:
            b.dty = SQLT_DAT;
            b.data = null ? QByteArray(7, '\0') : dateTimeToDate(p->AsDateTime());
            break;
        case ftMemo:
        case ftFmtMemo:
        case ftOraClob:
        case ftWideMemo:
            b.dty = SQLT_LNG;
            b.data = null ? QByteArray() : p->AsString().toUtf8();
            capacity = 65535;
            break;
        case ftBlob:
        case ftOraBlob:
        case ftGraphic:
        case ftVarBytes:
        case ftBytes:
        case ftTypedBinary:
            b.dty = p->DataType == ftVarBytes || p->DataType == ftBytes ? SQLT_BIN : SQLT_LBI;
            b.data = null ? QByteArray() : p->AsBlob();
            capacity = 65535;
            break;
        default:
            b.dty = SQLT_CHR;
            b.data = null ? QByteArray() : p->AsString().toUtf8();
            // An output text gets room for its declared size in UTF-8 and never less
            // than a PL/SQL VARCHAR2 line of 32767 bytes.
            capacity = std::clamp(std::max(p->Size * 4, 32767), 1, 65535);
            break;
        }
        if (!null && b.data.isEmpty() && (b.dty == SQLT_CHR || b.dty == SQLT_LNG))
            b.ind = -1; // the empty text is NULL
        if (b.output && b.data.size() < capacity) b.data.resize(capacity);
        b.alen = static_cast<ub2>(std::min<qsizetype>(null ? 0 : b.data.size(), 65535));
        if (b.output && !null &&
            (b.dty == SQLT_CHR || b.dty == SQLT_LNG || b.dty == SQLT_LBI || b.dty == SQLT_BIN)) {
            QByteArray input = b.dty == SQLT_CHR || b.dty == SQLT_LNG ? p->AsString().toUtf8() : p->AsBlob();
            b.alen = static_cast<ub2>(std::min<qsizetype>(input.size(), 65535));
        }
        if (b.data.isEmpty()) b.data.resize(1);
        check(f.BindByName(stmt_, &b.handle, err_, reinterpret_cast<const OraText*>(b.name.constData()),
                           static_cast<sb4>(b.name.size()), b.data.data(), static_cast<sb4>(b.data.size()),
                           b.dty, &b.ind, (b.output || b.data.size() <= 65535) ? &b.alen : nullptr, nullptr,
                           0, nullptr, OCI_DEFAULT));
    }
}

void Statement::execute()
{
    auto lock = db_->Lock();
    freeDefines();
    atEnd_ = false;
    fetchedBefore_ = 0;
    const ub4 iters = type_ == OCI_STMT_SELECT ? 0 : 1;
    ranOn_ = std::this_thread::get_id();
    check(db_->Api().StmtExecute(db_->SvcCtx(), stmt_, err_, iters, 0, nullptr, nullptr, OCI_DEFAULT));
    db_->NoteStatementType(type_);
}

void Statement::readOutputs(const TOCIParams& params)
{
    for (BindBuffer& b : binds_) {
        if (!b.output) continue;
        TOCIParam* p = b.param;
        if (b.ind == -1) {
            p->Clear();
            continue;
        }
        switch (b.dty) {
        case SQLT_INT: {
            int64_t v = 0;
            std::memcpy(&v, b.data.constData(), sizeof v);
            p->SetValue(QVariant(static_cast<qlonglong>(v)));
            break;
        }
        case SQLT_FLT: {
            double v = 0;
            std::memcpy(&v, b.data.constData(), sizeof v);
            p->SetValue(QVariant(v));
            break;
        }
        case SQLT_DAT:
            p->SetValue(QVariant(dateToDateTime(b.data.constData())));
            break;
        case SQLT_LBI:
        case SQLT_BIN:
            p->SetValue(QVariant(b.data.left(b.alen)));
            break;
        default:
            p->SetValue(QVariant(QString::fromUtf8(b.data.constData(), b.alen)));
        }
    }
}

uint64_t Statement::rowCount() const
{
    if (!stmt_) return 0;
    auto lock = db_->Lock();
    ub4 count = 0;
    db_->Api().AttrGet(stmt_, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, err_);
    return count;
}

std::vector<ColumnDescription> Statement::describe()
{
    auto lock = db_->Lock();
    const OciFunctions& f = db_->Api();
    ub4 count = 0;
    check(f.AttrGet(stmt_, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, err_));
    std::vector<ColumnDescription> columns;
    for (ub4 i = 1; i <= count; ++i) {
        void* param = nullptr;
        check(f.ParamGet(stmt_, OCI_HTYPE_STMT, err_, &param, i));
        ColumnDescription c;
        ub2 type = 0, size = 0, charSize = 0;
        OraText* name = nullptr;
        ub4 nameLen = 0;
        sb2 precision = 0;
        sb1 scale = 0;
        ub1 isNull = 1, form = 1;
        f.AttrGet(param, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE, err_);
        f.AttrGet(param, OCI_DTYPE_PARAM, &name, &nameLen, OCI_ATTR_NAME, err_);
        f.AttrGet(param, OCI_DTYPE_PARAM, &size, nullptr, OCI_ATTR_DATA_SIZE, err_);
        f.AttrGet(param, OCI_DTYPE_PARAM, &precision, nullptr, OCI_ATTR_PRECISION, err_);
        f.AttrGet(param, OCI_DTYPE_PARAM, &scale, nullptr, OCI_ATTR_SCALE, err_);
        f.AttrGet(param, OCI_DTYPE_PARAM, &isNull, nullptr, OCI_ATTR_IS_NULL, err_);
        f.AttrGet(param, OCI_DTYPE_PARAM, &form, nullptr, OCI_ATTR_CHARSET_FORM, err_);
        f.AttrGet(param, OCI_DTYPE_PARAM, &charSize, nullptr, OCI_ATTR_CHAR_SIZE, err_);
        f.DescriptorFree(param, OCI_DTYPE_PARAM);
        c.name = name ? QString::fromUtf8(reinterpret_cast<const char*>(name), static_cast<int>(nameLen))
                      : QString();
        c.oracleType = type;
        c.dataSize = size;
        c.precision = precision;
        c.scale = scale;
        c.nullable = isNull != 0;
        c.charsetForm = form;
        c.charSize = charSize;
        columns.push_back(c);
    }
    return columns;
}

void Statement::define(const std::vector<ColumnDescription>& columns, int rowsetSize,
                       const std::vector<bool>& trim)
{
    auto lock = db_->Lock();
    const OciFunctions& f = db_->Api();
    freeDefines();
    defines_.resize(columns.size());
    int rowBytes = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnDescription& c = columns[i];
        DefineBuffer& d = defines_[i];
        d.trim = i < trim.size() && trim[i];
        switch (c.oracleType) {
        case otDate:
            d.dty = SQLT_DAT;
            d.size = 7;
            break;
        case otRaw:
            d.dty = SQLT_BIN;
            d.size = c.dataSize > 0 ? c.dataSize : 2000;
            break;
        case otLong:
            d.dty = SQLT_LVC;
            d.size = kLongBufferBytes + 4;
            d.lengthPrefixed = true;
            break;
        case otLongRaw:
            d.dty = SQLT_LVB;
            d.size = kLongBufferBytes + 4;
            d.lengthPrefixed = true;
            break;
        case otClob:
        case otBlob:
            d.dty = c.oracleType == otClob ? SQLT_CLOB : SQLT_BLOB;
            d.isClob = c.oracleType == otClob;
            d.lob = true;
            d.size = sizeof(OCILobLocator*);
            break;
        case otNumber:
        case otBinaryFloat:
        case otBinaryDouble:
            d.dty = SQLT_CHR;
            d.size = 64;
            break;
        case otRowid:
            d.dty = SQLT_CHR;
            d.size = 64;
            break;
        case otTimestamp:
        case otTimestampTz:
        case otTimestampLtz:
        case otIntervalDS:
        case otIntervalYM:
            d.dty = SQLT_CHR;
            d.size = 128;
            break;
        // Text of a column as UTF-8: a byte of the database character set (a half-width
        // kana in Shift-JIS) may take three.
        default:
            d.dty = SQLT_CHR;
            d.size = c.dataSize > 0 ? std::clamp(std::max(c.dataSize * 3, c.charSize * 4), 16, 65535) : 16000;
            break;
        }
        rowBytes += d.size;
    }
    rowset_ = std::clamp(std::min(rowsetSize, kMaxRowsetBytes / std::max(rowBytes, 1)), 1, 100000);
    for (size_t i = 0; i < defines_.size(); ++i) {
        DefineBuffer& d = defines_[i];
        d.ind.assign(rowset_, 0);
        d.rlen.assign(rowset_, 0);
        d.rcode.assign(rowset_, 0);
        void* valuep = nullptr;
        if (d.lob) {
            d.locators.assign(rowset_, nullptr);
            for (auto& loc : d.locators)
                if (f.DescriptorAlloc(db_->Env(), reinterpret_cast<void**>(&loc), OCI_DTYPE_LOB, 0,
                                      nullptr) != OCI_SUCCESS)
                    db_->RaiseError(EDatabaseError(QStringLiteral("LOBロケータを確保できません。")));
            valuep = d.locators.data();
        } else {
            d.data.reset(new char[static_cast<size_t>(d.size) * rowset_]);
            valuep = d.data.get();
        }
        check(f.DefineByPos(stmt_, &d.handle, err_, static_cast<ub4>(i + 1), valuep, d.size, d.dty,
                            d.ind.data(), d.lengthPrefixed || d.lob ? nullptr : d.rlen.data(), d.rcode.data(),
                            OCI_DEFAULT));
    }
}

int Statement::fetch()
{
    auto lock = db_->Lock();
    if (atEnd_ || !stmt_) return 0;
    const OciFunctions& f = db_->Api();
    sword rc = f.StmtFetch(stmt_, err_, static_cast<ub4>(rowset_), OCI_FETCH_NEXT, OCI_DEFAULT);
    if (rc == OCI_NO_DATA)
        atEnd_ = true;
    else
        check(rc);
    ub4 rows = 0;
    if (f.AttrGet(stmt_, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROWS_FETCHED, err_) != OCI_SUCCESS) {
        ub4 total = 0;
        f.AttrGet(stmt_, OCI_HTYPE_STMT, &total, nullptr, OCI_ATTR_ROW_COUNT, err_);
        rows = static_cast<ub4>(total - fetchedBefore_);
    }
    fetchedBefore_ += rows;
    return static_cast<int>(rows);
}

CellRef Statement::cell(int row, int column)
{
    DefineBuffer& d = defines_[column];
    if (d.ind[row] == -1) return {};
    if (d.lob) {
        const OciFunctions& f = db_->Api();
        OCILobLocator* loc = d.locators[row];
        ub4 length = 0;
        check(f.LobGetLength(db_->SvcCtx(), err_, loc, &length));
        d.lobValue.clear();
        if (length > 0) {
            const ub4 capacity = d.isClob ? length * 4 + 4 : length;
            d.lobValue.fill('\0', capacity);
            ub4 amount = length;
            check(f.LobRead(db_->SvcCtx(), err_, loc, &amount, 1, d.lobValue.data(), capacity, nullptr,
                            nullptr, 0, SQLCS_IMPLICIT));
            if (d.isClob)
                d.lobValue.truncate(static_cast<qsizetype>(strnlen(d.lobValue.constData(), capacity)));
            else
                d.lobValue.truncate(std::min(amount, capacity));
        }
        return {d.lobValue.constData(), static_cast<int>(d.lobValue.size()), false};
    }
    const char* p = d.data.get() + static_cast<size_t>(d.size) * row;
    int len = 0;
    if (d.lengthPrefixed) {
        ub4 l = 0;
        std::memcpy(&l, p, 4);
        len = static_cast<int>(std::min<ub4>(l, static_cast<ub4>(d.size - 4)));
        p += 4;
    } else {
        len = std::min<int>(d.rlen[row], d.size);
    }
    if (d.trim)
        while (len > 0 && p[len - 1] == ' ')
            --len;
    return {p, len, false};
}

void Statement::freeDefines()
{
    if (defines_.empty()) return;
    const OciFunctions& f = db_->Api();
    for (DefineBuffer& d : defines_)
        for (OCILobLocator* loc : d.locators)
            if (loc) f.DescriptorFree(loc, OCI_DTYPE_LOB);
    defines_.clear();
}

void Statement::closeCursor()
{
    auto lock = db_->Lock();
    freeDefines();
    atEnd_ = true;
}

bool Statement::finish()
{
    if (!stmt_) return false;
    auto lock = db_->Lock();
    const OciFunctions& f = db_->Api();
    forgetText();
    atEnd_ = true;
    // Preparing the handle with no text closes the statement it held on the server as
    // freeing it would; a client that refuses the empty text gets the handle freed.
    static const OraText none[] = "";
    if (f.StmtPrepare(stmt_, err_, none, 0, OCI_NTV_SYNTAX, OCI_DEFAULT) == OCI_SUCCESS) return true;
    f.HandleFree(stmt_, OCI_HTYPE_STMT);
    stmt_ = nullptr;
    return false;
}

void Statement::release()
{
    if (!stmt_ && !err_) return;
    auto lock = db_->Lock();
    const OciFunctions& f = db_->Api();
    forgetText();
    if (stmt_) f.HandleFree(stmt_, OCI_HTYPE_STMT);
    stmt_ = nullptr;
}

void Statement::forgetText()
{
    freeDefines();
    binds_.clear();
    prepared_ = false;
    type_ = 0;
    ranOn_ = {};
}

} // namespace zelvar::oci

#pragma once
// Fields of a data set: the field types the grids and outputs branch on, the fixed
// mapping of Oracle column types to them, typed access to the values of the active
// record, and the compact record store behind a data set.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class QIODevice;

// Ordinals are those of the platform's field type list (42 entries).
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftOraTimeStamp,
    ftOraInterval
};
constexpr int kFieldTypeCount = 42;
// The type names, indexed by TFieldType ("ftString" ...).
const QStringList& FieldTypeNames();

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

namespace zelvar::oci {

// How a field's values are kept in the record store.
enum class Storage : uint8_t {
    Text,  // UTF-8 text (strings, numbers as the server writes them, ROWID, LONG, CLOB, TIMESTAMP)
    Date,  // 7-byte Oracle DATE
    Bytes, // raw bytes (RAW, LONG RAW, BLOB)
};

// Describe codes of select-list columns.
enum OracleType : uint16_t {
    otVarchar2 = 1,
    otNumber = 2,
    otLong = 8,
    otDate = 12,
    otRaw = 23,
    otLongRaw = 24,
    otChar = 96,
    otBinaryFloat = 100,
    otBinaryDouble = 101,
    otRowid = 104,
    otObject = 108,
    otClob = 112,
    otBlob = 113,
    otBFile = 114,
    otCursor = 116,
    otTimestamp = 187,
    otTimestampTz = 188,
    otIntervalYM = 189,
    otIntervalDS = 190,
    otTimestampLtz = 232
};

// What the server tells of one select-list column.
struct ColumnDescription {
    QString name;
    uint16_t oracleType = otVarchar2;
    int dataSize = 0;
    int precision = 0;
    int scale = 0;
    bool nullable = true;
    int charsetForm = 1;
    int charSize = 0;
};

// The fixed mapping Oracle type -> field type, and the storage of its values.
TFieldType fieldTypeOf(const ColumnDescription& column);
Storage storageOf(TFieldType type);

// One value as stored: null, or its bytes in the field's storage form.
struct CellRef {
    const char* data = nullptr;
    int size = 0;
    bool null = true;
    QByteArray bytes() const { return null ? QByteArray() : QByteArray(data, size); }
};

// An owned value, used for edit buffers and pending changes.
struct Cell {
    bool null = true;
    QByteArray data;
    CellRef ref() const { return {data.constData(), static_cast<int>(data.size()), null}; }
};
using RowValues = std::vector<Cell>;

// Records packed one after another in large blocks: per column a length prefix
// (variable-length, 0 = NULL, else size + 1) and the bytes. A record is addressed by
// the pointer to its first byte, which stays valid until the store is cleared.
class RecordStore {
public:
    // Builds a record from cells; returns its address.
    const char* add(const CellRef* cells, int count);
    const char* add(const RowValues& values);
    // Splits a record into its cells.
    static void decode(const char* record, int count, CellRef* cells);
    void clear();
    size_t bytesUsed() const { return used_; }

private:
    char* reserve(size_t size);
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t blockFree_ = 0;
    size_t lastBlockSize_ = 0;
    char* blockPos_ = nullptr;
    size_t used_ = 0;
};

// Date conversions: Oracle's 7-byte DATE and the platform's date-time value
// (days since 1899-12-30 as a double).
double dateToDateTime(const char* oracleDate);
QByteArray dateTimeToDate(double value);
// Text of a date-time value in a format of the platform's date-time format language
// ("yyyy/mm/dd hh:nn:ss").
QString formatDateTime(const QString& format, double value);
// A format of that language read once, for writing many values in it: the text of a
// value is the same as formatDateTime's.
class DateTimeFormat {
public:
    explicit DateTimeFormat(const QString& format);
    const QString& text() const { return format_; }
    // Appends the value's text to out.
    void appendTo(QString& out, double value) const;
    QString format(double value) const;

private:
    struct Piece {
        int kind;
        QString literal;
    };
    QString format_;
    std::vector<Piece> pieces_;
};
// Reads a date-time text: the given format first, then the usual ISO and
// Japanese forms. Returns false when the text is no date.
bool parseDateTime(const QString& text, const QString& format, double* value);

// The process's date and time formats for field texts (the shell sets them from the
// settings; defaults "yyyy/mm/dd" and "hh:nn:ss").
void setFieldDateTimeFormats(const QString& dateFormat, const QString& timeFormat);
QString fieldDateFormat();
QString fieldTimeFormat();

// Normalizes a number text of the server (".5" -> "0.5").
QString normalizeNumberText(const QString& text);

} // namespace zelvar::oci

class TField {
public:
    TField(TDataSet* dataSet, int index, const QString& name, TFieldType type);
    TDataSet* DataSet() const { return dataSet_; }
    int Index() const { return index_; }
    int FieldNo() const { return index_ + 1; }
    QString FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    TFieldKind FieldKind() const { return kind_; }
    bool Calculated() const { return kind_ == fkCalculated; }
    bool Lookup() const { return kind_ == fkLookup; }
    bool IsBlob() const;
    // Characters of a text field, bytes of a RAW field, 0 for the others.
    int Size() const { return size_; }
    // Bytes a value of the field takes in a record buffer.
    int DataSize() const;
    int Precision() const { return precision_; }
    int Scale() const { return scale_; }
    bool Required() const { return required_; }
    uint16_t OracleType() const { return column_.oracleType; }

    // Presentation
    QString DisplayLabel() const { return label_.isEmpty() ? name_ : label_; }
    void SetDisplayLabel(const QString& label);
    QString DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const;
    void SetDisplayWidth(int width);
    TAlignment Alignment() const;
    void SetAlignment(TAlignment alignment);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool CanModify() const;
    QString EditMask;
    QString DisplayFormat;
    QString EditFormat;
    bool InKey = false; // part of the key used to address records
    int Tag = 0;

    // Value of the active record
    bool IsNull() const;
    QString AsString() const;
    // Appends AsString() to out; texts and numbers without a copy in between.
    void AppendString(QString& out) const;
    int AsInteger() const; // NULL 0; outside 32 bits the value is clamped
    int64_t AsLargeInt() const;
    double AsFloat() const;
    double AsDateTime() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const; // the raw bytes (UTF-8 for text fields)
    QVariant Value() const;
    QString DisplayText() const;
    QString Text() const { return AsString(); }
    QString EditText() const;
    // The value as it sits in a record buffer; ftVarBytes carries a 2-byte length first.
    QByteArray GetData() const;
    // A read-only stream over the whole value (UTF-8 for memo and CLOB fields).
    std::unique_ptr<QIODevice> CreateBlobStream() const;

    // Changing the value (the data set must be in edit or insert state)
    void SetAsString(const QString& value);
    void SetAsInteger(int value);
    void SetAsLargeInt(int64_t value);
    void SetAsFloat(double value);
    void SetAsDateTime(double value);
    void SetAsBytes(const QByteArray& value);
    void SetText(const QString& value) { SetAsString(value); }
    void SetValue(const QVariant& value);
    void Clear();
    // Asks the controls linked to the data set to focus this field.
    void FocusControl();

    // --- for the data set ------------------------------------------------------
    zelvar::oci::CellRef Raw() const;
    void Setup(const zelvar::oci::ColumnDescription& column, bool trimChar);
    zelvar::oci::Storage StorageKind() const { return storage_; }
    bool TrimChar() const { return trimChar_; }

private:
    void assign(const zelvar::oci::Cell& cell);
    QString numberText() const;

    TDataSet* dataSet_;
    int index_;
    QString name_;
    TFieldType type_;
    zelvar::oci::Storage storage_ = zelvar::oci::Storage::Text;
    TFieldKind kind_ = fkData;
    zelvar::oci::ColumnDescription column_;
    int size_ = 0;
    int precision_ = 0;
    int scale_ = 0;
    bool required_ = false;
    QString label_;
    int displayWidth_ = -1;
    int alignment_ = -1;
    bool visible_ = true;
    bool readOnly_ = false;
    bool trimChar_ = false;
};

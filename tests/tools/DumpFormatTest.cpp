// The dump file's rows: values of every size come back byte for byte, and a damaged
// length stops the reader with its error instead of taking the memory it names.
#include "tools/DumpFormat.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace zelvar::tools;

namespace {

QByteArray dumpWithRows(const std::vector<QByteArray>& values)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    DumpWriter writer(&out);
    writer.writeHeader({QString::fromLatin1(kClassicSignature), QString::fromLatin1(kDumpVersion),
                        QStringLiteral("ZELVAR"), QStringLiteral("TABLES")});
    writer.writeLine(QStringLiteral("INSERT INTO \"T\" VALUES (:1)"));
    writer.beginRows();
    writer.beginRow();
    for (const QByteArray& v : values)
        writer.writeValue(v.constData(), size_t(v.size()));
    writer.endRows();
    writer.writeEnd();
    writer.flush();
    return bytes;
}

std::vector<QByteArray> readRow(QByteArray bytes, size_t count)
{
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    DumpReader reader(&in);
    DumpHeader header;
    EXPECT_TRUE(reader.readHeader(&header));
    QString line;
    EXPECT_TRUE(reader.readLine(&line));
    EXPECT_TRUE(reader.atRows());
    reader.readRowsStart();
    EXPECT_TRUE(reader.nextRow());
    std::vector<QByteArray> values;
    QByteArray v;
    while (values.size() < count && reader.readValue(&v))
        values.push_back(v);
    EXPECT_FALSE(reader.nextRow());
    return values;
}

} // namespace

TEST(DumpFormat, ValuesOfEverySizeComeBackByteForByte)
{
    QByteArray escapes;
    for (int i = 0; i < 300000; ++i) // every byte value, line ends and escapes among them
        escapes.append(char(i * 7 % 256));
    const std::vector<QByteArray> values = {QByteArray("a"), QByteArray(70000, 'x'), escapes,
                                            QByteArray(1 << 21, '\n')};
    EXPECT_EQ(readRow(dumpWithRows(values), values.size()), values);
}

TEST(DumpFormat, ADamagedLengthEndsTheReadWithoutTakingItsMemory)
{
    QByteArray bytes = dumpWithRows({QByteArray("abc")});
    // the value's length byte (3 + 1) becomes a length of about 2^41 bytes, then the file ends
    const qsizetype at = bytes.lastIndexOf(QByteArray("\x04"
                                                      "abc"));
    ASSERT_GT(at, 0);
    bytes.truncate(at);
    bytes.append("\xff\xff\xff\xff\xff\x3f"
                 "abc",
                 9);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    DumpReader reader(&in);
    DumpHeader header;
    ASSERT_TRUE(reader.readHeader(&header));
    QString line;
    ASSERT_TRUE(reader.readLine(&line));
    ASSERT_TRUE(reader.atRows());
    reader.readRowsStart();
    ASSERT_TRUE(reader.nextRow());
    QByteArray v;
    EXPECT_THROW(reader.readValue(&v), DumpError);
}

// A dump ends with its end record: one cut anywhere before it, even right after a whole line
// or a table's rows, is refused rather than taken as complete.
TEST(DumpFormat, ADumpCutShortAtALineEndIsRefused)
{
    const QByteArray whole = dumpWithRows({QByteArray("abc")});
    auto readAll = [](QByteArray bytes) {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        DumpReader reader(&in);
        DumpHeader header;
        if (!reader.readHeader(&header)) return -1;
        int lines = 0;
        QString line;
        for (;;) {
            if (reader.atRows()) {
                reader.readRowsStart();
                reader.skipRows();
                continue;
            }
            if (!reader.readLine(&line)) return lines;
            ++lines;
        }
    };
    EXPECT_EQ(readAll(whole), 1);
    const qsizetype end = whole.lastIndexOf(kEndRecord);
    ASSERT_GT(end, 0);
    // before the end record, after the rows' line, and after the statement line
    for (qsizetype cut : {end, whole.lastIndexOf("ROWS"), qsizetype(whole.indexOf("INSERT INTO"))})
        EXPECT_THROW(readAll(whole.left(cut)), DumpError) << cut;
}

// A statement that reads "END OF EXPORT" is a statement: only the writer's end record ends the dump.
TEST(DumpFormat, AStatementLikeTheEndRecordDoesNotEndTheDump)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    DumpWriter writer(&out);
    writer.writeHeader({QString::fromLatin1(kClassicSignature), QString::fromLatin1(kDumpVersion),
                        QStringLiteral("ZELVAR"), QStringLiteral("TABLES")});
    writer.writeLine(QString::fromLatin1(kEndRecord));
    writer.writeLine(QStringLiteral("COMMENT ON TABLE \"T\" IS 'after'"));
    writer.writeEnd();
    writer.flush();
    out.close();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    DumpReader reader(&in);
    DumpHeader header;
    ASSERT_TRUE(reader.readHeader(&header));
    QString line;
    ASSERT_TRUE(reader.readLine(&line));
    EXPECT_EQ(line, QString::fromLatin1(kEndRecord));
    ASSERT_TRUE(reader.readLine(&line));
    EXPECT_EQ(line, QStringLiteral("COMMENT ON TABLE \"T\" IS 'after'"));
    EXPECT_FALSE(reader.readLine(&line));
}

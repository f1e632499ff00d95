// The result header and row-stream decoder on byte strings: bitmaps of 3 and 9 columns, every
// split position of a small stream, empty versus null strings, a stream cut inside a row,
// hostile headers and lengths, and the reply picking in Sequence order.
#include "DataSetDump.h"
#include "TestEnv.h"
#include "dataclient/UZRowDecoder.h"
#include "platform/Cp1251.h"
#include "platform/DataSet.h"
#include "platform/Fields.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace dataclient;
using namespace platform;

namespace {

// Copies the four bytes of v in the host's byte order; every length and count in these streams is
// built with it.
QByteArray le32(int32_t v) {
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

// Same as le32 for any plain value, sizeof v bytes long: raw<int16_t> gives 2 bytes, raw<int32_t>
// gives 4.
template <typename T>
QByteArray raw(T v) {
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

struct Col {
    uint8_t type;
    int32_t size;
    const char* name;
};

// Header layout: a 32-bit column count, then per column one type byte, the 32-bit declared size,
// one name-length byte and the Windows-1251 name. For example {ftInteger, 0, "ID"} adds 1 + 4 + 1
// + 2 = 8 bytes after the 4-byte count.
QByteArray header(const std::vector<Col>& cols) {
    QByteArray out = le32(int32_t(cols.size()));
    for (const Col& c : cols) {
        const QByteArray name = toCp1251(QString::fromUtf8(c.name));
        out += char(c.type);
        out += le32(c.size);
        out += char(name.size());
        out += name;
    }
    return out;
}

// One row: a value's wire bytes per column (a length prefix is added for text), none for null.
using Cell = std::optional<QByteArray>;
// A 32-bit Windows-1251 byte count, then the bytes: "Иванов" gives 4 + 6 = 10 bytes. An empty
// string still writes its four zero bytes, while a null cell writes nothing.
QByteArray text(const QString& s) {
    const QByteArray b = toCp1251(s);
    return le32(int32_t(b.size())) + b;
}
// Byte k/8 of the (n + 7)/8 byte bitmap gets bit k%8 for each present cell, and only present
// values follow. Three cells take one byte and nine take two; a null cell 3 leaves bit 3 of byte 0
// clear.
QByteArray row(const std::vector<Cell>& cells) {
    QByteArray bitmap((int(cells.size()) + 7) / 8, '\0');
    QByteArray values;
    for (size_t k = 0; k < cells.size(); ++k)
        if (cells[k]) {
            bitmap[int(k / 8)] = char(uint8_t(bitmap[int(k / 8)]) | (1u << (k % 8)));
            values += *cells[k];
        }
    return bitmap + values;
}

// A table filled by the decoder from a header and row-stream parts, then opened.
class DecodedTable : public TZMemTable {
public:
    DecodedTable() : decoder(*this, FDataSize) {}
    // Releases whatever a test left half decoded, such as the partly built value in
    // AbandonReleasesAPartlyBuiltValue.
    ~DecodedTable() override { decoder.Abandon(); }

    // Only stores the bytes; decoding happens inside Open through InternalOpen, so a bad header's
    // exception comes out of feed.
    void feed(const QByteArray& head, const std::vector<QByteArray>& parts) {
        FHead = head;
        FParts = parts;
        Open();
    }
    TZRowDecoder decoder;

protected:
    // Header first, then each part in the given order, then Finish, all before the base opening.
    void InternalOpen() override {
        decoder.DecodeHeader(reinterpret_cast<const uint8_t*>(FHead.constData()),
                             size_t(FHead.size()), true);
        for (const QByteArray& part : FParts)
            decoder.DecodeRows(reinterpret_cast<const uint8_t*>(part.constData()),
                               size_t(part.size()));
        decoder.Finish();
        TZMemTable::InternalOpen();
    }

private:
    QByteArray FHead;
    std::vector<QByteArray> FParts;
};

using testenv::dump;

const std::vector<Col> kSmall = {
    {ftInteger, 0, "ID"}, {ftString, 20, "Name"}, {ftSmallint, 0, "S"}};

// Row 1 has every value, row 2 has an empty name and a null S, and row 3 has only S. The stream is
// 17 + 9 + 3 = 29 bytes.
QByteArray smallStream() {
    return row({raw<int32_t>(1), text("Иванов"), raw<int16_t>(2)}) +
           row({raw<int32_t>(2), text(""), std::nullopt}) +
           row({std::nullopt, std::nullopt, raw<int16_t>(-3)});
}

// In dump output ~ marks a null and nothing marks an empty string, as "2||~" shows.
const QStringList kSmallRows = {"1|Иванов|2", "2||~", "~|~|-3"};

TEST(RowDecoder, ThreeColumnsOneBitmapByteAndNineColumnsTwo) {
    DecodedTable three;
    three.feed(header(kSmall), {smallStream()});
    // One bitmap byte, 4 for ID, 4 for Name whatever its declared 20, and 2 for S.
    EXPECT_EQ(three.DataSize(), 1 + 4 + 4 + 2);
    EXPECT_EQ(dump(three), kSmallRows);

    std::vector<Col> cols;
    std::vector<Cell> cells;
    static const char* names[] = {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"};
    for (int k = 0; k < 9; ++k) {
        cols.push_back({ftInteger, 0, names[k]});
        cells.push_back(k == 3 ? Cell() : Cell(raw<int32_t>(k * 10)));
    }
    DecodedTable nine;
    nine.feed(header(cols), {row(cells)});
    // Nine columns need a second bitmap byte.
    EXPECT_EQ(nine.DataSize(), 2 + 9 * 4);
    EXPECT_EQ(dump(nine), QStringList{"0|10|20|~|40|50|60|70|80"});
}

TEST(RowDecoder, EverySplitOfASmallStreamDecodesTheSame) {
    // Two cuts anywhere, covering cuts inside bitmaps, length prefixes (1 + 3 among them) and
    // values, and empty parts.
    const QByteArray stream = smallStream();
    // All pairs 0 <= i <= j <= 29 give 465 three-part splits, empty parts included.
    for (int i = 0; i <= stream.size(); ++i)
        for (int j = i; j <= stream.size(); ++j) {
            DecodedTable t;
            t.feed(header(kSmall), {stream.left(i), stream.mid(i, j - i), stream.mid(j)});
            ASSERT_EQ(dump(t), kSmallRows) << i << "," << j;
        }
}

TEST(RowDecoder, EmptyStringKeepsItsBitWithoutABlockAndNullClearsIt) {
    DecodedTable t;
    t.feed(header(kSmall), {smallStream()});
    // The empty string costs no block, so only one block is live.
    EXPECT_EQ(t.Blocks().LiveCount(), 1u);  // only "Иванов"
    const char* empty = t.Record(1);
    const char* null = t.Record(2);
    // Mask 2 is Name's bit in record byte 0. Record 1 keeps the bit with a zero length at offset
    // 5, after the bitmap and ID; record 2, the null, has it clear.
    EXPECT_EQ(uint8_t(empty[0]) & 2, 2);
    EXPECT_EQ(getU32(reinterpret_cast<const uint8_t*>(empty) + 5), 0u);
    EXPECT_EQ(uint8_t(null[0]) & 2, 0);
}

TEST(RowDecoder, StreamCutInsideARowKeepsThePartialRow) {
    const QByteArray full = row({raw<int32_t>(7), text("abcdef"), raw<int16_t>(1)});
    DecodedTable t;
    // Cut inside the text value: its missing bytes stay zero, the last column stays zero.
    t.feed(header(kSmall), {full.left(1 + 4 + 4 + 3)});
    ASSERT_EQ(t.RecordCount(), 1);
    t.First();
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 7);
    EXPECT_EQ(t.FieldByName("Name")->AsString(), "abc");
    EXPECT_EQ(t.FieldByName("S")->AsInteger(), 0);
}

// Each header must raise EDatabaseError from Open and leave the table inactive. ADD_FAILURE
// catches a case that opened.
TEST(RowDecoder, HostileHeadersRaise) {
    struct Case {
        const char* what;
        QByteArray head;
        QString text;
    };
    const QString malformed = MalformedResultText();
    const Case cases[] = {
        {"short", QByteArray("\x01\x00", 2), malformed},
        {"negative count", le32(-1), malformed},
        {"count beyond the payload", le32(1000) + header({{ftInteger, 0, "a"}}).mid(4), malformed},
        {"name beyond the payload", header({{ftInteger, 0, "abc"}}).chopped(1), malformed},
        {"negative size", header({{ftString, -5, "a"}}), malformed},
        {"size a string field cannot hold", header({{ftString, kMaxDeclaredSize + 1, "a"}}),
         malformed},
        {"unsupported type", header({{ftBCD, 0, "a"}}),
         "TZTable.SetActive: Неподдерживаемый тип поля ftBCD"},
        {"code beyond the names", header({{200, 0, "a"}}),
         "TZTable.SetActive: Неподдерживаемый тип поля 200"},
    };
    for (const Case& c : cases) {
        DecodedTable t;
        try {
            t.feed(c.head, {});
            ADD_FAILURE() << c.what;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.text) << c.what;
        }
        EXPECT_FALSE(t.Active()) << c.what;
    }
}

TEST(RowDecoder, HostileLengthStopsTheStream) {
    // Lengths just outside the accepted range on both sides: negative, and one over
    // kMaxValueLength.
    for (int32_t bad : {-1, kMaxValueLength + 1}) {
        DecodedTable t;
        const QByteArray good = row({raw<int32_t>(1), text("x"), std::nullopt});
        // The bitmap 0x02 marks only Name, so the bad length comes straight after it. The second
        // good row in the next part is not decoded either, which leaves one record.
        const QByteArray evil = QByteArray("\x02", 1) + le32(bad) + "rest";
        t.feed(header(kSmall), {good + evil, good});
        EXPECT_TRUE(t.decoder.Malformed());
        EXPECT_EQ(t.RecordCount(), 1);  // the partial record was released, not kept
        EXPECT_EQ(t.Blocks().LiveCount(), 1u);
    }
}

// With no columns, none of the 100 bytes becomes a record.
TEST(RowDecoder, ZeroColumnsSwallowRowBytes) {
    DecodedTable t;
    t.feed(header({}), {QByteArray(100, '\x01')});
    EXPECT_EQ(t.RecordCount(), 0);
}

// Drives the decoder without opening the table.
TEST(RowDecoder, AbandonReleasesAPartlyBuiltValue) {
    DecodedTable t;
    const QByteArray head = header(kSmall);
    t.decoder.DecodeHeader(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()),
                           false);
    // Ten bytes cover the bitmap, ID, length and one text byte, which stops decoding inside Name's
    // value.
    const QByteArray part = row({raw<int32_t>(1), text("abcdef"), std::nullopt}).left(10);
    EXPECT_TRUE(t.decoder.DecodeRows(reinterpret_cast<const uint8_t*>(part.constData()),
                                     size_t(part.size())));
    EXPECT_TRUE(t.decoder.InsideRow());
    EXPECT_EQ(t.Blocks().LiveCount(), 1u);
    t.decoder.Abandon();
    EXPECT_EQ(t.Blocks().LiveCount(), 0u);
}

// Persistent fields are made before opening. Name is declared with size 5 and must take the
// header's 20.
TEST(RowDecoder, RepairFSLCopiesTheColumnSizeToAPersistentStringField) {
    DecodedTable t;
    auto* id = CreateFieldOfType(ftInteger, &t, 0);
    id->FieldName = "ID";
    id->SetDataSet(&t);
    auto* name = new TStringField(&t, 5);
    name->FieldName = "Name";
    name->SetDataSet(&t);
    auto* s = CreateFieldOfType(ftSmallint, &t, 0);
    s->FieldName = "S";
    s->SetDataSet(&t);
    t.feed(header(kSmall), {smallStream()});
    EXPECT_EQ(name->Size(), 20);
    EXPECT_EQ(dump(t), kSmallRows);
}

// A header-only packet carrying just a kind and a sequence.
PacketPtr reply(int32_t kind, int32_t sequence = 1) {
    auto p = std::make_unique<Packet>(wire::kHeaderSize);
    p->SetKind(kind);
    p->SetSequence(sequence);
    return p;
}

// The order PickReply hands out packets arriving in the given order (kind, sequence).
QList<QPair<int, int>> pickOrder(const QList<QPair<int, int>>& arrivals) {
    // seen is carried across calls. The loop stops at the first null, and packets not handed out
    // stay in replies.
    std::vector<PacketPtr> replies;
    for (auto [kind, seq] : arrivals)
        replies.push_back(reply(kind, seq));
    QList<QPair<int, int>> order;
    int seen = 0;
    while (PacketPtr p = PickReply(replies, seen))
        order.append({p->Kind(), p->Sequence()});
    return order;
}

// Kind 133 is the header and 134 the rows.
TEST(ReplyPicking, HeaderThenRowsInSequenceOrder) {
    using L = QList<QPair<int, int>>;
    // 134 before 133, and 2 before 1: decoded as header, 1, 2.
    EXPECT_EQ(pickOrder({{134, 2}, {134, 1}, {133, 1}}), (L{{133, 1}, {134, 1}, {134, 2}}));
    // Other kinds are picked where they stand; a row that never fits stays behind.
    EXPECT_EQ(pickOrder({{134, 3}, {-1, 1}, {133, 1}, {134, 1}}), (L{{-1, 1}, {133, 1}, {134, 1}}));
    // A lone 135 needs no header.
    EXPECT_EQ(pickOrder({{135, 1}}), (L{{135, 1}}));
    // Rows without a header wait.
    EXPECT_EQ(pickOrder({{134, 1}}), L{});
}

}  // namespace

// Repeated texts share their blocks: memory follows the distinct values. Every split of the
// stream (a value whole in its part, or gathered across parts) must give the same rows and the
// same blocks, and editing one row must not change the others.
TEST(RowDecoder, RepeatedValuesShareOneBlock) {
    // Forty rows cycle four names, one of them repeated. That gives three distinct names plus x0
    // and x1, so five blocks.
    const QString names[] = {QStringLiteral("Дверь 1"), QStringLiteral("Ворота склада"),
                             QStringLiteral("Дверь 1"), QStringLiteral("Турникет")};
    const std::vector<Col> cols = {{ftInteger, 0, "ID"}, {ftString, 20, "Name"},
                                   {ftString, 20, "Other"}};
    QByteArray stream;
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        const QString& name = names[i % 4];
        stream += row({raw<int32_t>(i), text(name), text(QStringLiteral("x%1").arg(i % 2))});
        expected << QStringLiteral("%1|%2|x%3").arg(i).arg(name).arg(i % 2);
    }
    // A row starts with the bitmap at byte 0, ID at 1 to 4, the length at 5 to 8 and the name from
    // 9. Cut 3 falls inside ID, 7 inside the length and 11 inside the name.
    for (int cut : {0, 3, 7, 11, int(stream.size()) / 2}) {
        SCOPED_TRACE(cut);
        DecodedTable t;
        t.feed(header(cols), {stream.left(cut), stream.mid(cut)});
        EXPECT_EQ(dump(t), expected);
        EXPECT_EQ(t.Blocks().LiveCount(), 5u) << "three names and two other texts";
        t.First();
        // Row 0 shares its "Дверь 1" block with row 2, which two Next calls reach; row 2 must keep
        // the old text.
        t.Edit();
        t.FieldByName("Name")->SetAsString(QStringLiteral("Другая"));
        t.Post();
        t.Next(), t.Next();
        EXPECT_EQ(t.FieldByName("Name")->AsString(), QStringLiteral("Дверь 1"));
        // Closing drops the result's last references, so no block stays live.
        t.Close();
        EXPECT_EQ(t.Blocks().LiveCount(), 0u) << "no reference kept after the result";
    }
}

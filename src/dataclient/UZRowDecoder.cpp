// Result header and row-stream decoding into the in-memory table's record store.
#include "dataclient/UZRowDecoder.h"

#include <utility>

#include "platform/Cp1251.h"
#include "platform/DataSet.h"

#include <algorithm>
#include <cstring>

namespace dataclient {

using namespace platform;

// Implements TZRowDecoder and PickReply. DecodeHeader must run first: it sets the column count,
// the null-bitmap size, the slot widths and which columns carry length-prefixed values. DecodeRows
// then drives a per-row state machine (the bitmap, then each column in turn) that can stop at any
// byte and resume with the next part. Finish appends the last record and Abandon releases it; both
// drop the references held by the recent-values table, which lengthPrefixed and shareOrRemember
// fill so that equal values share one block.
QString MalformedResultText() {
    return QStringLiteral("TZTable.SetActive: Неверный формат результата запроса");
}

namespace {

// Every header check ends here, so a bad header fails the query with the same text a malformed row
// stream gives.
[[noreturn]] void malformedHeader() {
    throw EDatabaseError(MalformedResultText());
}

// The wire word is read as signed, so an oversized count or length turns negative and fails the
// range checks.
int32_t readI32(const uint8_t* p) {
    return int32_t(getU32(p));
}

}  // namespace

void TZRowDecoder::Reset() {
    // FRecent is cleared only after Abandon, because forgetRecent must first release the reference
    // each remembered slot holds.
    Abandon();
    FColumns = 0;
    FBitmapSize = 0;
    FWidths.clear();
    FPrefixed.clear();
    FRecent.clear();
    FMalformed = false;
}

void TZRowDecoder::forgetRecent() {
    // Each nonzero slot's single reference is released and the slot zeroed, so a second call does
    // nothing.
    for (TBlockRef& ref : FRecent)
        if (ref)
            FTable.Blocks().Release(std::exchange(ref, 0));
}

TBlockRef* TZRowDecoder::recentSlot(const void* data, int32_t length) {
    if (length > kRecentMaxLength)
        return nullptr;
    // On first use the table gets kRecentSlots zero slots per column, and zero means empty.
    if (FRecent.empty())
        FRecent.assign(size_t(FColumns) * kRecentSlots, 0);
    // FNV-1a over the value's bytes picks one of the column's slots. FCursor selects the column,
    // so this must run while the cursor is on the value's column. Values with equal hashes share a
    // slot, and the newer value replaces the older.
    uint32_t h = 2166136261u;  // FNV-1a
    const auto* b = static_cast<const uint8_t*>(data);
    for (int32_t i = 0; i < length; ++i)
        h = (h ^ b[i]) * 16777619u;
    return &FRecent[size_t(FCursor) * kRecentSlots + h % kRecentSlots];
}

void TZRowDecoder::shareOrRemember() {
    TValueBlocks& blocks = FTable.Blocks();
    const TValueBlock* fresh = blocks.Get(FValueRef);
    // Runs once the block is filled. A value longer than kRecentMaxLength has no slot and keeps
    // its own block.
    TBlockRef* slot = recentSlot(fresh->Data(), fresh->BlockLength);
    if (!slot)
        return;
    if (*slot) {
        const TValueBlock* seen = blocks.Get(*slot);
        // An equal block is found: the fresh block is dropped, the remembered one gains a
        // reference, and the record's slot, which still held the fresh reference, is overwritten.
        // The caller advances FWritePos.
        if (seen->BlockLength == fresh->BlockLength &&
            std::memcmp(seen->Data(), fresh->Data(), size_t(fresh->BlockLength)) == 0) {
            blocks.Release(FValueRef);
            blocks.AddRef(*slot);
            std::memcpy(FRecord + FWritePos, slot, 4);
            return;
        }
        // A different value held the slot. It loses only the remembered reference (records using
        // it keep theirs), and the fresh block takes its place with a reference of its own.
        blocks.Release(*slot);
    }
    *slot = FValueRef;
    blocks.AddRef(*slot);
}

void TZRowDecoder::Abandon() {
    forgetRecent();
    // The slots of a partly built record already hold their value blocks (a value being gathered
    // included), and the column table carries their offsets, so the table can release them.
    if (FRecord)
        FTable.FreeRecord(FRecord);
    FRecord = nullptr;
    // This is the between-rows state again, so the next DecodeRows expects a bitmap.
    FCursor = -1;
    FGathered = 0;
    FInValue = false;
    FValueRef = 0;
}

void TZRowDecoder::DecodeHeader(const uint8_t* data, size_t size, bool repairFSL) {
    // A second header would give the records already stored a different layout.
    if (FTable.RecCount() != 0)
        malformedHeader();
    Reset();
    FTable.FieldDefs().Clear();
    TMemFieldDefs& defs = FTable.MemFieldDefs();
    defs.clear();
    // The old definitions are already cleared, so a header that fails from here on leaves the
    // table with none.
    if (size < 4)
        malformedHeader();
    // This is the column count. Example: a 16-byte payload allows at most (16 - 4) / 6 = 2
    // columns.
    const int32_t n = readI32(data);
    // Every descriptor takes at least six bytes: a count beyond that is a lie, not a big result.
    if (n < 0 || size_t(n) > (size - 4) / 6)
        malformedHeader();
    const uint8_t* p = data + 4;
    const uint8_t* end = data + size;
    // Slots start after the null bitmap, one bit per column rounded up to bytes. Example: 10
    // columns give a 2-byte bitmap and a first slot at offset 2.
    int offset = (n + 7) / 8;
    FBitmapSize = offset;
    for (int k = 0; k < n; ++k) {
        if (end - p < 6)
            malformedHeader();
        // A descriptor is a type byte, a 4-byte declared size and a name-length byte, followed by
        // that many name bytes.
        const uint8_t type = p[0];
        const int32_t declared = readI32(p + 1);
        const uint8_t nameLength = p[5];
        p += 6;
        if (end - p < nameLength || declared < 0 || declared > kMaxDeclaredSize)
            malformedHeader();
        const QString name = fromCp1251(QByteArray(reinterpret_cast<const char*>(p), nameLength));
        p += nameLength;
        // A zero width marks a type the record store cannot hold.
        const int width = GetTypeSize(type);
        if (width == 0)
            throw EDatabaseError(QStringLiteral("TZTable.SetActive: Неподдерживаемый тип поля ") +
                                 FieldTypeName(type));
        FTable.FieldDefs().Add(name, TFieldType(type), declared);
        TMemFieldDef def;
        def.Name = name;
        def.DataType = type;
        def.Size = declared;
        def.Offset = offset;  // the open step computes the same; a partial record needs it now
        defs.push_back(def);
        // A field is resized only when its name matches the column's exactly, case included.
        if (repairFSL && type == ftString)
            for (TField* f : FTable.Fields())
                if (f->FieldName == name && f->DataType() == ftString)
                    f->SetSize(declared);
        FWidths.push_back(width);
        // A block type arrives as a 4-byte length and that many bytes, and its slot holds a block
        // reference.
        FPrefixed.push_back(IsBlockType(type));
        offset += width;
    }
    FColumns = n;
    // Through the reference, the table's FDataSize becomes the end of the last slot.
    FDataSize = offset;
    // Calculated fields follow the data columns in FMemFieldDefs. They get no Offset here and are
    // never read from the stream.
    for (TField* f : FTable.Fields())
        if (f->FieldKind == fkCalculated) {
            TMemFieldDef def;
            def.Field = f;
            def.Name = f->FieldName;
            def.DataType = f->DataType();
            def.FieldKind = fkCalculated;
            def.Size = f->Size();
            def.Required = f->Required;
            defs.push_back(def);
        }
}

bool TZRowDecoder::gather(char* dest, int32_t want, const uint8_t*& p, const uint8_t* end) {
    // Takes what the item still lacks, or what the part has left if that is less. FGathered counts
    // the item's bytes across parts and returns to 0 on completion, so only one item can be in
    // progress at a time. Example: want 4 with 1 byte left gives false and FGathered 1; a next
    // part of 3 or more bytes completes the item.
    const int32_t take = int32_t(std::min<ptrdiff_t>(want - FGathered, end - p));
    std::memcpy(dest + FGathered, p, size_t(take));
    p += take;
    FGathered += take;
    if (FGathered < want)
        return false;
    FGathered = 0;
    return true;
}

bool TZRowDecoder::lengthPrefixed(const uint8_t*& p, const uint8_t* end) {
    // Two phases survive a part boundary: first the 4-byte prefix is gathered into FLengthBuf,
    // then FInValue is set and the value's bytes go into its block.
    if (!FInValue) {
        if (!gather(reinterpret_cast<char*>(FLengthBuf), 4, p, end))
            return false;
        const int32_t n = readI32(FLengthBuf);
        if (n < 0 || n > kMaxValueLength) {
            // What follows cannot be trusted; the row read so far is not kept either.
            FMalformed = true;
            Abandon();
            return false;
        }
        // An empty value takes no block, and its slot keeps what the record already held.
        if (n == 0) {
            FWritePos += 4;
            return true;
        }
        // A value whole in this part and seen lately takes no block of its own.
        if (end - p >= n)
            if (const TBlockRef* slot = recentSlot(p, n); slot && *slot) {
                const TValueBlock* seen = FTable.Blocks().Get(*slot);
                if (seen->BlockLength == n && std::memcmp(seen->Data(), p, size_t(n)) == 0) {
                    FTable.Blocks().AddRef(*slot);
                    std::memcpy(FRecord + FWritePos, slot, 4);
                    p += n;
                    FWritePos += 4;
                    return true;
                }
            }
        // The block reference goes into the record before the bytes arrive, so a value cut off
        // mid-stream is released with its record by Abandon.
        FValueRef = FTable.Blocks().Create(n);
        std::memcpy(FRecord + FWritePos, &FValueRef, 4);
        FValueLength = n;
        FInValue = true;
    }
    if (!gather(FTable.Blocks().Get(FValueRef)->Data(), FValueLength, p, end))
        return false;
    shareOrRemember();
    FInValue = false;
    FValueRef = 0;
    FWritePos += 4;
    return true;
}

bool TZRowDecoder::DecodeRows(const uint8_t* data, size_t size) {
    // Once the stream is malformed, every later part is refused.
    if (FMalformed)
        return false;
    // Rows of no columns are zero bytes long: decoding them would never consume anything.
    if (FColumns == 0)
        return true;
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    for (;;) {
        // Between rows, a record is taken when the first bitmap byte is present, and the bitmap is
        // gathered straight into the record's first bytes.
        if (FCursor == -1) {
            if (p == end)
                return true;
            if (!FRecord) {
                FRecord = FTable.NewRecord();
                FWritePos = FBitmapSize;
            }
            if (!gather(FRecord, FBitmapSize, p, end))
                return true;
            FCursor = 0;
        }
        while (FCursor < FColumns) {
            const int k = FCursor;
            // A clear bit is a null column: nothing is sent for it, and its slot is skipped.
            if (!bitSet(k)) {
                FWritePos += FWidths[size_t(k)];
            } else if (FPrefixed[size_t(k)]) {
                // Running out inside a value returns true to wait for more. A malformed prefix has
                // already abandoned the row, so false is returned.
                if (!lengthPrefixed(p, end))
                    return !FMalformed;
            } else {
                if (!gather(FRecord + FWritePos, FWidths[size_t(k)], p, end))
                    return true;
                FWritePos += FWidths[size_t(k)];
            }
            ++FCursor;
        }
        // The row goes to the table and the decoder returns to the bitmap state, so more rows in
        // the same part are read by the next loop turn.
        FTable.AppendRecord(FRecord);
        FRecord = nullptr;
        FCursor = -1;
    }
}

void TZRowDecoder::Finish() {
    // The recent slots' references go, but records keep their own, so shared values stay alive.
    forgetRecent();
    // A row cut short is kept as read, and its unread columns hold whatever NewRecord left there.
    if (FRecord)
        FTable.AppendRecord(FRecord);
    FRecord = nullptr;
    FCursor = -1;
    FGathered = 0;
    FInValue = false;
    FValueRef = 0;
}

PacketPtr PickReply(std::vector<PacketPtr>& replies, int& headerSeen) {
    // Example with headerSeen 1 and replies [134 Sequence 2, 134 Sequence 1]: the first is
    // skipped, the second picked, and headerSeen becomes 2; the next call picks Sequence 2. While
    // headerSeen is 0, every rows packet is skipped.
    for (auto it = replies.begin(); it != replies.end(); ++it) {
        const int32_t kind = (*it)->Kind();
        if (kind == wire::kResultRows) {
            if (headerSeen == 0 || (*it)->Sequence() != headerSeen)
                continue;
            ++headerSeen;
        } else if (kind == wire::kResultHeader && headerSeen == 0) {
            headerSeen = 1;
        }
        PacketPtr picked = std::move(*it);
        replies.erase(it);
        return picked;
    }
    return nullptr;
}

}  // namespace dataclient

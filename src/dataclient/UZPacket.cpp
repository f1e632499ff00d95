// Packet building, reading and validation.
#include "dataclient/UZPacket.h"
#include "dataclient/ClientTexts.h"

#include "dataclient/UZarinAbstracts.h"
#include "platform/Cp1251.h"

#include <cstring>
#include <random>

namespace dataclient {

// Builds, masks, reads and checks the packets of the wire protocol, and encodes the small records
// their payloads carry. A client name field is a length byte followed by at most kMaxClientName
// CP1251 bytes, zero-padded. buildPacket fills a header, copies the payload, XORs it with a
// one-byte key and stores the XOR of the masked bytes as the checksum. readPacket reverses that:
// it reads three 4-byte words, checks the length against the Check word, reads the rest, verifies
// the checksum and unmasks, reporting each failure as a ReadFault with a ClientTexts message. The
// login and error records and ServerErrorText turn payload bytes into values and messages.
ClientNameField makeClientNameField(const QString& name) {
    ClientNameField field{};
    QByteArray bytes = platform::toCp1251(name.left(wire::kMaxClientName));
    field[0] = uint8_t(bytes.size());
    std::memcpy(field.data() + 1, bytes.constData(), size_t(bytes.size()));
    return field;
}

// The buffer is never shorter than the header, so a smaller length is raised to kHeaderSize. The
// length field and Check then describe the real size, and readPacket demands exactly that: Check
// equal to length plus kCheckMagic.
Packet::Packet(int32_t length) : FBytes(size_t(std::max(length, wire::kHeaderSize)), 0) {
    SetLengthField(int32_t(FBytes.size()));
    SetCheck(int32_t(int64_t(FBytes.size()) + wire::kCheckMagic));
}

QByteArray Packet::ClientName() const {
    // The field's first byte is the name's length. A value above kMaxClientName cannot fit the
    // field, so it yields an empty array instead of bytes beyond it.
    int n = FBytes[wire::kOffClientName];
    if (n > wire::kMaxClientName)
        return {};
    return QByteArray(reinterpret_cast<const char*>(FBytes.data() + wire::kOffClientName + 1), n);
}

void Packet::SetClientName(const ClientNameField& field) {
    // The whole fixed-size field is copied, length byte and zero padding included, so a shorter
    // name also clears what a longer one left.
    std::memcpy(FBytes.data() + wire::kOffClientName, field.data(), field.size());
}

void Packet::CopyChain(const Packet& from) {
    // Everything from the chain count to the end of the header is copied, so the count and the
    // entries PushChain wrote travel together.
    std::memcpy(FBytes.data() + wire::kOffChainCount, from.Data() + wire::kOffChainCount,
                size_t(wire::kHeaderSize - wire::kOffChainCount));
}

// XORs every payload byte with the key in place and returns the XOR of the masked bytes. Applying
// it twice restores the bytes, which readPacket uses to unmask. Example: key 0x5A turns payload 01
// 02 into 5B 58, and the result is 0x03.
uint8_t maskPayload(Packet& packet) {
    const uint8_t key = packet.Key();
    uint8_t sum = 0;
    uint8_t* p = packet.Payload();
    for (int32_t i = 0, n = packet.PayloadSize(); i < n; ++i) {
        p[i] ^= key;
        sum ^= p[i];
    }
    return sum;
}

PacketPtr buildPacket(const ClientNameField& name, int32_t kind, const QByteArray& payload,
                      uint8_t key) {
    // The packet is sized for the header plus the payload, so Payload() has exactly payload.size()
    // bytes.
    auto packet = std::make_unique<Packet>(int32_t(wire::kHeaderSize + payload.size()));
    packet->SetKind(kind);
    packet->SetClientName(name);
    packet->SetSequence(1);
    packet->SetFinal(wire::kFinalMark);
    packet->SetPriority(wire::kDefaultPriority);
    packet->SetKey(key);
    if (!payload.isEmpty())
        std::memcpy(packet->Payload(), payload.constData(), size_t(payload.size()));
    // The checksum is taken after masking, so it covers the bytes as they travel. readPacket XORs
    // it with the received bytes and expects zero.
    packet->SetChecksum(maskPayload(*packet));
    return packet;
}

uint8_t randomKey() {
    // Each thread gets its own engine, seeded once from std::random_device on first use, so no
    // engine state is shared between threads.
    thread_local std::minstd_rand engine{std::random_device{}()};
    return uint8_t(std::uniform_int_distribution<int>(0, wire::kMaxKey)(engine));
}

bool PushChain(Packet& packet, uint32_t commandId) {
    const int32_t n = packet.ChainCount();
    // A negative count can only come from a corrupt header, and a count at kMaxChain means the
    // chain is full. In either case nothing is written.
    if (n < 0 || n >= wire::kMaxChain)
        return false;
    packet.SetChain(n, commandId);
    packet.SetChainCount(n + 1);
    return true;
}

QString lengthErrorText() {
    return ClientTexts()("PacketLength");
}
QString clientNameErrorText() {
    return ClientTexts()("ClientNameLength");
}
QString checksumErrorText() {
    return ClientTexts()("PacketChecksum");
}

namespace {

// A failed read: the outcome carries the fault and its text, and no packet.
ReadOutcome failure(ReadFault fault, QString text) {
    ReadOutcome out;
    out.fault = fault;
    out.error = std::move(text);
    return out;
}

}  // namespace

ReadOutcome readPacket(TZarinAbstractConnection& connection,
                       const std::function<void()>& onReceived) {
    uint8_t words[12];
    // The first twelve bytes arrive as three 4-byte reads. A short read, or any error text on the
    // connection, ends the read. onReceived runs after each word and again after the body.
    for (int i = 0; i < 3; ++i) {
        if (connection.Read(words + 4 * i, 4) != 4 || !connection.LastError().isEmpty())
            return failure(ReadFault::Connection, connection.LastError());
        if (onReceived)
            onReceived();
    }
    // Word 0 is the length and word 2 the Check. Word 1 is not examined here.
    const int32_t length = int32_t(getU32(words));
    const int32_t check = int32_t(getU32(words + 8));
    // The sum is formed in 64 bits, so a length whose Check would not fit in 32 bits fails.
    if (int64_t(length) + wire::kCheckMagic != int64_t(check) || length < wire::kHeaderSize ||
        length > wire::kMaxPacketLength)
        return failure(ReadFault::Length, lengthErrorText());

    auto packet = std::make_unique<Packet>(length);
    // The three words already read are copied in, so the buffer holds the packet from its first
    // byte and only length - 12 bytes remain to be read.
    std::memcpy(packet->Data(), words, sizeof words);
    const int32_t rest = length - 12;
    if (connection.Read(packet->Data() + 12, rest) != rest || !connection.LastError().isEmpty())
        return failure(ReadFault::Connection, connection.LastError());
    // This is the same bound ClientName applies, checked before the packet is handed out.
    if (packet->Data()[wire::kOffClientName] > wire::kMaxClientName)
        return failure(ReadFault::ClientName, clientNameErrorText());
    if (onReceived)
        onReceived();
    // The stored checksum XOR every masked byte is zero for an intact payload.
    const uint8_t sum = packet->Checksum() ^ [&] {
        uint8_t x = 0;
        const uint8_t* p = packet->Payload();
        for (int32_t i = 0, n = packet->PayloadSize(); i < n; ++i)
            x ^= p[i];
        return x;
    }();
    if (sum != 0)
        return failure(ReadFault::Checksum, checksumErrorText());
    // Masking a second time unmasks in place. Key and checksum are then zeroed, so the packet
    // holds plain payload.
    maskPayload(*packet);
    packet->SetKey(0);
    packet->SetChecksum(0);
    ReadOutcome out;
    out.packet = std::move(packet);
    return out;
}

// The layout is fixed at kLoginRecordSize zero-filled bytes. The password is cut to kMaxPassword
// bytes, and its length goes in one byte. Example: a 3-byte password writes 3 at
// kLoginPasswordLength and the bytes at kLoginPassword.
QByteArray encodeLoginRecord(const LoginRecord& record) {
    QByteArray out(wire::kLoginRecordSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    p[wire::kLoginMode] = record.mode;
    p[wire::kLoginClientType] = record.clientType;
    std::memcpy(p + wire::kLoginGuid, record.guid.data(), record.guid.size());
    const int n = int(std::min<qsizetype>(wire::kMaxPassword, record.password.size()));
    p[wire::kLoginPasswordLength] = uint8_t(n);
    std::memcpy(p + wire::kLoginPassword, record.password.constData(), size_t(n));
    return out;
}

bool decodeLoginRecord(const QByteArray& payload, LoginRecord* record) {
    if (payload.size() < wire::kLoginRecordSize)
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(payload.constData());
    record->mode = p[wire::kLoginMode];
    record->clientType = p[wire::kLoginClientType];
    std::memcpy(record->guid.data(), p + wire::kLoginGuid, record->guid.size());
    // A stored length above kMaxPassword is clamped, and mid stops at the payload's end, so the
    // password never reaches past the received bytes.
    const int n = std::min<int>(wire::kMaxPassword, p[wire::kLoginPasswordLength]);
    record->password = payload.mid(wire::kLoginPassword, n);
    return true;
}

// The record is a 4-byte length followed by the CP1251 text. Example: "ab" becomes the length 2
// and then two bytes.
QByteArray encodeErrorRecord(const QString& text) {
    const QByteArray bytes = platform::toCp1251(text);
    QByteArray out(4, '\0');
    putU32(reinterpret_cast<uint8_t*>(out.data()), uint32_t(bytes.size()));
    return out + bytes;
}

bool decodeErrorRecord(const QByteArray& payload, QString* text) {
    if (payload.size() < 4)
        return false;
    // The length is read as signed, so a word with the top bit set becomes negative and is
    // rejected, as is a length longer than the bytes after the prefix.
    const int64_t n = int32_t(getU32(reinterpret_cast<const uint8_t*>(payload.constData())));
    if (n < 0 || n > payload.size() - 4)
        return false;
    *text = platform::fromCp1251(payload.mid(4, qsizetype(n)));
    return true;
}

// Codes -1, -5, -6 and -7 get a prefix text followed by the message decoded from the payload. The
// other listed codes get a fixed text. Any other code gets the ServerCode text and the number; -2,
// for example, gives that text followed by "-2". A null reply, or a prefixed code whose payload
// does not decode, gives ErrorNotDecoded.
QString ServerErrorText(PacketPtr reply) {
    if (!reply)
        return ClientTexts()("ErrorNotDecoded");
    const int32_t code = reply->Kind();
    QString prefix;
    switch (code) {
        case -1:
            prefix = ClientTexts()("Server.-1");
            break;
        case -5:
            prefix = ClientTexts()("Server.-5");
            break;
        case -6:
            prefix = ClientTexts()("Server.-6");
            break;
        case -7:
            prefix = ClientTexts()("Server.-7");
            break;
        case -3:
            return ClientTexts()("Server.-3");
        case -4:
            return ClientTexts()("Server.-4");
        case -9:
            return ClientTexts()("Server.-9");
        case -10:
            return ClientTexts()("Server.-10");
        case -11:
            return ClientTexts()("Server.-11");
        case -12:
            return ClientTexts()("Server.-12");
        case -13:
            return ClientTexts()("Server.-13");
        case -14:
            return ClientTexts()("Server.-14");
        case -15:
            return ClientTexts()("Server.-15");
        case -16:
            return ClientTexts()("Server.-16");
        case -17:
            return ClientTexts()("Server.-17");
        default:
            return ClientTexts()("ServerCode") + QString::number(code);
    }
    QString text;
    if (!decodeErrorRecord(reply->PayloadBytes(), &text))
        return ClientTexts()("ErrorNotDecoded");
    return prefix + text;
}

}  // namespace dataclient

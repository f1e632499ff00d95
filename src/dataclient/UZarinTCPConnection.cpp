// TCP transport: POSIX sockets behind the connection interface.
#include "dataclient/UZarinTCPConnection.h"

#include "dataclient/ClientTexts.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>

namespace dataclient {

namespace {

// One row of kErrnoCodes: a POSIX errno value and the Windows Sockets code reported for it.
// Several errno values may share a code.
struct ErrnoRow {
    int err;
    int code;
};

// errno -> Windows Sockets code. EPIPE is what Linux reports for a send on a connection the peer
// has reset; Windows reports that as a reset too. EBADF comes from a descriptor that is gone.
const ErrnoRow kErrnoCodes[] = {
    {EINTR, 10004},           {EACCES, 10013},       {EFAULT, 10014},
    {EINVAL, 10022},          {EMFILE, 10024},       {EAGAIN, 10035},
    {EINPROGRESS, 10036},     {EALREADY, 10037},     {ENOTSOCK, 10038},
    {EBADF, 10038},           {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},      {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},   {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},        {ENETUNREACH, 10051},  {ENETRESET, 10052},
    {ECONNABORTED, 10053},    {ECONNRESET, 10054},   {EPIPE, 10054},
    {ENOBUFS, 10055},         {EISCONN, 10056},      {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},       {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061},
    {EHOSTDOWN, 10064},       {EHOSTUNREACH, 10065},
};

// Reads errno at the moment of the call, so it has to run before anything else that can change
// errno.
QString lastSocketErrorText() {
    return SocketErrorText(WinSockCodeFromErrno(errno));
}

}  // namespace

// Looks up the operator's text under "Socket.<code>". Without one it falls back to the code as
// eight upper-case hex digits: 10054 gives "LAN_ERROR 00002746", and a negative code such as -1
// gives "LAN_ERROR FFFFFFFF" through the unsigned cast.
QString SocketErrorText(int code) {
    const QString key = QStringLiteral("Socket.%1").arg(code);
    if (ClientTexts().contains(key))
        return ClientTexts()(key);
    return QStringLiteral("LAN_ERROR ") +
           QStringLiteral("%1").arg(uint32_t(code), 8, 16, QLatin1Char('0')).toUpper();
}

// Linear search in which the first matching row wins. 0, or any errno not in the table, comes back
// unchanged, so a clean close yields code 0.
int WinSockCodeFromErrno(int err) {
    for (const auto& row : kErrnoCodes)
        if (row.err == err)
            return row.code;
    return err;
}

// Maps a getaddrinfo result to a resolver code, and only EAI_SYSTEM consults err. Every result not
// named here, including 0 with no address found, reports the same code as EAI_NONAME.
int WinSockCodeFromResolver(int gaiError, int err) {
    switch (gaiError) {
        case EAI_NONAME:
            return 11001;
        case EAI_AGAIN:
            return 11002;
        case EAI_FAIL:
            return 11003;
#ifdef EAI_NODATA
        case EAI_NODATA:
            return 11004;
#endif
        case EAI_SYSTEM:
            return WinSockCodeFromErrno(err);
        default:
            return 11001;
    }
}

// Keeps the connected descriptor twice. FSocket is the copy that Close can retire at any time, and
// FDescriptor is the one that only the destructor closes. A packetSize of zero or less becomes
// 8192.
TZarinTCPConnection::TZarinTCPConnection(int socket, int32_t packetSize)
    : FDescriptor(socket), FPacketSize(packetSize > 0 ? packetSize : 8192), FSocket(socket) {
    // Any nonzero value turns TCP_NODELAY on, so small request packets leave at once instead of
    // waiting to be coalesced.
    int on = -1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Close only shuts the socket down; the descriptor number is released here. A Read or Write on
// another thread that already loaded it therefore keeps addressing the same shut-down socket, not
// a file opened later under a reused number.
TZarinTCPConnection::~TZarinTCPConnection() {
    Close();
    if (FDescriptor >= 0)
        ::close(FDescriptor);
}

// Delivers exactly count bytes or fails. It returns count with the last error cleared, or 0 with
// the last error set even if part of the data was already copied. Bytes left over in FBuffer are
// served first by the next call.
int32_t TZarinTCPConnection::Read(void* buffer, int32_t count) {
    try {
        auto* out = static_cast<char*>(buffer);
        int32_t position = 0;
        errno = 0;
        while (position < count) {
            // Serve from what an earlier receive brought in: a packet header and its body then
            // cost one system call instead of four.
            if (FBufferBegin < FBufferEnd) {
                const size_t n = std::min(FBufferEnd - FBufferBegin, size_t(count - position));
                std::memcpy(out + position, FBuffer.data() + FBufferBegin, n);
                FBufferBegin += n;
                position += int32_t(n);
                continue;
            }
            int socket = FSocket.load();
            if (socket < 0)
                break;
            const size_t wanted = size_t(count - position);
            // A request at least as large as the buffer is received straight into the caller's
            // memory, skipping a copy. A smaller one fills FBuffer with up to its whole size, and
            // the surplus waits for the following calls.
            const bool direct = wanted >= FBuffer.size();
            ssize_t got = direct ? ::recv(socket, out + position, wanted, 0)
                                 : ::recv(socket, FBuffer.data(), FBuffer.size(), 0);
            // A signal interrupting recv is not a failure, so the receive is simply repeated.
            if (got < 0 && errno == EINTR)
                continue;
            // 0 means the peer closed the connection; a negative result is an error, which also
            // covers a socket that Close has already shut down.
            if (got <= 0)
                break;
            // Counts bytes as they come off the socket, buffered or not, rather than as they are
            // handed to the caller.
            AddRead(uint32_t(got));
            if (direct) {
                position += int32_t(got);
            } else {
                FBufferBegin = 0;
                FBufferEnd = size_t(got);
            }
        }
        if (position == count) {
            SetLastError(QString());
            return count;
        }
        // A clean close by the peer leaves errno 0: "LAN_ERROR 00000000". A local Close leaves
        // whatever recv said on the shut-down socket.
        SetLastError(lastSocketErrorText());
        return 0;
    } catch (const std::exception& e) {
        SetLastError(QString::fromUtf8(e.what()));
        return 0;
    }
}

// Sends in chunks of at most FPacketSize bytes and repeats each send until the chunk is fully
// accepted: 20000 bytes with a packet size of 8192 go as 8192, 8192 and 3616. On success it
// returns count; otherwise it sets the last error and returns the result of the last send (-1 or
// 0), not the number of bytes already sent.
int32_t TZarinTCPConnection::Write(const void* buffer, int32_t count) {
    try {
        const auto* in = static_cast<const char*>(buffer);
        int32_t position = 0;
        ssize_t last = 0;
        errno = 0;
        while (position < count) {
            const int32_t chunkEnd = position + std::min(count - position, FPacketSize);
            while (position < chunkEnd) {
                int socket = FSocket.load();
                if (socket < 0) {
                    last = -1;
                    // A socket already retired by Close is reported through kErrnoCodes like any
                    // descriptor that is not a socket.
                    errno = ENOTSOCK;
                    break;
                }
                // With MSG_NOSIGNAL, a send on a reset connection fails with EPIPE instead of
                // raising SIGPIPE, which by default ends the process.
                last = ::send(socket, in + position, size_t(chunkEnd - position), MSG_NOSIGNAL);
                if (last < 0 && errno == EINTR)
                    continue;
                if (last <= 0)
                    break;
                position += int32_t(last);
                AddWritten(uint32_t(last));
            }
            if (last <= 0)
                break;
        }
        if (position == count) {
            SetLastError(QString());
            return count;
        }
        SetLastError(lastSocketErrorText());
        return int32_t(last);
    } catch (const std::exception& e) {
        SetLastError(QString::fromUtf8(e.what()));
        return 0;
    }
}

// Repeated calls do nothing: the exchange lets only the first call see the descriptor. shutdown
// wakes a recv or send blocked on that socket, which then returns 0 or an error, and the
// descriptor stays open until the destructor.
void TZarinTCPConnection::Close() {
    int socket = FSocket.exchange(-1);
    if (socket >= 0 && !FShutDown.exchange(true))
        ::shutdown(socket, SHUT_RDWR);
}

TZarinTCPClientConnectionFactory::TZarinTCPClientConnectionFactory(QObject* owner)
    : TZarinClientConnectionFactory(owner) {}

// Each setting is read and written under FSettingsLock.
quint16 TZarinTCPClientConnectionFactory::Port() const {
    std::lock_guard guard(FSettingsLock);
    return FPort;
}
void TZarinTCPClientConnectionFactory::SetPort(quint16 port) {
    std::lock_guard guard(FSettingsLock);
    FPort = port;
}
QString TZarinTCPClientConnectionFactory::IPAddress() const {
    std::lock_guard guard(FSettingsLock);
    return FIPAddress;
}
void TZarinTCPClientConnectionFactory::SetIPAddress(const QString& address) {
    std::lock_guard guard(FSettingsLock);
    FIPAddress = address;
}
int32_t TZarinTCPClientConnectionFactory::PacketSize() const {
    std::lock_guard guard(FSettingsLock);
    return FPacketSize;
}
void TZarinTCPClientConnectionFactory::SetPacketSize(int32_t size) {
    std::lock_guard guard(FSettingsLock);
    FPacketSize = size;
}

// Resolves the host to IPv4 addresses only and connects to the first one returned. Port() is
// filled in by hand because no service name is passed. On any failure it returns nullptr and sets
// the last error to a text naming the step, followed by the socket error text; on success it
// clears the last error.
std::unique_ptr<TZarinAbstractConnection> TZarinTCPClientConnectionFactory::CreateConnection() {
    const QByteArray host = IPAddress().toUtf8();
    const quint16 port = Port();
    const int32_t packetSize = PacketSize();

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    // Cleared so that an EAI_SYSTEM failure reports the errno of this resolution, not an older
    // one.
    errno = 0;
    int rc = ::getaddrinfo(host.constData(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        SetLastError(ClientTexts()("HostNotFound") +
                     SocketErrorText(WinSockCodeFromResolver(rc, errno)));
        return nullptr;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);

    // SOCK_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket < 0) {
        SetLastError(ClientTexts()("SocketCreation") + lastSocketErrorText());
        return nullptr;
    }
    // A socket that fails to connect is shut down and closed here, because no connection object
    // has taken ownership of it yet.
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        SetLastError(ClientTexts()("Connection") + lastSocketErrorText());
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
        return nullptr;
    }
    // From here on the connection owns the descriptor and closes it in its destructor.
    auto connection = std::make_unique<TZarinTCPConnection>(socket, packetSize);
    SetLastError(QString());
    return connection;
}

}  // namespace dataclient

// Link threads, keep-alive thread, queue and routing of a client session.
#include "dataclient/UZClientLinks.h"
#include "dataclient/ClientTexts.h"

#include "dataclient/UZCommands.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace dataclient {

using namespace std::chrono_literals;

namespace {

// The polling granularity of SleepWhile and PauseBeforeReconnect, so a Terminate or a cleared Hold
// is noticed within about a tenth of a second.
constexpr auto kSleepStep = 100ms;

// Whole seconds since a Now() stamp, truncated by the integer division: a gap of 2999 ms gives 2.
int64_t elapsedWholeSeconds(int64_t since) {
    return (SessionCore::Now() - since) / 1000;
}

}  // namespace

// Both stamps start at construction so Check's time-outs measure from the session's creation, not
// from the clock's epoch.
SessionCore::SessionCore() {
    FLastSend = FLastReceive = Now();
}

// Milliseconds on the steady clock, unaffected by wall-clock changes; only differences between two
// calls mean anything.
int64_t SessionCore::Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Fills the GUID eight bytes at a time from one 64-bit draw, lowest byte first, with a per-thread
// engine so concurrent calls share no generator state.
void SessionCore::NewSessionGuid() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    for (size_t i = 0; i < FSessionGuid.size(); i += 8) {
        uint64_t r = engine();
        for (size_t k = 0; k < 8; ++k)
            FSessionGuid[i + k] = uint8_t(r >> (8 * k));
    }
    // Version 4, variant 1, as a freshly made GUID would be.
    FSessionGuid[7] = uint8_t((FSessionGuid[7] & 0x0F) | 0x40);
    // Byte 7 keeps its low nibble and gets 4 in the high one; byte 8 keeps its low six bits and
    // gets binary 10 on top.
    FSessionGuid[8] = uint8_t((FSessionGuid[8] & 0x3F) | 0x80);
}

// Queues the notice and writes a count of one to FWakeFd to wake its reader; with no descriptor
// (negative) the notice is dropped. The lock keeps the queue entry and the wake-up together across
// threads.
void SessionCore::Notify(SessionNotice notice, const QString& text) {
    std::lock_guard guard(FNoticeLock);
    if (FWakeFd < 0)
        return;
    FNotices.emplace_back(int(notice), text);
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(FWakeFd, &one, sizeof one);
}

// The client name is copied under FLock and the packet built outside it, so building never holds
// the session lock.
PacketPtr BuildPacket(SessionCore& session, int32_t kind, const QByteArray& payload) {
    ClientNameField name;
    {
        std::lock_guard guard(session.FLock);
        name = session.FClientName;
    }
    return buildPacket(name, kind, payload, randomKey());
}

// Caller holds FLock. With an empty queue a request or send link that waits idle gets the packet
// directly and is woken; otherwise the packet joins the queue at the front, so TakePacket's
// priority order decides among everything waiting.
void PostPacket(SessionCore& session, PacketPtr packet) {
    if (!packet)
        return;
    if (session.FQueue.empty()) {
        for (auto& link : session.FLinks) {
            if ((link->Mode == wire::kModeRequest || link->Mode == wire::kModeSend) && link->Idle) {
                link->Idle = false;
                link->Outgoing = std::move(packet);
                link->WakeEvent.Set();
                return;
            }
        }
    }
    session.FQueue.push_front(std::move(packet));
}

// Caller holds FLock. Since PostPacket pushes at the front, the tail is oldest; the >= lets a
// later index win ties. Example: priorities [2, 5, 5] from front to back give index 2, the older
// of the two fives.
PacketPtr TakePacket(SessionCore& session) {
    auto& queue = session.FQueue;
    if (queue.empty())
        return nullptr;
    // Highest priority; among equals the one nearest the tail, which is the oldest.
    size_t best = 0;
    for (size_t i = 1; i < queue.size(); ++i)
        if (queue[i]->Priority() >= queue[best]->Priority())
            best = i;
    PacketPtr packet = std::move(queue[best]);
    queue.erase(queue.begin() + std::ptrdiff_t(best));
    return packet;
}

// The last chain entry names the command awaiting the reply; the count is reduced before handing
// the packet over, so the command sees the chain without its own id. A reply whose id matches no
// command is dropped. ReplyArrived runs under FLock.
void RoutePacket(SessionCore& session, PacketPtr packet) {
    std::lock_guard guard(session.FLock);
    const int32_t count = packet->ChainCount();
    // Zero is a server notification, which nothing in this client takes; above five is garbage.
    if (count < 1 || count > wire::kMaxChain)
        return;
    const uint32_t id = packet->Chain(count - 1);
    for (auto& entry : session.FCommands) {
        if (entry.id == id) {
            packet->SetChainCount(count - 1);
            entry.command->ReplyArrived(std::move(packet));
            return;
        }
    }
}

// Errors reach the operator only through the notice queue, so link threads never touch the UI.
void PostError(SessionCore& session, const QString& text) {
    session.Notify(SessionNotice::Error, text);
}

void ClearQueue(SessionCore& session) {
    session.FQueue.clear();
}

// Caller holds FLock. Each pending command gets a null reply, which is how it learns the session
// went down.
void AbortCommands(SessionCore& session) {
    // A copy: a command's reply handling must not see the list change under it.
    auto commands = session.FCommands;
    for (auto& entry : commands)
        entry.command->ReplyArrived(nullptr);
}

// ---------------------------------------------------------------------------------------------
// TClientLink

TClientLink::TClientLink(std::shared_ptr<SessionCore> session, uint8_t mode)
    : FSession(std::move(session)), Mode(mode) {}

// A joinable thread here was never joined; detaching keeps the destructor from terminating the
// program.
TClientLink::~TClientLink() {
    if (FThread.joinable())
        FThread.detach();  // only a thread that outlived the deactivation's wait gets here
}

// The running count rises before the thread exists, so a waiter on FThreadsDone cannot miss a
// thread that has not started yet. The lambda holds a shared_ptr, so the link lives until Run
// returns even after leaving FLinks; the link must already be owned by a shared_ptr.
void TClientLink::Start() {
    {
        std::lock_guard guard(FSession->FThreadsLock);
        ++FSession->FRunningThreads;
    }
    FThread = std::thread([self = shared_from_this()] { self->Run(); });
}

// Terminated ends Run's loop, Stopping ends the conversation, and the event releases a thread
// blocked in AwaitOutgoing.
void TClientLink::Terminate() {
    Terminated = true;
    Stopping = true;
    WakeEvent.Set();
}

// Each pass connects, logs in, converses and tears down, then pauses; the loop repeats until
// Terminate.
void TClientLink::Run() {
    SessionCore& s = *FSession;
    while (!Terminated) {
        if (Connect()) {
            if (Login())
                Converse();
            TearDown();
        } else {
            // A link that cannot connect while others are up waits for the whole set to go down.
            SleepWhile([&] {
                std::lock_guard guard(s.FLock);
                return Hold && s.FLinkCount != 0;
            });
        }
        PauseBeforeReconnect();
    }
    {
        std::lock_guard guard(s.FLock);
        auto& links = s.FLinks;
        // Leaves the session's list before signalling, so a waiter woken by FThreadsDone finds the
        // link gone.
        links.erase(std::remove(links.begin(), links.end(), shared_from_this()), links.end());
    }
    std::lock_guard guard(s.FThreadsLock);
    FFinished = true;
    --s.FRunningThreads;
    s.FThreadsDone.notify_all();
}

// Runs entirely under FLock. Every attempt resets RenewGuid, Hold and Stopping, even one that gets
// no connection; an inactive session, a missing factory or a terminated link yields no connection.
bool TClientLink::Connect() {
    SessionCore& s = *FSession;
    std::lock_guard guard(s.FLock);
    std::unique_ptr<TZarinAbstractConnection> connection;
    if (s.FActive && s.FFactory && !Terminated)
        connection = s.FFactory->CreateConnection();
    RenewGuid = true;
    Hold = s.FDisconnectOnError;
    Stopping = false;
    if (!connection)
        return false;
    Connection = std::move(connection);
    s.FLastReceive = SessionCore::Now();
    ++s.FLinkCount;
    // Only the first link of a set to connect marks the session connected, releases a synchronous
    // swConnect wait and notifies.
    if (!s.FConnected) {
        s.FConnected = true;
        if (s.FSyncWait == TSyncWait::swConnect && !s.FAsyncConnect)
            s.FConnectEvent.Set();
        s.Notify(SessionNotice::Connected);
    }
    return true;
}

// The login record is copied under FLock, while sending and receiving run without it. Acceptance
// needs one of the two accepting kinds and the final mark; anything else fails the login and the
// link is torn down.
bool TClientLink::Login() {
    SessionCore& s = *FSession;
    LoginRecord record;
    {
        std::lock_guard guard(s.FLock);
        record.mode = Mode;
        record.clientType = s.FClientType;
        record.guid = s.FSessionGuid;
        record.password = s.FPassWord;
    }
    PacketPtr login = BuildPacket(s, wire::kLogin, encodeLoginRecord(record));
    if (!SendPacket(*login))
        return false;
    PacketPtr reply = ReceivePacket();
    if (!reply)
        return false;
    const bool accepted =
        (reply->Kind() == wire::kLoginAccepted || reply->Kind() == wire::kLoginAcceptedAgain) &&
        reply->Final() == wire::kFinalMark;
    if (!accepted)
        return false;
    std::lock_guard guard(s.FLock);
    // As with connecting, only the first accepted link signals swAccept waiters and notifies.
    if (!s.FAccepted) {
        s.FAccepted = true;
        if (s.FSyncWait == TSyncWait::swAccept && !s.FAsyncConnect)
            s.FConnectEvent.Set();
        s.Notify(SessionNotice::Accepted);
    }
    return true;
}

// FLastSend is stamped before writing, so Check's keep-alive timer counts from the attempt.
// WriteLock serialises writes on this link's connection; a short write or any error text counts as
// failure.
bool TClientLink::SendPacket(Packet& packet) {
    FSession->FLastSend = SessionCore::Now();
    int32_t written;
    QString error;
    {
        std::lock_guard guard(WriteLock);
        written = Connection->Write(packet.Data(), packet.Size());
        error = Connection->LastError();
    }
    if (written == packet.Size() && error.isEmpty())
        return true;
    // A failure after our own side closed the link (time-out, tear-down, deactivation) is not
    // news; the reason was already reported or is intended.
    if (!Stopping)
        PostError(*FSession, error);
    return false;
}

// readPacket calls back to stamp FLastReceive, the clock Check compares with FTimeControlIn. A
// connection fault while Stopping is the expected result of our own close and is not reported.
PacketPtr TClientLink::ReceivePacket() {
    SessionCore& s = *FSession;
    ReadOutcome outcome = readPacket(*Connection, [&s] { s.FLastReceive = SessionCore::Now(); });
    if (outcome.packet)
        return std::move(outcome.packet);
    if (!(outcome.fault == ReadFault::Connection && Stopping))
        PostError(s, outcome.error);
    return nullptr;
}

// A queued packet is taken here and the event set so the Wait returns at once; with nothing queued
// the link is marked Idle, which lets PostPacket hand it a packet. A wake-up by Terminate or
// tear-down returns null.
PacketPtr TClientLink::AwaitOutgoing() {
    SessionCore& s = *FSession;
    {
        std::lock_guard guard(s.FLock);
        PacketPtr own = TakePacket(s);
        if (own) {
            Outgoing = std::move(own);
            WakeEvent.Set();
        } else {
            Idle = true;
        }
    }
    WakeEvent.Wait();
    std::lock_guard guard(s.FLock);
    Idle = false;
    return std::move(Outgoing);
}

void TClientLink::PutBack(PacketPtr packet) {
    if (!packet)
        return;
    std::lock_guard guard(FSession->FLock);
    PostPacket(*FSession, std::move(packet));
}

// Request and send links take packets to transmit; any other mode only reads and routes until a
// read fails.
void TClientLink::Converse() {
    while (!Stopping) {
        if (Mode == wire::kModeRequest) {
            ConverseRequest();
        } else if (Mode == wire::kModeSend) {
            ConverseSend();
        } else {
            PacketPtr packet = ReceivePacket();
            if (packet)
                RoutePacket(*FSession, std::move(packet));
            else
                Stopping = true;
        }
    }
}

// Strict send-then-reply lockstep. A poll the link made itself (ownPoll) is never put back on the
// queue, since it belongs to no caller. Example: reply of some other kind, queue empty, so a poll
// goes out; its reply kNothingPending with an empty queue ends the loop and Converse waits again.
void TClientLink::ConverseRequest() {
    SessionCore& s = *FSession;
    PacketPtr packet = AwaitOutgoing();
    bool ownPoll = false;
    while (packet) {
        if (Stopping) {
            // Woken by a tear-down with a packet in hand: it goes to the next link that can send.
            if (!ownPoll)
                PutBack(std::move(packet));
            return;
        }
        if (!SendPacket(*packet)) {
            if (!ownPoll)
                PutBack(std::move(packet));
            Stopping = true;
            return;
        }
        packet.reset();
        PacketPtr reply = ReceivePacket();
        if (!reply) {
            Stopping = true;
            return;
        }
        const int32_t replyKind = reply->Kind();
        RoutePacket(s, std::move(reply));
        {
            std::lock_guard guard(s.FLock);
            packet = TakePacket(s);
        }
        ownPoll = false;
        if (!packet && replyKind != wire::kNothingPending) {
            // The server may have more for us: ask until it says nothing is pending.
            packet = BuildPacket(s, wire::kPoll);
            ownPoll = true;
        }
    }
}

// Sends back to back without awaiting replies, draining the queue until it is empty; a failed or
// interrupted packet goes back for another link.
void TClientLink::ConverseSend() {
    SessionCore& s = *FSession;
    PacketPtr packet = AwaitOutgoing();
    while (packet) {
        if (Stopping || !SendPacket(*packet)) {
            PutBack(std::move(packet));
            Stopping = true;
            return;
        }
        std::lock_guard guard(s.FLock);
        packet = TakePacket(s);
    }
}

// All under FLock. A packet handed over but not sent returns to the queue. With
// FDisconnectOnError, or when this is the last link, the other links are stopped and closed; the
// first to get here renews the GUID and clears RenewGuid on the rest so it is renewed once per
// set.
void TClientLink::TearDown() {
    SessionCore& s = *FSession;
    {
        std::lock_guard guard(s.FLock);
        Idle = false;
        if (Outgoing)
            PostPacket(s, std::move(Outgoing));
        if (Connection) {
            Connection->Close();
            Connection.reset();
        }
        --s.FLinkCount;
        if (s.FConnected) {
            if (s.FDisconnectOnError || s.FLinkCount == 0) {
                if (RenewGuid)
                    s.NewSessionGuid();
                for (auto& other : s.FLinks) {
                    if (other.get() == this)
                        continue;
                    other->RenewGuid = false;
                    other->Stopping = true;
                    if (other->Connection)
                        other->Connection->Close();
                    other->WakeEvent.Set();
                }
            }
            // The last link down resets the session state, drops queued packets, aborts pending
            // commands and clears Hold everywhere, which releases links waiting in SleepWhile.
            if (s.FLinkCount == 0) {
                s.FAccepted = false;
                s.FConnected = false;
                ClearQueue(s);
                AbortCommands(s);
                s.Notify(SessionNotice::Disconnected);
                for (auto& link : s.FLinks)
                    link->Hold = false;
            }
        }
    }
    // With Hold set (FDisconnectOnError) the link waits until the last one of the set clears Hold,
    // so all links reconnect together.
    SleepWhile([] { return true; });
}

void TClientLink::SleepWhile(const std::function<bool()>& condition) {
    // Bounded by Hold: the last link of a set clears it on every link, deactivation terminates.
    while (Hold && !Terminated && condition())
        std::this_thread::sleep_for(kSleepStep);
}

// A non-negative FReconnectPauseMs is used as is; otherwise max(100, FTimeControlOut*20)*100 ms,
// e.g. 0 gives 10000 ms and 30 gives 60000 ms. The sleep is cut into steps so Terminate ends it
// promptly.
void TClientLink::PauseBeforeReconnect() {
    int64_t pauseMs;
    {
        std::lock_guard guard(FSession->FLock);
        pauseMs = FSession->FReconnectPauseMs >= 0
                      ? FSession->FReconnectPauseMs
                      : std::max<int64_t>(100, int64_t(FSession->FTimeControlOut) * 20) * 100;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pauseMs);
    while (!Terminated && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            kSleepStep, until - std::chrono::steady_clock::now()));
}

// ---------------------------------------------------------------------------------------------
// TClientLive

TClientLive::TClientLive(std::shared_ptr<SessionCore> session) : FSession(std::move(session)) {
    // The thread captures this; the destructor joins it, so the object outlives every Check.
    FThread = std::thread([this] { Run(); });
}

TClientLive::~TClientLive() {
    {
        std::lock_guard guard(FStopLock);
        FStop = true;
    }
    FStopSignal.notify_all();
    if (FThread.joinable())
        FThread.join();
}

// Wakes once a second or at once on stop; the lock is released around Check so the destructor can
// set FStop meanwhile.
void TClientLive::Run() {
    std::unique_lock lock(FStopLock);
    while (!FStop) {
        if (FStopSignal.wait_for(lock, 1000ms, [this] { return FStop; }))
            break;
        lock.unlock();
        Check();
        lock.lock();
    }
}

// Runs under FLock. DownSeconds counts consecutive checks of an active but unconnected session.
void TClientLive::Check() {
    SessionCore& s = *FSession;
    std::lock_guard guard(s.FLock);
    if (!s.FActive || s.FConnected)
        DownSeconds = 0;
    else
        ++DownSeconds;
    if (s.FConnected) {
        // A time limit of 0 disables the check. With FTimeControlOut 10, a send 10.9 s ago gives
        // 10, not over; at 11 s a keep-alive is queued.
        if (s.FTimeControlOut != 0 && elapsedWholeSeconds(s.FLastSend) > s.FTimeControlOut)
            PostPacket(s, BuildPacket(s, wire::kKeepAlive));
        // Silence beyond FTimeControlIn closes every link; Stopping is set first so the resulting
        // read and write faults are not reported on top of the time-out.
        if (s.FTimeControlIn != 0 && elapsedWholeSeconds(s.FLastReceive) > s.FTimeControlIn) {
            for (auto& link : s.FLinks) {
                link->Stopping = true;
                if (link->Connection)
                    link->Connection->Close();
                link->WakeEvent.Set();
            }
            PostError(s, ClientTexts()("TimedOut"));
        }
    }
    // After three down checks, about three seconds, queued packets and pending commands are
    // dropped and a synchronous connect wait is released so the caller stops waiting.
    if (DownSeconds > 2) {
        ClearQueue(s);
        AbortCommands(s);
        if (!s.FAsyncConnect)
            s.FConnectEvent.Set();
        DownSeconds = 0;
    }
}

}  // namespace dataclient

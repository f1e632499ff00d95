// TZTable: parameters, the query loop with its reply picking, result finishing, field checks.
#include "dataclient/UZTable.h"
#include "dataclient/ClientTexts.h"

#include "dataclient/UZClientSession.h"
#include "dataclient/UZRequest.h"
#include "platform/DataSet.h"

namespace dataclient {

using namespace platform;

// Runs a TZTable query through its TZDBCommand and presents the answer as the table's records.
// InnerSQLProcess posts the request, and readResult waits on the queue that TableReplyArrived
// fills under FTableLock. PickReply hands replies to the row decoder in header-then-Sequence
// order, and the final rows packet opens the table and checks the persistent fields against the
// decoded columns. Every other ending, thrown or not, runs discardResult. The data link reopens
// the table when its master opens or reports a change with no field.
QString NotConnectedText() {
    return ClientTexts()("NotConnected");
}

QString LinkLostText() {
    return ClientTexts()("LinkLost");
}

TDataSet* TZTableDataLink::DetailDataSet() const {
    return &FTable;
}

void TZTableDataLink::ActiveChanged() {
    // Only an open detail is refreshed. A closed one binds the master's values when it is next
    // opened.
    if (FTable.Active())
        FTable.RefreshDetail();
}

void TZTableDataLink::CheckBrowseMode() {
    if (FTable.Active())
        FTable.CheckBrowseMode();
}

void TZTableDataLink::RecordChanged(TField* field) {
    // Only a change reported without a field requeries; a change to a single field leaves the
    // detail as it is.
    if (!field && FTable.Active())
        FTable.RefreshDetail();
}

TZTable::TZTable(QObject* owner) : TZMemTable(owner) {}

TZTable::~TZTable() {
    // The link is cut first, so the master no longer calls into a table being destroyed. Then any
    // partial record is released.
    FDataLink.SetDataSource(nullptr);
    FDecoder.Abandon();
}

void TZTable::SetDataSource(TDataSource* source) {
    if (source && IsLinkedTo(source))
        DatabaseError(QStringLiteral("Circular datalinks are not allowed"), this);
    FDataLink.SetDataSource(source);
}

void TZTable::RefreshDetail() {
    // Controls are re-enabled on both paths, so an exception from Open still leaves the disable
    // count balanced.
    DisableControls();
    try {
        TDataSet* master = FDataLink.DataSet();
        // While the master is in dsSetKey, the detail is not reopened.
        if (master && master->Active() && master->State() != dsSetKey) {
            Close();
            Open();
        }
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

void TZTable::BindMasterParams() {
    TDataSet* master = FDataLink.DataSet();
    if (!master)
        return;
    // Field definitions are updated first, so FieldByName finds the master's columns.
    master->UpdateFieldDefs();
    for (int i = 0; i < FParams.Count(); ++i) {
        TParam& p = FParams[i];
        // A parameter marked Bound keeps its own value. Each of the others takes the type and
        // value of the master field with the same name.
        if (p.Bound)
            continue;
        TField* f = master->FieldByName(p.Name);
        p.DataType = f->DataType();
        p.SetValue(f->Value());
        p.Bound = false;
    }
}

void TZTable::SetSQL(const QStringList& lines) {
    // The table is closed even when the new text equals the old.
    if (Active())
        SetActive(false);
    if (lines == FSQL)
        return;
    FSQL = lines;
    // Parameters are re-parsed from the lines joined with CRLF, so FParams follows every change of
    // FSQL.
    ParseSQLParams(FSQL.join(QStringLiteral("\r\n")), FParams);
}

void TZTable::SetActive(bool value) {
    TDataSet::SetActive(value);
    // The query answered without a result set (or was not sent): nothing to show.
    if (value && Active() && !IsCursorOpen())
        TDataSet::SetActive(false);
}

void TZTable::ExecSQL() {
    // The handler runs even when the table is already open, in which case nothing is executed.
    if (OnBeforeExecSQL)
        OnBeforeExecSQL(this);
    if (Active())
        return;
    if (!RepairSQL) {
        Open();
        return;
    }
    // A statement's result set, if any, is not wanted: the table stays closed.
    if (InnerSQLProcess(wire::kExecRepair))
        TZMemTable::InternalClose();
}

void TZTable::InternalOpen() {
    InnerSQLProcess(RepairSQL ? wire::kQueryRepair : wire::kQuery);
}

void TZTable::TableReplyArrived(PacketPtr packet) {
    // Runs for each reply and once for the end of the link, which comes as a null packet. After
    // that end, readResult fails as soon as the queue holds nothing it can use.
    std::lock_guard guard(FTableLock);
    if (packet)
        FReplies.push_back(std::move(packet));
    else
        FEnded = true;
    TZDBCommand* command = FRunning;
    // The event is set only for a command that marked itself waiting. readResult writes that flag
    // under the same lock, so a reply that arrives after its pick still signals the event it is
    // about to wait on.
    if (command && command->FWaiting) {
        command->FWaiting = false;
        command->FEvent.Set();
    }
}

bool TZTable::InnerSQLProcess(int32_t kind) {
    TZDBCommand* command = FZDBCommand;
    if (!command)
        return false;  // a table given no database has nothing to ask
    if (!command->ZClient() || !command->ZClient()->Active())
        throw EDatabaseError(NotConnectedText());
    if (DataSource())
        BindMasterParams();
    const QByteArray request = BuildQueryRequest(FSQL, FParams);
    // The command lock is held until the query ends, so queries on one command run one after
    // another.
    std::lock_guard commandGuard(command->FCommandLock);
    {
        std::lock_guard guard(FTableLock);
        FEnded = false;
        FRunning = command;
        // Whatever is left belongs to an earlier query (one given up in the middle): picked up
        // now, its header or rows would pass for this query's answer.
        FReplies.clear();
    }
    // The table is registered before the request is posted and unregistered on every way out,
    // normal or thrown.
    command->SetTable(this);
    try {
        if (!command->PostRequest(kind, request))
            throw EDatabaseError(NotConnectedText());
        const bool opened = readResult(*command);
        command->SetTable(nullptr);
        // With no result set, whatever a header produced is dropped, and false tells ExecSQL that
        // nothing opened.
        if (!opened)
            discardResult();
        return opened;
    } catch (...) {
        command->SetTable(nullptr);
        discardResult();
        throw;
    }
}

bool TZTable::readResult(TZDBCommand& command) {
    // This counter is PickReply's position: 0 before the header, then the Sequence of the next
    // rows packet.
    int headerSeen = 0;
    for (;;) {
        PacketPtr packet;
        {
            std::lock_guard guard(FTableLock);
            packet = PickReply(FReplies, headerSeen);
            // The link has ended and no reply fits, so waiting would never end.
            if (!packet && FEnded)
                throw EDatabaseError(LinkLostText());
            if (packet)
                command.FWaiting = false;
            else
                command.FWaiting = true;
        }
        if (!packet) {
            // The wait happens outside the lock, so TableReplyArrived can queue and signal
            // meanwhile.
            command.FEvent.Wait();
            continue;
        }
        const auto* payload = packet->Payload();
        const size_t size = size_t(packet->PayloadSize());
        switch (packet->Kind()) {
            case wire::kResultHeader:
                FDecoder.DecodeHeader(payload, size, RepairFSL);
                break;
            case wire::kResultRows:
                if (!FDecoder.DecodeRows(payload, size))
                    throw EDatabaseError(MalformedResultText());
                // The rows packet carrying the final mark ends the result. The packet is freed
                // before InternalOpen builds the table over the decoded records. A failed field
                // check throws, which discards the result.
                if (packet->Final() == wire::kFinalMark) {
                    FDecoder.Finish();
                    packet.reset();
                    TZMemTable::InternalOpen();
                    CheckValidFields();
                    return true;
                }
                break;
            case wire::kNoResultSet:
                return false;
            case -3:
                throw EDatabaseError(ClientTexts()("NoDatabaseConnection"));
            case -1: {
                QString text;
                // A payload that does not decode leaves the text empty, and the error is raised
                // anyway.
                decodeErrorRecord(packet->PayloadBytes(), &text);
                throw EDatabaseError(text);
            }
            default:
                // A server that refuses the request with any other error code would otherwise
                // leave the table waiting for a header that never comes.
                if (packet->Kind() < 0)
                    throw EDatabaseError(ServerErrorText(std::move(packet)));
                break;  // not part of a query's answer
        }
    }
}

void TZTable::discardResult() {
    FDecoder.Abandon();
    // The decoder's state, the records, the definitions and an open cursor all go, leaving the
    // table as if it had never opened.
    FreeAllRecords();
    FMemFieldDefs.clear();
    if (FCursorOpen)
        TZMemTable::InternalClose();
}

void TZTable::CheckValidFields() {
    // Each persistent field must match a decoded column by case-insensitive name, a compatible
    // type, the column's size (unless the field's size is 0) and the same Required flag. The first
    // mismatch closes the table and raises an error naming the table and the reason.
    for (TField* f : Fields()) {
        const TMemFieldDef* entry = nullptr;
        for (const TMemFieldDef& def : FMemFieldDefs)
            if (def.Name.compare(f->FieldName, Qt::CaseInsensitive) == 0) {
                entry = &def;
                break;
            }
        QString reason;
        if (!entry)
            reason = QStringLiteral("Задано лишнее поле: ") + f->objectName();
        else if (!TypesCompatible(f->DataType(), entry->DataType))
            reason =
                QStringLiteral("Несовпадение типа у заданного и табличного полей ") + entry->Name;
        else if (f->Size() != 0 && f->Size() != entry->Size)
            reason = QStringLiteral("Несовпадение размера у заданного и табличного полей ") +
                     entry->Name;
        else if (f->Required != entry->Required)
            reason = QStringLiteral(
                         "Несовпадение признака обязательности у заданного и табличного полей ") +
                     entry->Name;
        if (reason.isEmpty())
            continue;
        Close();
        throw EDatabaseError(QStringLiteral("TZTable.CheckValidFields (") + objectName() +
                             QStringLiteral("): ") + reason);
    }
}

}  // namespace dataclient

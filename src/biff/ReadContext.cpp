#include "ReadContext.h"

#include "BiffRecords.h"
#include "model/Tabulon.h"

const char* BiffRecordContext(uint16_t Id)
{
    switch (Id) {
#define TABULON_BIFF_CONTEXT(E, Id, Name)                                                                              \
    case Id:                                                                                                           \
        return Name " record";
        TABULON_BIFF_RECORDS(TABULON_BIFF_CONTEXT)
#undef TABULON_BIFF_CONTEXT
    }
    return IsBOFId(Id) ? "BOF record" : "record";
}

TReadContext::TReadContext(TTabulon& OwnerIn, TXLSStream& StreamIn) : Owner(OwnerIn), Stream(StreamIn) {}

bool TReadContext::LookUpSheet() const
{
    if (SheetIndex < 0 || SheetIndex >= Owner.Sheets().Count())
        return false;
    FSheet = &Owner.Sheets()[SheetIndex];
    FSheetFor = SheetIndex;
    return true;
}

TExcelVersion TReadContext::Version() const
{
    return Owner.GetVersion();
}

const TTextPolicy& TReadContext::Text() const
{
    return Owner.TextPolicy();
}

bool TReadContext::ReadNextRecord(TBiffRecord& Next)
{
    TBiffHeader Header;
    std::span<const uint8_t> Body;
    if (!Stream.NextRecord(Header, Body))
        return false;
    Next = TBiffRecord{Header.RecId, Header.RecLen, RecordNumber, Body};
    return true;
}

bool TReadContext::PeekNextHeader(TBiffHeader& Header)
{
    return Stream.PeekHeader(Header);
}

std::optional<std::span<const uint8_t>> TReadContext::NextContinue()
{
    TBiffHeader Header;
    TBiffRecord Next;
    if (!PeekNextHeader(Header) || Header.RecId != brCONTINUE || !ReadNextRecord(Next))
        return std::nullopt;
    return Next.Body;
}

void TReadContext::EndSubstream()
{
    Globals.EndSubstream();
    Cells.EndSubstream();
    SharedFormulas.EndSubstream();
    SheetSettings.EndSubstream();
    Names.EndSubstream();
    Drawing.EndSubstream();
    Validations.EndSubstream();
}

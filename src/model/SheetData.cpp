#include "SheetData.h"

#include "Exception.h"
#include "formula/DecodeFormula.h"
#include "formula/Names.h"
#include "NumberText.h"
#include "Tabulon.h"
#include "TextCodec.h"
#include "XLSUtils.h"

namespace {

// The key of a place on the sheet; rows the page table cannot hold are
// refused here, before a setter changes anything.
[[noreturn, gnu::noinline]] void ThrowRowOutside(int Row)
{
    throw Exception(StrFmt("Row %d is outside the sheet (rows 0 to 65535)", Row));
}

inline int32_t CheckedKey(int Col, int Row)
{
    if (Row < 0 || Row > 0xFFFF) [[unlikely]]
        ThrowRowOutside(Row);
    return CellKey(Col, Row);
}

bool IsValidUtf8(std::string_view Text)
{
    const std::string Decoded = CodepageToUtf8(65001, reinterpret_cast<const uint8_t*>(Text.data()), Text.size());
    return Decoded == Text;
}

} // namespace

TSheet::TSheet(TSheets& Collection, int ID) : FCollection(Collection), FID(ID)
{
    SetName("Sheet " + std::to_string(ID + 1));
    // The print titles are the workbook's built-in print-titles name of this
    // sheet, which counts sheets in the workbook's sheet list when it has one.
    PrintSettings.TitlesChanged = [this](int ColFirst, int ColLast, int RowFirst, int RowLast) {
        TTabulon* Owner = FCollection.GetOwner();
        if (!Owner)
            return;
        int Index = -1;
        const std::vector<std::string>& Book = Owner->NameDefs().BookSheets;
        for (int I = 0; I < FCollection.Count() && Index < 0; ++I)
            if (&FCollection[I] == this)
                Index = I;
        for (size_t I = 0; I < Book.size(); ++I)
            if (Book[I] == GetName()) {
                Index = static_cast<int>(I);
                break;
            }
        if (Index >= 0)
            Owner->NameDefs().SetPrintTitles(Index, ColFirst, ColLast, RowFirst, RowLast);
    };
}

TSheet::~TSheet() = default;

std::string StoredNameText(std::string_view Stored)
{
    if (Stored.empty())
        return std::string();
    const std::string_view Rest = Stored.substr(1);
    if (Stored[0] == '\1')
        return Utf16LeToUtf8(reinterpret_cast<const uint8_t*>(Rest.data()), Rest.size());
    if (IsValidUtf8(Rest))
        return std::string(Rest);
    return Latin1ToUtf8(reinterpret_cast<const uint8_t*>(Rest.data()), Rest.size());
}

std::string TSheet::GetName() const
{
    return StoredNameText(FName);
}

void TSheet::SetName(const std::string& Value)
{
    std::string Stored = Value;
    if (!Stored.empty() && static_cast<unsigned char>(Stored[0]) >= 2)
        Stored.insert(Stored.begin(), '\0');
    for (int I = 0; I < FCollection.Count(); ++I)
        if (FCollection[I].GetName() == Stored)
            throw Exception("Sheet name \"" + Stored + "\" allready exists");
    FName = Stored;
}

void TSheet::ClearSheet()
{
    UsedFirstCol = -1;
    UsedLastCol = 0;
    UsedFirstRow = -1;
    UsedLastRow = 0;
    Validations.Clear();
    Hyperlinks.clear();
    MergedCells.Clear();
    PrintSettings.ResetDefaults();
    SheetPictures.Clear();
    Notes.Clear();
    ColumnFormats.Clear();
    Charts.Clear();
    InFileCharts.Clear();
    RowInfo.clear();
    DataTables.clear();
    Cells.Clear();
}

TSST2& TSheet::SST()
{
    return FCollection.SST();
}

void TSheet::WriteBlank(int Col, int Row, int FormatIndex)
{
    const int32_t Key = CheckedKey(Col, Row);
    Cells.Emplace<TBlankCell>(Key, FormatIndex);
}

void TSheet::WriteBoolean(int Col, int Row, int FormatIndex, bool Value)
{
    const int32_t Key = CheckedKey(Col, Row);
    Cells.Emplace<TBooleanCell>(Key, FormatIndex, Value);
}

void TSheet::WriteError(int Col, int Row, int FormatIndex, TCellError Value)
{
    const int32_t Key = CheckedKey(Col, Row);
    Cells.Emplace<TErrorCell>(Key, FormatIndex, Value > ceNA ? ceNone : Value);
}

void TSheet::WriteNumber(int Col, int Row, int FormatIndex, double Value)
{
    const int32_t Key = CheckedKey(Col, Row);
    Cells.Emplace<TFloatCell>(Key, FormatIndex, Value);
}

void TSheet::WriteString(int Col, int Row, int FormatIndex, std::string_view Value)
{
    const int32_t Key = CheckedKey(Col, Row);
    Cells.Emplace<TStringCell>(Key, FormatIndex, SST().AddString(Value));
}

void TSheet::WriteWideString(int Col, int Row, int FormatIndex, std::u16string_view Value)
{
    const int32_t Key = CheckedKey(Col, Row);
    Cells.Emplace<TStringCell>(Key, FormatIndex, SST().AddWideString(Value));
}

void TSheet::WriteSSTString(int Col, int Row, int FormatIndex, int SSTIndex)
{
    const int32_t Key = CheckedKey(Col, Row);
    // Checked first, so that a bad index leaves no cell pointing nowhere.
    SST().UseString(SSTIndex);
    Cells.Emplace<TStringCell>(Key, FormatIndex, SSTIndex);
}

TCellPtr<TFormulaCell> TSheet::CreateFormulaCell(int CellType, const uint8_t* Tokens, int Size, int32_t RowCol,
                                                 int FormatIndex, int ExtraSize)
{
    switch (CellType) {
    case ctNumberFormula:
        return Cells.New<TNumberFormulaCell>(RowCol, FormatIndex, Tokens, Size, ExtraSize);
    case ctStringFormula:
        return Cells.New<TStringFormulaCell>(RowCol, FormatIndex, Tokens, Size, ExtraSize);
    case ctBooleanFormula:
        return Cells.New<TBooleanFormulaCell>(RowCol, FormatIndex, Tokens, Size, ExtraSize);
    case ctErrorFormula:
        return Cells.New<TErrorFormulaCell>(RowCol, FormatIndex, Tokens, Size, ExtraSize);
    default:
        throw Exception("Invalid Formula cell type");
    }
}

void TSheet::WriteNumFormulaTokens(int Col, int Row, int FormatIndex, const uint8_t* Tokens, int Size, double Value,
                                   int ExtraSize)
{
    const int32_t Key = CheckedKey(Col, Row);
    Cells.Emplace<TNumberFormulaCell>(Key, FormatIndex, Tokens, Size, ExtraSize).Value = Value;
}

void TSheet::WriteStrFormulaTokens(int Col, int Row, int FormatIndex, const uint8_t* Tokens, int Size,
                                   std::string Value, int ExtraSize)
{
    const int32_t Key = CheckedKey(Col, Row);
    Cells.SetResultText(Cells.Emplace<TStringFormulaCell>(Key, FormatIndex, Tokens, Size, ExtraSize), Value);
}

void TSheet::WriteBoolFormulaTokens(int Col, int Row, int FormatIndex, const uint8_t* Tokens, int Size, bool Value,
                                    int ExtraSize)
{
    const int32_t Key = CheckedKey(Col, Row);
    Cells.Emplace<TBooleanFormulaCell>(Key, FormatIndex, Tokens, Size, ExtraSize).Value = Value;
}

void TSheet::WriteErrFormulaTokens(int Col, int Row, int FormatIndex, const uint8_t* Tokens, int Size, int ErrorCode,
                                   int ExtraSize)
{
    const int32_t Key = CheckedKey(Col, Row);
    Cells.Emplace<TErrorFormulaCell>(Key, FormatIndex, Tokens, Size, ExtraSize).Value = ErrorCodeToCellError(ErrorCode);
}

void TSheet::WriteArrayFormulaTokens(int Col, int Row, int FormatIndex, const uint8_t* Tokens, int Size, double Value,
                                     const uint8_t* ArrayData, int ArraySize, const std::string& Text)
{
    const int32_t Key = CheckedKey(Col, Row);
    Cells.Emplace<TArrayFormulaCell>(Key, FormatIndex, Tokens, Size, ArrayData, ArraySize, Text).Value = Value;
}

void TSheet::AddROW(uint16_t Row, uint16_t Col1, uint16_t Col2, uint16_t Height, uint16_t Options,
                    uint16_t FormatIndex)
{
    RowInfo.push_back({Row, Col1, Col2, Height, Options, FormatIndex});
}

std::array<uint8_t, 16> TSheet::GetRowInfo(int Index) const
{
    if (Index < 0 || Index >= RowInfoCount())
        throw Exception(StrFmt("List index out of bounds (%d)", Index));
    const auto& R = RowInfo[static_cast<size_t>(Index)];
    const uint16_t Words[8] = {R[0], R[1], R[2], R[3], 0, 0, R[4], R[5]};
    std::array<uint8_t, 16> Body;
    for (size_t I = 0; I < 8; ++I) {
        Body[2 * I] = static_cast<uint8_t>(Words[I] & 0xFF);
        Body[2 * I + 1] = static_cast<uint8_t>(Words[I] >> 8);
    }
    return Body;
}

std::string TSheet::ValueText(const TCell& Cell)
{
    const TTabulon* Owner = FCollection.GetOwner();
    auto BoolText = [Owner](bool Value) -> std::string {
        if (Owner)
            return Value ? Owner->StrTRUE : Owner->StrFALSE;
        return Value ? "TRUE" : "FALSE";
    };
    auto ErrorText = [](TCellError Value) -> std::string { return ErrorTexts[Value > ceNA ? ceNone : Value]; };
    switch (Cell.CellType()) {
    case ctFloat:
        return GeneralNumberText(static_cast<const TFloatCell&>(Cell).Value);
    case ctString:
        return SST().GetString(static_cast<const TStringCell&>(Cell).SSTIndex);
    case ctBoolean:
        return BoolText(static_cast<const TBooleanCell&>(Cell).Value);
    case ctError:
        return ErrorText(static_cast<const TErrorCell&>(Cell).Value);
    case ctNumberFormula:
        return GeneralNumberText(static_cast<const TNumberFormulaCell&>(Cell).Value);
    case ctStringFormula:
        return std::string(static_cast<const TStringFormulaCell&>(Cell).Value());
    case ctBooleanFormula:
        return BoolText(static_cast<const TBooleanFormulaCell&>(Cell).Value);
    case ctErrorFormula:
        return ErrorText(static_cast<const TErrorFormulaCell&>(Cell).Value);
    default:
        return std::string();
    }
}

std::string TSheet::GetCellText(int Col, int Row)
{
    const TCell* Cell = Cells.Find(CellKey(Col, Row));
    if (!Cell)
        return std::string();
    return CellText(*Cell);
}

std::string TSheet::CellText(const TCell& Cell)
{
    const TCellType Type = Cell.CellType();
    if (Type >= ctNumberFormula && Type <= ctErrorFormula) {
        const TTabulon* Owner = FCollection.GetOwner();
        if (Owner && Owner->ShowFormulas)
            return DecodeCellFormula(static_cast<const TFormulaCell&>(Cell));
    }
    return ValueText(Cell);
}

std::string TSheet::GetFormulaText(int Col, int Row)
{
    const TCell* Cell = Cells.Find(CellKey(Col, Row));
    if (!Cell || !Cell->IsFormula())
        throw Exception("Cell is missing/is of wrong type");
    return DecodeCellFormula(static_cast<const TFormulaCell&>(*Cell));
}

TSheets::TSheets(TTabulon* Owner) : FOwner(Owner) {}

TSheets::~TSheets() = default;

TSheet& TSheets::Add()
{
    // The sheet's constructor checks its name against the collection, so it
    // is built first and appended afterwards.
    auto Sheet = std::make_unique<TSheet>(*this, FNextID++);
    return *FItems.push_back(std::move(Sheet));
}

void TSheets::ThrowIndex(int Index)
{
    throw Exception(StrFmt("List index out of bounds (%d)", Index));
}

void TSheets::ClearAll()
{
    FSST.Clear();
    for (size_t I = 0; I < FItems.size(); ++I)
        FItems[I]->ClearSheet();
    FItems.clear();
    Add();
}

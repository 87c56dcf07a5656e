#include "Cell.h"

#include <cstring>

#include "CellStorage.h"

TCellPtr<> TBlankCell::MakeCopy(TCellStorage& Target) const
{
    return Target.New<TBlankCell>(RowCol, FormatIndex);
}

TCellPtr<> TFloatCell::MakeCopy(TCellStorage& Target) const
{
    return Target.New<TFloatCell>(RowCol, FormatIndex, Value);
}

TCellPtr<> TStringCell::MakeCopy(TCellStorage& Target) const
{
    return Target.New<TStringCell>(RowCol, FormatIndex, SSTIndex);
}

TCellPtr<> TBooleanCell::MakeCopy(TCellStorage& Target) const
{
    return Target.New<TBooleanCell>(RowCol, FormatIndex, Value);
}

TCellPtr<> TErrorCell::MakeCopy(TCellStorage& Target) const
{
    return Target.New<TErrorCell>(RowCol, FormatIndex, Value);
}

TCellPtr<> TNumberFormulaCell::MakeCopy(TCellStorage& Target) const
{
    return Target.New<TNumberFormulaCell>(RowCol, FormatIndex, Formula, FormulaSize, ExtraSize);
}

TCellPtr<> TStringFormulaCell::MakeCopy(TCellStorage& Target) const
{
    return Target.New<TStringFormulaCell>(RowCol, FormatIndex, Formula, FormulaSize, ExtraSize);
}

TCellPtr<> TBooleanFormulaCell::MakeCopy(TCellStorage& Target) const
{
    return Target.New<TBooleanFormulaCell>(RowCol, FormatIndex, Formula, FormulaSize, ExtraSize);
}

TCellPtr<> TErrorFormulaCell::MakeCopy(TCellStorage& Target) const
{
    return Target.New<TErrorFormulaCell>(RowCol, FormatIndex, Formula, FormulaSize, ExtraSize);
}

TCellPtr<> TArrayFormulaCell::MakeCopy(TCellStorage& Target) const
{
    return Target.New<TArrayFormulaCell>(RowCol, FormatIndex, Formula, FormulaSize, ArrayData, ArraySize, Text());
}

TArrayFormulaCell::TResult TArrayFormulaCell::ResultKind() const
{
    uint64_t Bits;
    std::memcpy(&Bits, &Value, sizeof Bits);
    if ((Bits >> 48) != 0xFFFF)
        return arNumber;
    switch (Bits & 0xFF) {
    case 0: return arText;
    case 1: return arBoolean;
    case 2: return arError;
    case 3: return arEmptyText;
    default: return arNumber;
    }
}

uint8_t TArrayFormulaCell::ResultByte() const
{
    uint64_t Bits;
    std::memcpy(&Bits, &Value, sizeof Bits);
    return static_cast<uint8_t>(Bits >> 16);
}

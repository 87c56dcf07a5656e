#include "Validate.h"

#include "SheetData.h"
#include "Tabulon.h"
#include "XLSUtils.h"
#include "formula/DecodeFormula.h"
#include "formula/EncodeFormula.h"

#include <algorithm>

std::string BytesToHex(std::span<const uint8_t> Bytes)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string Text;
    Text.reserve(Bytes.size() * 2);
    for (const uint8_t B : Bytes) {
        Text += Digits[B >> 4];
        Text += Digits[B & 0x0F];
    }
    return Text;
}

std::string TDataValidation::GetExpr1Definition() const
{
    return BytesToHex(FExpr1);
}

std::string TDataValidation::GetExpr2Definition() const
{
    return BytesToHex(FExpr2);
}

void TDataValidation::SetExpr1Definition(const std::string& Text)
{
    HexToBytes(Text, FExpr1);
}

void TDataValidation::SetExpr2Definition(const std::string& Text)
{
    HexToBytes(Text, FExpr2);
}

std::string DecodeObjectFormula(TSheet& Sheet, std::span<const uint8_t> Tokens, int Col, int Row)
{
    if (Tokens.empty())
        return std::string();
    TFormulaNameLookup Lookup;
    if (const TTabulon* Owner = Sheet.Collection().GetOwner())
        Lookup = [Owner](uint8_t Kind, int Index, int NameIndex, std::string& Text) {
            Owner->GetNameText(Kind, Index, NameIndex, Text);
        };
    return DecodeFormulaTokens(xvExcel97, Tokens.data(), static_cast<int>(Tokens.size()), Col, Row, Lookup);
}

std::string TDataValidation::Decode(const std::vector<uint8_t>& Tokens) const
{
    if (Tokens.empty() || !FCollection)
        return std::string();
    const TArea* First = Areas.Count() > 0 ? &Areas[0] : nullptr;
    std::string Text = DecodeObjectFormula(FCollection->Sheet(), Tokens, First ? First->Col1 : 0, First ? First->Row1 : 0);
    if (ValidationType == vtList)
        std::replace(Text.begin(), Text.end(), '\0', ArgSeparator());
    return Text;
}

std::vector<uint8_t> TDataValidation::Encode(const std::string& Text) const
{
    std::string Formula = Text;
    // The values of a list are kept in one text constant, separated by
    // character 0.
    if (ValidationType == vtList && Formula.size() >= 2 && Formula.front() == '"' && Formula.back() == '"' &&
        Formula.find('"', 1) == Formula.size() - 1)
        std::replace(Formula.begin() + 1, Formula.end() - 1, ArgSeparator(), '\0');
    TEncodeFormula Encoder;
    return Encoder.Encode(Formula, 512);
}

#include "XLSChart.h"

#include "Exception.h"
#include "SheetData.h"
#include "Tabulon.h"
#include "formula/EncodeFormula.h"
#include "Validate.h"
#include "XLSUtils.h"


TXLSInFileChart& TXLSInFileCharts::Add(TTabulon* Owner)
{
    FItems.push_back(std::make_unique<TXLSInFileChart>(Owner));
    return *FItems.back();
}

TXLSInFileChart& TXLSInFileCharts::Items(int Index)
{
    if (Index < 0 || Index >= Count())
        throw Exception(StrFmt("List index out of bounds (%d)", Index));
    return *FItems[static_cast<size_t>(Index)];
}

const TXLSInFileChart& TXLSInFileCharts::Items(int Index) const
{
    return const_cast<TXLSInFileCharts&>(*this).Items(Index);
}

std::string TChartSerie::GetAreaDefinition() const
{
    return BytesToHex(AreaTokens);
}

std::string TChartSerie::GetCategoryDefinition() const
{
    return BytesToHex(CategoryTokens);
}

void TChartSerie::SetAreaDefinition(const std::string& Text)
{
    HexToBytes(Text, AreaTokens);
}

void TChartSerie::SetCategoryDefinition(const std::string& Text)
{
    HexToBytes(Text, CategoryTokens);
}

std::string TChartSerie::Decode(const std::vector<uint8_t>& Tokens) const
{
    const TXLSCharts* Charts = FCollection ? FCollection->Charts() : nullptr;
    if (Tokens.empty() || !Charts)
        return std::string();
    return DecodeObjectFormula(Charts->Sheet(), Tokens);
}

void TChartSerie::Encode(const std::string& Text, std::vector<uint8_t>& Tokens) const
{
    // A series' formula may take a whole record.
    constexpr int MaxTokens = 8224;
    Tokens.clear();
    const TXLSCharts* Charts = FCollection ? FCollection->Charts() : nullptr;
    TTabulon* Owner = Charts ? Charts->Sheet().Collection().GetOwner() : nullptr;
    if (Owner) {
        Tokens = Owner->Encoder().Encode(Text, MaxTokens);
        return;
    }
    TEncodeFormula Encoder;
    Tokens = Encoder.Encode(Text, MaxTokens);
}

TXLSChart::TXLSChart(const TXLSCharts* Collection, int Index)
    : Name("Chart " + std::to_string(Index)), Series(Collection)
{
    Col1 = 5;
    Col2 = 10;
    Row1 = 5;
    Row2 = 20;
}

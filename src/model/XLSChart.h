#pragma once
// In-file charts: every chart met in a workbook file, kept as the raw records
// of its chart substream. The component holds the chart sheets' list; every
// sheet holds the list of charts embedded in it.

#include "RecordStorage.h"

#include "AnchorObject.h"
#include "Collection.h"
#include "TabulonRecs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTabulon;

class TXLSInFileChart {
public:
    explicit TXLSInFileChart(TTabulon* Owner) : FOwner(Owner) {}

    // The chart substream's records (without its BOF and EOF) and, for an
    // embedded chart, the anchor of its frame.
    TRecordStorageAnchor& Records() { return FRecords; }
    const TRecordStorageAnchor& Records() const { return FRecords; }
    // A chart sheet's name in the stored form of sheet names (encoding flag
    // byte first, as BOUNDSHEET gives it); empty for an embedded chart.
    std::string Name;
    TTabulon* Owner() const { return FOwner; }

private:
    TRecordStorageAnchor FRecords;
    TTabulon* FOwner;
};

class TXLSInFileCharts {
public:
    TXLSInFileChart& Add(TTabulon* Owner);
    int Count() const { return static_cast<int>(FItems.size()); }
    // Throws Exception for an index outside the list.
    TXLSInFileChart& Items(int Index);
    const TXLSInFileChart& Items(int Index) const;
    void Clear() { FItems.clear(); }

private:
    // Entries keep their address while the list grows.
    std::vector<std::unique_ptr<TXLSInFileChart>> FItems;
};

// Defined charts: a small descriptive chart model a program fills through
// its properties; the reader makes none.

enum TChartStyle : uint8_t {
    csColumn, csColumn3d, csBar, csBar3d, csLine, csLineMark, csLine3d, csPie, csPie3d, csArea, csArea3d,
    csSurface, csSurface3d, csRadar, csRadarArea
};
enum TLegendPlacement : uint8_t { lpBottom, lpCorner, lpTop, lpRight, lpLeft };
template <>
struct TEnumNames<TChartStyle> {
    static constexpr std::array Names{"csColumn", "csColumn3d", "csBar",     "csBar3d",     "csLine",
                                      "csLineMark", "csLine3d", "csPie",     "csPie3d",     "csArea",
                                      "csArea3d",   "csSurface", "csSurface3d", "csRadar", "csRadarArea"};
};
template <>
struct TEnumNames<TLegendPlacement> {
    static constexpr std::array Names{"lpBottom", "lpCorner", "lpTop", "lpRight", "lpLeft"};
};

class TSheet;
class TXLSCharts;

class TChartLegend {
public:
    bool Include = true;
    TLegendPlacement Placement = lpRight;
};

class TChartSeries;

// One data series: its values and category labels as BIFF8 formula tokens.
class TChartSerie {
public:
    TChartSerie(const TChartSeries* Collection, int Index)
        : Name("Serie " + std::to_string(Index)), FCollection(Collection)
    {
    }

    // The areas as formula text (empty without tokens).
    std::string GetArea() const { return Decode(AreaTokens); }
    std::string GetCategories() const { return Decode(CategoryTokens); }
    // Replace them with the tokens of Text, encoded with the workbook's
    // names and sheets. A text the formula encoder refuses raises its
    // message and leaves no tokens.
    void SetArea(const std::string& Text) { Encode(Text, AreaTokens); }
    void SetCategories(const std::string& Text) { Encode(Text, CategoryTokens); }
    int AreaSize() const { return static_cast<int>(AreaTokens.size()); }
    int CategorySize() const { return static_cast<int>(CategoryTokens.size()); }

    // The streamed forms ("AreaDefinition", "CategoryDefinition"): two
    // upper-case hexadecimal digits per token byte.
    std::string GetAreaDefinition() const;
    std::string GetCategoryDefinition() const;
    void SetAreaDefinition(const std::string& Text);
    void SetCategoryDefinition(const std::string& Text);

    TExcelColor Color = xcAutomatic;
    std::string SerieName;
    std::string Name;
    std::vector<uint8_t> AreaTokens;
    std::vector<uint8_t> CategoryTokens;

private:
    std::string Decode(const std::vector<uint8_t>& Tokens) const;
    void Encode(const std::string& Text, std::vector<uint8_t>& Tokens) const;

    const TChartSeries* FCollection;
};

class TChartSeries : public TOwnedCollection<TChartSerie> {
public:
    explicit TChartSeries(const TXLSCharts* Charts) : FCharts(Charts) {}
    TChartSerie& Add() { return Append(std::make_unique<TChartSerie>(this, Count())); }
    const TXLSCharts* Charts() const { return FCharts; }

private:
    const TXLSCharts* FCharts;
};

class TXLSChart : public TAnchorObject {
public:
    TXLSChart(const TXLSCharts* Collection, int Index);
    std::string GetDisplayName() const { return Name; }

    std::string CategoryTitle;
    TChartLegend Legend;
    std::string Name;
    TChartSeries Series;
    TChartStyle Style = csColumn;
    std::string Title;
};

class TXLSCharts : public TOwnedCollection<TXLSChart> {
public:
    explicit TXLSCharts(TSheet& Sheet) : FSheet(Sheet) {}
    TXLSChart& Add() { return Append(std::make_unique<TXLSChart>(this, Count())); }
    TSheet& Sheet() const { return FSheet; }

private:
    TSheet& FSheet;
};

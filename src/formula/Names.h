#pragma once
// Defined names and external references: what the NAME, SUPBOOK,
// EXTERNNAME, EXTERNSHEET and EXTERNCOUNT records of a workbook hold, in file
// order, and the texts formulas show for them. Positions in these lists are
// the indexes formula tokens carry: defined name n (1-based) is Names
// position n - 1, REF index i is ExternSheets position i, and external name n
// (1-based) is position n - 1 of its SUPBOOK's ExternNames.
//
// BIFF8 keeps one REF table for the whole workbook. BIFF2 to BIFF5 keep an
// EXTERNSHEET list in the workbook globals and one in each sheet; a token's
// EXTERNSHEET index counts in the list of the substream the formula stands
// in. Those lists are kept as they are (TEarlyExternSheet).
//
// All texts are UTF-8. An encoded file name keeps its control characters
// (0x01 volume, 0x02 same volume, 0x03 directory, 0x04 up, ...), which
// DecodeFilePath turns into a path.

#include "model/TabulonRecs.h"

#include "model/StableVector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TEncodeFormula;

class TCustomName {
public:
    // The name's formula tokens; for external names with option bits other
    // than bit 0, the record's bytes after the name.
    std::vector<uint8_t> Data;
    std::string Name;
    // The NAME or EXTERNNAME record's option word, unchanged.
    uint16_t Options = 0;

    int Len() const { return static_cast<int>(Data.size()); }
    void SetData(std::span<const uint8_t> Bytes) { Data.assign(Bytes.begin(), Bytes.end()); }
};

// Option bit of a built-in name (print area, print titles, filter database,
// ...), whose one-character name is its code.
constexpr uint16_t NameBuiltIn = 0x0020;

class TWorkbookName : public TCustomName {
public:
    // The NAME record's word at offset 6, kept and not used.
    uint16_t Reserved = 0;
    // 0 for a workbook-wide name, else the 1-based index of its sheet.
    uint16_t SheetIndex = 0;
    // The layout of Data: the file's version for a name read from a file.
    TExcelVersion TokenVersion = xvExcel97;
    // The record's bytes after the tokens: the values of array constants.
    std::vector<uint8_t> Extra;
};

class TExternName : public TCustomName {};

// One REF entry: a SUPBOOK and a sheet range within it. 0xFFFE and 0xFFFF
// are kept as the file has them (the workbook itself, a deleted sheet).
struct TExternSheet {
    uint16_t SupBook = 0;
    uint16_t FirstSheet = 0;
    uint16_t LastSheet = 0;
};

// The encoded file name of the SUPBOOK that stands for the workbook itself.
inline const std::string OwnSupBookName = "\x01\x04";

class TSupBook {
public:
    // The encoded file name of another workbook, OwnSupBookName for this
    // one, or the record's two marker bytes (0x01 0x3A: add-in functions).
    std::string Filename;
    std::vector<std::string> SheetNames;
    std::vector<std::unique_ptr<TExternName>> ExternNames;
};

// One EXTERNSHEET record of BIFF2 to BIFF5: its text (the type character
// first) and the EXTERNNAME records that followed it.
struct TEarlyExternSheet {
    enum TKind : uint8_t {
        OwnSheet,    // 0x03 + a sheet name of this workbook
        ThisSheet,   // 0x02: the sheet the list belongs to
        OwnBook,     // 0x04: this workbook (its names)
        AddIn,       // 0x3A: add-in functions
        OtherBook,   // an encoded file name (and sheet) of another workbook
    };
    TKind Kind = OtherBook;
    // The sheet name (OwnSheet) or the encoded name (OtherBook).
    std::string Text;
    std::vector<std::unique_ptr<TExternName>> ExternNames;
};

// The texts of the built-in names, by their one-character code; nullptr
// beyond the list.
const char* BuiltInNameText(uint8_t Code);
// The name as formulas show it: a built-in name's text for its code.
std::string NameDisplayText(const TCustomName& Name);

// A sheet name (or "First:Last" range) as a reference prefix shows it: in
// apostrophes, with apostrophes doubled, when it is not a plain name (spaces,
// punctuation, a leading digit, a text that reads as a cell reference or a
// Boolean).
std::string QuoteSheetName(const std::string& Name);
bool SheetNameNeedsQuotes(const std::string& Name);

class TNameDefs {
public:
    TNameDefs() = default;
    TNameDefs(const TNameDefs&) = delete;
    TNameDefs& operator=(const TNameDefs&) = delete;

    // Appends a defined name (the bytes are copied); returns its position.
    int AddName(uint16_t Options, uint16_t Reserved, uint16_t SheetIndex, const std::string& Name,
                std::span<const uint8_t> Data, TExcelVersion TokenVersion = xvExcel97);
    // The position of a SUPBOOK: the first without sheet names and with
    // this file name is reused; any other call appends one.
    int AddSupBook(const std::string& Filename, const std::vector<std::string>* SheetNames);
    // Appends an external name to the last SUPBOOK; returns its position
    // there. Raises "No SUPBOOK for EXTERNNAME" when there is none.
    int AddExternName(uint16_t Options, const std::string& Name, std::span<const uint8_t> Data);
    // The position of a REF entry: with KeepDuplicates false an equal entry
    // is reused, else one is appended.
    int AddExternSheet(uint16_t SupBook, uint16_t FirstSheet, bool KeepDuplicates, uint16_t LastSheet);

    // BIFF2 to BIFF5: appends an EXTERNSHEET entry to the list of a
    // substream (-1: the workbook globals, else the sheet index).
    void AddEarlyExternSheet(int Substream, TEarlyExternSheet Entry);
    // Appends an external name to the last EXTERNSHEET entry of the
    // substream; raises "No EXTERNSHEET for EXTERNNAME" when there is none.
    void AddEarlyExternName(int Substream, uint16_t Options, const std::string& Name, std::span<const uint8_t> Data);
    // The substream's list; empty when it has none.
    const std::vector<TEarlyExternSheet>& EarlyExternSheets(int Substream) const;

    const TExternSheet& ExternSheet(int Index) const;
    const TSupBook& SupBook(int Index) const;
    TWorkbookName& Name(int Index);
    const TWorkbookName& Name(int Index) const;
    int NameCount() const { return static_cast<int>(FNames.size()); }
    int ExternSheetCount() const { return static_cast<int>(FExternSheets.size()); }
    int SupBookCount() const { return static_cast<int>(FSupBooks.size()); }

    // The REF index of a sheet of another workbook, given as 3-D references
    // show it (directory, "[file]", sheet; no quotes): a SUPBOOK that lists
    // the sheet is reused, with a REF entry for that sheet (an equal entry
    // reused). -1 when no SUPBOOK lists it.
    int FindExternalSheetRef(const std::string& Text);

    // The position of the first name equal to Name ignoring letter case
    // (a built-in name also under its text), or -1.
    int FindName(const std::string& Name) const;

    // Decoder kinds 0 (defined name) and 2 (REF entry: a 3-D prefix with its
    // "!", or an external name) for BIFF8 tokens. An index beyond the lists
    // gives "#NAME!", a sheet beyond the SUPBOOK's sheet names "#REF!".
    // Other kinds leave Text unchanged.
    void LookupName(uint8_t Kind, int Index, int NameIndex, std::string& Text) const;

    // Appends the readable form of an encoded file name to Text. DDE: the
    // 0x03 separator is "|" (application|topic) rather than "\".
    static void DecodeFilePath(const std::string& Encoded, bool DDE, std::string& Text);

    // Replaces the built-in print-titles name of a sheet (0-based, in the
    // workbook's sheet list) by one for the given columns and rows (-1:
    // none). Its areas name the sheet through a REF entry of this workbook's
    // SUPBOOK, made (or reused) for it.
    void SetPrintTitles(int Sheet, int ColFirst, int ColLast, int RowFirst, int RowLast);

    void Clear();

    // The EXTERNCOUNT record's count; nothing reads it.
    int ExternCount = 0;
    // The workbook's sheet list (BOUNDSHEET records, chart and macro sheets
    // included), whose positions the sheet indexes of REF entries and of
    // BIFF5 3-D references count; empty for a file without the list.
    std::vector<std::string> BookSheets;

private:
    std::vector<std::unique_ptr<TWorkbookName>> FNames;
    std::vector<TExternSheet> FExternSheets;
    std::vector<std::unique_ptr<TSupBook>> FSupBooks;
    // [0]: the workbook globals, [s + 1]: sheet s. The lists never move:
    // while a BIFF5 workbook is read, the formulas of the sheets read so far
    // are decoded with theirs as the reader adds the list of the next.
    TStableVector<std::vector<TEarlyExternSheet>> FEarly;
};

class TAreaNames;

// One editable defined name.
class TAreaName {
public:
    TAreaName(TAreaNames& Collection, int ID);

    // Raises "Name is missing" for an empty value and "There is allready an
    // area named" + " \"value\"" for the name of another item (ignoring
    // letter case), unless Options is not 0.
    void SetAreaName(const std::string& Value);
    const std::string& GetAreaName() const { return FAreaName; }
    // Stores a name without the checks (the reader's names).
    void StoreAreaName(const std::string& Value) { FAreaName = Value; }

    // The definition as formula text; empty without definition bytes.
    std::string GetNameDef() const;
    // Encodes Text (BIFF8) and stores it; the old definition stays when the
    // encoder raises.
    void SetNameDef(const std::string& Text);

    // Copies the definition bytes (laid out for Version, followed in the
    // record by Extra: the values of array constants); a linked
    // TWorkbookName gets them too.
    void SetDefinition(std::span<const uint8_t> Data, TExcelVersion Version = xvExcel97,
                       std::span<const uint8_t> Extra = {});
    const std::vector<uint8_t>& Definition() const { return FDefinition; }
    TExcelVersion DefinitionVersion() const { return FDefinitionVersion; }

    void Link(TWorkbookName* Name) { FLinked = Name; }
    TWorkbookName* Linked() const { return FLinked; }

    // "AreaName " + the serial number.
    std::string GetDisplayName() const;
    int ID() const { return FID; }

    // The definition bytes as hexadecimal text, and back.
    std::string NameDefinitionHex() const;
    void SetNameDefinitionHex(const std::string& Hex);

    uint16_t Options = 0;
    uint16_t TabIndex = 0;

private:
    TAreaNames& FCollection;
    int FID;
    std::string FAreaName;
    std::vector<uint8_t> FDefinition;
    std::vector<uint8_t> FExtra;
    TExcelVersion FDefinitionVersion = xvExcel97;
    TWorkbookName* FLinked = nullptr;
};

// The decoder's name lookup (TFormulaNameLookup).
using TNameLookupFn = std::function<void(uint8_t Kind, int Index, int NameIndex, std::string& Text)>;
// The same for tokens laid out for a given version: BIFF8 tokens count REF
// entries, older ones EXTERNSHEET entries.
using TVersionLookupFn =
    std::function<void(TExcelVersion TokenVersion, uint8_t Kind, int Index, int NameIndex, std::string& Text)>;

class TAreaNames {
public:
    TAreaNames(TEncodeFormula* Encoder, TVersionLookupFn Lookup) : FEncoder(Encoder), FLookup(std::move(Lookup)) {}
    TAreaNames(const TAreaNames&) = delete;
    TAreaNames& operator=(const TAreaNames&) = delete;

    // A new item named "Area" + (its serial number + 1).
    TAreaName& Add();
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises "List index out of bounds (%d)" outside 0..Count-1.
    TAreaName& operator[](int Index);
    const TAreaName& operator[](int Index) const;
    // The position of the first item whose AreaName equals Name ignoring
    // letter case, or -1.
    int FindName(const std::string& Name) const;
    void Clear() { FItems.clear(); }

    TEncodeFormula* Encoder() const { return FEncoder; }
    // The lookup for definitions laid out for Version (BIFF8 by default).
    TNameLookupFn Lookup(TExcelVersion Version = xvExcel97) const
    {
        return [this, Version](uint8_t Kind, int Index, int NameIndex, std::string& Text) {
            if (FLookup)
                FLookup(Version, Kind, Index, NameIndex, Text);
        };
    }

private:
    std::vector<std::unique_ptr<TAreaName>> FItems;
    int FNextID = 0;
    TEncodeFormula* FEncoder;
    TVersionLookupFn FLookup;
};

#pragma once
// Pictures of a workbook and their places on sheets. The component owns the
// pictures (TXLSPictures); each sheet owns the placements (TSheetPictures),
// which link to a picture and count themselves in its UseCount.

#include "AnchorObject.h"
#include "Collection.h"
#include "TabulonRecs.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

enum TPictureType : uint8_t { ptUndefined, ptUndefined2, ptWMF, ptEMF, ptPICT, ptJPEG, ptPNG, ptDIB };
template <>
struct TEnumNames<TPictureType> {
    static constexpr std::array Names{"ptUndefined", "ptUndefined2", "ptWMF", "ptEMF",
                                      "ptPICT",      "ptJPEG",       "ptPNG", "ptDIB"};
};
// The file name extension of a picture of the type, without its dot
// ("wmf", "emf", "pct", "jpg", "png", "bmp"); empty for the undefined types.
const char* PictureTypeExtension(TPictureType Type);

// The size in pixels that a PNG, JPEG or bitmap file (with its 14-byte file
// header) says it has: the PNG header, a JPEG frame header, a bitmap's info
// header (top-down bitmaps give their height as a positive number). False,
// leaving Width and Height alone, when the bytes do not say it.
bool ImageSize(TPictureType Type, std::span<const uint8_t> Bytes, int32_t& Width, int32_t& Height);

class TXLSPicture {
public:
    explicit TXLSPicture(int Serial);
    ~TXLSPicture();
    TXLSPicture(const TXLSPicture&) = delete;
    TXLSPicture& operator=(const TXLSPicture&) = delete;

    const std::string& GetFilename() const { return FFilename; }
    // Takes a JPEG, PNG or bitmap file as the picture: the extension ("jpg",
    // "jpeg", "png", "bmp", any letter case) gives the type and the file its
    // Size (a bitmap's without its 14-byte file header). An empty Value only
    // resets the picture. Raises "Can not find file \"NAME\"" or "Unknown
    // picture file type \"EXT\"", leaving the picture reset.
    void SetFilename(const std::string& Value);
    int32_t GetSize() const { return FSize; }
    void SetSize(int32_t) {}

    // Copies everything but Name, Width and Height; the bytes are copied, a
    // temporary file is named by both (whichever removes it first removes it).
    void AssignPicture(const TXLSPicture& Source);

    // Takes Bytes as the picture's data, kept in memory.
    void SetData(std::vector<uint8_t> Bytes);
    // Moves the data into a new temporary file of the type's extension
    // (TempFile true).
    void MoveDataToTempFile();
    // Removes the picture's temporary file, if any, and forgets its name.
    void RemoveTempFile();
    // Leaves the picture's temporary file where it is when the program ends.
    void KeepTempFile();
    // The picture's bytes, from memory or from its file; empty when it has
    // neither. Throws Exception when the file cannot be read.
    std::vector<uint8_t> ReadBytes() const;

    std::string Name;
    // The picture's size in pixels (metafiles: their size at 96 pixels an
    // inch); 0 when unknown.
    int32_t Width = 0;
    int32_t Height = 0;
    TPictureType PictureType = ptUndefined;
    // PictureType - 1 for the defined types, else 0.
    uint8_t PictureKind = 0;
    // The number drawing shapes refer to the picture by (its position in the
    // workbook's picture store, from 1).
    int32_t PictureId = 0;
    // Sheet pictures linked to this picture.
    int32_t UseCount = 0;
    // The picture's bytes when kept in memory; empty otherwise.
    std::vector<uint8_t> Data;
    // Filename is a temporary file this picture made and removes.
    bool TempFile = false;
    // Metafiles: the blip's identifier, the first 16 bytes of its record.
    std::array<uint8_t, 16> MetaHeader{};

private:
    std::string FFilename;
    int32_t FSize = 0;
};

class TXLSPictures : public TOwnedCollection<TXLSPicture> {
public:
    TXLSPicture& Add();
    // The first picture whose PictureId is Id, or nullptr.
    TXLSPicture* FindById(int32_t Id);
    // Removes the temporary files of every picture (they keep their type and
    // size, without a file).
    void RemoveTempFiles();
    // Leaves them all in place when the program ends.
    void KeepTempFiles();
};

class TSheet;
class TSheetPictures;

// A message for the user from a model setter that keeps the old value
// instead of failing; the front end decides how to show it (standard error
// unless it installs a handler).
void ShowModelMessage(const std::string& Text);
void SetModelMessageHandler(std::function<void(const std::string&)> Handler);

class TSheetPicture : public TAnchorObject {
public:
    TSheetPicture(TSheetPictures* Collection, int Serial);
    // Unlinks, so the picture's UseCount no longer counts this placement.
    ~TSheetPicture();
    TSheetPicture(const TSheetPicture&) = delete;
    TSheetPicture& operator=(const TSheetPicture&) = delete;

    const std::string& GetPictureName() const { return FPictureName; }
    // Links the picture whose Filename equals Value ignoring letter case
    // (the first in the component's Pictures); none matching leaves the
    // placement unlinked.
    void SetPictureName(const std::string& Value);
    int32_t GetZoom() const { return FZoom; }
    // 1 to 999; any other value shows "Value can be between 1% - 999%" and
    // keeps the zoom.
    void SetZoom(int32_t Value);
    int32_t GetCol() const { return Col1; }
    void SetCol(int32_t Value);
    int32_t GetRow() const { return Row1; }
    void SetRow(int32_t Value);

    TXLSPicture* GetPicture() const { return FPicture; }
    // Links Value (nullptr unlinks), keeping both pictures' UseCount right.
    void SetPicture(TXLSPicture* Value);
    // The anchor, Zoom, Name, PictureName and the link (counted).
    void AssignSheetPicture(const TSheetPicture& Source);

    std::string Name;
    // Position of the linked picture in Pictures when linked by name.
    int32_t PictureIndex = 0;

private:
    TSheetPictures* FCollection;
    std::string FPictureName;
    int32_t FZoom = 100;
    TXLSPicture* FPicture = nullptr;
};

class TSheetPictures : public TOwnedCollection<TSheetPicture> {
public:
    explicit TSheetPictures(TSheet& Sheet) : FSheet(Sheet) {}
    TSheetPicture& Add();
    TSheet& Sheet() const { return FSheet; }
    // The component's pictures, which names are resolved against; nullptr
    // for a sheet without a component.
    TXLSPictures* Pictures() const;

private:
    TSheet& FSheet;
};

#include "Picture.h"

#include "Exception.h"
#include "SheetData.h"
#include "Tabulon.h"
#include "TempFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

uint32_t BigEndian(std::span<const uint8_t> B, size_t At, size_t Count)
{
    uint32_t Value = 0;
    for (size_t I = 0; I < Count; ++I)
        Value = Value << 8 | B[At + I];
    return Value;
}

uint32_t LittleEndian(std::span<const uint8_t> B, size_t At, size_t Count)
{
    uint32_t Value = 0;
    for (size_t I = Count; I-- > 0;)
        Value = Value << 8 | B[At + I];
    return Value;
}

bool Publish(int64_t W, int64_t H, int32_t& Width, int32_t& Height)
{
    if (W <= 0 || H <= 0 || W > INT32_MAX || H > INT32_MAX)
        return false;
    Width = static_cast<int32_t>(W);
    Height = static_cast<int32_t>(H);
    return true;
}

// Markers are FF xx; each segment but the standalone ones carries its
// length after the marker. The first start-of-frame segment (C0 to CF but
// C4, C8 and CC) holds precision, height and width.
bool JpegSize(std::span<const uint8_t> B, int32_t& Width, int32_t& Height)
{
    if (B.size() < 4 || B[0] != 0xFF || B[1] != 0xD8)
        return false;
    size_t At = 2;
    while (At + 4 <= B.size()) {
        if (B[At] != 0xFF)
            return false;
        const uint8_t Marker = B[At + 1];
        if (Marker == 0xFF) { // fill byte
            ++At;
            continue;
        }
        if (Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD8)) {
            At += 2;
            continue;
        }
        if (Marker == 0xD9 || Marker == 0xDA) // end of image, start of scan
            return false;
        const size_t Length = BigEndian(B, At + 2, 2);
        if (Length < 2)
            return false;
        const bool Frame = Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC;
        if (Frame) {
            if (Length < 7 || At + 9 > B.size())
                return false;
            return Publish(BigEndian(B, At + 7, 2), BigEndian(B, At + 5, 2), Width, Height);
        }
        At += 2 + Length;
    }
    return false;
}

} // namespace

bool ImageSize(TPictureType Type, std::span<const uint8_t> B, int32_t& Width, int32_t& Height)
{
    switch (Type) {
    case ptPNG: {
        // Signature (8), then the IHDR chunk: length (4), type (4), width
        // and height (4 each, big-endian).
        static constexpr uint8_t Signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        if (B.size() < 24 || !std::equal(std::begin(Signature), std::end(Signature), B.begin()) ||
            !std::equal(B.begin() + 12, B.begin() + 16, "IHDR"))
            return false;
        return Publish(BigEndian(B, 16, 4), BigEndian(B, 20, 4), Width, Height);
    }
    case ptJPEG:
        return JpegSize(B, Width, Height);
    case ptDIB: {
        // File header (14), then the info header: its size (4), then width
        // and height, 32-bit signed, or 16-bit in the old 12-byte header.
        constexpr size_t Info = 14;
        if (B.size() < Info + 12 || B[0] != 'B' || B[1] != 'M')
            return false;
        const uint32_t InfoSize = LittleEndian(B, Info, 4);
        if (InfoSize == 12)
            return Publish(LittleEndian(B, Info + 4, 2), LittleEndian(B, Info + 6, 2), Width, Height);
        if (InfoSize < 40)
            return false;
        const int64_t W = static_cast<int32_t>(LittleEndian(B, Info + 4, 4));
        const int64_t H = static_cast<int32_t>(LittleEndian(B, Info + 8, 4));
        return Publish(W, H < 0 ? -H : H, Width, Height);
    }
    default:
        return false;
    }
}

const char* PictureTypeExtension(TPictureType Type)
{
    switch (Type) {
    case ptWMF:
        return "wmf";
    case ptEMF:
        return "emf";
    case ptPICT:
        return "pct";
    case ptJPEG:
        return "jpg";
    case ptPNG:
        return "png";
    case ptDIB:
        return "bmp";
    default:
        return "";
    }
}

namespace {

// The bitmap file header in front of a DIB.
constexpr int32_t BitmapFileHeaderSize = 14;

std::function<void(const std::string&)>& MessageHandler()
{
    static std::function<void(const std::string&)> Handler;
    return Handler;
}

} // namespace

void ShowModelMessage(const std::string& Text)
{
    if (MessageHandler())
        MessageHandler()(Text);
    else
        std::cerr << Text << '\n';
}

void SetModelMessageHandler(std::function<void(const std::string&)> Handler)
{
    MessageHandler() = std::move(Handler);
}

TXLSPicture::TXLSPicture(int Serial) : Name("XLSPicture " + std::to_string(Serial)), PictureId(Serial + 1) {}

TXLSPicture::~TXLSPicture() = default;

void TXLSPicture::SetFilename(const std::string& Value)
{
    FSize = 0;
    FFilename.clear();
    PictureType = ptUndefined;
    if (Value.empty())
        return;
    std::error_code Error;
    if (!std::filesystem::is_regular_file(Value, Error))
        throw Exception("Can not find file \"" + Value + "\"");
    std::string Extension = std::filesystem::path(Value).extension().string();
    if (!Extension.empty())
        Extension.erase(0, 1);
    for (char& C : Extension)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    TPictureType Type;
    if (Extension == "jpg" || Extension == "jpeg")
        Type = ptJPEG;
    else if (Extension == "png")
        Type = ptPNG;
    else if (Extension == "bmp")
        Type = ptDIB;
    else
        throw Exception("Unknown picture file type \"" + Extension + "\"");
    const auto FileSize = std::filesystem::file_size(Value, Error);
    if (Error)
        throw Exception("Can not find file \"" + Value + "\"");
    int64_t Size = static_cast<int64_t>(FileSize);
    if (Type == ptDIB)
        Size -= BitmapFileHeaderSize;
    FSize = static_cast<int32_t>(std::clamp<int64_t>(Size, 0, INT32_MAX));
    FFilename = Value;
    PictureKind = static_cast<uint8_t>(Type - 1);
    PictureType = Type;
}

void TXLSPicture::AssignPicture(const TXLSPicture& Source)
{
    PictureType = Source.PictureType;
    PictureKind = Source.PictureKind;
    FSize = Source.FSize;
    PictureId = Source.PictureId;
    UseCount = Source.UseCount;
    FFilename = Source.FFilename;
    TempFile = Source.TempFile;
    MetaHeader = Source.MetaHeader;
    Data = Source.Data;
}

void TXLSPicture::SetData(std::vector<uint8_t> Bytes)
{
    RemoveTempFile();
    FFilename.clear();
    Data = std::move(Bytes);
    int64_t Size = static_cast<int64_t>(Data.size());
    if (PictureType == ptDIB)
        Size -= BitmapFileHeaderSize;
    FSize = static_cast<int32_t>(std::clamp<int64_t>(Size, 0, INT32_MAX));
}

void TXLSPicture::MoveDataToTempFile()
{
    const std::string Path = CreateTempFile("XLS", PictureTypeExtension(PictureType), Data);
    RemoveTempFile();
    FFilename = Path;
    TempFile = true;
    Data.clear();
    Data.shrink_to_fit();
}

void TXLSPicture::RemoveTempFile()
{
    if (!TempFile)
        return;
    ::RemoveTempFile(FFilename);
    FFilename.clear();
    TempFile = false;
}

void TXLSPicture::KeepTempFile()
{
    if (TempFile)
        ::KeepTempFile(FFilename);
}

std::vector<uint8_t> TXLSPicture::ReadBytes() const
{
    if (!Data.empty() || FFilename.empty())
        return Data;
    std::ifstream File(FFilename, std::ios::binary);
    if (!File)
        throw Exception("Can not find file \"" + FFilename + "\"");
    std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    if (File.bad())
        throw Exception("Cannot read the file \"" + FFilename + "\"");
    return Bytes;
}

TXLSPicture& TXLSPictures::Add()
{
    return Append(std::make_unique<TXLSPicture>(NextSerial()));
}

TXLSPicture* TXLSPictures::FindById(int32_t Id)
{
    for (auto& Item : *this)
        if (Item->PictureId == Id)
            return Item.get();
    return nullptr;
}

void TXLSPictures::RemoveTempFiles()
{
    for (auto& Item : *this)
        Item->RemoveTempFile();
}

void TXLSPictures::KeepTempFiles()
{
    for (auto& Item : *this)
        Item->KeepTempFile();
}

TSheetPicture::TSheetPicture(TSheetPictures* Collection, int Serial)
    : Name("SheetPicture " + std::to_string(Serial)), FCollection(Collection)
{
}

TSheetPicture::~TSheetPicture()
{
    SetPicture(nullptr);
}

void TSheetPicture::SetPicture(TXLSPicture* Value)
{
    if (Value == FPicture)
        return;
    if (FPicture)
        --FPicture->UseCount;
    FPicture = Value;
    if (FPicture)
        ++FPicture->UseCount;
}

void TSheetPicture::SetPictureName(const std::string& Value)
{
    SetPicture(nullptr);
    FPictureName = Value;
    // An empty name links nothing (pictures kept in memory have no file name).
    TXLSPictures* Pictures = FCollection ? FCollection->Pictures() : nullptr;
    if (!Pictures || Value.empty())
        return;
    auto Lower = [](std::string S) {
        for (char& C : S)
            C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
        return S;
    };
    const std::string Wanted = Lower(Value);
    for (int I = 0; I < Pictures->Count(); ++I)
        if (Lower((*Pictures)[I].GetFilename()) == Wanted) {
            SetPicture(&(*Pictures)[I]);
            PictureIndex = I;
            return;
        }
}

void TSheetPicture::SetZoom(int32_t Value)
{
    if (Value < 1 || Value > 999) {
        ShowModelMessage("Value can be between 1% - 999%");
        return;
    }
    FZoom = Value;
}

void TSheetPicture::SetCol(int32_t Value)
{
    Col1 = Value;
    if (Value >= Col2)
        Col2 = Value + 2;
}

void TSheetPicture::SetRow(int32_t Value)
{
    Row1 = Value;
    if (Value >= Row2)
        Row2 = Value + 2;
}

void TSheetPicture::AssignSheetPicture(const TSheetPicture& Source)
{
    AssignAnchor(Source);
    FZoom = Source.FZoom;
    Name = Source.Name;
    FPictureName = Source.FPictureName;
    SetPicture(Source.FPicture);
}

TSheetPicture& TSheetPictures::Add()
{
    return Append(std::make_unique<TSheetPicture>(this, NextSerial()));
}

TXLSPictures* TSheetPictures::Pictures() const
{
    TTabulon* Owner = FSheet.Collection().GetOwner();
    return Owner ? &Owner->Pictures : nullptr;
}

#include "MSODrawing.h"

#include "model/TextCodec.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace {

TEscherHeader ReadHeader(TByteCursor& C)
{
    TEscherHeader H;
    H.VerInst = C.U16("the record's version and instance");
    H.Type = C.U16("the record type");
    H.Length = C.U32("the record length");
    return H;
}

// Blip kinds by instance (bit 0 set: a second 16-byte identifier follows the
// first). Bitmaps carry a tag byte after the identifiers; metafiles a
// 34-byte header.
struct TBlipKind {
    uint16_t Instance;
    TPictureType Type;
    bool Metafile;
};
constexpr TBlipKind BlipKinds[] = {
    {0x216, ptWMF, true},  {0x3D4, ptEMF, true},   {0x542, ptPICT, true}, {0x46A, ptJPEG, false},
    {0x6E2, ptJPEG, false}, // JPEG in CMYK
    {0x6E0, ptPNG, false}, {0x7A8, ptDIB, false},
};

// Metafile blip header after the identifiers: uncompressed size (4), bounds
// (16), size in EMUs (8), stored size (4), compression (1: 0 deflate,
// 0xFE none), filter (1).
constexpr size_t MetafileHeaderSize = 34;
constexpr uint8_t CompressionDeflate = 0x00;

// Inflates a zlib stream into at most Limit bytes; false when the data is
// damaged, ends early or holds more than Limit.
bool Inflate(std::span<const uint8_t> In, size_t Limit, std::vector<uint8_t>& Out)
{
    z_stream Z{};
    if (inflateInit(&Z) != Z_OK)
        return false;
    Out.clear();
    Z.next_in = const_cast<Bytef*>(In.data());
    Z.avail_in = static_cast<uInt>(std::min<size_t>(In.size(), UINT32_MAX));
    int Status = Z_OK;
    std::array<uint8_t, 65536> Chunk;
    while (Status == Z_OK) {
        Z.next_out = Chunk.data();
        Z.avail_out = static_cast<uInt>(Chunk.size());
        Status = inflate(&Z, Z_NO_FLUSH);
        const size_t Got = Chunk.size() - Z.avail_out;
        if (Out.size() + Got > Limit) {
            Status = Z_BUF_ERROR;
            break;
        }
        Out.insert(Out.end(), Chunk.begin(), Chunk.begin() + static_cast<ptrdiff_t>(Got));
        if (Status == Z_BUF_ERROR && Got > 0)
            Status = Z_OK;
    }
    inflateEnd(&Z);
    return Status == Z_STREAM_END;
}

void PutU32(std::vector<uint8_t>& Out, size_t At, uint32_t Value)
{
    for (int I = 0; I < 4; ++I)
        Out[At + static_cast<size_t>(I)] = static_cast<uint8_t>(Value >> (8 * I));
}

uint32_t GetU32(std::span<const uint8_t> Data, size_t At)
{
    if (At + 4 > Data.size())
        return 0;
    return Data[At] | Data[At + 1] << 8 | Data[At + 2] << 16 | static_cast<uint32_t>(Data[At + 3]) << 24;
}

// A DIB as a bitmap file: "BM", file size, two reserved words, and the
// offset of the pixels, which follow the info header and the colour table.
std::vector<uint8_t> BitmapFile(std::span<const uint8_t> Dib)
{
    constexpr size_t FileHeaderSize = 14;
    const uint32_t InfoSize = GetU32(Dib, 0);
    uint64_t Offset = FileHeaderSize + InfoSize;
    if (InfoSize == 12) {
        // OS/2 core header: 16-bit fields, 3-byte colour entries.
        const unsigned BitCount = Dib.size() >= 12 ? Dib[10] | Dib[11] << 8 : 0;
        if (BitCount <= 8)
            Offset += 3u << BitCount;
    } else if (InfoSize >= 40 && Dib.size() >= 40) {
        const unsigned BitCount = Dib[14] | Dib[15] << 8;
        const uint32_t Compression = GetU32(Dib, 16);
        const uint32_t ColoursUsed = GetU32(Dib, 32);
        uint64_t Colours = ColoursUsed;
        if (Colours == 0 && BitCount <= 8)
            Colours = 1u << BitCount;
        Offset += 4 * Colours;
        // BI_BITFIELDS after a plain info header: three colour masks.
        if (InfoSize == 40 && Compression == 3)
            Offset += 12;
    }
    const uint64_t FileSize = FileHeaderSize + Dib.size();
    if (Offset > FileSize)
        Offset = FileHeaderSize + InfoSize > FileSize ? FileHeaderSize : FileHeaderSize + InfoSize;
    std::vector<uint8_t> Out(FileHeaderSize);
    Out[0] = 'B';
    Out[1] = 'M';
    PutU32(Out, 2, static_cast<uint32_t>(std::min<uint64_t>(FileSize, UINT32_MAX)));
    PutU32(Out, 10, static_cast<uint32_t>(Offset));
    Out.insert(Out.end(), Dib.begin(), Dib.end());
    return Out;
}

} // namespace

bool TMSORead::Read(std::span<const uint8_t> Block, TAnchorObject& Anchor)
{
    FAnchor = &Anchor;
    FBlipIndex = 0;
    BeginRead();
    TByteCursor C(Block, "drawing record");
    return Walk(C, 0);
}

bool TMSORead::Walk(TByteCursor& Block, int Depth)
{
    while (!Block.AtEnd()) {
        if (Block.Remaining() < 8)
            return false;
        const TEscherHeader H = ReadHeader(Block);
        if (H.Type < etFirst || H.Type > etLast)
            return false;
        if (H.IsContainer() && H.Type != etSolverContainer) {
            if (Depth >= MaxDepth)
                return false;
            if (H.Type == etSpContainer)
                BeginShape();
            TByteCursor Body = Block.Sub(std::min<size_t>(H.Length, Block.Remaining()), "drawing container");
            if (!Walk(Body, Depth + 1))
                return false;
            continue;
        }
        if (H.Length > Block.Remaining())
            return false;
        TByteCursor Body = Block.Sub(H.Length, "drawing record");
        if (H.Type == etBSE) {
            if (!ReadBSE(Body, Depth))
                return false;
        } else if (H.Type >= etBlipFirst && H.Type <= etBlipLast) {
            ReadBlip(H, Body);
        } else if (H.Type == etSp) {
            FShapeType = H.Instance();
        } else if (H.Type == etOPT) {
            ReadOPT(H, Body);
        } else if (H.Type == etClientAnchor) {
            ReadClientAnchor(H, Body);
        }
    }
    return true;
}

// BSE: blip kind for Windows (1) and Macintosh (1), identifier (16), tag
// (2), size (4), reference count (4), delay offset (4), usage (1), name
// length in bytes (1), two unused bytes; the name; then the blip record
// itself when it is kept here (an empty slot has none).
bool TMSORead::ReadBSE(TByteCursor& Body, int Depth)
{
    ++FBlipIndex;
    if (Body.Remaining() < 36)
        return true;
    Body.Skip(33);
    const uint8_t NameLength = Body.U8();
    Body.Skip(2);
    if (NameLength > Body.Remaining())
        return true;
    Body.Skip(NameLength);
    if (Depth >= MaxDepth)
        return false;
    return Walk(Body, Depth + 1);
}

void TMSOReadGroup::ReadBlip(const TEscherHeader& Header, TByteCursor& Body)
{
    const uint16_t Instance = Header.Instance() & ~0x801u;
    const auto Kind = std::find_if(std::begin(BlipKinds), std::end(BlipKinds),
                                   [&](const TBlipKind& K) { return K.Instance == Instance; });
    if (Kind == std::end(BlipKinds))
        return;
    const size_t IdSize = (Header.Instance() & 1) ? 32 : 16;
    if (Body.Remaining() < IdSize + (Kind->Metafile ? MetafileHeaderSize : 1))
        return;

    TXLSPicture Picture(0);
    Picture.PictureId = BlipIndex();
    Picture.PictureType = Kind->Type;
    Picture.PictureKind = static_cast<uint8_t>(Kind->Type - 1);
    const auto Id = Body.Bytes(IdSize);
    if (Kind->Metafile)
        std::copy_n(Id.begin(), 16, Picture.MetaHeader.begin());

    std::vector<uint8_t> Bytes;
    if (Kind->Metafile) {
        // Size, bounds (16), the size in EMU (914,400 an inch; two 32-bit
        // numbers), stored size, compression, filter.
        const uint32_t FullSize = Body.U32();
        Body.Skip(16);
        const auto SizeX = static_cast<int32_t>(Body.U32());
        const auto SizeY = static_cast<int32_t>(Body.U32());
        constexpr int64_t EmuPerPixel = 914400 / 96;
        if (SizeX > 0 && SizeY > 0) {
            Picture.Width = static_cast<int32_t>((SizeX + EmuPerPixel / 2) / EmuPerPixel);
            Picture.Height = static_cast<int32_t>((SizeY + EmuPerPixel / 2) / EmuPerPixel);
        }
        const uint32_t StoredSize = Body.U32();
        const uint8_t Compression = Body.U8();
        Body.Skip(1);
        const auto Stored = Body.Bytes(std::min<size_t>(StoredSize, Body.Remaining()));
        if (Compression == CompressionDeflate) {
            // Deflate gives at most about 1032 bytes per stored byte.
            const size_t Limit = std::min<size_t>({FullSize, MaxMetafileSize, Stored.size() * 1032 + 64});
            if (!Inflate(Stored, Limit, Bytes))
                Bytes.clear();
        } else {
            Bytes.assign(Stored.begin(), Stored.end());
        }
        // A picture file of this kind starts with 512 bytes an application
        // may use as it likes; the blip does not keep them.
        if (Kind->Type == ptPICT && !Bytes.empty())
            Bytes.insert(Bytes.begin(), 512, 0);
    } else {
        Body.Skip(1); // tag
        const auto Data = Body.Rest();
        if (Kind->Type == ptDIB)
            Bytes = BitmapFile(Data);
        else
            Bytes.assign(Data.begin(), Data.end());
        ImageSize(Kind->Type, Bytes, Picture.Width, Picture.Height);
    }
    Picture.SetData(std::move(Bytes));
    if (OnPicture)
        OnPicture(Picture);
}

void TMSOReadDrawing::BeginShape()
{
    FShapeBlipId = -1;
    FShapeBlipName.clear();
}

void ReadAnchorCorners(TByteCursor& C, TAnchorObject& Anchor)
{
    Anchor.Col1 = C.U16("the anchor");
    Anchor.ColOffset1 = C.U16("the anchor");
    Anchor.Row1 = C.U16("the anchor");
    Anchor.RowOffset1 = C.U16("the anchor");
    Anchor.Col2 = C.U16("the anchor");
    Anchor.ColOffset2 = C.U16("the anchor");
    Anchor.Row2 = C.U16("the anchor");
    Anchor.RowOffset2 = C.U16("the anchor");
}

// Client anchor: flags (2), then the corners.
void TMSOReadDrawing::ReadClientAnchor(const TEscherHeader&, TByteCursor& Body)
{
    if (Body.Remaining() < 18)
        return;
    Body.Skip(2);
    TAnchorObject& A = *FAnchor;
    ReadAnchorCorners(Body, A);
    if (FShapeBlipId < 0)
        return;
    TSheetPicture Shape(nullptr, 0);
    Shape.AssignAnchor(A);
    Shape.AnchorLocked = true;
    Shape.Name = FShapeBlipName;
    if (OnPictureShape)
        OnPictureShape(Shape, FShapeBlipId);
}

// Properties: as many 6-byte entries as the instance says (id with flags in
// 16 bits: low 14 bits the id, bit 14 the value is a blip number, bit 15 the
// value is the length of complex data; then the 32-bit value), followed by
// the complex data of the complex properties in table order.
void TMSOReadDrawing::ReadOPT(const TEscherHeader& Header, TByteCursor& Body)
{
    constexpr uint16_t PropPib = 0x104;
    constexpr uint16_t PropPibName = 0x105;
    const size_t Count = std::min<size_t>(Header.Instance(), Body.Remaining() / 6);
    TByteCursor Table = Body.Sub(Count * 6, "drawing properties");
    TByteCursor Complex(Body.Rest(), "drawing property data");
    while (!Table.AtEnd()) {
        const uint16_t IdFlags = Table.U16();
        const uint32_t Value = Table.U32();
        const uint16_t Id = IdFlags & 0x3FFF;
        const bool IsBlip = IdFlags & 0x4000;
        const bool IsComplex = IdFlags & 0x8000;
        if (Id == PropPib && IsBlip && Value <= INT32_MAX)
            FShapeBlipId = static_cast<int32_t>(Value);
        if (!IsComplex)
            continue;
        if (Value > Complex.Remaining())
            break;
        const auto Data = Complex.Bytes(Value);
        if (Id == PropPibName) {
            size_t Length = 0;
            while (Length + 1 < Data.size() && (Data[Length] | Data[Length + 1]) != 0)
                Length += 2;
            FShapeBlipName = Utf16LeToUtf8(Data.data(), Length);
        }
    }
}

// Subrecords: type (2), length (2), data. Common object data (type 0x15)
// comes first: kind (2), id (2), flags (2), reserved. A note structure has
// type 0x0D; the end marker type 0.
TObjInfo ReadObjRecord(std::span<const uint8_t> Body)
{
    TObjInfo Info;
    TByteCursor C(Body, "OBJ record");
    while (C.Remaining() >= 4) {
        const uint16_t Type = C.U16();
        const uint16_t Length = C.U16();
        if (Type == 0x0000 || Length > C.Remaining())
            break;
        TByteCursor Data = C.Sub(Length, "OBJ subrecord");
        if (Type == 0x0015 && Data.Remaining() >= 4) {
            Info.Kind = Data.U16();
            Info.Id = Data.U16();
        } else if (Type == 0x000D) {
            Info.HasNote = true;
        }
    }
    return Info;
}

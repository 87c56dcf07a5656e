#include "EscherBuilder.h"

#include "biff/MSODrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct TTakenPicture {
    int32_t Id;
    TPictureType Type;
    TBytes Bytes;
    int32_t Size;
    int32_t Width;
    int32_t Height;
};

std::vector<TTakenPicture> WalkGroup(const TBytes& Block, bool* Complete = nullptr)
{
    std::vector<TTakenPicture> Taken;
    TMSOReadGroup Group;
    Group.OnPicture = [&](TXLSPicture& P) { Taken.push_back({P.PictureId, P.PictureType, P.Data, P.GetSize(), P.Width, P.Height}); };
    TAnchorObject Anchor;
    const bool Done = Group.Read(Block, Anchor);
    if (Complete)
        *Complete = Done;
    return Taken;
}

// A DIB of the given bit depth with a colour table as the header asks.
TBytes Dib(uint16_t BitCount, uint32_t ColoursUsed, size_t PixelBytes)
{
    TBytes B;
    PutU32(B, 40);
    PutU32(B, 2);
    PutU32(B, 2);
    PutU16(B, 1);
    PutU16(B, BitCount);
    PutU32(B, 0);
    PutU32(B, static_cast<uint32_t>(PixelBytes));
    PutU32(B, 0);
    PutU32(B, 0);
    PutU32(B, ColoursUsed);
    PutU32(B, 0);
    const size_t Colours = ColoursUsed ? ColoursUsed : (BitCount <= 8 ? 1u << BitCount : 0);
    B.insert(B.end(), Colours * 4, 0x11);
    B.insert(B.end(), PixelBytes, 0x22);
    return B;
}

uint32_t U32At(const TBytes& B, size_t At)
{
    return B[At] | B[At + 1] << 8 | B[At + 2] << 16 | static_cast<uint32_t>(B[At + 3]) << 24;
}

TEST(MSOReadGroup, EachBlipKindBecomesAPictureFile)
{
    const TBytes Png{0x89, 'P', 'N', 'G', 1, 2};
    const TBytes Jpeg{0xFF, 0xD8, 0xFF, 0xE0, 9};
    const TBytes Emf(300, 0x45);
    const TBytes Wmf{1, 0, 9, 0, 0, 3, 7, 7};
    struct Case {
        const char* What;
        TBytes Blip;
        TPictureType Type;
        TBytes Expected;
    };
    const Case Cases[] = {
        {"PNG", BitmapBlip(0x6E0, 0xF01E, Png), ptPNG, Png},
        {"PNG, two identifiers", BitmapBlip(0x6E1, 0xF01E, Png), ptPNG, Png},
        {"JPEG, two identifiers", BitmapBlip(0x46B, 0xF01D, Jpeg), ptJPEG, Jpeg},
        {"CMYK JPEG", BitmapBlip(0x6E2, 0xF02A, Jpeg), ptJPEG, Jpeg},
        {"EMF, deflated", MetafileBlip(0x3D4, 0xF01A, Emf), ptEMF, Emf},
        {"EMF, two identifiers", MetafileBlip(0x3D5, 0xF01A, Emf), ptEMF, Emf},
        {"WMF, stored plain", MetafileBlip(0x216, 0xF01B, Wmf, false), ptWMF, Wmf},
    };
    for (const Case& C : Cases) {
        const auto Taken = WalkGroup(EscC(0xF000, {EscC(0xF001, {BSE(C.Blip)})}));
        ASSERT_EQ(Taken.size(), 1u) << C.What;
        EXPECT_EQ(Taken[0].Id, 1) << C.What;
        EXPECT_EQ(Taken[0].Type, C.Type) << C.What;
        EXPECT_EQ(Taken[0].Bytes, C.Expected) << C.What;
        EXPECT_EQ(Taken[0].Size, static_cast<int32_t>(C.Expected.size())) << C.What;
    }

    // A PICT file gets the 512 bytes of its file header back.
    const auto Pict = WalkGroup(EscC(0xF001, {BSE(MetafileBlip(0x543, 0xF01C, Wmf))}));
    ASSERT_EQ(Pict.size(), 1u);
    EXPECT_EQ(Pict[0].Type, ptPICT);
    EXPECT_EQ(Pict[0].Bytes, Cat({TBytes(512, 0), Wmf}));
}

// Pictures know their size in pixels from their own headers (metafiles from
// the size the blip gives in EMU); bytes that do not say it give 0.
TEST(MSOReadGroup, PicturesKnowTheirSize)
{
    TBytes Png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    PutU32(Png, 0x20010000); // written big-endian below
    std::reverse(Png.end() - 4, Png.end());
    Png.insert(Png.end(), {0, 0, 0, 0x2A, 8, 2, 0, 0, 0});
    // SOI, an APP0 segment of 16 bytes, a fill byte, then SOF2: height 480,
    // width 640.
    TBytes Jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0, 16};
    Jpeg.insert(Jpeg.end(), 14, 'J');
    Jpeg.insert(Jpeg.end(), {0xFF, 0xFF, 0xC2, 0, 17, 8, 0x01, 0xE0, 0x02, 0x80, 3});
    TBytes TopDown = Dib(24, 0, 12);
    TopDown[8] = 0xFE; // height -2
    std::fill(TopDown.begin() + 9, TopDown.begin() + 12, 0xFF);
    TBytes Emf = MetafileBlip(0x3D4, 0xF01A, TBytes(100, 0x45));
    const size_t SizeAt = 8 + 16 + 4 + 16; // record header, identifier, size, bounds
    for (int I = 0; I < 4; ++I) {
        Emf[SizeAt + I] = static_cast<uint8_t>(9525 * 200 >> 8 * I);     // 200 pixels
        Emf[SizeAt + 4 + I] = static_cast<uint8_t>(9525 * 50 >> 8 * I);  // 50 pixels
    }
    struct Case {
        const char* What;
        TBytes Blip;
        int32_t Width, Height;
    };
    const Case Cases[] = {
        {"PNG", BitmapBlip(0x6E0, 0xF01E, Png), 0x20010000, 42},
        {"PNG cut in its header", BitmapBlip(0x6E0, 0xF01E, TBytes(Png.begin(), Png.begin() + 22)), 0, 0},
        {"JPEG", BitmapBlip(0x46A, 0xF01D, Jpeg), 640, 480},
        {"JPEG cut in its frame header", BitmapBlip(0x46A, 0xF01D, TBytes(Jpeg.begin(), Jpeg.end() - 4)), 0, 0},
        {"JPEG without a frame header", BitmapBlip(0x46A, 0xF01D, {0xFF, 0xD8, 0xFF, 0xDA, 0, 2}), 0, 0},
        {"bitmap", BitmapBlip(0x7A8, 0xF01F, Dib(8, 0, 8)), 2, 2},
        {"top-down bitmap", BitmapBlip(0x7A8, 0xF01F, TopDown), 2, 2},
        {"EMF", Emf, 200, 50},
        {"WMF without a size", MetafileBlip(0x216, 0xF01B, {1, 0, 9, 0}, false), 0, 0},
    };
    for (const Case& C : Cases) {
        const auto Taken = WalkGroup(BSE(C.Blip));
        ASSERT_EQ(Taken.size(), 1u) << C.What;
        EXPECT_EQ(Taken[0].Width, C.Width) << C.What;
        EXPECT_EQ(Taken[0].Height, C.Height) << C.What;
    }
}

TEST(MSOReadGroup, BitmapFileHeaderPointsPastTheColourTable)
{
    struct Case {
        uint16_t BitCount;
        uint32_t ColoursUsed;
        size_t PixelBytes;
        uint32_t PixelOffset;
    };
    const Case Cases[] = {
        {24, 0, 12, 54},
        {8, 0, 8, 54 + 1024},
        {4, 3, 8, 54 + 12},
        {24, 0, 70000, 54}, // the file size needs all 32 bits
    };
    for (const Case& C : Cases) {
        const TBytes Data = Dib(C.BitCount, C.ColoursUsed, C.PixelBytes);
        const auto Taken = WalkGroup(EscC(0xF001, {BSE(BitmapBlip(0x7A8, 0xF01F, Data))}));
        ASSERT_EQ(Taken.size(), 1u);
        const TBytes& File = Taken[0].Bytes;
        ASSERT_EQ(File.size(), Data.size() + 14);
        EXPECT_EQ(File[0], 'B');
        EXPECT_EQ(File[1], 'M');
        EXPECT_EQ(U32At(File, 2), Data.size() + 14) << C.BitCount;
        EXPECT_EQ(U32At(File, 10), C.PixelOffset) << C.BitCount;
        EXPECT_EQ(TBytes(File.begin() + 14, File.end()), Data);
        EXPECT_EQ(Taken[0].Size, static_cast<int32_t>(Data.size()));
    }

    // A bitmap cut inside its info header, at the very end of the store.
    const TBytes Cut{40, 0, 0, 0, 8};
    const auto Short = WalkGroup(BSE(BitmapBlip(0x7A8, 0xF01F, Cut)));
    ASSERT_EQ(Short.size(), 1u);
    EXPECT_EQ(Short[0].Bytes.size(), Cut.size() + 14);
    EXPECT_EQ(U32At(Short[0].Bytes, 10), 14u);
}

TEST(MSOReadGroup, PicturesKeepTheirNumberInTheStore)
{
    const TBytes Png{0x89, 'P', 'N', 'G'};
    const TBytes Block = EscC(0xF000, {
        Esc(0, 0xF006, TBytes(16, 0)),
        EscC(0xF001, {
            BSE(MetafileBlip(0x542, 0xF01C, TBytes{1, 2})), // 1: PICT
            BSE(BitmapBlip(0x6E4, 0xF029, Png)),            // 2: TIFF, not kept
            BSE({}),                                        // 3: an empty slot
            BSE(BitmapBlip(0x6E0, 0xF01E, Png), "named"),   // 4: a BSE with a name
        }),
        Esc(3, 0xF00B, TBytes(18, 0)),
        Esc(1, 0xF122, TBytes(6, 0)), // unknown to us: stepped over
        Esc(4, 0xF11E, TBytes(16, 0)),
    });
    bool Complete = false;
    const auto Taken = WalkGroup(Block, &Complete);
    EXPECT_TRUE(Complete);
    ASSERT_EQ(Taken.size(), 2u);
    EXPECT_EQ(Taken[0].Id, 1);
    EXPECT_EQ(Taken[0].Type, ptPICT);
    EXPECT_EQ(Taken[1].Id, 4);
    EXPECT_EQ(Taken[1].Bytes, Png);
}

TEST(MSOReadGroup, DamagedMetafileKeepsItsPlaceWithoutBytes)
{
    TBytes Blip = MetafileBlip(0x3D4, 0xF01A, TBytes(100, 7));
    Blip[Blip.size() - 3] ^= 0xFF; // breaks the deflate stream's checksum
    const auto Taken = WalkGroup(EscC(0xF001, {BSE(Blip), BSE(MetafileBlip(0x3D4, 0xF01A, TBytes(5, 1)))}));
    ASSERT_EQ(Taken.size(), 2u);
    EXPECT_EQ(Taken[0].Type, ptEMF);
    EXPECT_TRUE(Taken[0].Bytes.empty());
    EXPECT_EQ(Taken[1].Bytes, TBytes(5, 1));

    // A stored size larger than the inflated data: the bound of the claim.
    TBytes Short = MetafileBlip(0x3D4, 0xF01A, TBytes(100, 7));
    Short[8 + 16] = 10; // uncompressed size 10 instead of 100
    EXPECT_TRUE(WalkGroup(BSE(Short)).at(0).Bytes.empty());
}

struct TPlaced {
    TAnchorObject Anchor;
    std::string Name;
    int32_t BlipId;
};

std::vector<TPlaced> WalkDrawing(const TBytes& Block, TAnchorObject& Anchor, bool* Complete = nullptr)
{
    std::vector<TPlaced> Placed;
    TMSOReadDrawing Drawing;
    Drawing.OnPictureShape = [&](const TSheetPicture& P, int32_t BlipId) {
        TPlaced Item{{}, P.Name, BlipId};
        Item.Anchor.AssignAnchor(P);
        Placed.push_back(Item);
    };
    const bool Done = Drawing.Read(Block, Anchor);
    if (Complete)
        *Complete = Done;
    return Placed;
}

TEST(MSOReadDrawing, PictureShapesWithTheirAnchors)
{
    const TBytes Block = EscC(0xF002, {
        Esc(1, 0xF008, TBytes(8, 0)),
        EscC(0xF003, {
            EscC(0xF004, {Esc(1, 0xF009, TBytes(16, 0)), Sp(0, 1024)}),
            EscC(0xF004, {Sp(75, 1025), PictureProperties(2, "logo"), Esc(1, 0xF122, TBytes(6, 0)),
                          ClientAnchor(1, 2, 4, 9), Esc(0, 0xF011)}),
            // The next shape has no picture: nothing of the last one stays.
            EscC(0xF004, {Sp(202, 1026), ClientAnchor(7, 20, 9, 24), Esc(0, 0xF011)}),
            // A picture shape inside a group is placed by its group's anchor.
            EscC(0xF003, {EscC(0xF004, {Sp(75, 1027), PictureProperties(1), ClientAnchor(0, 30, 1, 31)})}),
        }),
    });
    TAnchorObject Anchor;
    bool Complete = false;
    const auto Placed = WalkDrawing(Block, Anchor, &Complete);
    EXPECT_TRUE(Complete);
    ASSERT_EQ(Placed.size(), 2u);
    EXPECT_EQ(Placed[0].BlipId, 2);
    EXPECT_EQ(Placed[0].Name, "logo");
    const TAnchorObject& A = Placed[0].Anchor;
    EXPECT_EQ(A.Col1, 1);
    EXPECT_EQ(A.ColOffset1, 16);
    EXPECT_EQ(A.Row1, 2);
    EXPECT_EQ(A.RowOffset1, 32);
    EXPECT_EQ(A.Col2, 4);
    EXPECT_EQ(A.ColOffset2, 48);
    EXPECT_EQ(A.Row2, 9);
    EXPECT_EQ(A.RowOffset2, 64);
    EXPECT_TRUE(A.AnchorLocked);
    EXPECT_EQ(Placed[1].BlipId, 1);
    EXPECT_EQ(Placed[1].Name, "");
    EXPECT_EQ(Anchor.Row1, 30);
}

TEST(MSOReadDrawing, ShapeSplitOverRecordsKeepsItsState)
{
    // The sheet's drawing container claims more than the first record holds;
    // the text box of a note follows in a record of its own.
    const TBytes Whole = EscC(0xF002, {EscC(0xF003, {EscC(0xF004, {Sp(202, 1025), ClientAnchor(3, 4, 5, 8),
                                                                    Esc(0, 0xF011), Esc(0, 0xF00D, {0, 0})})})});
    const size_t Cut = Whole.size() - 10;
    TAnchorObject Anchor;
    bool Complete = false;
    EXPECT_TRUE(WalkDrawing(TBytes(Whole.begin(), Whole.begin() + Cut), Anchor, &Complete).empty());
    EXPECT_TRUE(Complete);
    EXPECT_EQ(Anchor.Row2, 8);
    EXPECT_TRUE(WalkDrawing(TBytes(Whole.begin() + Cut, Whole.end()), Anchor, &Complete).empty());
    EXPECT_TRUE(Complete);
}

TEST(MSORead, DamagedBlocksStopTheWalk)
{
    const TBytes Picture = EscC(0xF004, {Sp(75, 1), PictureProperties(1), ClientAnchor(0, 0, 1, 1)});
    TBytes Deep = Picture;
    for (int I = 0; I < TMSORead::MaxDepth; ++I)
        Deep = EscC(0xF003, {Deep});
    TBytes LongAtom = ClientAnchor(0, 0, 1, 1);
    LongAtom[5] = 0x10; // 4096 bytes more than it has
    // Property counts and complex lengths beyond their record are bounded.
    TBytes Props = PictureProperties(1, "pic");
    Props[0] = 0xF3; // instance 0x0FF: 255 properties
    Props[1] = 0x0F;
    TBytes LongName = PictureProperties(1, "pic");
    LongName[8 + 12 + 2] = 0xFF; // complex length of pibName
    struct Case {
        const char* What;
        TBytes Block;
        bool Complete;
        size_t Pictures;
    };
    const Case Cases[] = {
        {"record type below the range", Cat({Picture, Esc(0, 0x1234), Picture}), false, 1},
        {"header cut short", Cat({Picture, TBytes{0x0F, 0, 0x04, 0xF0}}), false, 1},
        {"atom longer than its block", Cat({Picture, LongAtom, Picture}), false, 1},
        {"nesting too deep", Deep, false, 0},
        {"property count beyond the record", EscC(0xF004, {Props, ClientAnchor(0, 0, 1, 1)}), true, 1},
        {"complex data beyond the record", EscC(0xF004, {LongName, ClientAnchor(0, 0, 1, 1)}), true, 1},
        {"short client anchor", EscC(0xF004, {PictureProperties(1), Esc(0, 0xF010, TBytes(8, 0))}), true, 0},
    };
    for (const Case& C : Cases) {
        TAnchorObject Anchor;
        bool Complete = !C.Complete;
        EXPECT_EQ(WalkDrawing(C.Block, Anchor, &Complete).size(), C.Pictures) << C.What;
        EXPECT_EQ(Complete, C.Complete) << C.What;
    }
}

TEST(ObjRecord, KindIdAndNoteStructure)
{
    auto Sub = [](uint16_t Type, const TBytes& Data) {
        TBytes B;
        PutU16(B, Type);
        PutU16(B, static_cast<uint16_t>(Data.size()));
        return Cat({B, Data});
    };
    const TBytes Cmo = [] {
        TBytes B;
        PutU16(B, 0x19);
        PutU16(B, 7);
        B.resize(18, 0);
        return B;
    }();
    struct Case {
        const char* What;
        TBytes Body;
        int Kind, Id;
        bool Note;
    };
    const Case Cases[] = {
        {"note", Cat({Sub(0x15, Cmo), Sub(0x0D, TBytes(22, 0)), Sub(0, {})}), 0x19, 7, true},
        {"no end marker", Cat({Sub(0x15, Cmo), Sub(0x0D, TBytes(22, 0))}), 0x19, 7, true},
        {"list data claiming too much", Cat({Sub(0x15, Cmo), TBytes{0x13, 0, 0xEE, 0x1F, 1, 2}}), 0x19, 7, false},
        {"note structure after the end marker", Cat({Sub(0x15, Cmo), Sub(0, {}), Sub(0x0D, {})}), 0x19, 7, false},
        {"empty", {}, -1, -1, false},
        {"short common data", Sub(0x15, {1, 0}), -1, -1, false},
    };
    for (const Case& C : Cases) {
        const TObjInfo Info = ReadObjRecord(C.Body);
        EXPECT_EQ(Info.Kind, C.Kind) << C.What;
        EXPECT_EQ(Info.Id, C.Id) << C.What;
        EXPECT_EQ(Info.HasNote, C.Note) << C.What;
    }
}

} // namespace

#include "Crypto.h"

#include "model/Exception.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

static_assert(sizeof(arcfour_ctx) <= 264, "TRc4 keeps the RC4 state in 264 bytes");
static_assert(MD5_DIGEST_SIZE == 16 && SHA1_DIGEST_SIZE == 20);

TMd5Digest Md5(std::initializer_list<std::span<const uint8_t>> Parts)
{
    md5_ctx Ctx;
    md5_init(&Ctx);
    for (const auto& Part : Parts)
        md5_update(&Ctx, Part.size(), Part.data());
    TMd5Digest Digest;
    md5_digest(&Ctx, Digest.size(), Digest.data());
    return Digest;
}

TSha1Digest Sha1(std::initializer_list<std::span<const uint8_t>> Parts)
{
    sha1_ctx Ctx;
    sha1_init(&Ctx);
    for (const auto& Part : Parts)
        sha1_update(&Ctx, Part.size(), Part.data());
    TSha1Digest Digest;
    sha1_digest(&Ctx, Digest.size(), Digest.data());
    return Digest;
}

TRc4::TRc4() : FState{} {}

void TRc4::SetKey(std::span<const uint8_t> Key)
{
    if (Key.empty() || Key.size() > ARCFOUR_MAX_KEY_SIZE)
        throw Exception(StrFmt("An RC4 key of %zu bytes is not possible", Key.size()));
    arcfour_set_key(reinterpret_cast<arcfour_ctx*>(FState), Key.size(), Key.data());
}

void TRc4::Crypt(uint8_t* Data, size_t Count)
{
    arcfour_crypt(reinterpret_cast<arcfour_ctx*>(FState), Count, Data, Data);
}

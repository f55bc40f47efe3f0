/*
 * Computes SHA-256 and returns it as hex by one of two routes that give the same digest: the x86
 * SHA instructions where both the build and the running processor have them, Qt's
 * QCryptographicHash elsewhere. On the fast route the whole 64-byte blocks are hashed straight
 * from the caller's bytes, then a small stack buffer with the remainder and the padding goes
 * through the same block function. The eight state words carry the result from the first pass to
 * the second, so their order matters.
 */
#include "RecordHash.h"

#include <QCryptographicHash>

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KORVEX_SHA_NI 1
#endif

#ifdef KORVEX_SHA_NI
namespace {

// Blocks takes these four at a time with the aligned load, which faults on an address that is not
// a multiple of 16: the alignas must stay.
alignas(16) const std::uint32_t K[64]
    = {0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
       0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
       0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
       0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
       0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
       0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
       0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
       0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The 64-byte blocks at data into state, four rounds per step with the processor's SHA
// instructions; the message schedule kept in four vectors, each refilled once consumed.
__attribute__((target("sha,sse4.1,ssse3"))) void Blocks(std::uint32_t state[8], const unsigned char* data,
                                                        std::size_t blocks)
{
    // SHA-256 reads its words big-endian and the processor loads them little-endian, so each group
    // of four bytes is reversed: 61 62 63 80 becomes the word 0x61626380.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);    // CDAB
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B); // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);                                                       // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);                                                            // CDGH
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abef = state0;
        const __m128i cdgh = state1;
        __m128i w[4];
        for (int g = 0; g < 16; ++g) {
            if (g < 4)
                w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), byteSwap);
            __m128i message = _mm_add_epi32(w[g % 4], _mm_load_si128(reinterpret_cast<const __m128i*>(&K[4 * g])));
            // One instruction does two rounds with the low two words of message and returns the
            // new ABEF; the old ABEF then serves as CDGH. So the two variables swap roles here and
            // swap back at the second call.
            state1 = _mm_sha256rnds2_epu32(state1, state0, message);
            if (g >= 3 && g <= 14) {
                __m128i& next = w[(g + 1) % 4];
                // This needs w[(g + 3) % 4] as the rounds used it, so it must run before the msg1
                // step below overwrites that vector. At g = 3 it adds W9 to W12 and w[0] becomes
                // W16 to W19.
                next = _mm_add_epi32(next, _mm_alignr_epi8(w[g % 4], w[(g + 3) % 4], 4));
                next = _mm_sha256msg2_epu32(next, w[g % 4]);
            }
            message = _mm_shuffle_epi32(message, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, message);
            if (g >= 1 && g <= 12)
                w[(g + 3) % 4] = _mm_sha256msg1_epu32(w[(g + 3) % 4], w[g % 4]);
        }
        // The state from before the block is added to the result of its 64 rounds, as SHA-256
        // chains blocks.
        state0 = _mm_add_epi32(state0, abef);
        state1 = _mm_add_epi32(state1, cdgh);
    }
    tmp = _mm_shuffle_epi32(state0, 0x1B);       // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);    // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0); // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);    // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}

QByteArray Sha256WithShaInstructions(const QByteArray& bytes)
{
    std::uint32_t state[8]
        = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const std::size_t size = std::size_t(bytes.size());
    Blocks(state, data, size / 64);
    // The last bytes, the 0x80 that ends them, zeros and the length in bits: one or two blocks.
    unsigned char tail[128] = {};
    const std::size_t rest = size % 64;
    std::memcpy(tail, data + size - rest, rest);
    tail[rest] = 0x80;
    // The 0x80 and the eight length bytes need nine bytes: 55 left over still fit one block (55 +
    // 9 = 64), 56 need a second.
    const std::size_t tailBlocks = rest < 56 ? 1 : 2;
    const std::uint64_t bits = std::uint64_t(size) * 8;
    // The length goes in big-endian, its lowest byte last: three bytes of input are 24 bits, so
    // the block ends in 0x18.
    for (int i = 0; i < 8; ++i)
        tail[tailBlocks * 64 - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    Blocks(state, tail, tailBlocks);
    QByteArray digest(32, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 4; ++b)
            digest[4 * i + b] = char(state[i] >> (24 - 8 * b));
    return digest.toHex();
}

} // namespace
#endif

QByteArray Sha256Hex(const QByteArray& bytes)
{
#ifdef KORVEX_SHA_NI
    static const bool shaInstructions = __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1");
    if (shaInstructions)
        return Sha256WithShaInstructions(bytes);
#endif
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

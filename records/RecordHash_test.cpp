// The record's SHA-256 against Qt's portable code: every length around the block's edges (where the
// padding takes one block or two), and records' sizes.
#include "records/RecordHash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

TEST(RecordHash, SameAsThePortableCodeAtEveryLength)
{
    QRandomGenerator random(7);
    for (qsizetype size : {0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4096, 127291, 1 << 20}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(random.bounded(256));
        EXPECT_EQ(Sha256Hex(bytes), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())
            << size << " bytes";
    }
    EXPECT_EQ(Sha256Hex("abc"), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

} // namespace

// A JSON document read into one flat list of tokens, for the records' quick reader: no value is
// built until it is asked for. It reads only the plain JSON that Qt's parser is sure to read
// the same way (strict grammar, whole UTF-8, no \u escape, no duplicate name where it matters is
// the checker's business): anything else is refused, and the caller falls back to Qt's parser,
// which words the fault. QtCore only.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

class TJsonTape {
public:
    enum class TKind : quint8 { Object, Array, String, Number, True, False, Null };

    struct TToken {
        TKind Kind = TKind::Null;
        bool Escaped = false;    // a string with escapes: its bytes are not yet its text
        bool PlainCount = false; // a number written as digits alone, no sign, at most 15 of them
        quint32 Begin = 0;       // a string's first byte after the quote, a number's first byte
        quint32 Size = 0;        // a string's bytes between the quotes, a number's bytes
        quint32 End = 0;         // the token after this value and all that it holds
    };

    // False when bytes are not one JSON value in the plain form this reads (see above).
    bool Read(const QByteArray& bytes);

    qsizetype Size() const { return qsizetype(FTokens.size()); }
    const TToken& operator[](qsizetype i) const { return FTokens[size_t(i)]; }

    // Object i's member named key (its value's index), or -1.
    qsizetype Member(qsizetype object, QByteArrayView key) const;
    // The raw bytes of a string (between the quotes) or a number.
    QByteArrayView Raw(qsizetype i) const;
    // A string's text as UTF-8, escapes undone.
    QByteArray Utf8(qsizetype i) const;
    // A string's text; empty for anything else, as QJsonValue::toString has it.
    QString Text(qsizetype i) const;
    // A number that PlainCount: its value.
    qint64 Count(qsizetype i) const;

private:
    QByteArray FBytes;
    std::vector<TToken> FTokens;
};

/*
 * Reads JSON bytes into a flat vector of tokens in one forward pass, then serves names, texts and
 * numbers from it on demand. TTapeReader descends recursively: Value looks at one byte and hands
 * over to Container, String, Number or Literal. A container's token comes before those of its
 * contents, and End lets a reader step over a whole value. A failure leaves the tokens pushed so
 * far in place, so a tape is fit for use only after Read has returned true.
 */
#include "JsonTape.h"

namespace {

// Deeper than any record: a deeper document is left to Qt's parser.
constexpr int MaxDepth = 64;
// Digits enough for any figure a station writes, few enough that the value is always finite and
// never rounds to zero, where Qt's parser would refuse it.
constexpr int MaxDigits = 100;
// With at most 100 digits on each side of the point and an exponent up to 200, a nonzero number
// stays between 1e-300 and 1e300, inside a double's range.
constexpr int MaxExponent = 200;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsContinuation(uchar c)
{
    return (c & 0xC0) == 0x80;
}

// FAt only moves forward and never passes FEnd. A method that returns false may leave it in the
// middle of a value, as the whole read is then given up.
class TTapeReader {
public:
    TTapeReader(const QByteArray& bytes, std::vector<TJsonTape::TToken>& tokens)
        : FStart(bytes.constData()), FAt(FStart), FEnd(FStart + bytes.size()), FTokens(tokens)
    {
    }

    // Value does not skip leading space itself, so it is done here first. Anything but space after
    // the value refuses the document, a NUL byte included.
    bool Document()
    {
        SkipSpace();
        if (!Value(0))
            return false;
        SkipSpace();
        return FAt == FEnd;
    }

private:
    void SkipSpace()
    {
        while (FAt < FEnd && (*FAt == ' ' || *FAt == '\n' || *FAt == '\r' || *FAt == '\t'))
            ++FAt;
    }

    bool Take(char c)
    {
        SkipSpace();
        if (FAt == FEnd || *FAt != c)
            return false;
        ++FAt;
        return true;
    }

    bool Peek(char c)
    {
        SkipSpace();
        return FAt < FEnd && *FAt == c;
    }

    // End stays 0 until the caller knows where the value ends. The result is an index because a
    // growing vector moves its tokens.
    size_t Push(TJsonTape::TKind kind, const char* begin, const char* end)
    {
        TJsonTape::TToken token;
        token.Kind = kind;
        token.Begin = quint32(begin - FStart);
        token.Size = quint32(end - begin);
        FTokens.push_back(token);
        return FTokens.size() - 1;
    }

    bool Value(int depth)
    {
        // The limit also bounds the recursion. The outermost value has depth 0, so 65 nested
        // arrays pass if the innermost is empty.
        if (FAt == FEnd || depth > MaxDepth)
            return false;
        const char c = *FAt;
        if (c == '{' || c == '[')
            return Container(depth);
        if (c == '"')
            return String();
        if (c == '-' || IsDigit(c))
            return Number();
        if (Literal("true", TJsonTape::TKind::True) || Literal("false", TJsonTape::TKind::False)
            || Literal("null", TJsonTape::TKind::Null))
            return true;
        return false;
    }

    // {"a":1} gives the object at 0, its name at 1 and the number at 2, with End 3 for the object.
    // A name's End covers the name alone, so members are walked by the End of the value after it.
    bool Container(int depth)
    {
        const bool object = *FAt == '{';
        const char close = object ? '}' : ']';
        const size_t at = Push(object ? TJsonTape::TKind::Object : TJsonTape::TKind::Array, FAt, FAt);
        ++FAt;
        // Once the loop is entered, each comma must be followed by a value or a name: in [0,]
        // Value meets the bracket and refuses.
        if (!Peek(close)) {
            do {
                SkipSpace();
                if (object && !(FAt < FEnd && *FAt == '"' && String() && Take(':')))
                    return false;
                SkipSpace();
                if (!Value(depth + 1))
                    return false;
            } while (Take(','));
        }
        if (!Take(close))
            return false;
        FTokens[at].End = quint32(FTokens.size());
        return true;
    }

    bool Literal(const char* word, TJsonTape::TKind kind)
    {
        const qsizetype size = qsizetype(qstrlen(word));
        // The length is compared first so that nothing past FEnd is read. For "truex" this still
        // succeeds, and the x is refused by whichever caller expects a comma, a closing bracket or
        // the end.
        if (FEnd - FAt < size || QByteArrayView(FAt, size) != QByteArrayView(word, size))
            return false;
        Push(kind, FAt, FAt + size);
        FTokens.back().End = quint32(FTokens.size());
        FAt += size;
        return true;
    }

    int Digits()
    {
        const char* first = FAt;
        while (FAt < FEnd && IsDigit(*FAt))
            ++FAt;
        // Capped at 101, which still shows as too many and cannot overflow an int.
        return int(std::min<qsizetype>(FAt - first, MaxDigits + 1));
    }

    bool Number()
    {
        const char* begin = FAt;
        const bool negative = *FAt == '-';
        if (negative)
            ++FAt;
        if (FAt == FEnd || !IsDigit(*FAt))
            return false;
        // A leading 0 is the whole part by itself: in 012 the number ends after the 0 and the 1 is
        // refused by the caller.
        const int whole = *FAt == '0' ? (++FAt, 1) : Digits();
        bool fraction = false;
        if (FAt < FEnd && *FAt == '.') {
            ++FAt;
            fraction = true;
            const int digits = Digits();
            if (digits == 0 || digits > MaxDigits)
                return false;
        }
        bool exponent = false;
        if (FAt < FEnd && (*FAt == 'e' || *FAt == 'E')) {
            ++FAt;
            exponent = true;
            if (FAt < FEnd && (*FAt == '+' || *FAt == '-'))
                ++FAt;
            const char* first = FAt;
            const int digits = Digits();
            int value = 0;
            // At most three digits are summed, so value stays below 1000; four digits refuse even
            // when they are leading zeros.
            for (const char* d = first; d < FAt && digits <= 3; ++d)
                value = value * 10 + (*d - '0');
            if (digits == 0 || digits > 3 || value > MaxExponent)
                return false;
        }
        if (whole > MaxDigits)
            return false;
        const size_t at = Push(TJsonTape::TKind::Number, begin, FAt);
        FTokens[at].End = quint32(FTokens.size());
        // Fifteen digits fit a qint64 and are exact in a double, so Count needs no overflow check.
        FTokens[at].PlainCount = !negative && !fraction && !exponent && whole <= 15;
        return true;
    }

    // One character of UTF-8 after its first byte c, whole and a character Qt's parser takes:
    // no overlong form, no surrogate, no noncharacter.
    bool Utf8Character(uchar c)
    {
        // For the bytes E2 82 AC, more is 2 and code starts as 0x02, becomes 0x82 and ends as
        // 0x20AC, the euro sign.
        int more = 0;
        char32_t code = 0;
        uchar low = 0x80;
        uchar high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0F;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (FEnd - FAt < more + 1)
            return false;
        // The second byte's range does the refusing: after E0 or F0 a lower one would be an
        // overlong form, after ED a higher one a surrogate, after F4 a higher one a code past
        // 10FFFF.
        const uchar second = uchar(FAt[1]);
        if (second < low || second > high)
            return false;
        for (int i = 1; i <= more; ++i) {
            const uchar next = uchar(FAt[i]);
            if (!IsContinuation(next))
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE)
            return false;
        FAt += more + 1;
        return true;
    }

    bool String()
    {
        ++FAt;
        const char* begin = FAt;
        bool escaped = false;
        while (FAt < FEnd) {
            const uchar c = uchar(*FAt);
            if (c == '"') {
                // Pushed only at the closing quote, when the length is known; a string that never
                // closes leaves the loop and is refused.
                const size_t at = Push(TJsonTape::TKind::String, begin, FAt);
                FTokens[at].End = quint32(FTokens.size());
                FTokens[at].Escaped = escaped;
                ++FAt;
                return true;
            }
            if (c == '\\') {
                // \u is left to Qt's parser: its surrogates are its own business.
                if (FEnd - FAt < 2 || !QByteArrayView("\"\\/bfnrt").contains(FAt[1]))
                    return false;
                escaped = true;
                // Both bytes go together, or an escaped quote would end the string.
                FAt += 2;
            } else if (c < 0x20) {
                return false;
            } else if (c < 0x80) {
                ++FAt;
            } else if (!Utf8Character(c)) {
                return false;
            }
        }
        return false;
    }

    const char* FStart;
    const char* FAt;
    const char* FEnd;
    std::vector<TJsonTape::TToken>& FTokens;
};

} // namespace

bool TJsonTape::Read(const QByteArray& bytes)
{
    // The tape holds the bytes itself, since token offsets and the views from Raw refer to them
    // after the caller's array is gone.
    FBytes = bytes;
    FTokens.clear();
    // Offsets are kept in 32 bits; no record comes near.
    if (bytes.size() >= qsizetype(0xFFFFFFFF))
        return false;
    FTokens.reserve(size_t(bytes.size() / 16));
    return TTapeReader(FBytes, FTokens).Document();
}

// Looks at direct members only and returns the first of two equal names. The object index must be
// valid: a -1 from an earlier lookup may not be passed in.
qsizetype TJsonTape::Member(qsizetype object, QByteArrayView key) const
{
    const TToken& o = FTokens[size_t(object)];
    if (o.Kind != TKind::Object)
        return -1;
    for (qsizetype i = object + 1; i < qsizetype(o.End); i = FTokens[size_t(i + 1)].End) {
        const TToken& name = FTokens[size_t(i)];
        if (name.Escaped ? Utf8(i) == key : Raw(i) == key)
            return i + 1;
    }
    return -1;
}

// The view holds only while the tape lives and is not read again.
QByteArrayView TJsonTape::Raw(qsizetype i) const
{
    const TToken& t = FTokens[size_t(i)];
    return QByteArrayView(FBytes.constData() + t.Begin, t.Size);
}

QByteArray TJsonTape::Utf8(qsizetype i) const
{
    const QByteArrayView raw = Raw(i);
    if (!FTokens[size_t(i)].Escaped)
        return raw.toByteArray();
    QByteArray text;
    text.reserve(raw.size());
    for (qsizetype at = 0; at < raw.size(); ++at) {
        char c = raw[at];
        if (c == '\\') {
            // The step stays in range because String took a backslash only with its escape letter
            // behind it. A quote, backslash or slash stands for itself.
            c = raw[++at];
            c = c == 'b' ? '\b' : c == 'f' ? '\f' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        }
        text += c;
    }
    return text;
}

QString TJsonTape::Text(qsizetype i) const
{
    // Takes -1, so that Member's result can be passed straight in.
    if (i < 0 || FTokens[size_t(i)].Kind != TKind::String)
        return {};
    if (!FTokens[size_t(i)].Escaped)
        return QString::fromUtf8(Raw(i));
    return QString::fromUtf8(Utf8(i));
}

// Holds for PlainCount tokens alone, since a sign or point would be summed as if it were a digit.
qint64 TJsonTape::Count(qsizetype i) const
{
    qint64 value = 0;
    for (const char c : Raw(i))
        value = value * 10 + (c - '0');
    return value;
}

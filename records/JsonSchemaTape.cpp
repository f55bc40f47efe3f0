// The schema's check of a document on a tape: the same keywords as the check of a parsed document,
// read off the bytes. It answers yes only where that check would find nothing; wherever the two
// readings could part (a duplicate name, a number that is not plain digits), it answers no and
// leaves the verdict and its words to the check of the parsed document.
#include "JsonSchemaNode.h"

#include <algorithm>
#include <bitset>

namespace {

using TKind = TJsonTape::TKind;

bool HasType(const TJsonTape::TToken& token, unsigned types)
{
    switch (token.Kind) {
    case TKind::Object:
        return (types & TypeObject) != 0;
    case TKind::Array:
        return (types & TypeArray) != 0;
    case TKind::String:
        return (types & TypeString) != 0;
    case TKind::Number:
        // A whole number written otherwise («1.0», «1e2») is left to the parsed check.
        return (types & TypeNumber) != 0 || ((types & TypeInteger) != 0 && token.PlainCount);
    case TKind::True:
    case TKind::False:
        return (types & TypeBoolean) != 0;
    case TKind::Null:
        return (types & TypeNull) != 0;
    }
    return false;
}

bool IsLiteral(const TJsonTape& tape, qsizetype i, const TJsonLiteral& literal)
{
    const TJsonTape::TToken& token = tape[i];
    if (token.Kind != literal.Kind)
        return false;
    if (token.Kind == TKind::String)
        return token.Escaped ? tape.Utf8(i) == literal.Bytes : tape.Raw(i) == literal.Bytes;
    if (token.Kind == TKind::Number)
        return tape.Raw(i) == literal.Bytes;
    return true;
}

class TTapeChecker {
public:
    explicit TTapeChecker(const TJsonTape& tape) : FTape(tape) { }

    bool Check(const TJsonSchema::TNode& s, qsizetype i, int depth = 0) const
    {
        if (s.IsBool)
            return s.Allowed;
        if (s.HasRef && (depth > 64 || s.Ref == nullptr || !Check(*s.Ref, i, depth + 1)))
            return false;
        const TJsonTape::TToken& token = FTape[i];
        if (s.HasTypes && !HasType(token, s.Types))
            return false;
        if (s.HasEnum && std::none_of(s.EnumLiterals.begin(), s.EnumLiterals.end(), [&](const TJsonLiteral& literal) {
                return IsLiteral(FTape, i, literal);
            }))
            return false;
        if (s.HasConst && !(s.ConstLiteral && IsLiteral(FTape, i, *s.ConstLiteral)))
            return false;
        if (token.Kind == TKind::Number && s.HasMinimum && !(token.PlainCount && double(FTape.Count(i)) >= s.Minimum))
            return false;
        if (token.Kind == TKind::String && (s.HasMinLength || s.HasPattern)) {
            const QString text = FTape.Text(i);
            if ((s.HasMinLength && text.size() < s.MinLength) || (s.HasPattern && !s.Pattern.match(text).hasMatch()))
                return false;
        }
        if (token.Kind == TKind::Object)
            return CheckObject(s, i, depth);
        if (token.Kind == TKind::Array && s.Items != nullptr) {
            for (qsizetype item = i + 1; item < qsizetype(token.End); item = FTape[item].End)
                if (!Check(*s.Items, item, depth))
                    return false;
        }
        return true;
    }

private:
    bool CheckObject(const TJsonSchema::TNode& s, qsizetype i, int depth) const
    {
        constexpr size_t MaxProperties = 64;
        if (s.PropertyBytes.size() > MaxProperties)
            return false;
        std::bitset<MaxProperties> seen;
        for (qsizetype key = i + 1; key < qsizetype(FTape[i].End); key = FTape[key + 1].End) {
            // A name with escapes, or one given twice, is read as Qt reads it: by the parsed check.
            if (FTape[key].Escaped)
                return false;
            const QByteArrayView name = FTape.Raw(key);
            const auto property = std::find_if(s.PropertyBytes.begin(), s.PropertyBytes.end(),
                                               [&](const auto& p) { return p.first == name; });
            if (property != s.PropertyBytes.end()) {
                const size_t place = size_t(std::distance(s.PropertyBytes.begin(), property));
                if (seen[place] || !Check(*property->second, key + 1, depth))
                    return false;
                seen[place] = true;
            } else if (s.Additional != nullptr && !Check(*s.Additional, key + 1, depth)) {
                return false;
            }
        }
        for (size_t r = 0; r < s.RequiredBytes.size(); ++r) {
            const int place = s.RequiredProperty[r];
            if (place >= 0 ? !seen[size_t(place)] : FTape.Member(i, s.RequiredBytes[r]) < 0)
                return false;
        }
        return true;
    }

    const TJsonTape& FTape;
};

} // namespace

bool TJsonSchema::Conforms(const TJsonTape& tape) const
{
    const TNode* top = Top();
    return top != nullptr && tape.Size() > 0 && TTapeChecker(tape).Check(*top, 0);
}

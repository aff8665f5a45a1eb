/*
 * Builds script call strings: each public function feeds a name and its arguments through
 * ScriptText, which appends integers, six-decimal numbers and quoted text in call order,
 * comma-separated inside parentheses, then closes and length-limits the result. Binary payloads go
 * in base64, after a length derived from the byte count; paramValue(3, 0.25) gives SPVFD(3,
 * 0.250000).
 */
#include "framework/PageScript.h"

#include <array>
#include <charconv>
#include <string_view>

#include "framework/Base64.h"

namespace fw::pagescript
{

namespace
{
constexpr int kFixedDecimals = 6;
constexpr char kQuote = '"';

// Builds "NAME(" arg ", " arg ... ")" without going through the C library's locale.
class ScriptText
{
public:
    explicit ScriptText(std::string_view function)
    {
        // The opening parenthesis is appended here, so mText is never empty when separate() reads
        // back().
        mText.append(function);
        mText += '(';
    }

    ScriptText& integer(long long value)
    {
        separate();
        std::array<char, 24> buffer{};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        mText.append(buffer.data(), result.ptr);
        return *this;
    }

    ScriptText& fixed(double value)
    {
        separate();
        std::array<char, 400> buffer{}; // room for any double in fixed notation
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, kFixedDecimals);
        mText.append(buffer.data(), result.ptr);
        return *this;
    }

    ScriptText& quoted(const std::string& text)
    {
        separate();
        mText += kQuote;
        mText += text;
        mText += kQuote;
        return *this;
    }

    std::string finish()
    {
        mText += ')';
        // When the text exceeds kMaxLength the tail is cut, the closing parenthesis with it.
        if (mText.size() > kMaxLength)
            mText.resize(kMaxLength);
        return std::move(mText);
    }

private:
    void separate()
    {
        // Only the first argument follows '(' directly; each later one gets a separator first.
        if (mText.back() != '(')
            mText += ", ";
    }

    std::string mText;
};

long long announcedSize(std::size_t size)
{
    // Length of the base64 text for size bytes, plus one: 5 bytes gives (7 / 3) * 4 + 1 = 9, and 0
    // bytes gives 1.
    return static_cast<long long>((size + 2) / 3 * 4 + 1);
}
} // namespace

std::string paramValue(int paramIdx, double normalized)
{
    return ScriptText("SPVFD").integer(paramIdx).fixed(normalized).finish();
}

std::string controlValue(int ctrlTag, double value)
{
    return ScriptText("SCVFD").integer(ctrlTag).fixed(value).finish();
}

std::string controlMsg(int ctrlTag, int msgTag, const void* data, std::size_t size)
{
    return ScriptText("SCMFD")
        .integer(ctrlTag)
        .integer(msgTag)
        .integer(announcedSize(size))
        .quoted(base64Encode(data, size))
        .finish();
}

std::string arbitraryMsg(int msgTag, const void* data, std::size_t size)
{
    return ScriptText("SAMFD").integer(msgTag).integer(announcedSize(size)).quoted(base64Encode(data, size)).finish();
}

std::string midiMsg(int status, int data1, int data2)
{
    return ScriptText("SMMFD").integer(status).integer(data1).integer(data2).finish();
}

} // namespace fw::pagescript

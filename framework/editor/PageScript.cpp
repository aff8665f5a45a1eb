/*
 * Formats the script calls sent to the editor page as text. Each builder writes its name and
 * arguments through ScriptText into one string, then closes it with finish. Numbers are written
 * with std::to_chars so the locale cannot change them, and binary payloads are written as quoted
 * base64 preceded by an announced size.
 */
#include "framework/editor/PageScript.h"

#include <array>
#include <charconv>
#include <string_view>

#include "framework/os/Base64.h"

namespace fw::pagescript
{

namespace
{
constexpr int kFixedDecimals = 6;
constexpr char kQuote = '"';

// Writes "NAME(" arg ", " arg ... ")" into a text, without going through the C
// library's locale. The text is emptied first and keeps its capacity.
class ScriptText
{
public:
    // Reserving room up front lets writeArbitraryMsg reuse the caller's allocation across calls.
    ScriptText(std::string& text, std::string_view function, std::size_t room = 0) : mText(text)
    {
        mText.clear();
        mText.reserve(room);
        mText.append(function);
        mText += '(';
    }

    ScriptText& integer(long long value)
    {
        separate();
        // Twenty-four characters hold any long long, sign included.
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

    ScriptText& quotedBase64(const void* data, std::size_t size)
    {
        separate();
        mText += kQuote;
        base64Append(mText, data, size);
        mText += kQuote;
        return *this;
    }

    void finish()
    {
        mText += ')';
        // Any text beyond kMaxLength is cut off, closing parenthesis included.
        if (mText.size() > kMaxLength)
            mText.resize(kMaxLength);
    }

private:
    void separate()
    {
        // Only the first argument follows the opening parenthesis directly; every later one gets a
        // comma and space first.
        if (mText.back() != '(')
            mText += ", ";
    }

    std::string& mText;
};

// Room for a call's name, its numbers and separators besides its base64 text.
constexpr std::size_t kCallRoom = 64;

long long announcedSize(std::size_t size)
{
    // The size announced to the page is the base64 text length plus one, not the raw byte count.
    return static_cast<long long>(base64Length(size) + 1);
}
} // namespace

std::string paramValue(int paramIdx, double normalized)
{
    std::string script;
    ScriptText(script, "SPVFD").integer(paramIdx).fixed(normalized).finish();
    return script;
}

std::string controlValue(int ctrlTag, double value)
{
    std::string script;
    ScriptText(script, "SCVFD").integer(ctrlTag).fixed(value).finish();
    return script;
}

std::string controlMsg(int ctrlTag, int msgTag, const void* data, std::size_t size)
{
    std::string script;
    ScriptText(script, "SCMFD", kCallRoom + base64Length(size))
        .integer(ctrlTag)
        .integer(msgTag)
        .integer(announcedSize(size))
        .quotedBase64(data, size)
        .finish();
    return script;
}

void writeArbitraryMsg(std::string& script, int msgTag, const void* data, std::size_t size)
{
    // The script's old contents are cleared by ScriptText, but its capacity is kept.
    ScriptText(script, "SAMFD", kCallRoom + base64Length(size))
        .integer(msgTag)
        .integer(announcedSize(size))
        .quotedBase64(data, size)
        .finish();
}

std::string arbitraryMsg(int msgTag, const void* data, std::size_t size)
{
    std::string script;
    writeArbitraryMsg(script, msgTag, data, size);
    return script;
}

std::string midiMsg(int status, int data1, int data2)
{
    std::string script;
    ScriptText(script, "SMMFD").integer(status).integer(data1).integer(data2).finish();
    return script;
}

} // namespace fw::pagescript

/*
 * Parses script strings recorded from a view back into structured calls. parseArbitrary pulls the
 * tag, size and quoted base64 text out of an SAMFD call and decodes the text with decodeBase64,
 * while parseParamValue reads an SPVFD call. messagesWithTag and countParamValues scan a whole
 * recorded list with these parsers and skip scripts of any other shape.
 */
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Reads back the script calls the plug-in sends its page, for tests.
namespace pagescripts
{

struct ArbitraryMsg
{
    int tag = 0;
    // Taken as written in the script; it is not compared with the length of the decoded bytes.
    unsigned long size = 0;
    std::string base64;
    std::string bytes; // decoded
};

inline std::string decodeBase64(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Gathers 6 bits per character and emits a byte whenever 8 are available. Example "TQ": T=19
    // gives count 6, then bits=19<<6|16=1232 and count 12, so count becomes 4 and the byte is
    // (1232>>4)&0xFF=77; the leftover 4 bits are dropped.
    unsigned bits = 0;
    int count = 0;
    for (const char c : text)
    {
        const auto pos = alphabet.find(c);
        // Decoding stops at the first character outside the alphabet, so '=' padding and
        // everything after it are ignored.
        if (pos == std::string::npos)
            break;
        bits = (bits << 6) | static_cast<unsigned>(pos);
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}

// "SAMFD(tag, size, \"base64\")"
inline std::optional<ArbitraryMsg> parseArbitrary(const std::string& script)
{
    ArbitraryMsg msg;
    int consumed = 0;
    // %n stores the offset just past the opening quote and is not counted in the result, so
    // consumed staying 0 means the literal text did not match up to the quote.
    if (std::sscanf(script.c_str(), "SAMFD(%d, %lu, \"%n", &msg.tag, &msg.size, &consumed) != 2 || consumed == 0)
        return std::nullopt;
    // The base64 text runs up to the next quote; with no closing quote, the script is rejected.
    const auto close = script.find('"', static_cast<std::size_t>(consumed));
    if (close == std::string::npos)
        return std::nullopt;
    msg.base64 = script.substr(static_cast<std::size_t>(consumed), close - static_cast<std::size_t>(consumed));
    msg.bytes = decodeBase64(msg.base64);
    return msg;
}

struct ParamValue
{
    int index = 0;
    double value = 0.0;
};

// "SPVFD(index, value)"
inline std::optional<ParamValue> parseParamValue(const std::string& script)
{
    ParamValue v;
    // Success rests only on the two numbers; text after the value, including the closing
    // parenthesis, is not checked.
    if (std::sscanf(script.c_str(), "SPVFD(%d, %lf)", &v.index, &v.value) != 2)
        return std::nullopt;
    return v;
}

// The decoded texts of every SAMFD call with the tag, in order.
inline std::vector<std::string> messagesWithTag(const std::vector<std::string>& scripts, int tag)
{
    std::vector<std::string> out;
    for (const auto& s : scripts)
        if (const auto msg = parseArbitrary(s); msg && msg->tag == tag)
            out.push_back(msg->bytes);
    return out;
}

inline int countParamValues(const std::vector<std::string>& scripts)
{
    int n = 0;
    // Counts every script that parses as an SPVFD call, whatever its index.
    for (const auto& s : scripts)
        n += parseParamValue(s).has_value() ? 1 : 0;
    return n;
}

} // namespace pagescripts

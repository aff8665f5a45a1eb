#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "framework/os/Base64.h"

// The messages the editor page posts, as the web view delivers them, for tests.
namespace pagemessages
{

inline const std::string kJsReady = R"({"msg":"JSREADY"})";

// A page command: the data's bytes in base64, as the page's SAMFUI sends them.
inline std::string samfui(int msgTag, const std::string& data, int ctrlTag = -1)
{
    return nlohmann::json{{"msg", "SAMFUI"}, {"msgTag", msgTag}, {"ctrlTag", ctrlTag}, {"data", fw::base64Encode(data)}}
        .dump();
}

inline std::string spvfui(int paramIdx, double value)
{
    return nlohmann::json{{"msg", "SPVFUI"}, {"paramIdx", paramIdx}, {"value", value}}.dump();
}

} // namespace pagemessages

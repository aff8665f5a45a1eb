// The host state: every parameter by name and value as one JSON document after its length.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

#include "plugin/PluginIdentity.h"
#include "plugin/TarvelTolvesKJ8.h"

namespace
{
constexpr int kLengthBytes = 4;
} // namespace

bool TarvelTolvesKJ8::SaveStateChunk(fw::ByteChunk& chunk)
{
    nlohmann::json params = nlohmann::json::array();
    for (int index = 0; index < paramCount(); ++index)
        params.push_back({{"name", param(index).name()}, {"value", param(index).value()}});
    const nlohmann::json document = {{"params", std::move(params)}, {"version", identity::kVersionText}};

    const std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    chunk.appendInt32(static_cast<std::int32_t>(text.size()));
    chunk.append(text);
    return chunk.size() > 0;
}

int TarvelTolvesKJ8::LoadStateChunk(const fw::ByteChunk& chunk, int startPos)
{
    // 1. The text. Lengths are checked in 64 bits: a negative length, or one that runs
    //    past the chunk, is malformed and gives no text.
    int result = -1;
    std::string text;
    const auto size = static_cast<std::int64_t>(chunk.size());
    if (startPos >= 0 && startPos + std::int64_t{kLengthBytes} <= size)
    {
        const std::int64_t length = *chunk.readInt32(startPos);
        const std::int64_t end = startPos + std::int64_t{kLengthBytes} + length;
        if (length >= 0 && end <= INT_MAX)
            result = static_cast<int>(end);
        if (length > 0 && end <= size)
        {
            text.resize(static_cast<std::size_t>(length));
            chunk.read(startPos + kLengthBytes, text.data(), static_cast<std::size_t>(length));
            text.resize(std::strlen(text.c_str())); // cut at the first NUL
        }
    }

    // 2.-5. Parse and set by name; any error of the JSON library ends the reading there.
    bool read = true;
    try
    {
        const nlohmann::json document = nlohmann::json::parse(text, nullptr, true, false);
        const auto params = document.is_object() ? document.find("params") : document.end();
        if (document.is_object() && params != document.end() && params->is_array())
        {
            for (const nlohmann::json& entry : *params)
            {
                const std::string& name = entry.at("name").get_ref<const std::string&>();
                for (int index = 0; index < paramCount(); ++index)
                {
                    if (name != param(index).name())
                        continue;
                    const nlohmann::json& value = entry.at("value");
                    if (!value.is_number())
                        throw nlohmann::json::type_error::create(302, "value is not a number", &value);
                    param(index).set(value.get<double>());
                }
            }
        }
    }
    catch (const nlohmann::json::exception&)
    {
        read = false;
        makeDefaultPreset();
    }

    // 6.-9. Bring the engines and the page up to date whatever happened.
    for (int index = 0; index < paramCount(); ++index)
    {
        OnParamValueChanged(index, fw::ParamSource::Recall, kNoSampleOffset);
        OnParamChangeUI(index, fw::ParamSource::Recall);
    }
    if (read)
        applyAllParams();
    if (mEditorOpen.load())
        sendPlugInfoAndParams();
    sendAllParamValuesToPage();
    return result;
}
